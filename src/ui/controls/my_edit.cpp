/*
 * Runs a system edit control and decides which input reaches it. WndProc lets the control handle
 * most messages first and then calls Dispatch, but key, character, paste and dialog-code messages
 * go to Dispatch alone, which passes them on or holds them back. Characters and pastes are checked
 * by building the text as it would read afterwards and giving it to CanAccept. Style changes all
 * go through SetStyle, which makes a new window and carries the text over.
 */
#include "ui/controls/my_edit.h"

#include <cstdlib>

#include "core/exception.h"
#include "platform/text/gbk.h"
#include "platform/win/win.h"
#include "ui/clipboard.h"
#include "ui/window_utils.h"

namespace tw::ui {

using namespace win;

namespace {

constexpr DWORD kEditStyle = WS_CHILD | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL;
constexpr DWORD kAlignmentBits = 0x3;

DWORD CurrentStyle(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)); }

}  // namespace

TMyEdit::TMyEdit(HWND parent)
    : TWindow(parent, 0, kEditStyle), color_(RGB(255, 255, 255)), brush_(CreateSolidBrush(color_)) {}

TMyEdit::~TMyEdit() {
  DeleteObject(brush_);
  DestroyWindowHandle();
}

void TMyEdit::GetWindowClassName(std::string& name) { name = "Edit"; }

void TMyEdit::SetColor(COLORREF color) {
  if (color == color_) return;
  color_ = color;
  HBRUSH old = brush_;
  // The new brush is in place before the old one is deleted, so brush_ does not name a deleted
  // object in between.
  brush_ = CreateSolidBrush(color_);
  DeleteObject(old);
  Invalidate();
}

int TMyEdit::GetSelStart() const {
  DWORD start = 0, end = 0;
  // The positions are taken through the pointers because the message's return value packs them
  // into 16 bits each.
  SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(start);
}

int TMyEdit::GetSelLength() const {
  DWORD start = 0, end = 0;
  SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return std::abs(static_cast<int>(end) - static_cast<int>(start));
}

void TMyEdit::SetCaret(int position) {
  SendMessage(Handle(), EM_SETSEL, static_cast<WPARAM>(position), static_cast<LPARAM>(position));
}

bool TMyEdit::IsMultiLine() const { return HasWindowStyle(Handle(), ES_MULTILINE); }

void TMyEdit::SetAlignment(int alignment) {
  DWORD bits = alignment == 1 ? ES_RIGHT : alignment == 2 ? ES_CENTER : ES_LEFT;
  // The old alignment bits must go first: ES_CENTER is 1 and ES_RIGHT is 2, so adding right to a
  // centred style would give 3.
  SetStyle((CurrentStyle(Handle()) & ~kAlignmentBits) | bits);
}

void TMyEdit::SetMultiLine(bool on) {
  DWORD style = CurrentStyle(Handle());
  SetStyle(on ? style | ES_MULTILINE : style & ~ES_MULTILINE);
}

void TMyEdit::SetWordWrap(bool on) {
  DWORD style = CurrentStyle(Handle());
  // A multi-line edit control wraps its lines when ES_AUTOHSCROLL is absent, so turning wrapping
  // on removes that bit.
  SetStyle(on ? style & ~ES_AUTOHSCROLL : style | ES_AUTOHSCROLL);
}

void TMyEdit::SetStyle(DWORD style) {
  if (style == CurrentStyle(Handle())) return;
  // Text, parent and extended style are read before CreateHandle replaces the window they come
  // from.
  std::string text = GetText();
  HWND parent = ParentHandle();
  DWORD exStyle = static_cast<DWORD>(GetWindowLongPtr(Handle(), GWL_EXSTYLE));
  CreateHandle(parent, exStyle, style);
  SetText(text);
}

void TMyEdit::DoChange() {
  if (OnChange) OnChange(this);
}

bool TMyEdit::CanAccept(const std::string& text) {
  bool accept = true;
  if (OnValidate) OnValidate(this, text, accept);
  return accept;
}

std::string TMyEdit::ProposedText(const std::string& insert) const {
  std::string text = GetText();
  // Both values are limited to the text because replace throws when the start lies beyond its end.
  // With "12345", start 1, length 2 and insert "9", the result is "1945".
  size_t start = std::min(static_cast<size_t>(GetSelStart()), text.size());
  size_t length = std::min(static_cast<size_t>(GetSelLength()), text.size() - start);
  return text.replace(start, length, insert);
}

void TMyEdit::WndProc(TMessage& m) {
  try {
    switch (m.Msg) {
      case WM_GETDLGCODE:
      case WM_KEYDOWN:
      case WM_CHAR:
      case WM_PASTE:
        break;
      default:
        DefaultHandler(m);
    }
    Dispatch(m);
  } catch (const core::Exception& e) {
    HandleException(e);
  }
}

void TMyEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      DefaultHandler(m);
      // Tab is added to the control's own answer, so a dialog hands the key over instead of moving
      // the focus.
      if (AllowTab) m.Result |= DLGC_WANTTAB;
      return;
    case WM_KEYDOWN:
      if (DoKeyDown(m)) DefaultHandler(m);
      return;
    case WM_CHAR:
      WmChar(m);
      return;
    case WM_PASTE:
      WmPaste(m);
      return;
    case CN_COMMAND:
      if (HIWORD(m.WParam) == EN_CHANGE) DoChange();
      return;
    case CN_CTLCOLOREDIT:
      // The colour fills behind the characters and the brush fills the rest. The control keeps
      // using the brush after this returns, so the class has to keep it alive.
      SetBkColor(reinterpret_cast<HDC>(m.WParam), color_);
      m.Result = reinterpret_cast<LRESULT>(brush_);
      return;
    case WM_PAINT:  // the edit control has painted already
      return;
    default:
      TWindow::Dispatch(m);
  }
}

void TMyEdit::WmChar(TMessage& m) {
  const auto c = static_cast<unsigned char>(m.WParam & 0xFF);
  if (pendingLead_) {
    // The second byte completes a double-byte character: it is validated as one character
    // and only then do both bytes reach the edit control.
    const char pair[] = {static_cast<char>(pendingLead_), static_cast<char>(c), '\0'};
    TMessage lead = m;
    lead.WParam = pendingLead_;
    // Cleared before validation, so a refusal or an exception from the handler drops the whole
    // character and the next byte starts afresh.
    pendingLead_ = 0;
    if (!CanAccept(ProposedText(pair))) return;
    DefaultHandler(lead);
    DefaultHandler(m);
    return;
  }
  // Control characters such as Backspace (8) skip validation; only Enter and Tab can be swallowed.
  if (c > 31) {
    if (text::IsLeadByte(c)) {
      pendingLead_ = c;
      return;
    }
    if (!CanAccept(ProposedText(std::string(1, static_cast<char>(c))))) return;
  } else if ((c == 13 && !AllowEnter) || (c == 9 && !AllowTab)) {
    m.Result = 1;
    return;
  }
  DefaultHandler(m);
}

void TMyEdit::WmPaste(TMessage& m) {
  std::string pasted;
  try {
    pasted = GetClipboard().GetText();
  } catch (const core::Exception&) {
    pasted.clear();
  }
  // A paste is accepted or refused as a whole, and the control then inserts it itself. A clipboard
  // that cannot be read counts as empty, and empty text is passed on without asking.
  if (!pasted.empty() && !CanAccept(ProposedText(pasted))) return;
  DefaultHandler(m);
}

}  // namespace tw::ui
