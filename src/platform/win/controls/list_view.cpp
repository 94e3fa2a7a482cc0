// The list view in report form: columns with a header, items with sub-item texts, images and
// state images, selection and focus with LVN_ITEMCHANGING / LVN_ITEMCHANGED, grid lines,
// full-row selection, and owner-data lists (LVS_OWNERDATA) whose texts come from
// LVN_GETDISPINFO while the control keeps only the count and the states.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/win/constants.h"
#include "platform/win/controls/bar_controls.h"
#include "platform/win/controls/control_support.h"
#include "platform/win/controls/view_controls.h"
#include "platform/win/dc.h"
#include "platform/win/draw.h"
#include "platform/win/gdi.h"
#include "platform/win/input.h"
#include "platform/win/messages.h"
#include "platform/win/region.h"
#include "platform/win/scroll.h"
#include "platform/win/system.h"
#include "platform/win/text_draw.h"
#include "platform/win/window.h"

namespace win::detail {
namespace {

// Keeps the rows, columns and states of a report-style list and serves its messages, painting, hit
// tests and keys. Ordinary lists store their rows in items; owner-data lists store a count and a
// sparse map of states, and StateOfItem and StoreState hide that difference. Text for painting and
// queries comes from Display, which may ask the parent. State changes for a single existing item
// go through ChangeState, which notifies the parent. A notice can re-enter the control and change
// its rows, so several paths check the index or fetch the state pointer again afterwards. Changes
// to rows or columns end in Changed.
struct Column {
  int fmt = LVCFMT_LEFT;
  int cx = 60;
  std::string text;
};

// When callback is set, text stays empty and Display asks the parent for the string each time it
// is needed.
struct Cell {
  std::string text;
  bool callback = false;
};

// An item may have fewer cells than there are columns; Display shows a missing cell as empty text.
// In state, bits 12 to 15 hold the one-based state image index beside the selection and focus
// bits.
struct Item {
  std::vector<Cell> cells;  // one per sub-item
  int image = 0;
  UINT state = 0;
  LPARAM lParam = 0;
  int indent = 0;
};

struct ListState {
  std::vector<Column> columns;
  std::vector<Item> items;
  // Used by owner-data lists only; items stays empty there, because InsertItem refuses such lists.
  int virtualCount = 0;
  std::map<int, UINT> virtualStates;  // owner-data lists: the states the control keeps
  DWORD exStyle = 0;
  // The state bits whose values the parent supplies. Display passes them as stateMask in
  // LVN_GETDISPINFO and takes back only the state image part.
  UINT callbackMask = 0;
  HIMAGELIST small = nullptr, stateList = nullptr, normal = nullptr;
  // CLR_NONE in background and textColor selects the system window colours when painting.
  COLORREF background = CLR_NONE, textColor = CLR_NONE, textBackground = CLR_NONE;
  // Index of the first row shown below the header. Code may set it out of range as long as
  // UpdateScroll runs afterwards to clamp it.
  int top = 0;
  bool focused = false;
};

ListState* S(HWND hwnd) { return StateOf<ListState>(hwnd); }
bool IsVirtual(HWND hwnd) { return StyleOf(hwnd) & LVS_OWNERDATA; }
// The one source for the number of rows in both kinds of list. Loops that send notices call it
// again on each pass, since the parent may add or delete rows meanwhile.
int Count(HWND hwnd) {
  ListState* s = S(hwnd);
  return IsVirtual(hwnd) ? s->virtualCount : static_cast<int>(s->items.size());
}
bool Valid(HWND hwnd, int i) { return i >= 0 && i < Count(hwnd); }

// An ordinary list needs a valid index, as there is no bounds check here. In an owner-data list an
// index with no map entry simply has state 0.
UINT StateOfItem(HWND hwnd, int i) {
  ListState* s = S(hwnd);
  if (IsVirtual(hwnd)) {
    auto it = s->virtualStates.find(i);
    return it == s->virtualStates.end() ? 0 : it->second;
  }
  return s->items[static_cast<size_t>(i)].state;
}

// Owner-data lists drop the entry when the state becomes 0, so the map grows with the number of
// marked rows and not with the item count. No notice is sent and nothing is repainted; ChangeState
// does both.
void StoreState(HWND hwnd, int i, UINT state) {
  ListState* s = S(hwnd);
  if (IsVirtual(hwnd)) {
    if (state) s->virtualStates[i] = state;
    else s->virtualStates.erase(i);
  } else {
    s->items[static_cast<size_t>(i)].state = state;
  }
}

// Rows, grid lines and hit tests all start at this offset. With LVS_NOCOLUMNHEADER it is 0, which
// also makes PaintHeader return at once and leaves no area for header clicks.
int HeaderHeight(HWND hwnd) { return (StyleOf(hwnd) & LVS_NOCOLUMNHEADER) ? 0 : LineHeightOf(hwnd) + 6; }

// The tallest of the text line and the icons decides. With a line height of 13 the text needs 17;
// 16-pixel icons need 17 as well, and 32-pixel icons raise the row to 33. The extra pixel below an
// icon leaves room for the grid line, which Paint draws on the last pixel row.
int RowHeight(HWND hwnd) {
  ListState* s = S(hwnd);
  int h = LineHeightOf(hwnd) + 4;
  int cx, cy;
  if (s->small && ImageList_GetIconSize(s->small, &cx, &cy)) h = std::max(h, cy + 1);
  if (s->stateList && ImageList_GetIconSize(s->stateList, &cx, &cy)) h = std::max(h, cy + 1);
  return h;
}

// Counts whole rows only: a client height of 200 with a header of 19 and rows of 17 gives 181 / 17
// = 10. It is at least 1, so that paging and scrolling still work in a window too small for one
// row.
int RowsPerPage(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return std::max(1, static_cast<int>((r.bottom - HeaderHeight(hwnd)) / RowHeight(hwnd)));
}

// Keeps the last page full where possible: 50 items at 10 per page allow top to reach 40. If all
// items fit, top returns to 0.
void UpdateScroll(HWND hwnd) {
  ListState* s = S(hwnd);
  s->top = std::clamp(s->top, 0, std::max(0, Count(hwnd) - RowsPerPage(hwnd)));
  ShowRowsOnScrollBar(hwnd, Count(hwnd), RowsPerPage(hwnd), s->top);
}

// To be called after a change to the row count, the columns, the row height or top. The scroll
// range is corrected before the repaint, so that Paint starts from a valid top.
void Changed(HWND hwnd) {
  UpdateScroll(hwnd);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// What a row shows in one column: asked of the parent where the item says so.
struct Shown {
  std::string text;
  // -1 means no image, since 0 is a valid index in the image list.
  int image = -1;
  // One-based, as in the item state: 0 means none, and n draws image n - 1.
  int stateImage = 0;
};

// Builds the contents of one cell from stored data, then overwrites the parts the parent has to
// supply. An ordinary item with nothing to ask for returns without a notice. The index must be
// valid.
Shown Display(HWND hwnd, int i, int sub) {
  ListState* s = S(hwnd);
  Shown out;
  NMLVDISPINFO info;
  // The parent may write into this buffer or point pszText at a string of its own. Both work,
  // because the result is copied into out.text before the buffer goes out of scope.
  char buffer[512] = {};
  info.item.iItem = i;
  info.item.iSubItem = sub;
  info.item.pszText = buffer;
  info.item.cchTextMax = sizeof buffer;
  if (IsVirtual(hwnd)) {
    // Owner-data lists store no texts or images, so the text is requested for each cell, and image
    // and state for the first column only.
    info.item.mask = LVIF_TEXT | (sub == 0 ? LVIF_IMAGE | LVIF_STATE : 0);
    info.item.state = StateOfItem(hwnd, i);
    info.item.stateMask = s->callbackMask;
    info.item.iImage = -1;
  } else {
    // These references are used only before the notice: the parent's handler may insert or delete
    // items, which can move or destroy what they refer to.
    const Item& item = s->items[static_cast<size_t>(i)];
    const Cell* cell = sub < static_cast<int>(item.cells.size()) ? &item.cells[static_cast<size_t>(sub)] : nullptr;
    out.text = cell ? cell->text : "";
    out.image = sub == 0 ? item.image : -1;
    out.stateImage = static_cast<int>((item.state & LVIS_STATEIMAGEMASK) >> 12);
    if (cell && cell->callback) info.item.mask |= LVIF_TEXT;
    if (sub == 0 && item.image == I_IMAGECALLBACK) info.item.mask |= LVIF_IMAGE;
    if (sub == 0 && (s->callbackMask & LVIS_STATEIMAGEMASK)) info.item.mask |= LVIF_STATE;
    info.item.lParam = item.lParam;
    info.item.state = item.state;
    info.item.stateMask = s->callbackMask;
    info.item.iImage = -1;
    if (!info.item.mask) return out;
  }
  // The request is remembered because the handler receives the structure and could change its
  // mask. The reply is then read by what was asked.
  UINT asked = info.item.mask;
  // Clearing stateMask when no state was asked for keeps the test after the notice from taking a
  // state image out of an unrequested field.
  info.item.stateMask = asked & LVIF_STATE ? info.item.stateMask : 0;
  NotifyParent(hwnd, info.hdr, LVN_GETDISPINFO);
  if (asked & LVIF_TEXT)
    out.text = info.item.pszText && info.item.pszText != LPSTR_TEXTCALLBACK ? info.item.pszText : "";
  if (asked & LVIF_IMAGE) out.image = info.item.iImage;
  if (info.item.stateMask & LVIS_STATEIMAGEMASK) out.stateImage = static_cast<int>((info.item.state & LVIS_STATEIMAGEMASK) >> 12);
  return out;
}

// Changes the state bits of one item, asking the parent first (normal lists) and telling it
// after. Answers false when the parent refused the change.
bool ChangeState(HWND hwnd, int i, UINT state, UINT mask) {
  // Bits outside mask keep their old value: old 3 (focused and selected) with state 0 and mask 2
  // gives 1, so only the selection goes. When nothing changes, the result is true and no notice is
  // sent, which also ends repeated calls from within a handler.
  UINT old = StateOfItem(hwnd, i);
  UINT now = (old & ~mask) | (state & mask);
  if (now == old) return true;
  NMLISTVIEW nm;
  nm.iItem = i;
  nm.uNewState = now;
  nm.uOldState = old;
  nm.uChanged = LVIF_STATE;
  // Owner-data lists skip this question, so their parent cannot refuse a change and only hears of
  // it afterwards.
  if (!IsVirtual(hwnd)) {
    nm.lParam = S(hwnd)->items[static_cast<size_t>(i)].lParam;
    if (NotifyParent(hwnd, nm.hdr, LVN_ITEMCHANGING)) return false;
    // The handler may have deleted items while it was asked, so the index is checked again before
    // the state is stored.
    if (!Valid(hwnd, i)) return false;
  }
  StoreState(hwnd, i, now);
  InvalidateRect(hwnd, nullptr, TRUE);
  NMLISTVIEW done = nm;
  NotifyParent(hwnd, done.hdr, LVN_ITEMCHANGED);
  return true;
}

// Every item but one loses a state bit (selection in a single-selection list, the focus).
void ClearOthers(HWND hwnd, int keep, UINT bit) {
  // Only items that carry the bit are changed, so the rest cause no notices. Each change passes
  // through ChangeState, and an ordinary list's parent may refuse it, leaving that item as it is.
  for (int i = 0; i < Count(hwnd); ++i)
    if (i != keep && (StateOfItem(hwnd, i) & bit)) ChangeState(hwnd, i, 0, bit);
}

// The item takes the state first, so that a refusal leaves the other items as they were.
bool SetStateOf(HWND hwnd, int i, UINT state, UINT mask) {
  if (!ChangeState(hwnd, i, state, mask)) return false;
  // Testing state & mask makes sure the bit is being set and not cleared. At most one item is
  // meant to have the focus; the selection is limited in the same way only under LVS_SINGLESEL.
  if (state & mask & LVIS_FOCUSED) ClearOthers(hwnd, i, LVIS_FOCUSED);
  if ((state & mask & LVIS_SELECTED) && (StyleOf(hwnd) & LVS_SINGLESEL)) ClearOthers(hwnd, i, LVIS_SELECTED);
  return true;
}

// The search begins after start, so -1 covers the whole list. With both flags an item must have
// both states; with neither, the next index is returned. The result is -1 when no item fits.
int Find(HWND hwnd, int start, UINT flags) {
  for (int i = start + 1; i < Count(hwnd); ++i) {
    UINT st = StateOfItem(hwnd, i);
    if ((flags & LVNI_SELECTED) && !(st & LVIS_SELECTED)) continue;
    if ((flags & LVNI_FOCUSED) && !(st & LVIS_FOCUSED)) continue;
    return i;
  }
  return -1;
}

// Sums the widths before the column: widths of 60, 80 and 50 put column 2 at 140. An index equal
// to the column count gives the total width, which TotalWidth relies on.
int ColumnLeft(const ListState& s, int column) {
  int x = 0;
  for (int c = 0; c < column && c < static_cast<int>(s.columns.size()); ++c) x += s.columns[static_cast<size_t>(c)].cx;
  return x;
}

int TotalWidth(const ListState& s) { return ColumnLeft(s, static_cast<int>(s.columns.size())); }

// Client coordinates relative to top: with a header of 20, rows of 18 and top 5, item 7 starts at
// 20 + 2 * 18 = 56. Rows scrolled out above get smaller values that may be negative. The width is
// at least 1, even without columns.
RECT RowRect(HWND hwnd, int i) {
  ListState* s = S(hwnd);
  int y = HeaderHeight(hwnd) + (i - s->top) * RowHeight(hwnd);
  return RECT{0, y, std::max(TotalWidth(*s), 1), y + RowHeight(hwnd)};
}

// The parts of the first column: state image, image, label.
struct FirstParts {
  RECT stateIcon, icon, label;
};

// Lays the parts out from left to right, beginning at x = 2. A missing image list leaves its
// rectangle with zero width, so that HitTest can never match it, and the label moves left.
// Painting, hit tests and LVM_GETITEMRECT share this layout.
FirstParts Parts(HWND hwnd, int i) {
  ListState* s = S(hwnd);
  RECT r = RowRect(hwnd, i);
  int x = 2, cx = 0, cy = 0;
  FirstParts p;
  p.stateIcon = RECT{x, r.top, x, r.bottom};
  if (s->stateList && ImageList_GetIconSize(s->stateList, &cx, &cy)) {
    p.stateIcon.right = x + cx;
    x += cx + 2;
  }
  p.icon = RECT{x, r.top, x, r.bottom};
  if (s->small && ImageList_GetIconSize(s->small, &cx, &cy)) {
    p.icon.right = x + cx;
    x += cx + 2;
  }
  int right = s->columns.empty() ? r.right : s->columns[0].cx;
  // The label ends at the edge of the first column, but never before its own start when the icons
  // are wider than the column.
  p.label = RECT{x, r.top, std::max(x, right), r.bottom};
  return p;
}

// Fills the result with "nowhere" first, so the early returns for the header, for empty space
// below the last row and for points right of the last column need no further work.
void HitTest(HWND hwnd, LVHITTESTINFO* h) {
  ListState* s = S(hwnd);
  h->iItem = -1;
  h->iSubItem = 0;
  h->flags = LVHT_NOWHERE;
  if (h->pt.y < HeaderHeight(hwnd)) return;
  // The header height is taken off before dividing: with header 20, rows of 18 and top 5, y = 60
  // gives 5 + 40 / 18 = 7.
  int i = s->top + (h->pt.y - HeaderHeight(hwnd)) / RowHeight(hwnd);
  if (!Valid(hwnd, i) || h->pt.x >= TotalWidth(*s)) return;
  // The last column starting at or before the point wins, so the loop runs through all of them
  // without stopping.
  for (int c = 0; c < static_cast<int>(s->columns.size()); ++c)
    if (h->pt.x >= ColumnLeft(*s, c)) h->iSubItem = c;
  FirstParts p = Parts(hwnd, i);
  h->iItem = i;
  if (h->pt.x < p.stateIcon.right && h->pt.x >= p.stateIcon.left) h->flags = LVHT_ONITEMSTATEICON;
  else if (h->pt.x < p.icon.right && h->pt.x >= p.icon.left) h->flags = LVHT_ONITEMICON;
  else if (h->pt.x < p.label.right || (S(hwnd)->exStyle & LVS_EX_FULLROWSELECT)) h->flags = LVHT_ONITEMLABEL;
  else h->flags = LVHT_ONITEMLABEL;
}

// Scrolls by the least amount needed: with top 5 and 10 rows per page, item 20 sets top to 20 - 10
// + 1 = 11 and becomes the last full row. An item already in view leaves top alone.
void EnsureVisible(HWND hwnd, int i) {
  ListState* s = S(hwnd);
  if (i < s->top) s->top = i;
  else if (i >= s->top + RowsPerPage(hwnd)) s->top = i - RowsPerPage(hwnd) + 1;
  Changed(hwnd);
}

// The user chose an item: it gets the selection and the focus.
void Choose(HWND hwnd, int i, bool extend) {
  // With extend, an item that is already selected loses its selection but still takes the focus,
  // because the mask below covers both bits. That makes a Ctrl click a toggle.
  UINT want = (extend && (StateOfItem(hwnd, i) & LVIS_SELECTED)) ? LVIS_FOCUSED : LVIS_SELECTED | LVIS_FOCUSED;
  // If the parent refuses, the other items keep their selection and the list does not scroll.
  if (!SetStateOf(hwnd, i, want, LVIS_SELECTED | LVIS_FOCUSED)) return;
  if (!extend || (StyleOf(hwnd) & LVS_SINGLESEL)) ClearOthers(hwnd, i, LVIS_SELECTED);
  EnsureVisible(hwnd, i);
}

// State image 1 stands for unchecked and 2 for checked. An index other than 2, including 0,
// becomes 2. The change goes through ChangeState, so the parent can refuse it in an ordinary list;
// selection and focus are not touched.
void ToggleCheck(HWND hwnd, int i) {
  UINT index = (StateOfItem(hwnd, i) & LVIS_STATEIMAGEMASK) >> 12;
  UINT next = index == 2 ? 1 : 2;
  ChangeState(hwnd, i, next << 12, LVIS_STATEIMAGEMASK);
}

void PaintHeader(HWND hwnd, HDC dc, const RECT& client) {
  ListState* s = S(hwnd);
  int h = HeaderHeight(hwnd);
  if (!h) return;
  RECT all{0, 0, client.right, h};
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  for (int c = 0; c < static_cast<int>(s->columns.size()); ++c) {
    const Column& col = s->columns[static_cast<size_t>(c)];
    RECT r{ColumnLeft(*s, c), 0, ColumnLeft(*s, c) + col.cx, h};
    RECT edge = r;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    RECT t{r.left + 5, r.top, r.right - 5, r.bottom};
    DrawLine(dc, col.text, t, col.fmt == LVCFMT_RIGHT ? DT_RIGHT : col.fmt == LVCFMT_CENTER ? DT_CENTER : 0);
  }
  // The strip right of the last column is drawn as one empty header cell, so the header spans the
  // full window.
  RECT rest{TotalWidth(*s), 0, client.right, h};
  if (rest.right > rest.left) DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT);
}

// Draws the highlight first, then images and text over it, and the focus frame last. The state is
// read once at the start, while the text and images are fetched per column through Display.
void PaintRow(HWND hwnd, HDC dc, int i) {
  ListState* s = S(hwnd);
  RECT row = RowRect(hwnd, i);
  UINT state = StateOfItem(hwnd, i);
  bool selected = state & LVIS_SELECTED;
  // Without the keyboard focus the selection is visible only under LVS_SHOWSELALWAYS, and then in
  // the button face colour with normal text.
  bool show = selected && (s->focused || (StyleOf(hwnd) & LVS_SHOWSELALWAYS));
  bool fullRow = s->exStyle & LVS_EX_FULLROWSELECT;
  FirstParts parts = Parts(hwnd, i);
  COLORREF normalText = s->textColor != CLR_NONE ? s->textColor : GetSysColor(COLOR_WINDOWTEXT);
  if (show) {
    RECT hi = fullRow ? row : parts.label;
    FillRect(dc, &hi, GetSysColorBrush(s->focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
  }
  // Runs at least once, so that a list without columns still shows its labels across the row.
  for (int c = 0; c < std::max<int>(1, static_cast<int>(s->columns.size())); ++c) {
    Shown shown = Display(hwnd, i, c);
    // Display may have sent a notice to the parent, so the state is fetched again before the
    // columns are read.
    s = S(hwnd);
    int left = ColumnLeft(*s, c);
    int right = s->columns.empty() ? row.right : left + s->columns[static_cast<size_t>(c)].cx;
    RECT cell{left + 4, row.top, right - 4, row.bottom};
    int cx = 0, cy = 0;
    // Images are centred on the middle of the row: a row from 20 to 37 has its middle at 28, so a
    // 16-pixel icon starts at 20.
    int mid = (row.top + row.bottom) / 2;
    if (c == 0) {
      if (s->stateList && shown.stateImage > 0 && ImageList_GetIconSize(s->stateList, &cx, &cy))
        ImageList_Draw(s->stateList, shown.stateImage - 1, dc, parts.stateIcon.left, mid - cy / 2, ILD_TRANSPARENT);
      if (s->small && shown.image >= 0 && ImageList_GetIconSize(s->small, &cx, &cy))
        ImageList_Draw(s->small, shown.image, dc, parts.icon.left, mid - cy / 2, ILD_TRANSPARENT);
      cell.left = parts.label.left + 2;
    }
    bool highlighted = show && s->focused && (fullRow || c == 0);
    SetTextColor(dc, highlighted ? GetSysColor(COLOR_HIGHLIGHTTEXT) : normalText);
    int fmt = s->columns.empty() ? LVCFMT_LEFT : s->columns[static_cast<size_t>(c)].fmt;
    DrawLine(dc, shown.text, cell, fmt == LVCFMT_RIGHT ? DT_RIGHT : fmt == LVCFMT_CENTER ? DT_CENTER : 0);
  }
  if (s->focused && (state & LVIS_FOCUSED)) {
    RECT f = fullRow ? row : parts.label;
    DrawFocusRect(dc, &f);
  }
}

// Paints background, rows, grid and header in that order, with the control's font selected for all
// text. The original font and pen are put back before the device context is released and the pen
// deleted.
void Paint(HWND hwnd) {
  ListState* s = S(hwnd);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  HBRUSH back = s->background != CLR_NONE ? CreateSolidBrush(s->background) : nullptr;
  FillRect(dc, &client, back ? back : GetSysColorBrush(COLOR_WINDOW));
  // Only a brush created here is deleted; the system colour brush belongs to Windows.
  if (back) DeleteObject(back);
  HGDIOBJ oldFont = SelectObject(dc, FontOf(hwnd));
  SetBkMode(dc, TRANSPARENT);
  int h = RowHeight(hwnd);
  // One row more than a full page covers the row cut off by the lower edge.
  int last = std::min(Count(hwnd), s->top + RowsPerPage(hwnd) + 1);
  for (int i = s->top; i < last; ++i) PaintRow(hwnd, dc, i);
  // Drawing the rows may have notified the parent, so the state is fetched again.
  s = S(hwnd);
  if (s->focused && Find(hwnd, -1, LVNI_FOCUSED) < 0) {
    // The list has the keys but no item its focus yet: the frame runs round the rows.
    RECT f{client.left + 1, HeaderHeight(hwnd) + 1, client.right - 1, client.bottom - 1};
    DrawFocusRect(dc, &f);
  }
  if (s->exStyle & LVS_EX_GRIDLINES) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(dc, pen);
    int width = TotalWidth(*s);
    // Each line falls on the last pixel row of an item: header 20 and rows of 18 give 37, 55 and
    // so on. The lines continue below the last item down to the window edge.
    for (int y = HeaderHeight(hwnd) + h - 1; y < client.bottom; y += h) {
      MoveToEx(dc, 0, y, nullptr);
      LineTo(dc, width, y);
    }
    for (int c = 1; c <= static_cast<int>(s->columns.size()); ++c) {
      int x = ColumnLeft(*s, c) - 1;
      MoveToEx(dc, x, HeaderHeight(hwnd), nullptr);
      LineTo(dc, x, client.bottom);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  PaintHeader(hwnd, dc, client);
  SelectObject(dc, oldFont);
  EndPaint(hwnd, &ps);
}

// Serves both LVM_GETITEM and LVM_SETITEM, and only the fields named in mask are read or written.
// An invalid index gives FALSE.
LRESULT ItemInfo(HWND hwnd, UINT msg, LVITEM* item) {
  ListState* s = S(hwnd);
  if (!item || !Valid(hwnd, item->iItem)) return FALSE;
  int i = item->iItem;
  if (msg == LVM_GETITEM) {
    if (item->mask & LVIF_STATE) item->state = StateOfItem(hwnd, i) & item->stateMask;
    if (IsVirtual(hwnd)) {
      if (item->mask & LVIF_TEXT) CopyOut(Display(hwnd, i, item->iSubItem).text, item->pszText, item->cchTextMax);
      return TRUE;
    }
    const Item& it = s->items[static_cast<size_t>(i)];
    if ((item->mask & LVIF_TEXT) && item->pszText) {
      Shown shown = Display(hwnd, i, item->iSubItem);
      CopyOut(shown.text, item->pszText, item->cchTextMax);
    }
    // Returns the stored value, so an item whose image comes from the parent reports
    // I_IMAGECALLBACK here; only Display resolves it.
    if (item->mask & LVIF_IMAGE) item->iImage = it.image;
    if (item->mask & LVIF_PARAM) item->lParam = it.lParam;
    if (item->mask & LVIF_INDENT) item->iIndent = it.indent;
    return TRUE;
  }
  // The parent owns the data of an owner-data list, so its items accept nothing but state changes.
  if (IsVirtual(hwnd)) {
    if (item->mask & LVIF_STATE) SetStateOf(hwnd, i, item->state, item->stateMask);
    return TRUE;
  }
  Item& it = s->items[static_cast<size_t>(i)];
  if (item->mask & LVIF_TEXT) {
    if (item->iSubItem < 0) return FALSE;
    // Cells are created when first needed: setting sub-item 3 on an item with one cell grows it to
    // four, and the ones between stay empty.
    if (it.cells.size() <= static_cast<size_t>(item->iSubItem)) it.cells.resize(static_cast<size_t>(item->iSubItem) + 1);
    Cell& cell = it.cells[static_cast<size_t>(item->iSubItem)];
    cell.callback = item->pszText == LPSTR_TEXTCALLBACK;
    cell.text = cell.callback || !item->pszText ? "" : item->pszText;
  }
  // Image, lParam, indent and state belong to the whole item, so a sub-item takes text only. The
  // state comes last because its notices let the parent change the item list, after which the
  // reference it may no longer be valid.
  if (item->iSubItem == 0) {
    if (item->mask & LVIF_IMAGE) it.image = item->iImage;
    if (item->mask & LVIF_PARAM) it.lParam = item->lParam;
    if (item->mask & LVIF_INDENT) it.indent = item->iIndent;
    if (item->mask & LVIF_STATE) SetStateOf(hwnd, i, item->state, item->stateMask);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

// Returns the new index, or -1 for a null pointer, an owner-data list or a sub-item. The position
// is clamped, so one past the end appends. The initial state is stored directly, without the state
// notices.
int InsertItem(HWND hwnd, const LVITEM* in) {
  ListState* s = S(hwnd);
  if (!in || IsVirtual(hwnd) || in->iSubItem != 0) return -1;
  int at = std::clamp(in->iItem, 0, static_cast<int>(s->items.size()));
  Item it;
  it.cells.resize(1);
  if (in->mask & LVIF_TEXT) {
    it.cells[0].callback = in->pszText == LPSTR_TEXTCALLBACK;
    it.cells[0].text = it.cells[0].callback || !in->pszText ? "" : in->pszText;
  }
  // With a callback mask set, an item that names no image gets it from the parent; otherwise it
  // uses image 0.
  it.image = (in->mask & LVIF_IMAGE) ? in->iImage : (s->callbackMask ? I_IMAGECALLBACK : 0);
  if (in->mask & LVIF_PARAM) it.lParam = in->lParam;
  if (in->mask & LVIF_INDENT) it.indent = in->iIndent;
  if (in->mask & LVIF_STATE) it.state = in->state & in->stateMask;
  // A new item in a check box list starts unchecked, with state image 1, unless the caller gave it
  // a state image.
  if ((s->exStyle & LVS_EX_CHECKBOXES) && !(it.state & LVIS_STATEIMAGEMASK)) it.state |= 1u << 12;
  s->items.insert(s->items.begin() + at, std::move(it));
  NMLISTVIEW nm;
  nm.iItem = at;
  NotifyParent(hwnd, nm.hdr, LVN_INSERTITEM);
  Changed(hwnd);
  return at;
}

// The notice goes out while the item still exists, so the parent can use its lParam, for example
// to release data of its own.
bool DeleteItem(HWND hwnd, int i) {
  if (!Valid(hwnd, i)) return false;
  NMLISTVIEW nm;
  nm.iItem = i;
  if (!IsVirtual(hwnd)) nm.lParam = S(hwnd)->items[static_cast<size_t>(i)].lParam;
  NotifyParent(hwnd, nm.hdr, LVN_DELETEITEM);
  // The handler may have changed the list, so the state and the index are checked again before
  // anything is removed.
  ListState* s = S(hwnd);
  if (!Valid(hwnd, i)) return false;
  if (IsVirtual(hwnd)) {
    // States are keyed by index and must follow their rows. After deleting item 3, the entry for 5
    // moves to 4, the one for 3 is dropped and the one for 2 stays.
    std::map<int, UINT> moved;
    for (auto [k, v] : s->virtualStates)
      if (k != i) moved[k > i ? k - 1 : k] = v;
    s->virtualStates = std::move(moved);
    --s->virtualCount;
  } else {
    s->items.erase(s->items.begin() + i);
  }
  Changed(hwnd);
  return true;
}

// The parent hears of the key before the list acts, and the count is read afterwards, so rows
// changed in the handler are taken into account. An empty list does nothing more.
void KeyDown(HWND hwnd, int key) {
  NMLVKEYDOWN kd;
  kd.wVKey = static_cast<WORD>(key);
  NotifyParent(hwnd, kd.hdr, LVN_KEYDOWN);
  int n = Count(hwnd);
  if (!n) return;
  // -1 when no item has the focus. The clamp at the end then turns both Up (-2) and Down (0) into
  // the first item.
  int focus = Find(hwnd, -1, LVNI_FOCUSED);
  int to = focus;
  switch (key) {
    case VK_UP: to = focus - 1; break;
    case VK_DOWN: to = focus + 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    // A page move keeps one row in common: with 10 rows per page, Page Up from 25 goes to 16.
    case VK_PRIOR: to = focus - RowsPerPage(hwnd) + 1; break;
    case VK_NEXT: to = focus + RowsPerPage(hwnd) - 1; break;
    case VK_SPACE:
      if (focus >= 0 && (S(hwnd)->exStyle & LVS_EX_CHECKBOXES)) ToggleCheck(hwnd, focus);
      return;
    case VK_RETURN: {
      NMHDR h;
      NotifyParent(hwnd, h, NM_RETURN);
      NMLISTVIEW nm;
      nm.iItem = focus;
      NotifyParent(hwnd, nm.hdr, LVN_ITEMACTIVATE);
      return;
    }
    default:
      return;
  }
  Choose(hwnd, std::clamp(to, 0, n - 1), false);
}

LRESULT ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListState* s = S(hwnd);
  LRESULT result = 0;
  // The shared row view code sees each message first. It gets Paint, Changed and the focus flag as
  // hooks, which is why the switch below has no case for painting.
  if (HandleRowViewBasics(hwnd, msg, wParam, lParam, RowViewHooks{Paint, Changed, &s->focused}, &result)) return result;
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
      SetFocus(hwnd);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (p.y < HeaderHeight(hwnd) && msg == WM_LBUTTONDOWN) {
        // SetFocus sends messages that can run the parent's code, so the state is fetched again.
        s = S(hwnd);
        for (int c = static_cast<int>(s->columns.size()) - 1; c >= 0; --c)
          if (p.x >= ColumnLeft(*s, c) && p.x < ColumnLeft(*s, c + 1)) {
            NMLISTVIEW nm;
            nm.iSubItem = c;
            NotifyParent(hwnd, nm.hdr, LVN_COLUMNCLICK);
            break;
          }
        return 0;
      }
      LVHITTESTINFO h;
      h.pt = p;
      HitTest(hwnd, &h);
      if (h.iItem >= 0) {
        // A click on a check box only toggles it and leaves selection and focus alone. In other
        // cases the item is chosen, with the Ctrl key deciding whether the selection is extended.
        if (msg == WM_LBUTTONDOWN && (h.flags & LVHT_ONITEMSTATEICON) && (S(hwnd)->exStyle & LVS_EX_CHECKBOXES))
          ToggleCheck(hwnd, h.iItem);
        else
          Choose(hwnd, h.iItem, (GetKeyState(VK_CONTROL) & 0x8000) != 0);
      }
      NMHDR hdr;
      if (msg == WM_RBUTTONDOWN) {
        NotifyParent(hwnd, hdr, NM_RCLICK);
      } else if (msg == WM_LBUTTONDBLCLK) {
        NotifyParent(hwnd, hdr, NM_DBLCLK);
        if (h.iItem >= 0) {
          NMLISTVIEW nm;
          nm.iItem = h.iItem;
          NotifyParent(hwnd, nm.hdr, LVN_ITEMACTIVATE);
        }
      } else {
        NotifyParent(hwnd, hdr, NM_CLICK);
      }
      return 0;
    }
    case WM_KEYDOWN:
      KeyDown(hwnd, static_cast<int>(wParam));
      return 0;
    case WM_VSCROLL:
      s->top = RowAfterScroll(wParam, s->top, RowsPerPage(hwnd), Count(hwnd));
      Changed(hwnd);
      return 0;
    case WM_MOUSEWHEEL:
      // One notch of 120 moves three rows, and turning the wheel forward lowers top. Changed then
      // clamps the result.
      s->top -= 3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
      Changed(hwnd);
      return 0;
    case LVM_INSERTCOLUMN: {
      auto* in = reinterpret_cast<const LVCOLUMN*>(lParam);
      if (!in) return -1;
      Column c;
      // Only the two alignment bits are kept, so PaintHeader and PaintRow can compare fmt directly
      // with the LVCFMT values.
      if (in->mask & LVCF_FMT) c.fmt = in->fmt & 3;
      if (in->mask & LVCF_WIDTH) c.cx = in->cx;
      if ((in->mask & LVCF_TEXT) && in->pszText) c.text = in->pszText;
      int at = std::clamp(static_cast<int>(wParam), 0, static_cast<int>(s->columns.size()));
      s->columns.insert(s->columns.begin() + at, c);
      Changed(hwnd);
      return at;
    }
    case LVM_SETCOLUMN:
    case LVM_GETCOLUMN: {
      auto* col = reinterpret_cast<LVCOLUMN*>(lParam);
      size_t i = wParam;
      if (!col || i >= s->columns.size()) return FALSE;
      Column& c = s->columns[i];
      if (msg == LVM_GETCOLUMN) {
        if (col->mask & LVCF_FMT) col->fmt = c.fmt;
        if (col->mask & LVCF_WIDTH) col->cx = c.cx;
        if ((col->mask & LVCF_TEXT) && col->pszText) CopyOut(c.text, col->pszText, col->cchTextMax);
        if (col->mask & LVCF_SUBITEM) col->iSubItem = static_cast<int>(i);
        return TRUE;
      }
      if (col->mask & LVCF_FMT) c.fmt = col->fmt & 3;
      if (col->mask & LVCF_WIDTH) c.cx = col->cx;
      if ((col->mask & LVCF_TEXT) && col->pszText) c.text = col->pszText;
      Changed(hwnd);
      return TRUE;
    }
    case LVM_DELETECOLUMN:
      if (wParam >= s->columns.size()) return FALSE;
      s->columns.erase(s->columns.begin() + static_cast<long>(wParam));
      // Each item loses its cell for this column too, so that later cells keep matching their
      // columns. Items with too few cells have nothing to remove.
      for (Item& it : s->items)
        if (it.cells.size() > wParam) it.cells.erase(it.cells.begin() + static_cast<long>(wParam));
      Changed(hwnd);
      return TRUE;
    case LVM_GETCOLUMNWIDTH:
      return wParam < s->columns.size() ? s->columns[wParam].cx : 0;
    case LVM_SETCOLUMNWIDTH:
      if (wParam >= s->columns.size()) return FALSE;
      // The width is read as a signed 16-bit value and a negative one becomes 0, since column
      // positions are sums of widths that must not run backwards.
      s->columns[wParam].cx = std::max(0, static_cast<int>(static_cast<int16_t>(LOWORD(lParam))));
      Changed(hwnd);
      return TRUE;
    case LVM_INSERTITEM:
      return InsertItem(hwnd, reinterpret_cast<const LVITEM*>(lParam));
    case LVM_DELETEITEM:
      return DeleteItem(hwnd, static_cast<int>(wParam));
    case LVM_DELETEALLITEMS: {
      NMLISTVIEW nm;
      // A nonzero answer means the parent does not want an LVN_DELETEITEM for each item.
      bool quiet = NotifyParent(hwnd, nm.hdr, LVN_DELETEALLITEMS) != 0;
      if (!quiet && !IsVirtual(hwnd))
        for (int i = 0; i < Count(hwnd); ++i) {
          NMLISTVIEW one;
          one.iItem = i;
          one.lParam = S(hwnd)->items[static_cast<size_t>(i)].lParam;
          NotifyParent(hwnd, one.hdr, LVN_DELETEITEM);
        }
      s = S(hwnd);
      s->items.clear();
      s->virtualStates.clear();
      s->virtualCount = 0;
      s->top = 0;
      Changed(hwnd);
      return TRUE;
    }
    case LVM_GETITEM:
    case LVM_SETITEM:
      return ItemInfo(hwnd, msg, reinterpret_cast<LVITEM*>(lParam));
    case LVM_GETITEMTEXT: {
      auto* item = reinterpret_cast<LVITEM*>(lParam);
      if (!item || !Valid(hwnd, static_cast<int>(wParam)) || !item->pszText) return 0;
      return CopyOut(Display(hwnd, static_cast<int>(wParam), item->iSubItem).text, item->pszText, item->cchTextMax);
    }
    case LVM_SETITEMTEXT: {
      auto* item = reinterpret_cast<LVITEM*>(lParam);
      if (!item) return FALSE;
      // Works on a copy, so the caller's structure keeps its mask and iItem, and only the text is
      // changed whatever the mask said.
      LVITEM copy = *item;
      copy.mask = LVIF_TEXT;
      copy.iItem = static_cast<int>(wParam);
      return ItemInfo(hwnd, LVM_SETITEM, &copy);
    }
    case LVM_SETITEMSTATE: {
      auto* item = reinterpret_cast<LVITEM*>(lParam);
      if (!item) return FALSE;
      int i = static_cast<int>(wParam);
      // Index -1 addresses all items.
      if (i == -1) {
        if (IsVirtual(hwnd)) {
          // One notice for the whole list, as owner-data lists give it.
          for (int k = 0; k < Count(hwnd); ++k) {
            UINT old = StateOfItem(hwnd, k);
            StoreState(hwnd, k, (old & ~item->stateMask) | (item->state & item->stateMask));
          }
          NMLISTVIEW nm;
          nm.iItem = -1;
          nm.uNewState = item->state;
          nm.uChanged = LVIF_STATE;
          NotifyParent(hwnd, nm.hdr, LVN_ITEMCHANGED);
          InvalidateRect(hwnd, nullptr, TRUE);
        } else {
          // Ordinary lists ask and notify for each item, so the parent can refuse some of them and
          // accept others.
          for (int k = 0; k < Count(hwnd); ++k) ChangeState(hwnd, k, item->state, item->stateMask);
        }
        return TRUE;
      }
      if (!Valid(hwnd, i)) return FALSE;
      SetStateOf(hwnd, i, item->state, item->stateMask);
      return TRUE;
    }
    case LVM_GETITEMSTATE:
      return Valid(hwnd, static_cast<int>(wParam)) ? (StateOfItem(hwnd, static_cast<int>(wParam)) & static_cast<UINT>(lParam)) : 0;
    case LVM_GETNEXTITEM:
      // Only these two flags count; the search runs forward by index.
      return Find(hwnd, static_cast<int>(wParam), LOWORD(lParam) & (LVNI_SELECTED | LVNI_FOCUSED));
    case LVM_GETITEMCOUNT:
      return Count(hwnd);
    case LVM_SETITEMCOUNT:
      if (IsVirtual(hwnd)) {
        s->virtualCount = std::max(0, static_cast<int>(wParam));
        // States beyond the new end are dropped: shrinking to 40 items removes entries from 40 up,
        // so they cannot reappear when the list grows again.
        for (auto it = s->virtualStates.begin(); it != s->virtualStates.end();)
          it = it->first >= s->virtualCount ? s->virtualStates.erase(it) : std::next(it);
        Changed(hwnd);
      }
      return TRUE;
    case LVM_GETSELECTEDCOUNT: {
      int n = 0;
      for (int i = 0; i < Count(hwnd); ++i)
        if (StateOfItem(hwnd, i) & LVIS_SELECTED) ++n;
      return n;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = s->exStyle;
      // A zero mask means that all bits are replaced. With old style 0x1, lParam 0x20 and mask
      // 0x20 the result is 0x21; with mask 0 it is 0x20.
      DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
      s->exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
      Changed(hwnd);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return s->exStyle;
    case LVM_SETCALLBACKMASK:
      s->callbackMask = static_cast<UINT>(wParam);
      return TRUE;
    case LVM_GETCALLBACKMASK:
      return s->callbackMask;
    case LVM_SETIMAGELIST: {
      // The previous list is handed back and not destroyed here. Changed is needed because the
      // icon size can alter the row height and with it the page size.
      HIMAGELIST& slot = wParam == LVSIL_STATE ? s->stateList : wParam == LVSIL_SMALL ? s->small : s->normal;
      HIMAGELIST old = slot;
      slot = reinterpret_cast<HIMAGELIST>(lParam);
      Changed(hwnd);
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(wParam == LVSIL_STATE ? s->stateList : wParam == LVSIL_SMALL ? s->small : s->normal);
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      int i = static_cast<int>(wParam);
      if (!r || !Valid(hwnd, i)) return FALSE;
      // The caller passes the wanted part in left, so it must be read before the rectangle is
      // overwritten. Codes other than icon and label give the whole row.
      int code = r->left;
      FirstParts p = Parts(hwnd, i);
      *r = code == LVIR_ICON ? p.icon : code == LVIR_LABEL ? p.label : RowRect(hwnd, i);
      return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* h = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (!h) return -1;
      HitTest(hwnd, h);
      return h->iItem;
    }
    case LVM_ENSUREVISIBLE:
      if (!Valid(hwnd, static_cast<int>(wParam))) return FALSE;
      EnsureVisible(hwnd, static_cast<int>(wParam));
      return TRUE;
    case LVM_GETTOPINDEX:
      return s->top;
    case LVM_GETCOUNTPERPAGE:
      return RowsPerPage(hwnd);
    case LVM_REDRAWITEMS:
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_SETBKCOLOR:
    case LVM_SETTEXTCOLOR:
    case LVM_SETTEXTBKCOLOR: {
      COLORREF& c = msg == LVM_SETBKCOLOR ? s->background : msg == LVM_SETTEXTCOLOR ? s->textColor : s->textBackground;
      c = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETBKCOLOR:
      return s->background == CLR_NONE ? GetSysColor(COLOR_WINDOW) : s->background;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

// Windows sends WM_LBUTTONDBLCLK only to classes with CS_DBLCLKS, and item activation by double
// click depends on it.
void RegisterListViewClass() { RegisterControlClass(WC_LISTVIEW, ListViewProc, CS_DBLCLKS, IDC_ARROW); }

}  // namespace win::detail
