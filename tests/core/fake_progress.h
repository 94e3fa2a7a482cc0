/*
 * Keeps the state of two progress bars in memory, in arrays indexed by bar number, so a test can
 * run code that reports progress and then inspect the texts, positions and order of calls.
 * Cancelling is scripted through a counter in CheckCancel, which throws as a cancelled display
 * would.
 */
#pragma once
// A progress display for tests: records every call and cancels on a scripted step.
#include <string>
#include <vector>

#include "core/progress.h"

namespace tw::core::testing {

class FakeProgress : public TMyInterfacedObject, public IProgress {
 public:
  FakeProgress() : TMyInterfacedObject(true) {}
  // The CheckCancel call (1-based) from which the display reports cancelled; 0 never.
  int cancelAtCheck = 0;
  int checks = 0;
  bool cancelled = false;
  // Both limits start at 0, so Step and StepIt cannot move a bar forward until SetProgress gives
  // it a maximum.
  int max[2] = {0, 0};
  int position[2] = {0, 0};
  int step[2] = {1, 1};
  std::vector<std::string> calls;
  std::vector<std::string> states;
  std::vector<std::string> logs;
  std::string caption;
  bool cancelShown = true;

  void SetCaption(const std::string& c) override {
    calls.push_back("SetCaption");
    caption = c;
  }
  void ShowState(const std::string& s) override {
    calls.push_back("ShowState");
    states.push_back(s);
  }
  void AddLog(const std::string& l) override {
    calls.push_back("AddLog");
    logs.push_back(l);
  }
  void SetProgress(int, int mx, int st, int bar) override {
    calls.push_back("SetProgress");
    max[bar] = mx;
    step[bar] = st;
    position[bar] = 0;
  }
  void Step(int delta, int bar) override {
    calls.push_back("Step");
    position[bar] = std::min(position[bar] + delta, max[bar]);
  }
  void StepIt(int bar) override {
    calls.push_back("StepIt");
    position[bar] = std::min(position[bar] + step[bar], max[bar]);
  }
  void SetPosition(int p, int bar) override {
    calls.push_back("SetPosition");
    position[bar] = std::max(0, std::min(p, max[bar]));
  }
  // The getters leave no entry in calls, so a test that compares the call order sees only the
  // actions.
  int GetMax(int bar) override { return max[bar]; }
  int GetPosition(int bar) override { return position[bar]; }
  bool IsCancelled() override { return cancelled; }
  void CheckCancel() override {
    calls.push_back("CheckCancel");
    ++checks;
    // With cancelAtCheck = 2 the first check passes and the second throws. The flag then stays
    // set, so later checks throw as well.
    if (cancelAtCheck > 0 && checks >= cancelAtCheck) cancelled = true;
    if (cancelled) throw ECancelException();
  }
  // The handler is dropped, so cancelling comes only from cancelAtCheck or from a test setting
  // cancelled itself.
  void SetCancelHandler(bool show, CancelHandler) override {
    calls.push_back("SetCancelHandler");
    cancelShown = show;
  }
  void ShowRemainingTime(bool, int) override { calls.push_back("ShowRemainingTime"); }
  void ProcessMessages() override { calls.push_back("ProcessMessages"); }
  uintptr_t GetHandle() override { return 42; }
};

}  // namespace tw::core::testing
