#pragma once
// TResProgress: the program's progress window (template 8800) as an IProgress. While shown it
// disables the thread's other windows; its cancel button reaches the running operation through
// IsCancelled / CheckCancel. Not counted: the owner frees it.
#include <memory>

#include "core/progress.h"
#include "ui/dialogs/dlg_res.h"

namespace tw::ui {

struct DisabledWindows;

class TResProgress : public TDlgRes, public core::IProgress {
 public:
  // Make it with TWindow::Make<TResProgress>(); it starts hidden.
  TResProgress();
  ~TResProgress() override;

  int AddRef() override { return 1; }
  int Release() override { return 1; }

  void SetCaption(const std::string& caption) override;
  void ShowState(const std::string& state) override;
  void AddLog(const std::string& line) override;
  void SetProgress(int min, int max, int step, int bar) override;
  void Step(int delta, int bar) override;
  void StepIt(int bar) override;
  void SetPosition(int position, int bar) override;
  int GetMax(int bar) override;
  int GetPosition(int bar) override;
  bool IsCancelled() override { return cancelled_; }
  void CheckCancel() override;
  void SetCancelHandler(bool show, CancelHandler handler) override;
  void ShowRemainingTime(bool, int) override {}
  void ProcessMessages() override;
  uintptr_t GetHandle() override;

  // Shows nest: only the first shows the window (and disables the others), only the matching
  // last Hide hides it (and enables them again).
  void Show() override;
  void Hide() override;
  int ShowCount() const { return showCount_; }
  // What the bar shows (position / scale) and its scale.
  int BarScale(int bar) const;

  static constexpr int kTemplate = 8800;
  static constexpr int kStateText = 100;
  static constexpr int kLogEdit = 101;
  static constexpr int kBar0 = 102;
  static constexpr int kBar1 = 1012;
  static constexpr int kCancelButton = 104;
  static constexpr int kMaxLogLines = 500;

 protected:
  void Dispatch(TMessage& message) override;

 private:
  struct Bar {
    int min = 0, max = 0, position = 0, scale = 1, step = 0;
  };
  Bar& BarAt(int bar) { return bars_[bar == 1 ? 1 : 0]; }
  win::HWND BarWindow(int bar) const;
  void ShowPosition(int bar);
  void Cancel();
  // Cancels the latest shown progress window whose 取消 shows; false when none does.
  static bool CancelLatestShown();

  int showCount_ = 0;
  std::unique_ptr<DisabledWindows> disabled_;
  CancelHandler cancelHandler_;
  bool cancelled_ = false;
  Bar bars_[2];
};

// The program's shared progress window, made on first use and kept for the next: shown with a
// caption and a state line and no cancel button, or hidden. Fits the server layer's
// connecting-progress view, which the host installs with it.
void ShowSharedProgress(bool visible, const std::string& caption, const std::string& state);
// The shared window, or nullptr before its first use.
TResProgress* SharedProgress();

}  // namespace tw::ui
