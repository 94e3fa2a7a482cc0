// The tree view: items in a tree with texts, images, state images (check boxes with
// TVS_CHECKBOXES), expansion asked of the parent (TVN_ITEMEXPANDING, once on demand for
// programmatic expansion), selection with TVN_SELCHANGING / TVN_SELCHANGED, hit tests, keys,
// mouse, scrolling (each scroll bar it was made with shows while its rows need it) and custom
// drawing.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/gbk.h"
#include "platform/win/constants.h"
#include "platform/win/controls/bar_controls.h"
#include "platform/win/controls/control_support.h"
#include "platform/win/controls/view_controls.h"
#include "platform/win/dc.h"
#include "platform/win/draw.h"
#include "platform/win/gdi.h"
#include "platform/win/messages.h"
#include "platform/win/region.h"
#include "platform/win/scroll.h"
#include "platform/win/system.h"
#include "platform/win/text_draw.h"
#include "platform/win/window.h"

namespace win::detail {
namespace {

// Keeps a tree of nodes and shows its expanded part as a flat list of rows. Insert, Delete, Expand
// and ItemInfo change the nodes and call RowsChanged, which only marks the row list, the width and
// the scroll bars as out of date; Rows, Widest and SettleScroll bring them up to date on demand.
// TreeProc turns messages into these calls, with clicks going through HitTest and keys through
// KeyDown to Select and Expand. Notices to the parent are synchronous and may change the tree, so
// after them the state is fetched again and items are looked up with NodeOf where they could be
// gone.
struct Node : TreeItemTag {
  // Null only for the root. Top-level items point to the root, so loops up the tree test p->parent
  // to stop before it.
  Node* parent = nullptr;
  // Display order, without ownership: the nodes belong to TreeState::nodes.
  std::vector<Node*> children;
  std::string text;
  // The text is asked of the parent whenever it is needed, and the text field stays empty.
  bool callbackText = false;
  int image = 0, selectedImage = 0;
  UINT state = 0;
  int cChildren = 0;  // 1: shows a button without children yet
  LPARAM lParam = 0;
  // Set once by Insert from the parent's level; no operation here moves an item under another
  // parent.
  int level = 0;  // 0: a top-level item
};

struct TreeState {
  // Owns the items, keyed by the handle given to the program. The root is not in the map, so
  // NodeOf never returns it.
  std::map<HTREEITEM, std::unique_ptr<Node>> nodes;
  Node root;  // holds the top-level items
  Node* selected = nullptr;
  Node* dropHilite = nullptr;
  int top = 0;  // the first visible row
  int left = 0;  // the columns (kColumn pixels each) scrolled off on the left
  // The scroll bars it was made with (WS_VSCROLL, WS_HSCROLL): each shows while the rows are
  // longer, or wider, than the view, and goes when they fit.
  DWORD bars = 0;
  bool fitting = false;  // the bars are being shown or hidden
  int widest = -1;       // the rows' width unscrolled; -1 until measured again
  int indent = 19;
  int itemHeight = 0;  // 0: from the font and images
  HIMAGELIST normal = nullptr, stateList = nullptr;
  HIMAGELIST checkImages = nullptr;  // made for TVS_CHECKBOXES
  COLORREF background = CLR_NONE, textColor = CLR_NONE;
  bool focused = false;
  // The visible rows, listed again only after the items or their expansion changed, and the
  // scroll bar brought up to date only when it is next needed: filling a tree of n items costs
  // n steps, not n listings of it.
  std::vector<Node*> rows;
  bool rowsListed = false, scrollStale = false;
  uint64_t rowVisits = 0;  // items visited listing rows, for TreeViewRowVisits
  ~TreeState() {
    // Only the list the tree made itself is destroyed; lists set through TVM_SETIMAGELIST stay
    // with the program. stateList may hold this same handle.
    if (checkImages) ImageList_Destroy(checkImages);
  }
};

TreeState* S(HWND hwnd) { return StateOf<TreeState>(hwnd); }

// The horizontal scroll bar counts in columns of this many pixels.
constexpr int kColumn = 8;

// Compares the handle as a key and does not read through it, so a handle of a deleted item gives
// nullptr instead of a bad access.
Node* NodeOf(TreeState* s, HTREEITEM h) {
  auto it = s->nodes.find(h);
  return it == s->nodes.end() ? nullptr : it->second.get();
}

bool IsExpanded(const Node* n) { return n->state & TVIS_EXPANDED; }
// cChildren lets an item offer expansion before it has children, so that the parent can insert
// them on TVN_ITEMEXPANDING.
bool ShowsButton(const Node* n) { return !n->children.empty() || n->cChildren != 0; }

int Level(const Node* n) { return n->level; }

// The visible rows in order (the items whose ancestors are all expanded), walked with a list of
// its own: a tree may be deeper than a call stack could follow.
const std::vector<Node*>& Rows(TreeState* s) {
  if (s->rowsListed) return s->rows;
  s->rows.clear();
  std::vector<std::pair<Node*, size_t>> path{{&s->root, 0}};  // an item, its next child
  // Each turn handles the next child of the innermost open item. With A expanded over A1 and
  // followed by B, the rows come out as A, A1, B.
  while (!path.empty()) {
    auto& [n, next] = path.back();
    if (next == n->children.size()) {
      path.pop_back();
      continue;
    }
    Node* c = n->children[next++];
    ++s->rowVisits;
    s->rows.push_back(c);
    // Must stay the last step of the turn: growing path may move its elements, which ends the
    // references n and next.
    if (IsExpanded(c) && !c->children.empty()) path.emplace_back(c, 0);
  }
  s->rowsListed = true;
  return s->rows;
}

// Check boxes are the state images 1 (unchecked) and 2 (checked) of a list the tree makes.
void EnsureCheckImages(HWND hwnd, TreeState* s) {
  // Does nothing once the list exists, so it can be called from creation, insertion and painting,
  // and it still catches a style that was set later.
  if (!(StyleOf(hwnd) & TVS_CHECKBOXES) || s->checkImages) return;
  // Three images although only two are drawn: state index 0 means no state image, so picture 0 is
  // left blank.
  s->checkImages = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 3, 0);
  HBITMAP strip = CreateImageBitmap(48, 16, false);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, strip);
  HBRUSH key = CreateSolidBrush(RGB(255, 0, 255));
  RECT all{0, 0, 48, 16};
  FillRect(dc, &all, key);
  DeleteObject(key);
  for (int i = 1; i <= 2; ++i) {
    // Each box is 13 pixels square inside its 16 pixel cell; for image 1 it runs from x 18 to 31.
    RECT box{16 * i + 2, 2, 16 * i + 15, 15};
    DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (i == 2 ? DFCS_CHECKED : 0));
  }
  // A bitmap has to be out of the device context before the image list can read it and before it
  // can be deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  ImageList_AddMasked(s->checkImages, strip, RGB(255, 0, 255));
  DeleteObject(strip);
  // A state list the program has already set keeps its place.
  if (!s->stateList) s->stateList = s->checkImages;
}

// A height set by the program wins. Otherwise it is the largest of the font line plus 3, each
// image height plus 1, and 16: a 13 pixel line with 16 pixel images gives 17.
int ItemHeight(HWND hwnd) {
  TreeState* s = S(hwnd);
  if (s->itemHeight > 0) return s->itemHeight;
  int h = LineHeightOf(hwnd) + 3;
  int cx, cy;
  if (s->normal && ImageList_GetIconSize(s->normal, &cx, &cy)) h = std::max(h, cy + 1);
  if (s->stateList && ImageList_GetIconSize(s->stateList, &cx, &cy)) h = std::max(h, cy + 1);
  return std::max(h, 16);
}

int VisibleRows(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  // Counts whole rows only, and at least one so that paging still moves in a tiny window: 100
  // pixels at 17 per row are 5 rows.
  return std::max(1, static_cast<int>(r.bottom / ItemHeight(hwnd)));
}

// Searches the list from the start, and gives -1 for an item under a collapsed ancestor as well as
// for the root.
int RowOf(TreeState* s, const Node* n) {
  const std::vector<Node*>& rows = Rows(s);
  auto it = std::find(rows.begin(), rows.end(), n);
  return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

int Widest(HWND hwnd);

int ViewWidth(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return r.right;
}

// Shows each bar the tree was made with that its rows need, hides the others. A bar shown
// narrows the view for the other one: a few rounds settle them.
void FitBars(HWND hwnd) {
  TreeState* s = S(hwnd);
  // Showing a bar changes the client size, and the size handling can lead back here through
  // UpdateScroll; the flag stops that recursion.
  if (!s->bars || s->fitting) return;
  s->fitting = true;
  for (int round = 0; round < 3; ++round) {
    // One bar can bring on the other. Five rows of 17 pixels fit a height of 100, but a horizontal
    // bar 17 pixels high leaves 83, room for four, so the next round adds the vertical bar.
    const bool tall = (s->bars & WS_VSCROLL) && static_cast<int>(Rows(s).size()) > VisibleRows(hwnd);
    const bool wide = (s->bars & WS_HSCROLL) && Widest(hwnd) > ViewWidth(hwnd);
    // Ends as soon as the bars match the need; the limit of three rounds keeps two bars from
    // switching each other on and off forever.
    if (((StyleOf(hwnd) & WS_VSCROLL) != 0) == tall && ((StyleOf(hwnd) & WS_HSCROLL) != 0) == wide) break;
    ShowScrollBar(hwnd, SB_VERT, tall);
    ShowScrollBar(hwnd, SB_HORZ, wide);
  }
  s->fitting = false;
}

void UpdateScroll(HWND hwnd) {
  TreeState* s = S(hwnd);
  s->scrollStale = false;
  // Hiding a bar also removes its style bit, so the bits are collected here before FitBars runs.
  // Without this record a hidden bar could not come back.
  s->bars |= StyleOf(hwnd) & (WS_VSCROLL | WS_HSCROLL);
  FitBars(hwnd);
  int count = static_cast<int>(Rows(s).size());
  // Keeps the last page full: 12 rows with 5 visible allow a top of at most 7, and if only 6 rows
  // are left the top falls back to 1.
  s->top = std::clamp(s->top, 0, std::max(0, count - VisibleRows(hwnd)));
  ShowRowsOnScrollBar(hwnd, count, VisibleRows(hwnd), s->top);
  if (!(StyleOf(hwnd) & WS_HSCROLL)) {
    s->left = 0;
    return;
  }
  // The width is rounded up and the page down, so the last pixels can be reached: 205 pixels are
  // 26 columns, a view of 100 shows 12, and left can go up to 14.
  const int columns = (Widest(hwnd) + kColumn - 1) / kColumn, page = ViewWidth(hwnd) / kColumn;
  s->left = std::clamp(s->left, 0, std::max(0, columns - page));
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  // The range of a scroll bar includes its maximum, hence one less than the count.
  si.nMax = std::max(0, columns - 1);
  si.nPage = static_cast<UINT>(page);
  si.nPos = s->left;
  SetScrollInfo(hwnd, SB_HORZ, &si, TRUE);
}

// The scroll bar as the rows are now, when something changed them since it was set.
void SettleScroll(HWND hwnd) {
  if (S(hwnd)->scrollStale) UpdateScroll(hwnd);
}

// The first row, the size or the font changed: the scroll bar follows at once.
void Changed(HWND hwnd) {
  UpdateScroll(hwnd);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Items came or went, or one expanded or collapsed: the rows are listed again when next needed.
void RowsChanged(HWND hwnd) {
  TreeState* s = S(hwnd);
  s->rowsListed = false;
  s->widest = -1;
  s->scrollStale = true;
  InvalidateRect(hwnd, nullptr, TRUE);
}

// For a callback item the parent may write into the buffer or point pszText at a string of its
// own. The result is returned as a copy, so it does not depend on either.
std::string TextOfNode(HWND hwnd, Node* n) {
  if (!n->callbackText) return n->text;
  NMTVDISPINFO info;
  char buffer[512] = {};
  info.item.mask = TVIF_TEXT;
  info.item.hItem = n;
  info.item.state = n->state;
  info.item.lParam = n->lParam;
  info.item.pszText = buffer;
  info.item.cchTextMax = sizeof buffer;
  NotifyParent(hwnd, info.hdr, TVN_GETDISPINFO);
  return info.item.pszText && info.item.pszText != LPSTR_TEXTCALLBACK ? info.item.pszText : "";
}

void Describe(const Node* n, TVITEM& item) {
  item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  // Set before the null test, so a missing old or new item reaches the parent as a null handle.
  item.hItem = const_cast<Node*>(n);
  if (!n) return;
  item.state = n->state;
  item.stateMask = 0xFFFF;
  item.lParam = n->lParam;
  item.iImage = n->image;
  item.iSelectedImage = n->selectedImage;
}

// Returns the parent's answer; for TVN_SELCHANGING and TVN_ITEMEXPANDING a non-zero answer refuses
// the change.
LRESULT NotifyItems(HWND hwnd, UINT code, UINT action, const Node* oldItem, const Node* newItem) {
  NMTREEVIEW nm;
  nm.action = action;
  Describe(oldItem, nm.itemOld);
  Describe(newItem, nm.itemNew);
  return NotifyParent(hwnd, nm.hdr, code);
}

// Geometry of a row: the columns of the indentation, then state image, image and label.
struct RowBoxes {
  RECT row, button, stateIcon, icon, label;
};

// The row has to be the item's index in Rows; with top 5 and height 17, row 7 starts at y 34. The
// x position moves right past each part: level 2 with TVS_LINESATROOT and indent 19 puts the
// button at 38 to 57 and the images from 57. Measuring a callback text sends a notice to the
// parent.
RowBoxes Boxes(HWND hwnd, Node* n, int row) {
  TreeState* s = S(hwnd);
  int h = ItemHeight(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  RowBoxes b;
  int y = (row - s->top) * h;
  b.row = RECT{0, y, client.right, y + h};
  int columns = Level(n) + ((StyleOf(hwnd) & TVS_LINESATROOT) ? 1 : 0);
  int x = columns * s->indent - s->left * kColumn;
  // A top-level item without TVS_LINESATROOT gets an empty button box, which drawing and hit
  // testing then pass over.
  b.button = columns > 0 ? RECT{x - s->indent, y, x, y + h} : RECT{x, y, x, y + h};
  int cx = 0, cy = 0;
  b.stateIcon = RECT{x, y, x, y + h};
  // Takes up width only for items that have a state image, while the normal image below takes its
  // width on every row once a list is set.
  if (s->stateList && (n->state & TVIS_STATEIMAGEMASK) && ImageList_GetIconSize(s->stateList, &cx, &cy)) {
    b.stateIcon.right = x + cx;
    x += cx;
  }
  b.icon = RECT{x, y, x, y + h};
  if (s->normal && ImageList_GetIconSize(s->normal, &cx, &cy)) {
    b.icon.right = x + cx + 2;
    x += cx + 2;
  }
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, FontOf(hwnd));
  std::string text = TextOfNode(hwnd, n);
  // Measured as DrawLine draws it: one line, whatever line breaks the text holds.
  RECT t{0, 0, 0, 0};
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &t, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  b.label = RECT{x, y, x + t.right + 6, y + h};
  return b;
}

// Measured only for a horizontal bar, and again only after the rows or their look changed.
int Widest(HWND hwnd) {
  TreeState* s = S(hwnd);
  if (s->widest >= 0) return s->widest;
  // A copy, because Boxes may ask the parent for texts and the parent may cause the list to be
  // rebuilt during the loop.
  const std::vector<Node*> rows = Rows(s);
  int widest = 0;
  // Adding the scrolled columns back makes the width independent of the scroll position: a label
  // ending at 184 with left at 2 counts as 200.
  for (size_t row = 0; row < rows.size(); ++row)
    widest = std::max<int>(widest, Boxes(hwnd, rows[row], static_cast<int>(row)).label.right + s->left * kColumn);
  S(hwnd)->widest = widest;
  return widest;
}

// Returns the item that is selected when it ends, so a caller can tell a refusal by comparing.
// Selecting the current item again sends no notice.
Node* Select(HWND hwnd, Node* n, UINT action) {
  TreeState* s = S(hwnd);
  if (n == s->selected) return n;
  Node* old = s->selected;
  if (NotifyItems(hwnd, TVN_SELCHANGING, action, old, n)) return old;
  s = S(hwnd);
  if (n && !NodeOf(s, n)) return s->selected;  // the parent deleted it meanwhile
  // The old item may have been deleted during the notice, so it is looked up before its state is
  // touched.
  if (old && NodeOf(s, old)) old->state &= ~TVIS_SELECTED;
  s->selected = n;
  if (n) {
    n->state |= TVIS_SELECTED;
    // Opens every collapsed ancestor, without asking the parent, because only an item with a row
    // can be scrolled to. The row list is dropped here so that RowOf below sees the new rows.
    for (Node* p = n->parent; p && p->parent; p = p->parent)
      if (!IsExpanded(p)) {
        p->state |= TVIS_EXPANDED;
        s->rowsListed = false;
        s->widest = -1;
      }
    int row = RowOf(s, n);
    // Scrolls no further than needed: row 12 with top 3 and 5 visible rows gives top 8, which
    // makes it the bottom row.
    if (row < s->top) s->top = row;
    else if (row >= s->top + VisibleRows(hwnd)) s->top = row - VisibleRows(hwnd) + 1;
  }
  Changed(hwnd);
  NotifyItems(hwnd, TVN_SELCHANGED, action, old && NodeOf(S(hwnd), old) ? old : nullptr, n);
  return n;
}

// Expands or collapses; a user action always asks the parent, a program's expansion only the
// first time (TVIS_EXPANDEDONCE).
bool Expand(HWND hwnd, Node* n, WPARAM how, bool byUser) {
  if (!n) return false;
  // The low two bits hold the action; flags such as TVE_COLLAPSERESET lie above them.
  UINT action = static_cast<UINT>(how & 3);
  bool expanded = IsExpanded(n);
  bool expand = action == TVE_EXPAND || (action == TVE_TOGGLE && !expanded);
  // Nothing to change: true for an item already expanded, false for one already collapsed. A reset
  // goes on even when collapsed, because it still has to clear TVIS_EXPANDEDONCE.
  if (expand == expanded && !(how & TVE_COLLAPSERESET)) return expand ? true : false;
  // Collapsing asks the parent in every case, whether a user or a program wants it.
  bool ask = byUser || !expand || !(n->state & TVIS_EXPANDEDONCE);
  if (expand && !ShowsButton(n)) return false;
  if (ask && NotifyItems(hwnd, TVN_ITEMEXPANDING, expand ? TVE_EXPAND : TVE_COLLAPSE, nullptr, n)) return false;
  TreeState* s = S(hwnd);
  // The parent may have deleted the item while it was being asked.
  if (!NodeOf(s, n)) return false;
  if (expand) {
    n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  } else {
    n->state &= ~TVIS_EXPANDED;
    if (how & TVE_COLLAPSERESET) n->state &= ~TVIS_EXPANDEDONCE;
    // Marks the rows before the selection moves, so that Select works with a list from which the
    // collapsed part is gone.
    RowsChanged(hwnd);
    // A selection inside the collapsed part moves up to the item.
    for (Node* p = s->selected ? s->selected->parent : nullptr; p; p = p->parent)
      if (p == n) {
        Select(hwnd, n, TVC_UNKNOWN);
        break;
      }
  }
  RowsChanged(hwnd);
  if (ask) NotifyItems(hwnd, TVN_ITEMEXPANDED, expand ? TVE_EXPAND : TVE_COLLAPSE, nullptr, n);
  return true;
}

// Deletes the item and everything below it, deepest first (the last child before its elder
// siblings, every item after its children); the root stays. The rows are listed anew after each
// item goes: a parent that reads rows or hit-tests in a notice sees only items still there.
void Delete(HWND hwnd, Node* top) {
  RowsChanged(hwnd);
  std::vector<Node*> path{top};
  while (!path.empty()) {
    // The item on top of the stack is removed only once it has no children. For A with children B
    // and C, and D below C, the order is D, C, B, A.
    Node* n = path.back();
    if (!n->children.empty()) {
      path.push_back(n->children.back());
      continue;
    }
    path.pop_back();
    TreeState* s = S(hwnd);
    // The root is here when the whole tree is cleared. It gets no notice and is not freed; by now
    // its children are gone and the loop ends.
    if (n == &s->root) continue;
    // Sent while the item is still in the map, so the parent can read it, for instance to release
    // what lParam refers to.
    NotifyItems(hwnd, TVN_DELETEITEM, 0, n, nullptr);
    s = S(hwnd);
    if (s->selected == n) s->selected = nullptr;
    if (s->dropHilite == n) s->dropHilite = nullptr;
    auto& siblings = n->parent->children;
    // Normally the item is the last child and goes without a search. The search covers a list that
    // changed during the notice.
    if (!siblings.empty() && siblings.back() == n) siblings.pop_back();
    else siblings.erase(std::remove(siblings.begin(), siblings.end(), n), siblings.end());
    // Frees the node, so it comes after every use of n and after the item has left its parent's
    // list.
    s->nodes.erase(n);
    s->rowsListed = false;
  }
  RowsChanged(hwnd);
}

Node* Insert(HWND hwnd, const TVINSERTSTRUCT& in) {
  TreeState* s = S(hwnd);
  EnsureCheckImages(hwnd, s);
  // No parent or TVI_ROOT means the top level; a handle that is not in the tree makes the
  // insertion fail with nullptr.
  Node* parent = (!in.hParent || in.hParent == TVI_ROOT) ? &s->root : NodeOf(s, in.hParent);
  if (!parent) return nullptr;
  auto node = std::make_unique<Node>();
  Node* n = node.get();
  const TVITEM& it = in.item;
  n->parent = parent;
  n->level = parent == &s->root ? 0 : parent->level + 1;
  if (it.mask & TVIF_TEXT) {
    n->callbackText = it.pszText == LPSTR_TEXTCALLBACK;
    n->text = n->callbackText || !it.pszText ? "" : it.pszText;
  }
  if (it.mask & TVIF_IMAGE) n->image = it.iImage;
  if (it.mask & TVIF_SELECTEDIMAGE) n->selectedImage = it.iSelectedImage;
  if (it.mask & TVIF_PARAM) n->lParam = it.lParam;
  if (it.mask & TVIF_CHILDREN) n->cChildren = it.cChildren;
  // The selected bit is dropped because selection is held in TreeState::selected and changes
  // through Select, with its notices.
  if (it.mask & TVIF_STATE) n->state = (it.state & it.stateMask) & ~(TVIS_SELECTED);
  // With check boxes an item starts unchecked, as state image 1, unless the caller gave it another
  // one.
  if ((StyleOf(hwnd) & TVS_CHECKBOXES) && !(n->state & TVIS_STATEIMAGEMASK)) n->state |= INDEXTOSTATEIMAGEMASK(1);
  auto& siblings = parent->children;
  auto at = siblings.end();
  if (in.hInsertAfter == TVI_FIRST) {
    at = siblings.begin();
  } else if (in.hInsertAfter == TVI_SORT) {
    // Goes before the first sibling with a greater text, so equal texts keep their order of
    // insertion. The place is right only if the siblings are already sorted.
    at = std::find_if(siblings.begin(), siblings.end(), [&](Node* o) { return text::AnsiCompareText(o->text, n->text) > 0; });
  } else if (in.hInsertAfter && in.hInsertAfter != TVI_LAST) {
    // If the named item is not among these siblings, the new one goes to the end.
    auto prev = std::find(siblings.begin(), siblings.end(), static_cast<Node*>(in.hInsertAfter));
    if (prev != siblings.end()) at = prev + 1;
  }
  siblings.insert(at, n);
  // Moving the pointer into the map does not move the node, so n and the entry in siblings stay
  // valid.
  s->nodes[n] = std::move(node);
  RowsChanged(hwnd);
  return n;
}

HTREEITEM Next(HWND hwnd, WPARAM flag, HTREEITEM item) {
  TreeState* s = S(hwnd);
  Node* n = NodeOf(s, item);
  auto sibling = [](Node* x, int step) -> Node* {
    if (!x) return nullptr;
    auto& list = x->parent->children;
    auto it = std::find(list.begin(), list.end(), x);
    // Stepping past either end gives no sibling; the lookup is a search through the parent's list.
    long i = (it - list.begin()) + step;
    return i >= 0 && i < static_cast<long>(list.size()) ? list[static_cast<size_t>(i)] : nullptr;
  };
  switch (flag) {
    case TVGN_ROOT: return s->root.children.empty() ? nullptr : s->root.children.front();
    case TVGN_NEXT: return sibling(n, 1);
    case TVGN_PREVIOUS: return sibling(n, -1);
    // A top-level item reports no parent, since the root is not a handle the program could use.
    case TVGN_PARENT: return n && n->parent != &s->root ? n->parent : nullptr;
    case TVGN_CHILD: {
      Node* p = (!item || item == TVI_ROOT) ? &s->root : n;
      return p && !p->children.empty() ? p->children.front() : nullptr;
    }
    case TVGN_CARET: return s->selected;
    case TVGN_DROPHILITE: return s->dropHilite;
    case TVGN_FIRSTVISIBLE:
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE:
    case TVGN_LASTVISIBLE: {
      const std::vector<Node*>& rows = Rows(s);
      if (rows.empty()) return nullptr;
      // The top row is brought into range only when the scroll bar is settled, so after deletions
      // it can lie past the end and is bounded here.
      if (flag == TVGN_FIRSTVISIBLE) return rows[std::min<size_t>(static_cast<size_t>(s->top), rows.size() - 1)];
      // The last row of the expanded tree, whether or not it is scrolled into view.
      if (flag == TVGN_LASTVISIBLE) return rows.back();
      int row = n ? RowOf(s, n) : -1;
      if (row < 0) return nullptr;
      row += flag == TVGN_NEXTVISIBLE ? 1 : -1;
      return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row)] : nullptr;
    }
    default: return nullptr;
  }
}

void HitTest(HWND hwnd, TVHITTESTINFO* h) {
  TreeState* s = S(hwnd);
  h->hItem = nullptr;
  RECT client;
  GetClientRect(hwnd, &client);
  // Tested before the division: integer division rounds towards zero, so y = -5 would otherwise
  // count as the first row.
  if (h->pt.y < 0) {
    h->flags = TVHT_ABOVE;
    return;
  }
  if (h->pt.y >= client.bottom) {
    h->flags = TVHT_BELOW;
    return;
  }
  const std::vector<Node*>& rows = Rows(s);
  // With top 5 and rows of 17 pixels, y = 40 falls in row 7.
  int row = s->top + h->pt.y / ItemHeight(hwnd);
  if (row >= static_cast<int>(rows.size())) {
    h->flags = TVHT_NOWHERE;
    return;
  }
  Node* n = rows[static_cast<size_t>(row)];
  RowBoxes b = Boxes(hwnd, n, row);
  h->hItem = n;
  int x = h->pt.x;
  // Boxes of missing images are empty and match nothing. A click in the button column of an item
  // without a button counts as indentation, and one past the label as right of the item.
  if (x >= b.label.left && x < b.label.right) h->flags = TVHT_ONITEMLABEL;
  else if (x >= b.icon.left && x < b.icon.right) h->flags = TVHT_ONITEMICON;
  else if (x >= b.stateIcon.left && x < b.stateIcon.right) h->flags = TVHT_ONITEMSTATEICON;
  else if (x >= b.button.left && x < b.button.right && ShowsButton(n) && (StyleOf(hwnd) & TVS_HASBUTTONS)) h->flags = TVHT_ONITEMBUTTON;
  else if (x < b.stateIcon.left) h->flags = TVHT_ONITEMINDENT;
  else h->flags = TVHT_ONITEMRIGHT;
}

void ToggleCheck(HWND hwnd, Node* n) {
  TreeState* s = S(hwnd);
  int count = s->stateList ? ImageList_GetImageCount(s->stateList) : 0;
  if (count < 2) return;
  UINT index = (n->state & TVIS_STATEIMAGEMASK) >> 12;
  // Goes round the images from 1 on and leaves out 0, which means no image: with three images the
  // index runs 1, 2, 1.
  index = index + 1 >= static_cast<UINT>(count) ? 1 : index + 1;
  n->state = (n->state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(index);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void DrawDotted(HDC dc, int x1, int y1, int x2, int y2) {
  COLORREF c = GetSysColor(COLOR_GRAYTEXT);
  if (x1 == x2)
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); y += 2) SetPixel(dc, x1, y, c);
  else
    for (int x = std::min(x1, x2); x <= std::max(x1, x2); x += 2) SetPixel(dc, x, y1, c);
}

void PaintRow(HWND hwnd, HDC dc, Node* n, int row) {
  TreeState* s = S(hwnd);
  DWORD style = StyleOf(hwnd);
  RowBoxes b = Boxes(hwnd, n, row);
  int mid = (b.row.top + b.row.bottom) / 2;
  NMTVCUSTOMDRAW cd;
  cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = b.row;
  cd.nmcd.dwItemSpec = reinterpret_cast<uintptr_t>(static_cast<HTREEITEM>(n));
  cd.nmcd.uItemState = (n == s->selected ? CDIS_SELECTED : 0) | (s->focused && n == s->selected ? CDIS_FOCUS : 0);
  cd.nmcd.lItemlParam = n->lParam;
  bool selected = n == s->selected || n == s->dropHilite;
  // Without the focus the selection is drawn only with TVS_SHOWSELALWAYS, in the button face
  // colour; a drop target is marked either way.
  bool showSelection = selected && (s->focused || (style & TVS_SHOWSELALWAYS) || n == s->dropHilite);
  cd.clrText = showSelection && s->focused ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                           : (s->textColor != CLR_NONE ? s->textColor : GetSysColor(COLOR_WINDOWTEXT));
  cd.clrTextBk = showSelection ? GetSysColor(s->focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE) : CLR_NONE;
  cd.iLevel = Level(n);
  // The colours are filled in before this notice and read after it, so the parent can replace them
  // for this row.
  LRESULT answer = NotifyParent(hwnd, cd.nmcd.hdr, NM_CUSTOMDRAW);
  if (answer & CDRF_SKIPDEFAULT) return;
  s = S(hwnd);
  if ((style & TVS_HASLINES) && b.button.right > b.button.left) {
    int cx = (b.button.left + b.button.right) / 2;
    DrawDotted(dc, cx, mid, b.button.right - 2, mid);
    bool last = n->parent->children.back() == n;
    // For the last child the vertical line stops at the middle and forms a corner; otherwise it
    // runs on to the next sibling.
    DrawDotted(dc, cx, b.row.top, cx, last ? mid : b.row.bottom);
    // Lines of the ancestors that have siblings below.
    int x = cx;
    for (Node* p = n->parent; p && p->parent; p = p->parent) {
      // Each step up the tree moves one indentation to the left, to the column of that ancestor's
      // own button.
      x -= s->indent;
      if (p->parent->children.back() != p && x >= 0) DrawDotted(dc, x, b.row.top, x, b.row.bottom);
    }
  }
  if ((style & TVS_HASBUTTONS) && ShowsButton(n) && b.button.right > b.button.left) {
    int cx = (b.button.left + b.button.right) / 2;
    RECT box{cx - 4, mid - 4, cx + 5, mid + 5};
    FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &box, GetSysColorBrush(COLOR_GRAYTEXT));
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    // LineTo leaves out its end point, so these strokes cover cx - 2 to cx + 2 and sit centred in
    // the 9 pixel box. The second stroke turns the minus into a plus for a collapsed item.
    MoveToEx(dc, cx - 2, mid, nullptr);
    LineTo(dc, cx + 3, mid);
    if (!IsExpanded(n)) {
      MoveToEx(dc, cx, mid - 2, nullptr);
      LineTo(dc, cx, mid + 3);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  int cx = 0, cy = 0;
  UINT stateIndex = (n->state & TVIS_STATEIMAGEMASK) >> 12;
  if (s->stateList && stateIndex && ImageList_GetIconSize(s->stateList, &cx, &cy))
    ImageList_Draw(s->stateList, static_cast<int>(stateIndex), dc, b.stateIcon.left, mid - cy / 2, ILD_TRANSPARENT);
  if (s->normal && ImageList_GetIconSize(s->normal, &cx, &cy))
    ImageList_Draw(s->normal, n == s->selected ? n->selectedImage : n->image, dc, b.icon.left, mid - cy / 2, ILD_TRANSPARENT);
  RECT label = b.label;
  if (style & TVS_FULLROWSELECT) label.right = b.row.right;
  if (cd.clrTextBk != CLR_NONE) {
    HBRUSH brush = CreateSolidBrush(cd.clrTextBk);
    FillRect(dc, &label, brush);
    DeleteObject(brush);
  }
  SetTextColor(dc, cd.clrText);
  // The 3 pixels on the left, with as many on the right, are the 6 that Boxes adds to the measured
  // text.
  RECT t{label.left + 3, label.top, label.right, label.bottom};
  DrawLine(dc, TextOfNode(hwnd, n), t);
  if (s->focused && n == s->selected) DrawFocusRect(dc, &label);
  if (answer & CDRF_NOTIFYPOSTPAINT) {
    cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
    NotifyParent(hwnd, cd.nmcd.hdr, NM_CUSTOMDRAW);
  }
}

void Paint(HWND hwnd) {
  TreeState* s = S(hwnd);
  EnsureCheckImages(hwnd, s);
  // Has to come before BeginPaint and GetClientRect, because settling may show or hide a bar and
  // so change the client area.
  SettleScroll(hwnd);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  HBRUSH background = s->background != CLR_NONE ? CreateSolidBrush(s->background) : nullptr;
  FillRect(dc, &client, background ? background : GetSysColorBrush(COLOR_WINDOW));
  NMTVCUSTOMDRAW cd;
  cd.nmcd.dwDrawStage = CDDS_PREPAINT;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = client;
  LRESULT answer = NotifyParent(hwnd, cd.nmcd.hdr, NM_CUSTOMDRAW);
  HGDIOBJ oldFont = SelectObject(dc, FontOf(hwnd));
  SetBkMode(dc, TRANSPARENT);
  if (!(answer & CDRF_SKIPDEFAULT)) {
    // The rows in sight, copied: drawing asks the parent, which may change the tree.
    const std::vector<Node*>& all = Rows(S(hwnd));
    const int top = std::min(S(hwnd)->top, static_cast<int>(all.size()));
    const int h = ItemHeight(hwnd);
    // One row more than fit completely, for the row cut off at the bottom: 100 pixels at 17 per
    // row draw up to 6.
    const int shown = std::min(static_cast<int>(all.size()) - top, client.bottom / h + 1);
    const std::vector<Node*> rows(all.begin() + top, all.begin() + top + shown);
    for (int i = 0; i < shown; ++i) PaintRow(hwnd, dc, rows[static_cast<size_t>(i)], top + i);
  }
  s = S(hwnd);
  if (s->focused && !s->selected) {
    // The tree has the keys but no item is chosen yet: the frame runs round the first row (the
    // whole tree when it has none).
    const bool rows = !Rows(s).empty();
    RECT f{client.left + 1, client.top + 1, client.right - 1, rows ? client.top + ItemHeight(hwnd) : client.bottom - 1};
    DrawFocusRect(dc, &f);
  }
  if (answer & CDRF_NOTIFYPOSTPAINT) {
    cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
    NotifyParent(hwnd, cd.nmcd.hdr, NM_CUSTOMDRAW);
  }
  // The font and brush can only be let go once the last notice that draws into this context has
  // returned.
  SelectObject(dc, oldFont);
  if (background) DeleteObject(background);
  EndPaint(hwnd, &ps);
}

LRESULT ItemInfo(HWND hwnd, UINT msg, TVITEM* item) {
  TreeState* s = S(hwnd);
  Node* n = item ? NodeOf(s, item->hItem) : nullptr;
  if (!n) return FALSE;
  if (msg == TVM_GETITEM) {
    if (item->mask & TVIF_TEXT) {
      if (item->pszText) CopyOut(TextOfNode(hwnd, n), item->pszText, item->cchTextMax);
    }
    if (item->mask & TVIF_IMAGE) item->iImage = n->image;
    if (item->mask & TVIF_SELECTEDIMAGE) item->iSelectedImage = n->selectedImage;
    if (item->mask & TVIF_PARAM) item->lParam = n->lParam;
    // An empty stateMask is taken as a request for all the low 16 bits.
    if (item->mask & TVIF_STATE) item->state = n->state & (item->stateMask ? item->stateMask : 0xFFFF);
    // Real children count as 1, whatever was stored in cChildren.
    if (item->mask & TVIF_CHILDREN) item->cChildren = n->children.empty() ? n->cChildren : 1;
    return TRUE;
  }
  if (item->mask & TVIF_TEXT) {
    n->callbackText = item->pszText == LPSTR_TEXTCALLBACK;
    n->text = n->callbackText || !item->pszText ? "" : item->pszText;
  }
  if (item->mask & TVIF_IMAGE) n->image = item->iImage;
  if (item->mask & TVIF_SELECTEDIMAGE) n->selectedImage = item->iSelectedImage;
  if (item->mask & TVIF_PARAM) n->lParam = item->lParam;
  if (item->mask & TVIF_CHILDREN) n->cChildren = item->cChildren;
  if (item->mask & TVIF_STATE) {
    UINT mask = item->stateMask & ~TVIS_SELECTED;  // the selection changes through TVM_SELECTITEM
    // Only the bits in the mask change: state 0x1020 with mask 0xF000 and new value 0x2000 becomes
    // 0x2020, so the item stays expanded.
    n->state = (n->state & ~mask) | (item->state & mask);
  }
  RowsChanged(hwnd);
  return TRUE;
}

void KeyDown(HWND hwnd, int key) {
  TreeState* s = S(hwnd);
  NMTVKEYDOWN kd;
  kd.wVKey = static_cast<WORD>(key);
  NotifyParent(hwnd, kd.hdr, TVN_KEYDOWN);
  // The parent hears of the key first and may change the tree, so rows and selection are read only
  // after that.
  s = S(hwnd);
  const std::vector<Node*>& rows = Rows(s);
  if (rows.empty()) return;
  Node* n = s->selected;
  int row = n ? RowOf(s, n) : -1;
  switch (key) {
    // Without a selection the row is -1, and both Up and Down then choose the first row.
    case VK_UP: Select(hwnd, rows[static_cast<size_t>(std::max(row - 1, 0))], TVC_BYKEYBOARD); break;
    case VK_DOWN: Select(hwnd, rows[static_cast<size_t>(std::min<int>(row + 1, static_cast<int>(rows.size()) - 1))], TVC_BYKEYBOARD); break;
    case VK_HOME: Select(hwnd, rows.front(), TVC_BYKEYBOARD); break;
    case VK_END: Select(hwnd, rows.back(), TVC_BYKEYBOARD); break;
    // A page keeps one row in common: from row 12 with 5 visible rows, Page Up goes to 8 and Page
    // Down to 16.
    case VK_PRIOR: Select(hwnd, rows[static_cast<size_t>(std::max(row - VisibleRows(hwnd) + 1, 0))], TVC_BYKEYBOARD); break;
    case VK_NEXT:
      // Without a selection in sight a window of one row would count from row -1.
      Select(hwnd, rows[static_cast<size_t>(std::clamp(row + VisibleRows(hwnd) - 1, 0, static_cast<int>(rows.size()) - 1))], TVC_BYKEYBOARD);
      break;
    case VK_LEFT:
      // Left closes an open item first and only then moves to its parent; Right likewise opens
      // first and then moves to the first child.
      if (n && IsExpanded(n)) Expand(hwnd, n, TVE_COLLAPSE, true);
      else if (n && n->parent != &s->root) Select(hwnd, n->parent, TVC_BYKEYBOARD);
      break;
    case VK_RIGHT:
      if (n && !IsExpanded(n) && ShowsButton(n)) Expand(hwnd, n, TVE_EXPAND, true);
      else if (n && !n->children.empty()) Select(hwnd, n->children.front(), TVC_BYKEYBOARD);
      break;
    case VK_SPACE:
      if (n && (StyleOf(hwnd) & TVS_CHECKBOXES)) ToggleCheck(hwnd, n);
      break;
    case VK_RETURN: {
      NMHDR h;
      NotifyParent(hwnd, h, NM_RETURN);
      break;
    }
    default:
      break;
  }
}

LRESULT TreeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TreeState* s = S(hwnd);
  LRESULT result = 0;
  // What the rows' width depends on besides the rows.
  if (msg == WM_SETFONT || msg == TVM_SETINDENT || msg == TVM_SETIMAGELIST) s->widest = -1;
  // Comes after the width is reset, because the shared handling is given Changed, which measures
  // the rows again.
  if (HandleRowViewBasics(hwnd, msg, wParam, lParam, RowViewHooks{Paint, Changed, &s->focused}, &result)) return result;
  switch (msg) {
    case WM_CREATE:
      EnsureCheckImages(hwnd, s);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
      TVHITTESTINFO h;
      h.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      HitTest(hwnd, &h);
      Node* n = static_cast<Node*>(h.hItem);
      // A right click only sends its notice; focus and selection stay as they are.
      if (msg == WM_RBUTTONDOWN) {
        NMHDR hdr;
        NotifyParent(hwnd, hdr, NM_RCLICK);
        return 0;
      }
      SetFocus(hwnd);
      if (!n) return 0;
      if (h.flags & TVHT_ONITEMBUTTON) {
        Expand(hwnd, n, TVE_TOGGLE, true);
      } else if (h.flags & TVHT_ONITEMSTATEICON) {
        // The second press of a double click arrives as WM_LBUTTONDBLCLK and does not switch the
        // box again.
        if (msg == WM_LBUTTONDOWN) ToggleCheck(hwnd, n);
      } else if (h.flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON | TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT)) {
        Select(hwnd, n, TVC_BYMOUSE);
      }
      NMHDR hdr;
      if (msg == WM_LBUTTONDBLCLK) {
        // A non-zero answer suppresses the toggling, and the lookup guards against a parent that
        // deleted the item in its handler.
        if (!NotifyParent(hwnd, hdr, NM_DBLCLK) && (h.flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON)) && NodeOf(S(hwnd), n))
          Expand(hwnd, n, TVE_TOGGLE, true);
      } else {
        NotifyParent(hwnd, hdr, NM_CLICK);
      }
      return 0;
    }
    case WM_KEYDOWN:
      KeyDown(hwnd, static_cast<int>(wParam));
      return 0;
    case WM_CHAR: {
      // Typing selects the next visible item whose text begins with the character.
      if (wParam < 33) return 0;
      std::vector<Node*> rows = Rows(s);
      int from = s->selected ? RowOf(s, s->selected) : -1;
      char c[2] = {static_cast<char>(wParam), 0};
      for (size_t k = 1; k <= rows.size(); ++k) {
        // Starts below the selection, wraps round and comes to the selected row last: of 4 rows
        // with row 2 selected, the order is 3, 0, 1, 2.
        Node* n = rows[(static_cast<size_t>(from + 1) + k - 1) % rows.size()];
        if (StartsWithText(TextOfNode(hwnd, n), c)) {
          Select(hwnd, n, TVC_BYKEYBOARD);
          break;
        }
      }
      return 0;
    }
    case WM_VSCROLL:
      s->top = RowAfterScroll(wParam, s->top, VisibleRows(hwnd), static_cast<int>(Rows(s).size()));
      Changed(hwnd);
      return 0;
    case WM_HSCROLL:
      s->left = RowAfterScroll(wParam, s->left, ViewWidth(hwnd) / kColumn, (Widest(hwnd) + kColumn - 1) / kColumn);
      Changed(hwnd);
      return 0;
    case WM_MOUSEWHEEL:
      // Three rows for each notch. Multiplying first keeps part of a finer movement: a delta of 40
      // still gives one row. Changed brings the result back into range.
      s->top -= 3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
      Changed(hwnd);
      return 0;
    case TVM_INSERTITEM: {
      auto* in = reinterpret_cast<const TVINSERTSTRUCT*>(lParam);
      return in ? reinterpret_cast<LRESULT>(static_cast<HTREEITEM>(Insert(hwnd, *in))) : 0;
    }
    case TVM_DELETEITEM: {
      auto item = reinterpret_cast<HTREEITEM>(lParam);
      Node* n = (!item || item == TVI_ROOT) ? &s->root : NodeOf(s, item);
      if (!n) return FALSE;
      Delete(hwnd, n);
      return TRUE;
    }
    case TVM_EXPAND:
      return Expand(hwnd, NodeOf(s, reinterpret_cast<HTREEITEM>(lParam)), wParam, false);
    case TVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return FALSE;
      HTREEITEM asked = nullptr;
      std::memcpy(&asked, r, sizeof asked);  // the item comes in the rectangle's first bytes
      Node* n = NodeOf(s, asked);
      int row = n ? RowOf(s, n) : -1;
      // An item under a collapsed ancestor has no row and so no rectangle.
      if (row < 0) return FALSE;
      RowBoxes b = Boxes(hwnd, n, row);
      *r = wParam ? b.label : b.row;
      return TRUE;
    }
    case TVM_GETCOUNT:
      return static_cast<LRESULT>(s->nodes.size());
    case TVM_GETVISIBLECOUNT:
      return VisibleRows(hwnd);
    case TVM_GETINDENT:
      return s->indent;
    case TVM_SETINDENT:
      s->indent = std::max(static_cast<int>(wParam), 8);
      Changed(hwnd);
      return 0;
    case TVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? s->stateList : s->normal);
    case TVM_SETIMAGELIST: {
      HIMAGELIST& slot = wParam == TVSIL_STATE ? s->stateList : s->normal;
      HIMAGELIST old = slot;
      slot = reinterpret_cast<HIMAGELIST>(lParam);
      Changed(hwnd);
      return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM:
      return reinterpret_cast<LRESULT>(Next(hwnd, wParam, reinterpret_cast<HTREEITEM>(lParam)));
    case TVM_SELECTITEM: {
      auto item = reinterpret_cast<HTREEITEM>(lParam);
      Node* n = NodeOf(s, item);
      // A null item is allowed and clears the selection or the drop mark; an unknown handle is
      // refused.
      if (item && !n) return FALSE;
      if (wParam == TVGN_CARET) return Select(hwnd, n, TVC_UNKNOWN) == n;
      if (wParam == TVGN_DROPHILITE) {
        s->dropHilite = n;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
      }
      if (wParam == TVGN_FIRSTVISIBLE && n) {
        s->top = RowOf(s, n);
        Changed(hwnd);
        return TRUE;
      }
      return FALSE;
    }
    case TVM_GETITEM:
    case TVM_SETITEM:
      return ItemInfo(hwnd, msg, reinterpret_cast<TVITEM*>(lParam));
    case TVM_GETITEMSTATE: {
      Node* n = NodeOf(s, reinterpret_cast<HTREEITEM>(wParam));
      return n ? (n->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_HITTEST: {
      auto* h = reinterpret_cast<TVHITTESTINFO*>(lParam);
      if (!h) return 0;
      HitTest(hwnd, h);
      return reinterpret_cast<LRESULT>(h->hItem);
    }
    case TVM_ENSUREVISIBLE: {
      Node* n = NodeOf(s, reinterpret_cast<HTREEITEM>(lParam));
      if (!n) return FALSE;
      // Unlike Select, this goes through Expand, so the parent is asked about an ancestor that was
      // never expanded before.
      for (Node* p = n->parent; p && p->parent; p = p->parent)
        if (!IsExpanded(p)) Expand(hwnd, p, TVE_EXPAND, false);
      s = S(hwnd);
      int row = RowOf(s, n);
      if (row < s->top) s->top = row;
      else if (row >= s->top + VisibleRows(hwnd)) s->top = row - VisibleRows(hwnd) + 1;
      Changed(hwnd);
      return TRUE;
    }
    case TVM_SORTCHILDREN: {
      auto item = reinterpret_cast<HTREEITEM>(lParam);
      Node* n = (!item || item == TVI_ROOT) ? &s->root : NodeOf(s, item);
      if (!n) return FALSE;
      // Sorts the direct children only, and equal texts keep their order.
      std::stable_sort(n->children.begin(), n->children.end(),
                       [](Node* a, Node* b) { return text::AnsiCompareText(a->text, b->text) < 0; });
      RowsChanged(hwnd);
      return TRUE;
    }
    case TVM_GETITEMHEIGHT:
      return ItemHeight(hwnd);
    case TVM_SETITEMHEIGHT: {
      int old = ItemHeight(hwnd);
      // A low word of -1 returns to the height taken from font and images, which is stored as 0.
      s->itemHeight = static_cast<int>(static_cast<int16_t>(wParam)) == -1 ? 0 : static_cast<int>(wParam);
      Changed(hwnd);
      return old;
    }
    case TVM_SETBKCOLOR:
    case TVM_SETTEXTCOLOR: {
      COLORREF& c = msg == TVM_SETBKCOLOR ? s->background : s->textColor;
      COLORREF old = c;
      // CLR_NONE is how the tree records that the system colour applies.
      c = static_cast<COLORREF>(lParam) == CLR_DEFAULT ? CLR_NONE : static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      // The signed step makes CLR_NONE come back as -1 in a 64-bit result, as callers compare it.
      return static_cast<LRESULT>(static_cast<int32_t>(old));
    }
    case TVM_GETBKCOLOR:
      return static_cast<LRESULT>(static_cast<int32_t>(s->background));
    case TVM_GETTEXTCOLOR:
      return static_cast<LRESULT>(static_cast<int32_t>(s->textColor));
    case TVM_GETEDITCONTROL:
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterTreeViewClass() { RegisterControlClass(WC_TREEVIEW, TreeProc, CS_DBLCLKS, IDC_ARROW); }

}  // namespace win::detail

namespace win {

unsigned long long TreeViewRowVisits(HWND tree) {
  // The class is checked first because the state of another kind of window is not a TreeState.
  if (!IsWindow(tree) || GetClassNameString(tree) != WC_TREEVIEW) return 0;
  return detail::S(tree)->rowVisits;
}

}  // namespace win
