/*
 * Wraps the system rebar as a window whose bands hold child windows. InsertBand moves a child
 * under the bar and describes it to the control, which from then on is the one asked for
 * visibility, text and band count. Messages come in through Dispatch: a child's new height goes to
 * ChildResized, which corrects the matching band, and the bar's own size change goes to the base
 * class and then to SizeChanged. The bar owns one background bitmap, which its bands share.
 */
#include "ui/bars/cool_bar.h"

#include <algorithm>

#include "platform/win/win.h"
#include "ui/bars/tool_bar.h"

namespace tw::ui {

using namespace win;

namespace {
constexpr DWORD kCoolBarStyle = 0x46002648;  // child, clip siblings and children, auto size,
                                             // band borders, variable height, no divider, no parent align
}  // namespace

DWORD GetComCtlVersion() {
  // The common controls are part of this program, not a library file with a version
  // resource, so the version reads as unknown: 0.
  return 0;
}

TCoolBar2::TCoolBar2(HWND parent) : TWindow(parent, 0, kCoolBarStyle) {}

TCoolBar2::~TCoolBar2() {
  // The window goes first because its bands still draw with background_; the bitmap is deleted
  // once nothing shows it.
  DestroyWindowHandle();
  if (background_) DeleteObject(background_);
}

HWND TCoolBar2::CreateWindowHandle(HWND parent, DWORD exStyle, DWORD style) {
  InitCommonControls();
  return CreateWindowEx(exStyle, REBARCLASSNAME, "", style, 0, 0, 10, 80, parent, nullptr, ModuleInstance(), nullptr);
}

void TCoolBar2::AfterCreate() {
  HWND parent = ParentHandle();
  if (parent) SetFont(reinterpret_cast<HFONT>(SendMessage(parent, WM_GETFONT, 0, 0)));
}

void TCoolBar2::InsertBand(int index, TWindow* child, const std::string& caption, int width, bool lineBreak,
                           bool fixed) {
  child->SetParentHandle(Handle());
  REBARBANDINFO info;
  // GetComCtlVersion answers 0, which is not above 0x40046 (major 4, minor 70), so the size sent
  // is 56.
  info.cbSize = GetComCtlVersion() > 0x40046 ? 80 : 56;
  info.fMask = RBBIM_STYLE | RBBIM_COLORS | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_BACKGROUND | RBBIM_ID |
               RBBIM_IDEALSIZE;
  if (!caption.empty()) {
    info.fMask |= RBBIM_TEXT;
    info.lpText = const_cast<char*>(caption.c_str());
  } else {
    // Without a caption the header width is given here: 9 leaves room for the gripper, and 2 is
    // enough for a fixed band, which has none.
    info.fMask |= RBBIM_HEADERSIZE;
    info.cxHeader = fixed ? 2 : 9;
  }
  info.fStyle = RBBS_CHILDEDGE | (lineBreak ? RBBS_BREAK : 0) | (fixed ? RBBS_NOGRIPPER : 0);
  info.clrBack = GetSysColor(COLOR_BTNFACE);
  info.hwndChild = child->Handle();
  // A wrapping tool bar can be as narrow as its widest button; other children keep their width.
  auto* tools = dynamic_cast<TToolBar2*>(child);
  int minWidth = tools && tools->Wrapable() ? tools->WidestButton() : child->Width();
  // Negative sizes become 0 before the cast; as a UINT, -1 would turn into 4294967295.
  info.cxMinChild = static_cast<UINT>(std::max(0, minWidth));
  info.cyMinChild = static_cast<UINT>(std::max(0, child->Height()));
  info.cx = static_cast<UINT>(std::max(0, width));
  info.cxIdeal = info.cx;
  info.hbmBack = background_;
  info.wID = static_cast<UINT>(reinterpret_cast<uintptr_t>(child->Handle()));
  SendMessage(Handle(), RB_INSERTBAND, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info));
  // The list follows the order of the calls, not the order of the bands: a child inserted at index
  // 0 still goes to the end.
  children_.push_back(child);
  ++bandCount_;
}

void TCoolBar2::ShowBand(int index, bool visible) {
  SendMessage(Handle(), RB_SHOWBAND, static_cast<WPARAM>(index), visible ? 1 : 0);
}

bool TCoolBar2::IsBandVisible(int index) const {
  REBARBANDINFO info;
  info.fMask = RBBIM_STYLE;
  // A band that does not exist answers false, the same as a hidden one.
  if (!SendMessage(Handle(), RB_GETBANDINFO, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info))) return false;
  return !(info.fStyle & RBBS_HIDDEN);
}

std::string TCoolBar2::GetBandText(int index) const {
  char buffer[257] = {};
  REBARBANDINFO info;
  info.fMask = RBBIM_TEXT;
  info.lpText = buffer;
  // The control may fill 256 of the 257 zeroed bytes, so the text stays terminated.
  info.cch = sizeof buffer - 1;
  if (!SendMessage(Handle(), RB_GETBANDINFO, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info))) return "";
  return buffer;
}

void TCoolBar2::SetBackground(HBITMAP bitmap) {
  // Passing the current bitmap again must not delete it, since the bands are about to receive it.
  if (background_ && background_ != bitmap) DeleteObject(background_);
  background_ = bitmap;
  int count = static_cast<int>(SendMessage(Handle(), RB_GETBANDCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    REBARBANDINFO info;
    info.fMask = RBBIM_BACKGROUND;
    info.hbmBack = bitmap;
    SendMessage(Handle(), RB_SETBANDINFO, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&info));
  }
}

void TCoolBar2::ChildResized(HWND child, int height) {
  int count = static_cast<int>(SendMessage(Handle(), RB_GETBANDCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    REBARBANDINFO info;
    info.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE;
    if (!SendMessage(Handle(), RB_GETBANDINFO, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&info))) continue;
    // A height the band already has is skipped, so a repeated notice causes no new layout.
    if (info.hwndChild != child || static_cast<int>(info.cyMinChild) == height) continue;
    // Only the child sizes are written back. They include cxMinChild, which keeps its value
    // because the read above filled it in.
    info.fMask = RBBIM_CHILDSIZE;
    info.cyMinChild = static_cast<UINT>(std::max(0, height));
    SendMessage(Handle(), RB_SETBANDINFO, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&info));
  }
}

void TCoolBar2::SizeChanged(int height) {
  if (OnSizeChanged) OnSizeChanged(this, height);
  Update();
}

void TCoolBar2::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_BAND_CHILD_RESIZED:
      ChildResized(reinterpret_cast<HWND>(m.WParam), static_cast<int>(m.LParam));
      return;
    case WM_SIZE:
      // The base class handles the new size first, so an OnSizeChanged handler runs after that
      // work is done.
      TWindow::Dispatch(m);
      SizeChanged(HIWORD(m.LParam));
      return;
    default:
      TWindow::Dispatch(m);
  }
}

}  // namespace tw::ui
