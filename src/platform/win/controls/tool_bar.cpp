// The tool bar: a row of buttons with images from image lists, texts, check and drop-down
// styles, hot tracking, tooltips for its buttons, and WM_COMMAND to its parent on a click.
// With TBSTYLE_WRAPABLE the buttons that do not fit the bar's width go on further rows.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/win/constants.h"
#include "platform/win/controls/bar_controls.h"
#include "platform/win/controls/control_support.h"
#include "platform/win/dc.h"
#include "platform/win/draw.h"
#include "platform/win/gdi.h"
#include "platform/win/messages.h"
#include "platform/win/region.h"
#include "platform/win/system.h"
#include "platform/win/text_draw.h"
#include "platform/win/window.h"

namespace win::detail {
namespace {

// Keeps a bar's buttons as a list with rectangles computed by Layout, and handles them through
// ToolbarProc. TB_ messages change buttons, sizes or styles and then call Layout if positions can
// change, or Redraw if only the look does. Mouse messages go through HitTest and Usable to the hot
// and pressed indexes, and end in Click or DropDown, which notify the parent. Layout also renews
// the tooltip's tools, as they carry the button rectangles. Parent handlers can change the bar
// while a notification runs, so state and indexes are checked again after such calls.
constexpr int kArrowWidth = 13;  // the drop-down arrow part of a BTNS_DROPDOWN button
constexpr int kSeparatorWidth = 8;

struct Button {
  // Index into the image lists; for a separator, a value above 0 is its width in pixels instead.
  int image = -1;
  int command = 0;
  BYTE state = 0;
  BYTE style = 0;
  uintptr_t data = 0;
  std::string text;
  RECT rect;  // laid out; empty when hidden or a separator where a row wrapped
};

struct BarState {
  std::vector<Button> buttons;
  std::vector<std::string> strings;
  // The bar only refers to these lists: setting one returns the previous handle, and nothing here
  // destroys them.
  HIMAGELIST lists[3] = {};  // normal, hot, disabled
  SIZE bitmap{16, 16};
  // A lower bound, not a fixed size: the width applies to buttons without BTNS_AUTOSIZE, and the
  // height counts up to 64.
  SIZE buttonSize{24, 22};
  DWORD exStyle = 0;
  // Index of the button under the mouse, or -1. It is a position in the list, so deleting a button
  // resets it.
  int hot = -1;
  int pressed = -1;  // the button held down by the mouse
  int rows = 1;
  HWND tooltip = nullptr;
  // Kept apart from the buttons because a button's command may have changed, or the button be
  // gone, by the time its tool is removed.
  std::vector<UINT_PTR> tools;  // the tooltip's tools of this bar
  // True just for the tooltip made in WM_CREATE; one set with TB_SETTOOLTIPS belongs to the caller
  // and is not destroyed with the bar.
  bool ownsTooltip = false;
};

BarState* S(HWND hwnd) { return StateOf<BarState>(hwnd); }
int Count(const BarState& s) { return static_cast<int>(s.buttons.size()); }

// The first button with the command wins, so commands should be unique for the messages that
// address buttons this way.
int IndexOf(const BarState& s, WPARAM command) {
  for (int i = 0; i < Count(s); ++i)
    if (s.buttons[i].command == static_cast<int>(command)) return i;
  return -1;
}

// In a list style bar with TBSTYLE_EX_MIXEDBUTTONS a text shows only with BTNS_SHOWTEXT; otherwise
// any text that is not empty shows. Layout and PaintButton both ask here, so width and drawing
// agree.
bool ShowsText(HWND hwnd, const BarState& s, const Button& b) {
  if (b.text.empty()) return false;
  if ((s.exStyle & TBSTYLE_EX_MIXEDBUTTONS) && (StyleOf(hwnd) & TBSTYLE_LIST)) return b.style & BTNS_SHOWTEXT;
  return true;
}

// Also decides whether a press can open the drop-down: a BTNS_DROPDOWN button for which this is
// false clicks like a plain one.
bool HasArrow(const BarState& s, const Button& b) {
  return (b.style & BTNS_DROPDOWN) && ((s.exStyle & TBSTYLE_EX_DRAWDDARROWS) || (b.style & BTNS_WHOLEDROPDOWN));
}

void SyncTools(HWND hwnd);

// Places the buttons from left to right, all with one common height, so that rows are evenly
// spaced. Must run after changes to text, style, font, sizes or visibility, as painting and hit
// tests use the rectangles set here.
void Layout(HWND hwnd) {
  BarState* s = S(hwnd);
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, FontOf(hwnd));
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  bool list = StyleOf(hwnd) & TBSTYLE_LIST;
  bool anyText = false;
  for (const Button& b : s->buttons)
    if (!(b.style & BTNS_SEP) && ShowsText(hwnd, *s, b)) anyText = true;
  int imageH = s->bitmap.cy;
  // Text beside the image shares its height, text below adds to it. With an image of 16 and a font
  // height of 13, a list bar gets 16 + 6 = 22, and one with text below gets 16 + 13 + 8 = 37.
  int height = list || !anyText ? std::max<int>(imageH, anyText ? tm.tmHeight : 0) + 6
                                : imageH + tm.tmHeight + 8;
  // The requested height can raise the result but counts for 64 at most: a request of 100 acts as
  // 64.
  height = std::max<int>(height, std::min<int>(s->buttonSize.cy, 64));
  RECT client;
  GetClientRect(hwnd, &client);
  // Without a width there is no wrapping; otherwise a bar not yet sized would put each button on
  // its own row.
  const bool wrap = (StyleOf(hwnd) & TBSTYLE_WRAPABLE) && client.right > 0;
  int x = 0, y = 0;
  s->rows = 1;
  for (Button& b : s->buttons) {
    if (b.state & TBSTATE_HIDDEN) {
      b.rect = RECT{};
      continue;
    }
    int w;
    if (b.style & BTNS_SEP) {
      w = b.image > 0 ? b.image : kSeparatorWidth;
    } else {
      SIZE t{0, 0};
      // Measured without the access key mark, which DrawText shows as an underline and not as a
      // character.
      const std::string shown = StripPrefix(b.text);
      if (ShowsText(hwnd, *s, b)) GetTextExtentPoint32(dc, shown.c_str(), static_cast<int>(shown.size()), &t);
      int imageW = s->bitmap.cx;
      // An image of 16 and a text of 30 give 16 + 30 + 4 + 8 = 58 side by side, or 30 + 8 = 38
      // with the text below. The gap of 4 drops out when there is no image or no text.
      w = list ? imageW + (t.cx ? t.cx + (imageW ? 4 : 0) : 0) + 8 : std::max<int>(imageW, t.cx) + 8;
      if (!(b.style & BTNS_AUTOSIZE)) w = std::max<int>(w, s->buttonSize.cx);
      // Added after the minimum width, so the arrow does not take room from the button's face. A
      // BTNS_WHOLEDROPDOWN button has no separate arrow part.
      if (HasArrow(*s, b) && !(b.style & BTNS_WHOLEDROPDOWN)) w += kArrowWidth;
    }
    // x > 0 keeps a button wider than the bar on the row it starts, instead of leaving an empty
    // row before it.
    if (wrap && x > 0 && x + w > client.right) {
      x = 0;
      y += height;
      ++s->rows;
      // A separator that does not fit ends its row unseen: the row break separates.
      if (b.style & BTNS_SEP) {
        b.rect = RECT{};
        continue;
      }
    }
    b.rect = RECT{x, y, x + w, y + height};
    x += w;
  }
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  // Comes after the loop because each tool is given its button's new rectangle.
  SyncTools(hwnd);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// One tool per button, asking the bar for its text.
void SyncTools(HWND hwnd) {
  BarState* s = S(hwnd);
  if (!s->tooltip) return;
  TOOLINFO ti;
  // The old tools go first, identified by bar and id; otherwise buttons that moved or vanished
  // would keep their old areas.
  for (UINT_PTR id : s->tools) {
    ti.hwnd = hwnd;
    ti.uId = id;
    SendMessage(s->tooltip, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
  }
  s->tools.clear();
  for (const Button& b : s->buttons) {
    if ((b.style & BTNS_SEP) || (b.state & TBSTATE_HIDDEN)) continue;
    ti = TOOLINFO{};
    ti.hwnd = hwnd;
    // The command serves as the tool's id, so whoever answers the text request can tell which
    // button is meant.
    ti.uId = static_cast<UINT_PTR>(b.command);
    ti.rect = b.rect;
    ti.lpszText = LPSTR_TEXTCALLBACK;
    SendMessage(s->tooltip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    s->tools.push_back(ti.uId);
  }
}

// Finds separators too, so callers that want a button to press must also ask Usable. Hidden
// buttons have empty rectangles and are not found.
int HitTest(const BarState& s, POINT p) {
  for (int i = 0; i < Count(s); ++i)
    if (PtInRect(&s.buttons[i].rect, p)) return i;
  return -1;
}

bool Usable(const Button& b) { return !(b.style & BTNS_SEP) && (b.state & TBSTATE_ENABLED) && !(b.state & TBSTATE_HIDDEN); }

void Redraw(HWND hwnd, int index) {
  BarState* s = S(hwnd);
  // The range test lets callers pass -1, or an index that is no longer valid, without a check of
  // their own.
  if (index >= 0 && index < Count(*s)) InvalidateRect(hwnd, &s->buttons[index].rect, TRUE);
}

void SetHot(HWND hwnd, int index) {
  BarState* s = S(hwnd);
  // Mouse moves within one button end here, without repainting it each time.
  if (index == s->hot) return;
  Redraw(hwnd, s->hot);
  s->hot = index;
  Redraw(hwnd, index);
}

// Draws a downward triangle of three lines, 5, 3 and 1 pixels long. LineTo leaves out its end
// point, so the first line runs from cx - 2 to cx + 2.
void DrawArrow(HDC dc, int cx, int cy, bool enabled) {
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  HGDIOBJ old = SelectObject(dc, pen);
  for (int i = 0; i < 3; ++i) {
    MoveToEx(dc, cx - 2 + i, cy - 1 + i, nullptr);
    LineTo(dc, cx + 3 - i, cy - 1 + i);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

void PaintButton(HWND hwnd, HDC dc, const BarState& s, int index) {
  const Button& b = s.buttons[index];
  RECT r = b.rect;
  if (b.style & BTNS_SEP) {
    RECT line{r.left + (r.right - r.left) / 2 - 1, r.top + 2, r.left + (r.right - r.left) / 2 + 1, r.bottom - 2};
    DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
    return;
  }
  bool enabled = b.state & TBSTATE_ENABLED;
  // Checked and pressed buttons both look sunken; the lighter fill below marks one that is checked
  // but not held.
  bool down = (b.state & (TBSTATE_PRESSED | TBSTATE_CHECKED)) != 0;
  bool hot = index == s.hot && enabled;
  bool flat = StyleOf(hwnd) & TBSTYLE_FLAT;
  if (b.state & TBSTATE_CHECKED && !(b.state & TBSTATE_PRESSED)) FillRect(dc, &r, GetSysColorBrush(COLOR_3DLIGHT));
  if (down) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  else if (hot || !flat) DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
  RECT face = r;
  bool arrow = HasArrow(s, b);
  if (arrow && !(b.style & BTNS_WHOLEDROPDOWN)) {
    // Image and text are placed in the face without the arrow part, matching the width Layout
    // added for it.
    face.right -= kArrowWidth;
    if (hot || down) {
      RECT split{face.right, r.top + 2, face.right + 2, r.bottom - 2};
      DrawEdge(dc, &split, EDGE_ETCHED, BF_LEFT);
    }
    DrawArrow(dc, face.right + kArrowWidth / 2, (r.top + r.bottom) / 2, enabled);
  }
  int shift = down ? 1 : 0;
  bool list = StyleOf(hwnd) & TBSTYLE_LIST;
  bool text = ShowsText(hwnd, s, b);
  // With text below, the image is centred across the face, 3 from its top. In a list bar or
  // without text it starts 4 from the left and is centred vertically.
  int ix = list || !text ? face.left + 4 : face.left + (face.right - face.left - s.bitmap.cx) / 2;
  int iy = list || !text ? (face.top + face.bottom - s.bitmap.cy) / 2 : face.top + 3;
  // The normal list is required even if a hot or disabled one is set, since those are only
  // variants of it.
  if (s.lists[0] && b.image >= 0 && s.bitmap.cx > 0) {
    if (!enabled) {
      // Without a disabled list, the greyed image is made from the normal one.
      if (s.lists[2]) ImageList_Draw(s.lists[2], b.image, dc, ix + shift, iy + shift, ILD_TRANSPARENT);
      else ImageList_DrawDisabled(s.lists[0], b.image, dc, ix + shift, iy + shift);
    } else {
      HIMAGELIST l = hot && s.lists[1] ? s.lists[1] : s.lists[0];
      ImageList_Draw(l, b.image, dc, ix + shift, iy + shift, ILD_TRANSPARENT);
    }
  }
  if (text) {
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    RECT t = face;
    // The same gap of 4 that Layout counted, so the text fits the measured width.
    if (list) t.left = ix + s.bitmap.cx + (s.bitmap.cx ? 4 : 0);
    else t.top = iy + s.bitmap.cy + 1;
    OffsetRect(&t, shift, shift);
    // A caption's access key ("文件(&F)") shows underlined.
    DrawText(dc, b.text.c_str(), static_cast<int>(b.text.size()), &t,
             DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | (list ? 0 : DT_CENTER));
  }
}

void Paint(HWND hwnd) {
  BarState* s = S(hwnd);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ old = SelectObject(dc, FontOf(hwnd));
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < Count(*s); ++i)
    if (!IsRectEmpty(&s->buttons[i].rect)) PaintButton(hwnd, dc, *s, i);
  SelectObject(dc, old);
  EndPaint(hwnd, &ps);
}

// Fits the bar's height to the rows, so Layout must have run before. CCS_NORESIZE or a missing
// parent leaves the size alone.
void AutoSize(HWND hwnd) {
  BarState* s = S(hwnd);
  DWORD style = StyleOf(hwnd);
  if (style & CCS_NORESIZE) return;
  HWND parent = GetParent(hwnd);
  RECT pr;
  if (!parent || !GetClientRect(parent, &pr)) return;
  int height = s->buttons.empty() ? s->buttonSize.cy : static_cast<int>(s->buttons[0].rect.bottom);
  // With wrapping, the lowest button need not be the first or the last, as hidden ones have a
  // bottom of 0; hence the maximum over all.
  for (const Button& b : s->buttons) height = std::max<int>(height, b.rect.bottom);
  if (style & CCS_NOPARENTALIGN) {
    RECT wr;
    GetWindowRect(hwnd, &wr);
    SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, height + 2, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    // An aligned bar moves to the parent's top left corner and takes its client width; with
    // CCS_NOPARENTALIGN only the height changes.
    SetWindowPos(hwnd, nullptr, 0, 0, pr.right, height + 2, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// iString is either an index into the added strings or a pointer to text, told apart by size. With
// 2 strings, 1 gives the second, 5 and -1 give an empty text, and a value above 0xFFFF is read as
// a pointer to a zero-terminated string.
std::string StringOf(const BarState& s, intptr_t index) {
  if (index >= 0 && index < static_cast<intptr_t>(s.strings.size())) return s.strings[index];
  if (index > 0xFFFF) return reinterpret_cast<const char*>(index);
  return {};
}

// The text is resolved and copied now, so strings used by index must be added before the buttons
// that name them.
Button FromTb(const BarState& s, const TBBUTTON& t) {
  Button b;
  b.image = t.iBitmap;
  b.command = t.idCommand;
  b.state = t.fsState;
  b.style = t.fsStyle;
  b.data = t.dwData;
  b.text = StringOf(s, t.iString);
  return b;
}

// The tooltip gets the bar's mouse messages this way, to time and place its popup.
void Relay(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  BarState* s = S(hwnd);
  if (!s->tooltip) return;
  MSG m;
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  SendMessage(s->tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
}

// Updates the check state first and tells the parent last, so a handler that queries the button
// sees the new state.
void Click(HWND hwnd, int index) {
  BarState* s = S(hwnd);
  Button& b = s->buttons[index];
  if (b.style & BTNS_CHECK) {
    if ((b.style & TBSTYLE_GROUP) && (b.state & TBSTATE_CHECKED)) {
      // A checked button of a group stays checked.
    } else {
      b.state ^= TBSTATE_CHECKED;
    }
    // Tests the state after the toggle. The walk to each side ends at the first button that is not
    // of the group style: with a separator, A, B, C and A checked, clicking C clears B and A and
    // stops at the separator.
    if ((b.style & TBSTYLE_GROUP) && (b.state & TBSTATE_CHECKED)) {
      // Uncheck the other buttons of the group (neighbours of the same style).
      for (int i = index - 1; i >= 0 && (s->buttons[i].style & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP; --i)
        s->buttons[i].state &= ~TBSTATE_CHECKED;
      for (int i = index + 1; i < Count(*s) && (s->buttons[i].style & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP; ++i)
        s->buttons[i].state &= ~TBSTATE_CHECKED;
      InvalidateRect(hwnd, nullptr, TRUE);
    }
  }
  // Copied before the parent is called, since its handler may change or delete buttons and b
  // refers into the list.
  int command = b.command;
  Redraw(hwnd, index);
  HWND parent = GetParent(hwnd);
  if (parent)
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
}

LRESULT DropDown(HWND hwnd, int index) {
  BarState* s = S(hwnd);
  NMTOOLBAR nm;
  const Button& b = s->buttons[index];
  nm.iItem = b.command;
  nm.tbButton.idCommand = b.command;
  nm.tbButton.iBitmap = b.image;
  nm.tbButton.fsState = b.state;
  nm.tbButton.fsStyle = b.style;
  nm.rcButton = b.rect;
  // The button is shown pressed for as long as the parent handles the notification. UpdateWindow
  // paints it at once, because a parent that runs a menu may not return for a while.
  s->buttons[index].state |= TBSTATE_PRESSED;
  Redraw(hwnd, index);
  UpdateWindow(hwnd);
  LRESULT r = NotifyParent(hwnd, nm.hdr, TBN_DROPDOWN);
  // The handler may have removed buttons, so the state is fetched again and the index checked
  // before the button is released.
  s = S(hwnd);
  if (index < Count(*s)) {
    s->buttons[index].state &= ~TBSTATE_PRESSED;
    Redraw(hwnd, index);
  }
  return r;
}

// Serves both directions: dwMask names the fields, and TBIF_BYINDEX makes wParam a position
// instead of a command. Getting returns the button's index or -1, setting returns TRUE or FALSE.
LRESULT ButtonInfo(HWND hwnd, UINT msg, WPARAM wParam, TBBUTTONINFO* info) {
  BarState* s = S(hwnd);
  if (!info) return -1;
  int i = (info->dwMask & TBIF_BYINDEX) ? static_cast<int>(wParam) : IndexOf(*s, wParam);
  if (i < 0 || i >= Count(*s)) return msg == TB_GETBUTTONINFO ? -1 : FALSE;
  Button& b = s->buttons[i];
  if (msg == TB_GETBUTTONINFO) {
    if (info->dwMask & TBIF_COMMAND) info->idCommand = b.command;
    if (info->dwMask & TBIF_IMAGE) info->iImage = b.image;
    if (info->dwMask & TBIF_STATE) info->fsState = b.state;
    if (info->dwMask & TBIF_STYLE) info->fsStyle = b.style;
    if (info->dwMask & TBIF_LPARAM) info->lParam = b.data;
    // The laid out width, including the arrow part, not a requested one.
    if (info->dwMask & TBIF_SIZE) info->cx = static_cast<WORD>(b.rect.right - b.rect.left);
    if ((info->dwMask & TBIF_TEXT) && info->pszText) CopyOut(b.text, info->pszText, info->cchText);
    return i;
  }
  if (info->dwMask & TBIF_COMMAND) b.command = info->idCommand;
  if (info->dwMask & TBIF_IMAGE) b.image = info->iImage;
  if (info->dwMask & TBIF_STATE) b.state = info->fsState;
  if (info->dwMask & TBIF_STYLE) b.style = info->fsStyle;
  if (info->dwMask & TBIF_LPARAM) b.data = info->lParam;
  if ((info->dwMask & TBIF_TEXT) && info->pszText) b.text = info->pszText;
  // Text, image and style can all change the width, and state can hide the button, so everything
  // is placed again.
  Layout(hwnd);
  return TRUE;
}

LRESULT ToolbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  BarState* s = S(hwnd);
  // Shared by the messages that switch one state bit of the button whose command is in wParam.
  // Only a real change of TBSTATE_HIDDEN moves other buttons and needs a layout; the other bits
  // need a repaint.
  auto state = [&](BYTE bit, bool on) -> LRESULT {
    int i = IndexOf(*s, wParam);
    if (i < 0) return FALSE;
    BYTE before = s->buttons[i].state;
    s->buttons[i].state = on ? (before | bit) : (before & ~bit);
    if (bit == TBSTATE_HIDDEN && before != s->buttons[i].state) Layout(hwnd);
    else Redraw(hwnd, i);
    return TRUE;
  };
  // Gives 1 or 0 for the bit, and -1 for an unknown command.
  auto has = [&](BYTE bit) -> LRESULT {
    int i = IndexOf(*s, wParam);
    return i < 0 ? -1 : (s->buttons[i].state & bit) != 0;
  };
  switch (msg) {
    case WM_CREATE:
      // Runs the first layout through WM_SETFONT. No tooltip exists yet, so that one registers no
      // tools; later layouts do.
      SendMessage(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
      if (StyleOf(hwnd) & TBSTYLE_TOOLTIPS) {
        s->tooltip = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP, 0, 0, 0, 0, hwnd, nullptr, nullptr,
                                    nullptr);
        s->ownsTooltip = s->tooltip != nullptr;
      }
      return 0;
    case WM_DESTROY:
      // The bar's own tooltip is a popup: it goes with the bar.
      if (s->ownsTooltip && IsWindow(s->tooltip)) DestroyWindow(s->tooltip);
      // Cleared so that a message arriving later during destruction does not reach the tooltip
      // window.
      s->tooltip = nullptr;
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_SETFONT:
      DefWindowProc(hwnd, msg, wParam, lParam);
      Layout(hwnd);
      return 0;
    case WM_SIZE:
      // Only a wrapping bar depends on its width; in the others the buttons stay where they are.
      if (StyleOf(hwnd) & TBSTYLE_WRAPABLE) Layout(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_NOTIFY: {
      // The tooltip asks the bar for a button's text; the bar's parent answers it.
      auto* h = reinterpret_cast<NMHDR*>(lParam);
      HWND parent = GetParent(hwnd);
      // Other senders' notifications are answered with 0 and do not reach the parent.
      return h && h->hwndFrom == s->tooltip && parent ? SendMessage(parent, WM_NOTIFY, wParam, lParam) : 0;
    }
    case WM_MOUSEMOVE: {
      Relay(hwnd, msg, wParam, lParam);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      int i = HitTest(*s, p);
      // While a button is held, the hot button stays as it is. The held one rises when the pointer
      // leaves it and sinks when it returns, which shows whether letting go would click.
      if (s->pressed >= 0) {
        bool inside = i == s->pressed;
        Button& b = s->buttons[s->pressed];
        BYTE want = inside ? (b.state | TBSTATE_PRESSED) : (b.state & ~TBSTATE_PRESSED);
        if (want != b.state) {
          b.state = want;
          Redraw(hwnd, s->pressed);
        }
      } else {
        SetHot(hwnd, i >= 0 && Usable(s->buttons[i]) ? i : -1);
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      // A held button keeps its look, as the mouse is captured and can come back.
      if (s->pressed < 0) SetHot(hwnd, -1);
      return 0;
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second of two quick presses arrives as a double click and
    // must count as a press too.
    case WM_LBUTTONDBLCLK: {
      Relay(hwnd, msg, wParam, lParam);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      int i = HitTest(*s, p);
      if (i < 0 || !Usable(s->buttons[i])) return 0;
      const Button& b = s->buttons[i];
      // The arrow part is the last 13 pixels: with a right edge at 60, a press from x = 47 on
      // drops down. This acts on the press, without capture or a later click.
      if (HasArrow(*s, b) && ((b.style & BTNS_WHOLEDROPDOWN) || p.x >= b.rect.right - kArrowWidth)) {
        DropDown(hwnd, i);
        return 0;
      }
      s->pressed = i;
      s->buttons[i].state |= TBSTATE_PRESSED;
      Redraw(hwnd, i);
      // Capture brings the release here even when it happens outside the bar; without it the
      // button could stay pressed.
      SetCapture(hwnd);
      return 0;
    }
    case WM_LBUTTONUP: {
      Relay(hwnd, msg, wParam, lParam);
      if (s->pressed < 0) return 0;
      int i = s->pressed;
      // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED; that case would otherwise
      // treat the release as a cancelled press.
      s->pressed = -1;
      ReleaseCapture();
      s = S(hwnd);
      if (i >= Count(*s)) return 0;
      s->buttons[i].state &= ~TBSTATE_PRESSED;
      Redraw(hwnd, i);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // A click needs the release on the same button, still usable; dragging off it cancels.
      // HitTest uses the release point, not the earlier state.
      if (HitTest(*s, p) == i && Usable(s->buttons[i])) Click(hwnd, i);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window took the capture, so the press ends without a click.
      if (s->pressed >= 0 && reinterpret_cast<HWND>(lParam) != hwnd) {
        if (s->pressed < Count(*s)) s->buttons[s->pressed].state &= ~TBSTATE_PRESSED;
        Redraw(hwnd, s->pressed);
        s->pressed = -1;
      }
      return 0;
    case TB_BUTTONSTRUCTSIZE:
      return 0;
    case TB_ADDBUTTONS:
    case TB_INSERTBUTTON: {
      auto* tb = reinterpret_cast<const TBBUTTON*>(lParam);
      if (!tb) return FALSE;
      if (msg == TB_ADDBUTTONS) {
        // Here wParam is the number of buttons in the array, while for TB_INSERTBUTTON it is the
        // position.
        for (WPARAM k = 0; k < wParam; ++k) s->buttons.push_back(FromTb(*s, tb[k]));
      } else {
        int at = std::clamp(static_cast<int>(wParam), 0, Count(*s));
        // Negative positions append instead of going to the front, where clamp alone would put
        // them: with 3 buttons, -1 and 10 both give 3.
        if (static_cast<int>(wParam) < 0) at = Count(*s);
        s->buttons.insert(s->buttons.begin() + at, FromTb(*s, *tb));
      }
      Layout(hwnd);
      return TRUE;
    }
    case TB_DELETEBUTTON:
      if (static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= Count(*s)) return FALSE;
      s->buttons.erase(s->buttons.begin() + static_cast<long>(wParam));
      // Later buttons move down by one, so the old index could mark the wrong button.
      s->hot = -1;
      Layout(hwnd);
      return TRUE;
    case TB_BUTTONCOUNT:
      return Count(*s);
    case TB_GETBUTTON: {
      auto* tb = reinterpret_cast<TBBUTTON*>(lParam);
      if (!tb || static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= Count(*s)) return FALSE;
      // The string field is returned as -1; the text is available through TB_GETBUTTONTEXT or
      // TB_GETBUTTONINFO.
      const Button& b = s->buttons[wParam];
      *tb = TBBUTTON{b.image, b.command, b.state, b.style, b.data, -1};
      return TRUE;
    }
    case TB_COMMANDTOINDEX:
      return IndexOf(*s, wParam);
    case TB_ADDSTRING: {
      // Only strings in memory are accepted; a nonzero wParam, which would name a module's
      // resource, fails with -1.
      if (wParam || !lParam) return -1;
      int first = static_cast<int>(s->strings.size());
      // Reads strings stored one after another until an empty one, so the list needs an extra zero
      // at its end. With 2 strings present, adding "Open" and "Save" stores them as 2 and 3 and
      // returns 2.
      for (auto* p = reinterpret_cast<const char*>(lParam); *p; p += std::string_view(p).size() + 1) s->strings.emplace_back(p);
      return first;
    }
    case TB_GETBUTTONTEXT: {
      int i = IndexOf(*s, wParam);
      if (i < 0) return -1;
      // The message carries no buffer size, so the caller must provide room for the text and its
      // final zero. Sending it with lParam 0 first returns the length.
      if (lParam) CopyOut(s->buttons[i].text, reinterpret_cast<char*>(lParam), -1);
      return static_cast<LRESULT>(s->buttons[i].text.size());
    }
    case TB_ENABLEBUTTON: return state(TBSTATE_ENABLED, LOWORD(lParam) != 0);
    case TB_CHECKBUTTON: return state(TBSTATE_CHECKED, LOWORD(lParam) != 0);
    case TB_PRESSBUTTON: return state(TBSTATE_PRESSED, LOWORD(lParam) != 0);
    case TB_HIDEBUTTON: return state(TBSTATE_HIDDEN, LOWORD(lParam) != 0);
    case TB_INDETERMINATE: return state(TBSTATE_INDETERMINATE, LOWORD(lParam) != 0);
    case TB_ISBUTTONENABLED: return has(TBSTATE_ENABLED);
    case TB_ISBUTTONCHECKED: return has(TBSTATE_CHECKED);
    case TB_ISBUTTONPRESSED: return has(TBSTATE_PRESSED);
    case TB_ISBUTTONHIDDEN: return has(TBSTATE_HIDDEN);
    case TB_GETSTATE: {
      int i = IndexOf(*s, wParam);
      return i < 0 ? -1 : s->buttons[i].state;
    }
    case TB_SETSTATE: {
      int i = IndexOf(*s, wParam);
      if (i < 0) return FALSE;
      // XOR leaves the bits that differ, so a layout runs only if visibility changes.
      bool hiddenChanged = (s->buttons[i].state ^ LOWORD(lParam)) & TBSTATE_HIDDEN;
      s->buttons[i].state = static_cast<BYTE>(LOWORD(lParam));
      if (hiddenChanged) Layout(hwnd);
      else Redraw(hwnd, i);
      return TRUE;
    }
    case TB_GETITEMRECT:
    case TB_GETRECT: {
      // The two messages differ only in wParam: a command for TB_GETRECT, an index for
      // TB_GETITEMRECT.
      int i = msg == TB_GETRECT ? IndexOf(*s, wParam) : static_cast<int>(wParam);
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (i < 0 || i >= Count(*s) || !r || (s->buttons[i].state & TBSTATE_HIDDEN)) return FALSE;
      *r = s->buttons[i].rect;
      return TRUE;
    }
    case TB_SETBUTTONSIZE:
      s->buttonSize = SIZE{LOWORD(lParam), HIWORD(lParam)};
      Layout(hwnd);
      return TRUE;
    case TB_GETROWS:
      return s->rows;
    case TB_GETBUTTONSIZE: {
      int w = s->buttonSize.cx, h = s->buttonSize.cy;
      // The size of the first button as laid out, which can exceed the requested one; the stored
      // size is used only while the bar is empty.
      if (!s->buttons.empty()) {
        w = s->buttons[0].rect.right - s->buttons[0].rect.left;
        h = s->buttons[0].rect.bottom - s->buttons[0].rect.top;
      }
      return MAKELONG(w, h);
    }
    case TB_SETBITMAPSIZE:
      s->bitmap = SIZE{LOWORD(lParam), HIWORD(lParam)};
      Layout(hwnd);
      return TRUE;
    case TB_AUTOSIZE:
      // AutoSize takes its height from the rectangles, so they are renewed first.
      Layout(hwnd);
      AutoSize(hwnd);
      return 0;
    case TB_SETIMAGELIST:
    case TB_SETHOTIMAGELIST:
    case TB_SETDISABLEDIMAGELIST: {
      HIMAGELIST& slot = s->lists[msg == TB_SETIMAGELIST ? 0 : msg == TB_SETHOTIMAGELIST ? 1 : 2];
      HIMAGELIST old = slot;
      // No layout is needed, since image sizes come from TB_SETBITMAPSIZE and not from the list.
      // The old handle goes back to the caller.
      slot = reinterpret_cast<HIMAGELIST>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case TB_GETIMAGELIST: return reinterpret_cast<LRESULT>(s->lists[0]);
    case TB_GETHOTIMAGELIST: return reinterpret_cast<LRESULT>(s->lists[1]);
    case TB_GETDISABLEDIMAGELIST: return reinterpret_cast<LRESULT>(s->lists[2]);
    case TB_SETSTYLE:
      // WS_VISIBLE is kept from the window and ignored in lParam, so a caller passing only tool
      // bar styles does not mark a visible bar as hidden.
      SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LPARAM>((StyleOf(hwnd) & WS_VISIBLE) | (static_cast<DWORD>(lParam) & ~WS_VISIBLE)));
      Layout(hwnd);
      return 0;
    case TB_GETSTYLE:
      return StyleOf(hwnd);
    case TB_SETEXTENDEDSTYLE: {
      DWORD old = s->exStyle;
      s->exStyle = static_cast<DWORD>(lParam);
      Layout(hwnd);
      return old;
    }
    case TB_GETEXTENDEDSTYLE:
      return s->exStyle;
    case TB_GETBUTTONINFO:
    case TB_SETBUTTONINFO:
      return ButtonInfo(hwnd, msg, wParam, reinterpret_cast<TBBUTTONINFO*>(lParam));
    case TB_HITTEST: {
      auto* p = reinterpret_cast<POINT*>(lParam);
      int i = p ? HitTest(*s, *p) : -1;
      if (i < 0) return -1;
      // Separators are reported as negative numbers: one at index 2 gives -3.
      return (s->buttons[i].style & BTNS_SEP) ? -i - 1 : i;
    }
    case TB_GETHOTITEM:
      return s->hot;
    case TB_SETHOTITEM: {
      int old = s->hot;
      // An index past the end clears the hot button, as does -1.
      SetHot(hwnd, static_cast<int>(wParam) < Count(*s) ? static_cast<int>(wParam) : -1);
      return old;
    }
    case TB_GETTOOLTIPS:
      return reinterpret_cast<LRESULT>(s->tooltip);
    case TB_SETTOOLTIPS:
      // The bar's own tooltip is destroyed when another replaces it, but not when the same one is
      // set again.
      if (s->ownsTooltip && IsWindow(s->tooltip) && s->tooltip != reinterpret_cast<HWND>(wParam)) DestroyWindow(s->tooltip);
      s->ownsTooltip = false;
      s->tooltip = reinterpret_cast<HWND>(wParam);
      // Registers the current buttons with the new tooltip; with a null one it does nothing.
      SyncTools(hwnd);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

// Must run before CreateToolbarEx or any other creation of a TOOLBARCLASSNAME window.
void RegisterToolbarClass() { RegisterControlClass(TOOLBARCLASSNAME, ToolbarProc, CS_DBLCLKS, IDC_ARROW); }

}  // namespace win::detail

namespace win {

// Creates a bar and sets it up by messages. The unnamed parameters are ignored, so no images are
// loaded here; the caller supplies them with TB_SETIMAGELIST.
HWND CreateToolbarEx(HWND parent, DWORD style, UINT id, int, HINSTANCE, UINT_PTR, const TBBUTTON* buttons,
                     int buttonCount, int buttonWidth, int buttonHeight, int bitmapWidth, int bitmapHeight, UINT) {
  HWND bar = CreateWindowEx(0, TOOLBARCLASSNAME, nullptr, style, 0, 0, 100, 30, parent,
                            reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), ModuleInstance(), nullptr);
  if (!bar) return nullptr;
  SendMessage(bar, TB_SETBITMAPSIZE, 0, MAKELONG(bitmapWidth, bitmapHeight));
  // Sent if either size is positive; otherwise the defaults of 24 by 22 stay.
  if (buttonWidth > 0 || buttonHeight > 0) SendMessage(bar, TB_SETBUTTONSIZE, 0, MAKELONG(buttonWidth, buttonHeight));
  if (buttons && buttonCount > 0) SendMessage(bar, TB_ADDBUTTONS, static_cast<WPARAM>(buttonCount), reinterpret_cast<LPARAM>(buttons));
  // Comes last so that the height fits the buttons just added.
  SendMessage(bar, TB_AUTOSIZE, 0, 0);
  return bar;
}

}  // namespace win
