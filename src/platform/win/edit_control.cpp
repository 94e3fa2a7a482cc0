// The built-in edit control.
#include <algorithm>
#include <memory>
#include <string>

#include "platform/text/gbk.h"
#include "platform/win/clipboard.h"
#include "platform/win/constants.h"
#include "platform/win/controls.h"
#include "platform/win/dc.h"
#include "platform/win/dialogs/dialogs.h"
#include "platform/win/draw.h"
#include "platform/win/gdi.h"
#include "platform/win/messages.h"
#include "platform/win/region.h"
#include "platform/win/system.h"
#include "platform/win/text_draw.h"
#include "platform/win/window.h"
#include "platform/win/window_state.h"

namespace win {

using namespace detail;

namespace {

// What an edit control remembers between messages, apart from the text, which belongs to the
// window. Positions are byte offsets into that text, not character counts: behind one two-byte
// character the caret is at 2.
struct EditState {
  size_t anchor = 0;  // where the selection started
  size_t caret = 0;   // where it ends (the caret)
  // First byte of a two-byte character whose second byte is due with the next WM_CHAR; 0 when none
  // is waiting.
  unsigned char pendingLead = 0;
  // Largest text size in bytes that ReplaceSelection accepts.
  size_t limit = 30000;
  bool modified = false;
  bool focused = false;
  bool dragging = false;
  char passwordChar = '*';
  // Pixels by which a single-line text is shifted to the left. Multi-line edits scroll through
  // firstLine instead.
  int scrollX = 0;
  size_t firstLine = 0;  // a multi-line edit's top line
  // There is one undo step. Undoing swaps it with the current text, so a second undo brings the
  // change back.
  bool canUndo = false;
  std::string undoText;
  size_t undoAnchor = 0, undoCaret = 0;
};

// Creates the state on first use and leaves it owned by the window. The cast is unchecked, so
// nothing else may be stored in control for a window of this class. Null means the handle has no
// window.
EditState* StateOf(HWND hwnd) {
  Window* w = WindowOf(hwnd);
  if (!w) return nullptr;
  if (!w->control) w->control = std::make_shared<EditState>();
  return static_cast<EditState*>(w->control.get());
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)); }

// Returns the window's own string, not a copy, and does not check the handle. Code that still
// needs the old text after StoreText must copy it first.
const std::string& TextOf(HWND hwnd) { return WindowOf(hwnd)->text; }

// The start of the character that holds byte position pos (never the middle of a pair).
size_t CharStart(const std::string& s, size_t pos) {
  // Walks from the beginning because a byte in double-byte text cannot be classified by looking at
  // it alone. A CR LF pair counts as one character: in "a\r\nb", position 2 gives 1. A position at
  // or past the end gives the size.
  size_t i = 0, last = 0;
  while (i < s.size() && i <= pos) {
    last = i;
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') i += 2;
    else i += text::CharLengthAt(s, i);
  }
  return pos >= s.size() ? s.size() : last;
}

// Expects pos to be the start of a character; from the middle of a pair the step would be wrong.
// At the end it stays at the size, which the loops use to stop.
size_t NextChar(const std::string& s, size_t pos) {
  if (pos >= s.size()) return s.size();
  if (s[pos] == '\r' && pos + 1 < s.size() && s[pos + 1] == '\n') return pos + 2;
  return pos + text::CharLengthAt(s, pos);
}

// Finds the character holding the byte before pos, so it steps back over a two-byte character or a
// CR LF as a whole.
size_t PrevChar(const std::string& s, size_t pos) {
  if (pos == 0) return 0;
  return CharStart(s, pos - 1);
}

size_t SelStart(const EditState& e) { return std::min(e.anchor, e.caret); }
size_t SelEnd(const EditState& e) { return std::max(e.anchor, e.caret); }

// SendMessage runs the parent's handler before it returns, and that handler may query or change
// this control. The state should therefore be consistent before a call.
void Notify(HWND hwnd, UINT code) {
  HWND parent = GetParent(hwnd);
  if (parent)
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), static_cast<int>(code)),
                reinterpret_cast<LPARAM>(hwnd));
}

// Goes straight to the default procedure. Sending WM_SETTEXT to the control would run EditProc's
// own case, which resets the selection and the undo step.
void StoreText(HWND hwnd, const std::string& text) {
  DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void KeepCaretVisible(HWND hwnd);

// Replaces the selection with the text, as typing or pasting does. Answers false (and sends
// EN_MAXTEXT) when the result would pass the limit.
bool ReplaceSelection(HWND hwnd, std::string insert, bool keepUndo = true) {
  EditState* e = StateOf(hwnd);
  DWORD style = StyleOf(hwnd);
  if (!(style & ES_MULTILINE)) {
    // A single-line edit takes only the part before the first line break: "ab\r\ncd" inserts "ab".
    size_t cut = insert.find_first_of("\r\n");
    if (cut != std::string::npos) insert.resize(cut);
  }
  std::string text = TextOf(hwnd);
  size_t start = SelStart(*e), end = SelEnd(*e);
  // The selected bytes are about to go, so they do not count. With a limit of 10 and a full text
  // with 3 bytes selected, 3 new bytes fit and 4 are refused as a whole.
  if (text.size() - (end - start) + insert.size() > e->limit) {
    Notify(hwnd, EN_MAXTEXT);
    return false;
  }
  // Saved only after the limit check, so a refused insertion leaves the earlier undo step in
  // place.
  if (keepUndo) {
    e->undoText = text;
    e->undoAnchor = e->anchor;
    e->undoCaret = e->caret;
    e->canUndo = true;
  }
  text.replace(start, end - start, insert);
  StoreText(hwnd, text);
  // Set before KeepCaretVisible, which scrolls to the caret, and before the notifications, whose
  // handlers may ask for the selection.
  e->anchor = e->caret = start + insert.size();
  e->modified = true;
  KeepCaretVisible(hwnd);
  InvalidateRect(hwnd, nullptr, TRUE);
  Notify(hwnd, EN_UPDATE);
  Notify(hwnd, EN_CHANGE);
  return true;
}

HFONT FontOf(HWND hwnd) {
  auto f = reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0));
  return f ? f : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// Gives the text as painted. In a single-line password field each character, even one of two
// bytes, becomes one passwordChar. Widths have to be measured on this result too, or the caret and
// clicks would not match what is on screen.
std::string Shown(HWND hwnd, const std::string& line) {
  if (!(StyleOf(hwnd) & ES_PASSWORD) || (StyleOf(hwnd) & ES_MULTILINE)) return line;
  size_t chars = 0;
  for (size_t i = 0; i < line.size(); i = NextChar(line, i)) ++chars;
  return std::string(chars, StateOf(hwnd)->passwordChar);
}

// A line as a byte range of the text, without its CR LF.
struct Line {
  size_t start, length;
};

// Only CR LF separates lines. The result has at least one entry, even for an empty text, and
// callers rely on that when they use size() - 1. "a\r\n" gives a line of length 1 at 0 and an
// empty one at 3.
std::vector<Line> LinesOf(const std::string& s) {
  std::vector<Line> lines;
  size_t start = 0;
  for (;;) {
    size_t at = s.find("\r\n", start);
    if (at == std::string::npos) {
      lines.push_back(Line{start, s.size() - start});
      return lines;
    }
    lines.push_back(Line{start, at - start});
    start = at + 2;
  }
}

// A position right behind a line's last character still belongs to that line, which is where the
// caret stands after End. Positions past the text fall to the last line.
size_t LineOfPos(const std::vector<Line>& lines, size_t pos) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (pos <= lines[i].start + lines[i].length) return i;
  return lines.size() - 1;
}

int TextWidth(HDC dc, const std::string& s) {
  SIZE size{};
  GetTextExtentPoint32(dc, s.data(), static_cast<int>(s.size()), &size);
  return size.cx;
}

int LineHeight(HDC dc) {
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  return tm.tmHeight;
}

// The left of a line's text for the alignment, in client coordinates (before scrolling).
int LineLeft(HWND hwnd, HDC dc, const std::string& shown, int clientWidth) {
  // The lower bound of 1 matters for text wider than the client area. Centred or right-aligned, it
  // would start left of the window, where scrollX, which is never negative, could not bring it
  // into view.
  DWORD align = StyleOf(hwnd) & 3;
  int w = TextWidth(dc, shown);
  if (align == ES_CENTER) return std::max(1, (clientWidth - w) / 2);
  if (align == ES_RIGHT) return std::max(1, clientWidth - w - 1);
  return 1;
}

// The byte position nearest to a client point.
size_t PosFromPoint(HWND hwnd, int x, int y) {
  EditState* e = StateOf(hwnd);
  const std::string& text = TextOf(hwnd);
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, FontOf(hwnd));
  auto lines = LinesOf(text);
  int lh = std::max(1, LineHeight(dc));
  // Integer division rounds towards zero, so a negative y is shifted first to round down. With a
  // line height of 16, y = -1 gives row -1, and dragging above the window reaches the line before
  // the top one.
  const int row = (y < 0 ? y - lh + 1 : y) / lh + static_cast<int>(e->firstLine);
  size_t li = static_cast<size_t>(std::clamp(row, 0, static_cast<int>(lines.size()) - 1));
  RECT r;
  GetClientRect(hwnd, &r);
  std::string line = text.substr(lines[li].start, lines[li].length);
  int left = LineLeft(hwnd, dc, Shown(hwnd, line), r.right) - e->scrollX;
  size_t best = 0;
  int bestDistance = std::abs(x - left);
  // Compares x with each character boundary, including the one behind the last character; on a tie
  // the earlier boundary stays. On an empty line NextChar returns 0, so the loop checks once and
  // ends.
  for (size_t i = NextChar(line, 0); ; i = NextChar(line, i)) {
    int d = std::abs(x - (left + TextWidth(dc, Shown(hwnd, line.substr(0, i)))));
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
    if (i >= line.size()) break;
  }
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return lines[li].start + best;
}

// A multi-line edit scrolls by whole lines so that the caret's line shows whole: a line added at
// the end of a log is read, not hidden under the bottom edge.
void KeepCaretLineVisible(HWND hwnd) {
  EditState* e = StateOf(hwnd);
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, FontOf(hwnd));
  const int lh = std::max(1, LineHeight(dc));
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  RECT r;
  GetClientRect(hwnd, &r);
  // Counts only lines that fit completely: a client height of 50 with 16-pixel lines gives 3. At
  // least one is assumed, so that a very low window still follows the caret.
  const size_t shown = static_cast<size_t>(std::max(1, static_cast<int>(r.bottom) / lh));
  const size_t line = LineOfPos(LinesOf(TextOf(hwnd)), e->caret);
  if (line < e->firstLine) e->firstLine = line;
  else if (line >= e->firstLine + shown) e->firstLine = line - shown + 1;
}

void KeepCaretVisible(HWND hwnd) {
  EditState* e = StateOf(hwnd);
  if (StyleOf(hwnd) & ES_MULTILINE) {
    KeepCaretLineVisible(hwnd);
    return;
  }
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, FontOf(hwnd));
  RECT r;
  GetClientRect(hwnd, &r);
  const std::string& text = TextOf(hwnd);
  // The caret's x before scrolling, measured on the shown text up to the caret.
  int x = LineLeft(hwnd, dc, Shown(hwnd, text), r.right) + TextWidth(dc, Shown(hwnd, text.substr(0, e->caret)));
  // Keeps the caret within 1 and r.right - 2. In a client 100 wide, x = 150 sets scrollX to 52 and
  // the caret lands at 98. If x then drops to 30, the next line sets scrollX to 29 and the caret
  // lands at 1.
  if (x - e->scrollX > r.right - 2) e->scrollX = x - r.right + 2;
  if (x - e->scrollX < 1) e->scrollX = std::max(0, x - 1);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
}

// With extend the anchor stays and the selection grows or shrinks, possibly to the left of the
// anchor. Without it the anchor follows and the selection is gone.
void MoveCaret(HWND hwnd, size_t pos, bool extend) {
  EditState* e = StateOf(hwnd);
  e->caret = std::min(pos, TextOf(hwnd).size());
  if (!extend) e->anchor = e->caret;
  KeepCaretVisible(hwnd);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void Paint(HWND hwnd) {
  EditState* e = StateOf(hwnd);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  DWORD style = StyleOf(hwnd);
  bool grey = (style & ES_READONLY) || !IsWindowEnabled(hwnd);
  UINT colourMessage = grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
  HWND parent = GetParent(hwnd);
  // The parent is asked first and can set colours on the DC as well as return a brush. Without a
  // parent or an answer, the default procedure chooses. Read-only and disabled edits ask with the
  // message for static controls.
  LRESULT brush = parent ? SendMessage(parent, colourMessage, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)) : 0;
  if (!brush) brush = DefWindowProc(hwnd, colourMessage, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd));
  FillRect(dc, &r, reinterpret_cast<HBRUSH>(brush));
  // Comes after the parent's answer, so that a disabled edit is grey whatever text colour the
  // parent set.
  if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  HGDIOBJ old = SelectObject(dc, FontOf(hwnd));
  SetBkMode(dc, TRANSPARENT);
  const std::string& text = TextOf(hwnd);
  int lh = LineHeight(dc);
  bool showSelection = e->focused || (style & ES_NOHIDESEL);
  size_t s0 = SelStart(*e), s1 = SelEnd(*e);
  auto lines = LinesOf(text);
  for (size_t li = 0; li < lines.size(); ++li) {
    std::string line = text.substr(lines[li].start, lines[li].length);
    if (li < e->firstLine) continue;
    int y = static_cast<int>(li - e->firstLine) * lh;
    if (y >= r.bottom) break;
    int left = LineLeft(hwnd, dc, Shown(hwnd, line), r.right) - e->scrollX;
    TextOut(dc, left, y, Shown(hwnd, line).c_str(), -1);
    // The part of the selection that lies in this line; a is not below b when there is none.
    size_t a = std::max(s0, lines[li].start), b = std::min(s1, lines[li].start + lines[li].length);
    if (showSelection && a < b) {
      int x0 = left + TextWidth(dc, Shown(hwnd, line.substr(0, a - lines[li].start)));
      int x1 = left + TextWidth(dc, Shown(hwnd, line.substr(0, b - lines[li].start)));
      RECT sel{x0, y, x1, y + lh};
      FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
      COLORREF oldColour = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      int saved = SaveDC(dc);
      // Draws the whole line again, clipped to the selected part, so that the glyphs stay exactly
      // where the first pass put them.
      IntersectClipRect(dc, sel.left, sel.top, sel.right, sel.bottom);
      TextOut(dc, left, y, Shown(hwnd, line).c_str(), -1);
      // Lifts the clip. The state was saved after the colour change, so this does not bring the
      // normal text colour back, and the next line has to.
      RestoreDC(dc, saved);
      SetTextColor(dc, oldColour);
    }
    // The caret is painted as part of the text, one pixel wide, so moving it requires a repaint;
    // MoveCaret invalidates the window for that reason.
    if (e->focused && e->caret >= lines[li].start && e->caret <= lines[li].start + lines[li].length) {
      int x = left + TextWidth(dc, Shown(hwnd, line.substr(0, e->caret - lines[li].start)));
      RECT caret{x, y, x + 1, y + lh};
      FillRect(dc, &caret, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
  }
  SelectObject(dc, old);
  EndPaint(hwnd, &ps);
}

void Copy(HWND hwnd) {
  EditState* e = StateOf(hwnd);
  // A password field gives nothing to the clipboard, as the real text would be revealed there.
  if (SelStart(*e) == SelEnd(*e) || (StyleOf(hwnd) & ES_PASSWORD)) return;
  if (!OpenClipboard(hwnd)) return;
  EmptyClipboard();
  std::string part = TextOf(hwnd).substr(SelStart(*e), SelEnd(*e) - SelStart(*e));
  // Clipboard text carries a terminating zero, which Paste drops again by reading the bytes as a C
  // string.
  SetClipboardData(CF_TEXT, part + '\0');
  CloseClipboard();
}

void Paste(HWND hwnd) {
  std::string bytes;
  if (!GetClipboardData(CF_TEXT, &bytes)) return;
  ReplaceSelection(hwnd, std::string(bytes.c_str()));
}

// Applies the digit and case rules to single bytes only. The second byte of a two-byte character
// can have the value of a letter, and changing its case would produce a different character.
void TypeChar(HWND hwnd, const std::string& ch) {
  DWORD style = StyleOf(hwnd);
  std::string c = ch;
  if (c.size() == 1) {
    if ((style & ES_NUMBER) && !(c[0] >= '0' && c[0] <= '9')) {
      MessageBeep(0);
      return;
    }
    if ((style & ES_UPPERCASE) && c[0] >= 'a' && c[0] <= 'z') c[0] = static_cast<char>(c[0] - 'a' + 'A');
    if ((style & ES_LOWERCASE) && c[0] >= 'A' && c[0] <= 'Z') c[0] = static_cast<char>(c[0] - 'A' + 'a');
  }
  ReplaceSelection(hwnd, c);
  KeepCaretVisible(hwnd);
}

// Here style is a snapshot from the start of the message, but text refers to the window's live
// string and changes as soon as a handler stores a new one.
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  EditState* e = StateOf(hwnd);
  if (!e) return 0;
  DWORD style = StyleOf(hwnd);
  bool readOnly = style & ES_READONLY;
  const std::string& text = TextOf(hwnd);
  switch (msg) {
    case WM_ERASEBKGND:
      // Reports the background as done, because Paint fills the whole client area itself; erasing
      // it first would only flicker.
      return 1;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_GETDLGCODE: {
      // A multi-line field keeps its keys, but Tab (without Ctrl) moves on to the next field.
      const auto* asked = reinterpret_cast<const MSG*>(lParam);
      // The dialog may ask without a message, so lParam can be null. GetKeyState is negative while
      // a key is down.
      const bool tab = asked && asked->message == WM_KEYDOWN && asked->wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0;
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | ((style & ES_MULTILINE) && !tab ? DLGC_WANTALLKEYS : 0);
    }
    case WM_SETTEXT: {
      StoreText(hwnd, lParam ? reinterpret_cast<const char*>(lParam) : "");
      // Offsets and the undo step refer to the old text and could lie outside the new one, so they
      // are reset together.
      e->anchor = e->caret = 0;
      e->scrollX = 0;
      e->firstLine = 0;
      e->modified = false;
      e->canUndo = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      if (!(style & ES_MULTILINE)) Notify(hwnd, EN_CHANGE);
      return TRUE;
    }
    case WM_SETFOCUS:
      e->focused = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      e->focused = false;
      e->dragging = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(hwnd);
      // With the capture, moves and the release arrive even when the pointer has left the window,
      // so a drag can go on outside it.
      SetCapture(hwnd);
      e->dragging = true;
      MoveCaret(hwnd, PosFromPoint(hwnd, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), (wParam & MK_SHIFT) != 0);
      return 0;
    case WM_MOUSEMOVE:
      if (e->dragging) MoveCaret(hwnd, PosFromPoint(hwnd, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), true);
      return 0;
    case WM_LBUTTONUP:
      if (e->dragging) {
        // Cleared before the release, which itself leads to WM_CAPTURECHANGED.
        e->dragging = false;
        ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      e->dragging = false;
      return 0;
    case WM_KEYDOWN: {
      bool shift = GetKeyState(VK_SHIFT) < 0;
      auto lines = LinesOf(text);
      size_t li = LineOfPos(lines, e->caret);
      switch (static_cast<int>(wParam)) {
        case VK_LEFT:
          // Without Shift, an arrow key first collapses a selection to its edge, here the start
          // and for VK_RIGHT the end, without moving a character further.
          MoveCaret(hwnd, (!shift && SelStart(*e) != SelEnd(*e)) ? SelStart(*e) : PrevChar(text, e->caret), shift);
          break;
        case VK_RIGHT:
          MoveCaret(hwnd, (!shift && SelStart(*e) != SelEnd(*e)) ? SelEnd(*e) : NextChar(text, e->caret), shift);
          break;
        case VK_HOME: MoveCaret(hwnd, lines[li].start, shift); break;
        case VK_END: MoveCaret(hwnd, lines[li].start + lines[li].length, shift); break;
        case VK_UP:
        case VK_DOWN: {
          if (!(style & ES_MULTILINE)) break;
          size_t target = wParam == VK_UP ? (li == 0 ? 0 : li - 1) : std::min(li + 1, lines.size() - 1);
          // The column is counted in bytes and limited to the target line: column 5 on a line of 3
          // goes to its end. The same byte column can fall inside a two-byte character there,
          // which CharStart corrects.
          size_t column = std::min(e->caret - lines[li].start, lines[target].length);
          MoveCaret(hwnd, CharStart(text, lines[target].start + column), shift);
          break;
        }
        case VK_INSERT:
          if (GetKeyState(VK_CONTROL) < 0) SendMessage(hwnd, WM_COPY, 0, 0);
          else if (shift) SendMessage(hwnd, WM_PASTE, 0, 0);
          break;
        case VK_DELETE:
          if (readOnly) break;
          // With no selection, the next character is selected by moving the caret over it, and
          // then removed like one. At the end of the text nothing gets selected.
          if (SelStart(*e) == SelEnd(*e)) e->caret = NextChar(text, e->caret);
          if (shift) SendMessage(hwnd, WM_CUT, 0, 0);
          else ReplaceSelection(hwnd, "");
          break;
        default:
          break;
      }
      return 0;
    }
    case WM_CHAR: {
      unsigned char c = static_cast<unsigned char>(wParam & 0xFF);
      // Has to come before the control codes, since this byte completes a character and is not a
      // key of its own. Inserting both bytes together means the limit cannot let half a character
      // through.
      if (e->pendingLead) {
        std::string pair{static_cast<char>(e->pendingLead), static_cast<char>(c)};
        e->pendingLead = 0;
        if (!readOnly) TypeChar(hwnd, pair);
        return 0;
      }
      switch (c) {
        case 1:  // Ctrl+A
          e->anchor = 0;
          MoveCaret(hwnd, text.size(), true);
          return 0;
        case 3: SendMessage(hwnd, WM_COPY, 0, 0); return 0;
        case 22: SendMessage(hwnd, WM_PASTE, 0, 0); return 0;
        case 24: SendMessage(hwnd, WM_CUT, 0, 0); return 0;
        case 26: SendMessage(hwnd, WM_UNDO, 0, 0); return 0;
        case 8:
          if (readOnly) return 0;
          // Moves the anchor back instead of the caret, so that the previous character becomes the
          // selection. A line break goes as one character, both bytes at once.
          if (SelStart(*e) == SelEnd(*e)) e->anchor = PrevChar(text, e->caret);
          ReplaceSelection(hwnd, "");
          KeepCaretVisible(hwnd);
          return 0;
        case '\r':
          // Inserts the pair in one piece, since LinesOf recognises no other line break.
          if ((style & ES_MULTILINE) && !readOnly) TypeChar(hwnd, "\r\n");
          return 0;
        case 27:
          // A multi-line edit takes every key from its dialog; Escape still closes the dialog.
          if ((style & ES_MULTILINE) && GetParent(hwnd) && GetClassNameString(GetParent(hwnd)) == WC_DIALOG)
            PostMessage(GetParent(hwnd), WM_CLOSE, 0, 0);
          return 0;
        default:
          break;
      }
      if (c < 32 || readOnly) return 0;
      if (text::IsLeadByte(c)) {
        e->pendingLead = c;
        return 0;
      }
      TypeChar(hwnd, std::string(1, static_cast<char>(c)));
      return 0;
    }
    case WM_COPY:
      Copy(hwnd);
      return 0;
    case WM_CUT:
      if (readOnly) return 0;
      Copy(hwnd);
      // Copy refuses a password field, so the text stays; removing it would lose it without a
      // copy.
      if (!(style & ES_PASSWORD)) ReplaceSelection(hwnd, "");
      return 0;
    case WM_PASTE:
      if (!readOnly) Paste(hwnd);
      return 0;
    case WM_CLEAR:
      if (!readOnly) ReplaceSelection(hwnd, "");
      return 0;
    case WM_UNDO:
    case EM_UNDO: {
      if (!e->canUndo) return FALSE;
      // A real copy, because text refers to the string that StoreText is about to replace. The
      // current text and selection then become the new undo step.
      std::string now = text;
      size_t a = e->anchor, b = e->caret;
      StoreText(hwnd, e->undoText);
      e->anchor = e->undoAnchor;
      e->caret = e->undoCaret;
      e->undoText = now;
      e->undoAnchor = a;
      e->undoCaret = b;
      e->modified = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, EN_CHANGE);
      return TRUE;
    }
    case EM_CANUNDO: return e->canUndo;
    case EM_EMPTYUNDOBUFFER: e->canUndo = false; return 0;
    case EM_GETSEL: {
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(SelStart(*e));
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(SelEnd(*e));
      // Each half of the return value has 16 bits, so larger positions are held at 0xFFFF. The
      // pointers above receive the full values.
      return MAKELONG(static_cast<int>(std::min<size_t>(SelStart(*e), 0xFFFF)), static_cast<int>(std::min<size_t>(SelEnd(*e), 0xFFFF)));
    }
    case EM_SETSEL: {
      // Reads both values as signed 32-bit numbers so that -1 is recognised. A start of 0 with an
      // end of -1 selects the whole text. A start behind the end is kept as given, which puts the
      // caret at the front.
      long start = static_cast<long>(static_cast<int32_t>(wParam)), end = static_cast<long>(static_cast<int32_t>(lParam));
      if (start < 0) {  // -1 removes the selection
        e->anchor = e->caret;
      } else {
        size_t size = text.size();
        size_t s = CharStart(text, std::min<size_t>(static_cast<size_t>(start), size));
        size_t f = end < 0 ? size : CharStart(text, std::min<size_t>(static_cast<size_t>(end), size));
        e->anchor = s;
        e->caret = f;
      }
      KeepCaretVisible(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case EM_REPLACESEL:
      ReplaceSelection(hwnd, lParam ? reinterpret_cast<const char*>(lParam) : "", wParam != 0);
      return 0;
    case EM_GETMODIFY: return e->modified;
    case EM_SETMODIFY: e->modified = wParam != 0; return 0;
    // Zero lifts the limit to 0x7FFFFFFE. Text already in the control is not cut, since only
    // ReplaceSelection checks the limit.
    case EM_LIMITTEXT: e->limit = wParam ? wParam : 0x7FFFFFFE; return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(e->limit);
    case EM_SETREADONLY:
      SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LPARAM>(wParam ? (style | ES_READONLY) : (style & ~ES_READONLY)));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case EM_SETPASSWORDCHAR:
      e->passwordChar = static_cast<char>(wParam);
      // The style bit follows the character: zero takes it away and the text is shown plainly.
      SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LPARAM>(wParam ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD)));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case EM_GETLINECOUNT: return static_cast<LRESULT>(LinesOf(text).size());
    case EM_LINEINDEX: {
      auto lines = LinesOf(text);
      long line = static_cast<long>(static_cast<int32_t>(wParam));
      // A negative index means the line with the caret; an index past the last line answers -1.
      size_t li = line < 0 ? LineOfPos(lines, e->caret) : static_cast<size_t>(line);
      return li < lines.size() ? static_cast<LRESULT>(lines[li].start) : -1;
    }
    case EM_LINEFROMCHAR: {
      auto lines = LinesOf(text);
      long pos = static_cast<long>(static_cast<int32_t>(wParam));
      return static_cast<LRESULT>(LineOfPos(lines, pos < 0 ? e->caret : static_cast<size_t>(pos)));
    }
    case EM_LINELENGTH: {
      auto lines = LinesOf(text);
      long pos = static_cast<long>(static_cast<int32_t>(wParam));
      return static_cast<LRESULT>(lines[LineOfPos(lines, pos < 0 ? e->caret : static_cast<size_t>(pos))].length);
    }
    case EM_GETLINE: {
      auto lines = LinesOf(text);
      auto* buffer = reinterpret_cast<char*>(lParam);
      if (!buffer || wParam >= lines.size()) return 0;
      // The caller puts the buffer's size into its first two bytes, low byte first. It must be
      // read before the copy overwrites it. No terminating zero is added, so the caller depends on
      // the returned count.
      size_t room = static_cast<uint8_t>(buffer[0]) | (static_cast<uint8_t>(buffer[1]) << 8);
      size_t n = std::min(room, lines[wParam].length);
      text.copy(buffer, n, lines[wParam].start);
      return static_cast<LRESULT>(n);
    }
    case EM_GETRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (r) GetClientRect(hwnd, r);
      return 0;
    }
    case EM_SCROLLCARET:
      KeepCaretVisible(hwnd);
      return TRUE;
    case WM_SETFONT:
    case WM_ENABLE:
    case WM_STYLECHANGED: {
      LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_SETCURSOR:
      if (static_cast<int16_t>(LOWORD(lParam)) == HTCLIENT && reinterpret_cast<HWND>(wParam) == hwnd) {
        SetCursor(LoadCursor(nullptr, IDC_IBEAM));
        return TRUE;
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

namespace detail {
void RegisterEditClass() {
  WNDCLASS wc;
  // Needed for WM_LBUTTONDBLCLK to arrive. EditProc handles it like a single press, so a quick
  // second click also places the caret.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = EditProc;
  wc.hInstance = ModuleInstance();
  wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
  wc.lpszClassName = WC_EDIT;
  RegisterClass(wc);
}
}  // namespace detail

}  // namespace win
