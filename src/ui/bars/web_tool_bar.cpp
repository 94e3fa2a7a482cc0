#include "ui/bars/web_tool_bar.h"

#include <mutex>
#include <thread>

#include "core/file_funcs.h"
#include "platform/win/win.h"
#include "ui/bars/markup_lines.h"
#include "ui/bars/url_probe.h"
#include "ui/static_text.h"

namespace tw::ui {

using namespace win;

namespace {
// Posted by the checking thread: wParam the index of the reachable line + 1 (0: none).
constexpr UINT WM_URL_CHECKED = 0x1513;

bool IsLocalFile(const std::string& line) { return SkinFileExists(line); }
}  // namespace

// Shared by the bar and its checking thread: the bar cancels it when it goes away, and the
// thread posts its answer only while it is not cancelled.
struct TWebToolBar::Check {
  std::mutex mutex;
  bool cancelled = false;
  bool done = false;
  HWND bar = nullptr;
};

TWebToolBar::TWebToolBar(HWND parent) : TToolBar2(parent) {}

TWebToolBar::~TWebToolBar() {
  if (check_) {
    std::lock_guard lock(check_->mutex);
    check_->cancelled = true;
  }
  view_.reset();
  DestroyWindowHandle();
}

void TWebToolBar::LoadUrlList(const std::string& fileName) {
  if (!SkinFileExists(fileName)) return;
  std::vector<std::string> lines;
  for (std::string& line : SplitMarkupLines(core::file2str(fileName)))
    if (!line.empty()) lines.push_back(std::move(line));
  for (size_t i = 0; i < lines.size(); ++i) {
    if (IsLocalFile(lines[i])) {
      SetUrl(lines[i]);
      return;
    }
    // An address: it and the lines after it are checked without blocking the loop.
    StartCheck(std::move(lines), i);
    return;
  }
}

void TWebToolBar::StartCheck(std::vector<std::string> lines, size_t from) {
  if (check_) {
    std::lock_guard lock(check_->mutex);
    check_->cancelled = true;
  }
  check_ = std::make_shared<Check>();
  check_->bar = Handle();
  candidates_ = lines;
  std::thread([check = check_, lines = std::move(lines), from] {
    size_t found = 0;
    for (size_t i = from; i < lines.size() && !found; ++i) {
      {
        std::lock_guard lock(check->mutex);
        if (check->cancelled) return;
      }
      if (IsLocalFile(lines[i]) || ProbeUrl(lines[i], kProbeTimeoutMs)) found = i + 1;
    }
    std::lock_guard lock(check->mutex);
    check->done = true;
    if (!check->cancelled) PostMessage(check->bar, WM_URL_CHECKED, found, 0);
  }).detach();
}

bool TWebToolBar::Checking() const {
  if (!check_) return false;
  std::lock_guard lock(check_->mutex);
  return !check_->done;
}

void TWebToolBar::SetUrl(const std::string& address) {
  if (address == url_) return;
  url_ = address;
  if (url_.empty()) return;
  if (!view_) {
    view_ = TWindow::Make<TStaticText>(Handle(), TStaticText::Kind::Text);
    view_->SetBounds(0, 0, ClientWidth(), ClientHeight());
    view_->SetVisible(true);
  }
  view_->SetText(url_);
}

void TWebToolBar::WndProc(TMessage& m) {
  if (m.Msg == WM_URL_CHECKED) {
    size_t found = static_cast<size_t>(m.WParam);
    if (found > 0 && found <= candidates_.size()) SetUrl(candidates_[found - 1]);
    return;
  }
  TToolBar2::WndProc(m);
  if (m.Msg == WM_SIZE && view_) view_->SetBounds(0, 0, Width(), Height());
}

}  // namespace tw::ui
