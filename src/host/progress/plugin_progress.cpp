/*
 * Routes progress reports to a window, to the page as text commands, or nowhere. The factory picks
 * the object by mode, and the proxies differ mainly in what they put in inner_. A separate wrapper
 * pairs an existing progress with a window, so that a cancel from either one counts.
 */
#include "host/progress/plugin_progress.h"

#include "platform/text/gbk.h"
#include "ui/dialogs/res_progress.h"
#include "ui/window_utils.h"

namespace tw::host {

TPluginProgress::TPluginProgress() = default;

// window_ is destroyed before the base's inner_, so the reference is dropped here while the window
// it points to still exists.
TPluginProgress::~TPluginProgress() { inner_ = nullptr; }

void TPluginProgress::Show() {
  if (!window_) {
    window_ = ui::TWindow::Make<ui::TResProgress>();
    window_->SetCancelHandler(false, nullptr);
    inner_ = core::Ref<core::IProgress>(window_.get());
  }
  window_->Show();
}

void TPluginProgress::Hide() {
  if (window_) window_->Hide();
}

TPageProgress::TPageProgress(TPageCommand fire) : TMyInterfacedObject(true), fire_(std::move(fire)) {}
TPageProgress::~TPageProgress() = default;

void TPageProgress::Fire(const std::string& cmd, const std::string& param) const {
  // Calling an empty std::function throws, so without a receiver each step does nothing.
  if (fire_) fire_(cmd, param);
}

void TPageProgress::ProcessMessages() { ui::ProcessPendingMessages(); }

void TPageProgress::SetCaption(const std::string& caption) { Fire("pro.setcaption", caption); }

void TPageProgress::ShowState(const std::string& state) {
  ProcessMessages();
  Fire("pro.showstate", state);
}

void TPageProgress::AddLog(const std::string& line) {
  ProcessMessages();
  Fire("pro.addlog", line);
}

void TPageProgress::SetProgress(int min, int max, int step, int) {
  // The numbers travel as one comma-separated text: 0, 100 and 5 become "0,100,5". The bar index
  // is not sent.
  Fire("pro.setprogress", std::to_string(min) + "," + std::to_string(max) + "," + std::to_string(step));
}

void TPageProgress::Step(int delta, int) {
  Fire("pro.step", std::to_string(delta));
  ProcessMessages();
}

void TPageProgress::StepIt(int) {
  Fire("pro.stepit", "");
  ProcessMessages();
}

void TPageProgress::SetPosition(int position, int) {
  Fire("pro.setposition", std::to_string(position));
  ProcessMessages();
}

TPagePluginProgress::TPagePluginProgress(TPageCommand fire) {
  auto page = core::MakeRef<TPageProgress>(std::move(fire));
  // page_ is a plain pointer kept alive by inner_, so inner_ must not be replaced while Show or
  // Hide can still be called.
  page_ = page.get();
  inner_ = page;
}

void TPagePluginProgress::Show() { page_->Fire("pro.show", ""); }
void TPagePluginProgress::Hide() { page_->Fire("pro.hide", ""); }

TShownWorkProgress::TShownWorkProgress(core::Ref<core::IProgress> inner, ui::TResProgress& window) : window_(window) {
  inner_ = std::move(inner);
}

bool TShownWorkProgress::IsCancelled() { return window_.IsCancelled() || TProxyProgress::IsCancelled(); }

void TShownWorkProgress::CheckCancel() {
  window_.CheckCancel();
  TProxyProgress::CheckCancel();
}

void TShownWorkProgress::SetCancelHandler(bool show, CancelHandler handler) {
  // The window gets a copy first; moving the handler before this call would leave the window an
  // empty one.
  window_.SetCancelHandler(show, handler);
  TProxyProgress::SetCancelHandler(show, std::move(handler));
}

void TShownWorkProgress::ProcessMessages() {
  window_.ProcessMessages();
  TProxyProgress::ProcessMessages();
}

core::Ref<TPluginProgress> CreatePluginProgress(const std::string& mode, TPageCommand fire) {
  if (text::AnsiSameText(mode, "page")) return core::MakeRef<TPagePluginProgress>(std::move(fire));
  // Its Show is empty, so no window is ever made and inner_ is not set here.
  if (text::AnsiSameText(mode, "null")) return core::MakeRef<TNUllPluginProgress>();
  return core::MakeRef<TPluginProgress>();
}

}  // namespace tw::host
