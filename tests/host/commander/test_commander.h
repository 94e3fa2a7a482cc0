#pragma once
// A commander for the host's tests: its own command table above the base one (so its methods
// are the most derived), state predicates the test sets, and the boxes it shows counted.
#include <string>
#include <vector>

#include "core/exception.h"
#include "host/commander/base_commander.h"
#include "platform/win/answers.h"

namespace tw::testing {

class TTestCommander : public host::TRpBaseCommander {
 public:
  TTestCommander() : TRpBaseCommander(nullptr) {}

  const host::TCommandTable& Commands() const override { return Table(); }

  static const host::TCommandTable& Table() {
    static const host::TCommandTable table = [] {
      host::TCommandTable t(&BaseCommands());
      t.Add<TTestCommander>("Echo", [](TTestCommander& c, const std::string& p) { c.SetResult(p); });
      t.Add<TTestCommander>("Raw", [](TTestCommander& c, const std::string&) { c.SetResult(c.RawParams()); });
      t.Add<TTestCommander>("Fail", [](TTestCommander&, const std::string& p) { throw core::Exception(p); });
      t.Add<TTestCommander>("refreshCmdCtrls", [](TTestCommander& c, const std::string&) { c.SetResult("derived"); });
      for (const char* name : {"cut", "audit", "zoom", "appendrow", "deleteplanarrow", "plain"})
        t.Add<TTestCommander>(name, [](TTestCommander&, const std::string&) {});
      // Asks a state in the middle of a command, as a menu refresh during a long command does.
      t.Add<TTestCommander>("AskInside", [](TTestCommander& c, const std::string&) {
        c.GetCommandState(nullptr, "echo other parameters");
        c.SetResult(c.CommandName() + "|" + c.CommandParams());
      });
      // Runs another command inside itself: its own name, parameters and result come back.
      t.Add<TTestCommander>("Nest", [](TTestCommander& c, const std::string& p) {
        c.SetResult("outer");
        std::string inner;
        c.Execute(nullptr, "fail " + p, inner);
        c.SetResult(c.Result() + "|" + c.CommandName() + "|" + c.CommandParams() + "|" + inner);
      });
      return t;
    }();
    return table;
  }

  bool TaskViewOpen() override { return taskView; }
  bool UnitCurrent() override { return unit; }
  bool CellsSelected() override { return cells; }
  bool PlanarFocused() override { return planar; }
  bool PlanarRowReady() override { return planarRow; }
  view::TReportView* FocusedView() override { return view; }
  bool ControlKeyDown() override { return ctrl; }
  using TRpBaseCommander::CurrentView;

  bool taskView = false, unit = false, cells = false, planar = false, planarRow = false, ctrl = false;
  view::TReportView* view = nullptr;

  std::string Run(const std::string& command) {
    std::string result = "unset";
    Execute(nullptr, command, result);
    return result;
  }
};

// Counts the message boxes asked while it lives and keeps their texts.
class TBoxRecorder {
 public:
  TBoxRecorder() {
    previous_ = win::SetAnswerProvider([this](win::Question& q) {
      texts.push_back(q.text);
      return 0;
    });
  }
  ~TBoxRecorder() { win::SetAnswerProvider(previous_); }
  std::vector<std::string> texts;

 private:
  win::AnswerProvider previous_;
};

}  // namespace tw::testing
