#pragma once
// The plug-in's progress objects. TPluginProgress shows the program's progress window;
// TPagePluginProgress sends every step to the page as "pro.*" page commands; TNUllPluginProgress
// shows nothing. Which one the commander gets follows the progress mode of "setprogress".
#include <functional>
#include <memory>
#include <string>

#include "core/progress.h"

namespace tw::ui {
class TResProgress;
}

namespace tw::host {

// Fires a page command (OnDoPageCmd): cmd, param.
using TPageCommand = std::function<void(const std::string& cmd, const std::string& param)>;

// Forwards to the progress window, made with its cancel button hidden on the first Show.
class TPluginProgress : public core::TProxyProgress {
 public:
  TPluginProgress();
  ~TPluginProgress() override;
  virtual void Show();
  virtual void Hide();
  ui::TResProgress* Window() const { return window_.get(); }

 private:
  std::unique_ptr<ui::TResProgress> window_;
};

// The page form: steps reach the page; it keeps no range or position of its own, so GetMax and
// GetPosition answer 0.
class TPageProgress : public core::TMyInterfacedObject, public core::IProgress {
 public:
  explicit TPageProgress(TPageCommand fire);
  ~TPageProgress() override;
  void SetCaption(const std::string& caption) override;
  void ShowState(const std::string& state) override;
  void AddLog(const std::string& line) override;
  void SetProgress(int min, int max, int step, int bar) override;
  void Step(int delta, int bar) override;
  void StepIt(int bar) override;
  void SetPosition(int position, int bar) override;
  int GetMax(int) override { return 0; }
  int GetPosition(int) override { return 0; }
  bool IsCancelled() override { return false; }
  void CheckCancel() override {}
  void SetCancelHandler(bool, CancelHandler) override {}
  void ShowRemainingTime(bool, int) override {}
  void ProcessMessages() override;
  uintptr_t GetHandle() override { return 0; }
  void Fire(const std::string& cmd, const std::string& param) const;

 private:
  TPageCommand fire_;
};

class TPagePluginProgress : public TPluginProgress {
 public:
  explicit TPagePluginProgress(TPageCommand fire);
  void Show() override;
  void Hide() override;

 private:
  TPageProgress* page_;
};

// Shows nothing and answers 0 / false.
class TNUllPluginProgress : public TPluginProgress {
 public:
  void Show() override {}
  void Hide() override {}
};

// The commander's progress for work the program shows in one of its own progress windows: the
// steps go to the commander's progress (the page, or nothing) as before, while the window's
// 取消 and Escape are the work's cancel, so that a server job the work polls is asked to stop.
class TShownWorkProgress : public core::TProxyProgress {
 public:
  TShownWorkProgress(core::Ref<core::IProgress> inner, ui::TResProgress& window);
  bool IsCancelled() override;
  void CheckCancel() override;
  // The window's 取消 shows (or goes) with it.
  void SetCancelHandler(bool show, CancelHandler handler) override;
  // The window's messages too: its 取消 and Escape are read while the work waits.
  void ProcessMessages() override;

 private:
  ui::TResProgress& window_;
};

// The progress object of a mode (without regard to case): "page", "null", else the window.
core::Ref<TPluginProgress> CreatePluginProgress(const std::string& mode, TPageCommand fire);

}  // namespace tw::host
