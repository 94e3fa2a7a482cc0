#include "ui/dialogs/res_progress.h"

#include <vector>

#include "platform/win/win.h"
#include "ui/window_utils.h"

using namespace win;

namespace tw::ui {
namespace {

// The progress windows that show now, the latest last, and whether Escape (or Alt+C) came while
// none of them had a cancel button: the work's next cancel button takes it.
std::vector<TResProgress*> shownProgress;
bool escapeWaits = false;

// The shared window until it is freed at exit.
TResProgress*& SharedPointer() {
  static TResProgress* shared = nullptr;
  return shared;
}

// Made on first use. The holder is built only after the window exists, so that at exit it is
// freed before the window system's own tables are.
TResProgress& MakeShared() {
  static std::unique_ptr<TResProgress> holder = [] {
    auto made = TWindow::Make<TResProgress>();
    SharedPointer() = made.get();
    return made;
  }();
  return *holder;
}

}  // namespace

TResProgress* SharedProgress() { return SharedPointer(); }

void ShowSharedProgress(bool visible, const std::string& caption, const std::string& state) {
  if (!visible) {
    if (SharedPointer()) SharedPointer()->Hide();
    return;
  }
  TResProgress& p = MakeShared();
  p.SetCancelHandler(false, nullptr);
  p.Show();
  p.SetCaption(caption);
  p.ShowState(state);
}

// It shows the work only: keys typed meanwhile stay with the window they were typed into and
// wait there until the work is done.
TResProgress::TResProgress() : TDlgRes(nullptr, kTemplate, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE) {}

TResProgress::~TResProgress() {
  if (SharedPointer() == this) SharedPointer() = nullptr;
  try {
    Hide();
  } catch (...) {
    // A destructor never throws; the base destroys the window.
  }
  std::erase(shownProgress, this);
}

HWND TResProgress::BarWindow(int bar) const { return GetDlgItem(Handle(), bar == 1 ? kBar1 : kBar0); }

void TResProgress::SetCaption(const std::string& caption) { SetText(caption); }

void TResProgress::ShowState(const std::string& state) {
  if (!state.empty()) SetDlgItemText(Handle(), kStateText, state.c_str());
  // The window and its controls at once, the strip before the text on it.
  RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TResProgress::AddLog(const std::string& line) {
  HWND edit = GetDlgItem(Handle(), kLogEdit);
  if (!edit) return;
  if (SendMessage(edit, EM_GETLINECOUNT, 0, 0) > kMaxLogLines) SetWindowTextString(edit, "");
  const auto end = static_cast<WPARAM>(GetWindowTextLength(edit));
  SendMessage(edit, EM_SETSEL, end, static_cast<LPARAM>(end));
  std::string text = "\r\n" + line;
  SendMessage(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void TResProgress::SetProgress(int min, int max, int step, int bar) {
  Bar& b = BarAt(bar);
  b.min = min;
  b.max = max;
  b.step = step;
  b.scale = 1;
  b.position = 0;
  int shown = max;
  while (shown > 65535) {
    b.scale *= 10;
    shown /= 10;
  }
  if (HWND w = BarWindow(bar)) {
    SendMessage(w, PBM_SETRANGE, 0, MAKELPARAM(min, shown));
    if (step != -1) SendMessage(w, PBM_SETSTEP, static_cast<WPARAM>(step), 0);
    SendMessage(w, PBM_SETPOS, 0, 0);
  }
  ProcessPendingMessages();
}

void TResProgress::ShowPosition(int bar) {
  const Bar& b = BarAt(bar);
  if (HWND w = BarWindow(bar)) SendMessage(w, PBM_SETPOS, static_cast<WPARAM>(b.position / b.scale), 0);
}

void TResProgress::Step(int delta, int bar) {
  Bar& b = BarAt(bar);
  b.position = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(b.position) + delta, b.max));
  ShowPosition(bar);
  ProcessPendingMessages();
}

void TResProgress::StepIt(int bar) { Step(BarAt(bar).step, bar); }

void TResProgress::SetPosition(int position, int bar) {
  Bar& b = BarAt(bar);
  b.position = position < 0 ? 0 : std::min(position, b.max);
  ShowPosition(bar);
}

int TResProgress::GetMax(int bar) { return BarAt(bar).max; }
int TResProgress::GetPosition(int bar) { return BarAt(bar).position; }
int TResProgress::BarScale(int bar) const { return bars_[bar == 1 ? 1 : 0].scale; }

void TResProgress::CheckCancel() {
  if (cancelled_) throw core::ECancelException();
}

void TResProgress::SetCancelHandler(bool show, CancelHandler handler) {
  cancelHandler_ = std::move(handler);
  ShowWindow(GetDlgItem(Handle(), kCancelButton), show ? SW_SHOW : SW_HIDE);
  if (show && escapeWaits) {
    escapeWaits = false;
    Cancel();
  }
}

void TResProgress::ProcessMessages() { ProcessPendingMessages(); }

uintptr_t TResProgress::GetHandle() { return reinterpret_cast<uintptr_t>(Handle()); }

void TResProgress::Show() {
  if (showCount_ == 0) {
    if (disabled_) EnableThreadWindows(std::move(disabled_));
    disabled_ = DisableThreadWindows(Handle());
    CenterWindowOn(Handle(), nullptr, 0);
    SetVisible(true);
    // Topmost brings it to the top as well.
    SetWindowTopmost(Handle(), true);
    shownProgress.push_back(this);
  }
  ++showCount_;
  cancelled_ = false;
}

void TResProgress::Hide() {
  if (showCount_ == 0) return;  // an unmatched hide keeps the count at 0
  if (--showCount_ > 0) return;
  std::erase(shownProgress, this);
  if (shownProgress.empty()) escapeWaits = false;
  if (disabled_) EnableThreadWindows(std::move(disabled_));
  SetVisible(false);
  SetDlgItemText(Handle(), kLogEdit, "");
}

bool TResProgress::CancelLatestShown() {
  for (auto it = shownProgress.rbegin(); it != shownProgress.rend(); ++it)
    if (IsWindowVisible(GetDlgItem((*it)->Handle(), kCancelButton))) {
      (*it)->Cancel();
      return true;
    }
  return false;
}

void TResProgress::Cancel() {
  cancelled_ = true;
  if (cancelHandler_) cancelHandler_();
}

void TResProgress::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_COMMAND:
      if (LOWORD(m.WParam) == kCancelButton && HIWORD(m.WParam) == BN_CLICKED) {
        Cancel();
        return;
      }
      break;
    case WM_KEYDOWN:
      // Escape typed during the work, wherever the focus was: as the latest cancel button that
      // shows, else as the next one to show.
      if (m.WParam == VK_ESCAPE) {
        if (!CancelLatestShown()) escapeWaits = !shownProgress.empty();
        return;
      }
      break;
    case WM_SYSKEYDOWN:
      // Alt and the access letter of 取消(&C), as Escape: the latest 取消 that shows, else the
      // next one to show.
      if (m.WParam == 'C' || m.WParam == 'c') {
        if (!CancelLatestShown()) escapeWaits = !shownProgress.empty();
        return;
      }
      break;
    case WM_CTLCOLORSTATIC:
      // The state text sits on the white strip: draw it on the window colour.
      if (reinterpret_cast<HWND>(m.LParam) == GetDlgItem(Handle(), kStateText)) {
        auto dc = reinterpret_cast<HDC>(m.WParam);
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        m.Result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        return;
      }
      break;
    default:
      break;
  }
  TDlgRes::Dispatch(m);
}

}  // namespace tw::ui
