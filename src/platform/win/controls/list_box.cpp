// The list box: items, selection, scrolling, keys and mouse. The drop-down list of a combo box
// is a list box of this class made as a popup owned by the combo box.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/text/gbk.h"
#include "platform/win/constants.h"
#include "platform/win/controls/control_support.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dc.h"
#include "platform/win/draw.h"
#include "platform/win/gdi.h"
#include "platform/win/messages.h"
#include "platform/win/region.h"
#include "platform/win/scroll.h"
#include "platform/win/system.h"
#include "platform/win/text_draw.h"
#include "platform/win/window.h"

namespace win {
namespace detail {

// Sent by a drop-down list to its combo box when the user picked an item with the mouse.
constexpr UINT kDropListPicked = 0x0100;

namespace {

struct Item {
  std::string text;
  uintptr_t data = 0;
  // Used by multiple-selection lists only; a single selection is held in ListState::current.
  bool selected = false;
};

// Per-window state. current is -1 or an item's index, and top is the first row shown; code that
// changes the number of items has to bring these back into range.
struct ListState {
  std::vector<Item> items;
  int current = -1;  // the selection of a single-selection list
  // The row that gets the focus rectangle, and the starting point for keys in a multiple-selection
  // list.
  int caret = 0;
  int top = 0;
  int itemHeight = 0;  // 0: from the font
  // True from a press on an item until release or loss of capture, in single-selection lists only.
  bool tracking = false;
  bool focused = false;
  // Such a list doesn't take the focus when clicked, and reports a mouse pick with
  // kDropListPicked.
  bool dropList = false;
};

ListState* S(HWND hwnd) { return StateOf<ListState>(hwnd); }
// Both styles are handled alike: a click or Space toggles one item.
bool Multiple(HWND hwnd) { return StyleOf(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
int Count(const ListState& s) { return static_cast<int>(s.items.size()); }
// The cast to int turns a WPARAM of -1 back into a negative number, so it is refused.
bool Valid(const ListState& s, WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < Count(s); }

int ItemHeight(HWND hwnd) {
  ListState* s = S(hwnd);
  return s->itemHeight > 0 ? s->itemHeight : LineHeightOf(hwnd) + 2;
}

int VisibleRows(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  // Counts whole rows only: 100 pixels with rows of 16 give 6. The minimum of 1 keeps paging and
  // scrolling sums meaningful in a very low window.
  return std::max(1, static_cast<int>(r.bottom / ItemHeight(hwnd)));
}

void UpdateScrollBar(HWND hwnd) {
  ListState* s = S(hwnd);
  ShowRowsOnScrollBar(hwnd, Count(*s), VisibleRows(hwnd), s->top);
}

void SetTop(HWND hwnd, int top) {
  ListState* s = S(hwnd);
  // Stops when the last item reaches the bottom: 10 items with 4 visible rows allow a top of at
  // most 6.
  top = std::clamp(top, 0, std::max(0, Count(*s) - VisibleRows(hwnd)));
  // Leaves without touching the scroll bar, so callers that changed the item count or the window
  // size must update it themselves.
  if (top == s->top) return;
  s->top = top;
  UpdateScrollBar(hwnd);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Scrolls by the least amount: with top 0 and 4 visible rows, index 5 sets top to 5 - 4 + 1 = 2. A
// negative index, meaning no selection, does nothing.
void EnsureVisible(HWND hwnd, int index) {
  ListState* s = S(hwnd);
  if (index < 0) return;
  if (index < s->top) SetTop(hwnd, index);
  else if (index >= s->top + VisibleRows(hwnd)) SetTop(hwnd, index - VisibleRows(hwnd) + 1);
}

void Changed(HWND hwnd) {
  UpdateScrollBar(hwnd);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Answers the index where the item ended up. With LBS_SORT the requested position is ignored and
// the item goes after those that compare equal; otherwise a position out of range appends.
int Insert(HWND hwnd, int at, const char* text) {
  ListState* s = S(hwnd);
  Item item{text ? text : "", 0, false};
  if (StyleOf(hwnd) & LBS_SORT) {
    at = 0;
    while (at < Count(*s) && text::AnsiCompareText(s->items[at].text, item.text) <= 0) ++at;
  } else if (at < 0 || at > Count(*s)) {
    at = Count(*s);
  }
  s->items.insert(s->items.begin() + at, item);
  // Keeps the same item selected when the new one goes in at or before it; -1 is unaffected
  // because at is not negative.
  if (s->current >= at) ++s->current;
  Changed(hwnd);
  return at;
}

LRESULT Delete(HWND hwnd, WPARAM index) {
  ListState* s = S(hwnd);
  if (!Valid(*s, index)) return LB_ERR;
  int i = static_cast<int>(index);
  s->items.erase(s->items.begin() + i);
  // Deleting the selected item leaves no selection, and no notification is sent.
  if (s->current == i) s->current = -1;
  else if (s->current > i) --s->current;
  s->caret = std::min(s->caret, std::max(0, Count(*s) - 1));
  // With fewer items the old top may be too far down, so it is clamped again. Changed still has to
  // follow, since SetTop does nothing when top stays the same.
  SetTop(hwnd, s->top);
  Changed(hwnd);
  return Count(*s);
}

// Searches from the item after start (start -1: from the first), wrapping around.
int Find(const ListState& s, int start, const char* text, bool exact) {
  std::string_view want = text ? text : "";
  int n = Count(s);
  if (start < -1 || start >= n) start = -1;
  for (int k = 1; k <= n; ++k) {
    // The start item comes last: with 5 items and start 3 the order is 4, 0, 1, 2, 3. An empty
    // list never gets here.
    int i = (start + k) % n;
    if (exact ? SameText(s.items[i].text, want) : StartsWithText(s.items[i].text, want)) return i;
  }
  return LB_ERR;
}

// Toggles the item in a multiple-selection list, otherwise makes it the only selection. Index -1
// clears a single selection and leaves the caret where it was. notify is true for user actions and
// false for messages from the program.
void Select(HWND hwnd, int index, bool notify) {
  ListState* s = S(hwnd);
  if (index >= Count(*s)) return;
  if (Multiple(hwnd)) {
    if (index >= 0) {
      s->items[index].selected = !s->items[index].selected;
      s->caret = index;
    }
  } else {
    // Without this, dragging within one row would repaint and send LBN_SELCHANGE on every mouse
    // move.
    if (index == s->current) return;
    s->current = index;
    if (index >= 0) s->caret = index;
  }
  EnsureVisible(hwnd, index);
  InvalidateRect(hwnd, nullptr, TRUE);
  if (notify && (StyleOf(hwnd) & LBS_NOTIFY)) NotifyCommand(hwnd, LBN_SELCHANGE);
}

// Answers the nearest item even when y misses the items, and tells of the miss through outside.
// For an empty list it answers 0 with outside set, so callers must check that before using the
// index.
int ItemAt(HWND hwnd, int y, bool* outside) {
  ListState* s = S(hwnd);
  int i = s->top + (y >= 0 ? y / ItemHeight(hwnd) : -1);
  *outside = y < 0 || i >= Count(*s);
  return std::clamp(i, 0, std::max(0, Count(*s) - 1));
}

void Paint(HWND hwnd) {
  ListState* s = S(hwnd);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  HBRUSH bg = ControlColors(hwnd, dc, WM_CTLCOLORLISTBOX);
  FillRect(dc, &client, bg);
  // Read before the loop sets other colours, and after ControlColors has prepared the DC; it is
  // the colour of rows that are neither selected nor disabled.
  COLORREF text = GetTextColor(dc);
  HGDIOBJ oldFont = SelectObject(dc, FontOf(hwnd));
  SetBkMode(dc, TRANSPARENT);
  int h = ItemHeight(hwnd);
  bool enabled = IsWindowEnabled(hwnd);
  // Goes on while a row's top edge is inside the window, so a partly visible last row is drawn
  // although VisibleRows doesn't count it.
  for (int i = s->top, y = 0; i < Count(*s) && y < client.bottom; ++i, y += h) {
    RECT r{0, y, client.right, y + h};
    bool selected = Multiple(hwnd) ? s->items[i].selected : i == s->current;
    if (selected) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, !enabled ? GetSysColor(COLOR_GRAYTEXT) : selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
    RECT t{r.left + 2, r.top, r.right - 2, r.bottom};
    DrawLine(dc, s->items[i].text, t);
    if (s->focused && i == s->caret) DrawFocusRect(dc, &r);
  }
  SelectObject(dc, oldFont);
  EndPaint(hwnd, &ps);
}

void KeyDown(HWND hwnd, int key) {
  ListState* s = S(hwnd);
  if (s->items.empty()) return;
  int from = Multiple(hwnd) ? s->caret : std::max(s->current, 0);
  int to = from;
  int page = VisibleRows(hwnd);
  switch (key) {
    case VK_UP: to = from - 1; break;
    // With nothing selected, from is already 0, so adding 1 would skip the first item.
    case VK_DOWN: to = s->current < 0 && !Multiple(hwnd) ? 0 : from + 1; break;
    // A page step keeps one row in common: with 5 visible rows, row 10 leads to 6, or to 14 for
    // VK_NEXT.
    case VK_PRIOR: to = from - page + 1; break;
    case VK_NEXT: to = from + page - 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = Count(*s) - 1; break;
    case VK_SPACE:
      if (Multiple(hwnd)) Select(hwnd, s->caret, true);
      return;
    default: return;
  }
  to = std::clamp(to, 0, Count(*s) - 1);
  // Keys move just the caret here; the selected items change with Space.
  if (Multiple(hwnd)) {
    s->caret = to;
    EnsureVisible(hwnd, to);
    InvalidateRect(hwnd, nullptr, TRUE);
  } else {
    Select(hwnd, to, true);
  }
}

LRESULT ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListState* s = S(hwnd);
  switch (msg) {
    case WM_ERASEBKGND:
      // Paint fills the whole client area, so erasing first would only cause flicker.
      return 1;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_SIZE:
      // A taller window may allow a smaller top. The scroll bar is updated separately because the
      // page size changes even when top doesn't.
      SetTop(hwnd, s->top);
      UpdateScrollBar(hwnd);
      return 0;
    case WM_SETFONT:
      // The default handling goes first so that the row height and scroll bar below are worked out
      // with the new font.
      DefWindowProc(hwnd, msg, wParam, lParam);
      Changed(hwnd);
      return 0;
    case WM_GETDLGCODE:
      // Asks a dialog to pass arrow keys and characters to the list instead of using them for
      // navigation.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->focused = msg == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, TRUE);
      if (StyleOf(hwnd) & LBS_NOTIFY) NotifyCommand(hwnd, msg == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      bool outside = false;
      int i = ItemAt(hwnd, GET_Y_LPARAM(lParam), &outside);
      if (!s->dropList) SetFocus(hwnd);
      if (outside || (StyleOf(hwnd) & LBS_NOSEL)) return 0;
      if (Multiple(hwnd)) Select(hwnd, i, true);
      else Select(hwnd, i, true);
      // Dragging moves a single selection. In a multiple-selection list each mouse move would
      // toggle the item again, so it isn't tracked.
      s->tracking = !Multiple(hwnd);
      if (s->tracking) SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->tracking) {
        bool outside = false;
        int i = ItemAt(hwnd, GET_Y_LPARAM(lParam), &outside);
        if (!outside) Select(hwnd, i, true);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s->tracking) {
        // Cleared before ReleaseCapture, which itself causes WM_CAPTURECHANGED.
        s->tracking = false;
        ReleaseCapture();
        // Sent wherever the button is released, since tracking began with a press on an item.
        if (s->dropList) NotifyCommand(hwnd, kDropListPicked);
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      if (StyleOf(hwnd) & LBS_NOTIFY) NotifyCommand(hwnd, LBN_DBLCLK);
      return 0;
    case WM_CAPTURECHANGED:
      // Another window has taken the mouse, so the drag ends without a pick being reported.
      if (reinterpret_cast<HWND>(lParam) != hwnd) s->tracking = false;
      return 0;
    case WM_KEYDOWN:
      KeyDown(hwnd, static_cast<int>(wParam));
      return 0;
    case WM_CHAR: {
      if (wParam < 32 || s->items.empty()) return 0;
      char c[2] = {static_cast<char>(wParam), 0};
      // The search begins after the present item, so typing the same letter again steps through
      // the items that start with it and wraps around.
      int i = Find(*s, Multiple(hwnd) ? s->caret : s->current, c, false);
      if (i >= 0) {
        if (Multiple(hwnd)) {
          s->caret = i;
          EnsureVisible(hwnd, i);
          InvalidateRect(hwnd, nullptr, TRUE);
        } else {
          Select(hwnd, i, true);
        }
      }
      return 0;
    }
    case WM_VSCROLL:
      SetTop(hwnd, RowAfterScroll(wParam, s->top, VisibleRows(hwnd), Count(*s)));
      return 0;
    case WM_MOUSEWHEEL:
      // Three rows for each wheel notch, upwards for a positive delta. Multiplying first lets
      // smaller steps count: a delta of 40 gives 3 * 40 / 120 = 1 row.
      SetTop(hwnd, s->top - 3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
      return 0;
    case LB_ADDSTRING:
      // Position -1 appends, unless LBS_SORT chooses the place.
      return Insert(hwnd, -1, reinterpret_cast<const char*>(lParam));
    case LB_INSERTSTRING:
      return Insert(hwnd, static_cast<int>(wParam), reinterpret_cast<const char*>(lParam));
    case LB_DELETESTRING:
      return Delete(hwnd, wParam);
    case LB_RESETCONTENT:
      s->items.clear();
      s->current = -1;
      s->caret = 0;
      // Set directly, as Changed updates the scroll bar and repaints in any case.
      s->top = 0;
      Changed(hwnd);
      return 0;
    case LB_GETCOUNT:
      return Count(*s);
    case LB_GETTEXT:
      if (!Valid(*s, wParam)) return LB_ERR;
      return CopyOut(s->items[wParam].text, reinterpret_cast<char*>(lParam), -1);
    case LB_GETTEXTLEN:
      return Valid(*s, wParam) ? static_cast<LRESULT>(s->items[wParam].text.size()) : LB_ERR;
    case LB_GETITEMDATA:
      return Valid(*s, wParam) ? static_cast<LRESULT>(s->items[wParam].data) : LB_ERR;
    case LB_SETITEMDATA:
      if (!Valid(*s, wParam)) return LB_ERR;
      s->items[wParam].data = static_cast<uintptr_t>(lParam);
      return TRUE;
    case LB_SETCURSEL: {
      if (Multiple(hwnd)) return LB_ERR;
      // An index out of range, such as -1, clears the selection, and the answer is then LB_ERR
      // even though the clearing took place.
      int i = Valid(*s, wParam) ? static_cast<int>(wParam) : -1;
      Select(hwnd, i, false);
      return i < 0 ? LB_ERR : i;
    }
    case LB_GETCURSEL:
      // A multiple-selection list has no current item, so its caret stands in.
      return Multiple(hwnd) ? (s->items.empty() ? LB_ERR : s->caret) : s->current;
    case LB_SETSEL: {
      if (!Multiple(hwnd)) return LB_ERR;
      int i = static_cast<int>(lParam);
      // In lParam, -1 means every item; the caret then stays where it is.
      if (i == -1) {
        for (Item& it : s->items) it.selected = wParam != 0;
      } else if (Valid(*s, static_cast<WPARAM>(i))) {
        s->items[i].selected = wParam != 0;
        s->caret = i;
      } else {
        return LB_ERR;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case LB_GETSEL:
      if (!Valid(*s, wParam)) return LB_ERR;
      return Multiple(hwnd) ? s->items[wParam].selected : static_cast<int>(wParam) == s->current;
    case LB_GETSELCOUNT: {
      if (!Multiple(hwnd)) return LB_ERR;
      return std::count_if(s->items.begin(), s->items.end(), [](const Item& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
      if (!Multiple(hwnd)) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lParam);
      int n = 0;
      // wParam is the room in the caller's array; indexes are written in ascending order and any
      // beyond that room are left out.
      for (int i = 0; i < Count(*s) && n < static_cast<int>(wParam); ++i)
        if (s->items[i].selected) out[n++] = i;
      return n;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return s->items.empty() ? LB_ERR
                              : Find(*s, static_cast<int>(wParam), reinterpret_cast<const char*>(lParam),
                                     msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
      int i = s->items.empty() ? LB_ERR : Find(*s, static_cast<int>(wParam), reinterpret_cast<const char*>(lParam), false);
      // A multiple-selection list only gets the index found; its selection stays as it was.
      if (i >= 0 && !Multiple(hwnd)) Select(hwnd, i, false);
      return i;
    }
    case LB_GETTOPINDEX:
      return s->top;
    case LB_SETTOPINDEX:
      // Index 0 is accepted even for an empty list. Near the end SetTop clamps, so the item may
      // show below the first row.
      if (!Valid(*s, wParam) && wParam != 0) return LB_ERR;
      SetTop(hwnd, static_cast<int>(wParam));
      return 0;
    case LB_SETCARETINDEX:
      if (!Valid(*s, wParam)) return LB_ERR;
      s->caret = static_cast<int>(wParam);
      EnsureVisible(hwnd, s->caret);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case LB_GETCARETINDEX:
      return s->caret;
    case LB_GETITEMHEIGHT:
      return ItemHeight(hwnd);
    case LB_SETITEMHEIGHT:
      if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) return LB_ERR;
      s->itemHeight = LOWORD(lParam);
      Changed(hwnd);
      return 0;
    case LB_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!Valid(*s, wParam) || !r) return LB_ERR;
      RECT c;
      GetClientRect(hwnd, &c);
      // Rows scrolled out above get a negative y: index 3 with top 5 and height 16 starts at -32.
      int y = (static_cast<int>(wParam) - s->top) * ItemHeight(hwnd);
      *r = RECT{0, y, c.right, y + ItemHeight(hwnd)};
      return 1;
    }
    case LB_ITEMFROMPOINT: {
      bool outside = false;
      int i = ItemAt(hwnd, GET_Y_LPARAM(lParam), &outside);
      return MAKELONG(i, outside ? 1 : 0);
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

// The window must already exist with its state, as S(list) is used without a check.
void MakeDropList(HWND list) { S(list)->dropList = true; }

// CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive. The second press of a double click then comes
// as that message and doesn't toggle the item again.
void RegisterListBoxClass() { RegisterControlClass(WC_LISTBOX, ListProc, CS_DBLCLKS, IDC_ARROW); }

}  // namespace detail
}  // namespace win
