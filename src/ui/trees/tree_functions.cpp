/*
 * Wraps the tree-view messages in plain functions over a window handle. Item records are read
 * through ReadItem and written through WriteItem, while walking goes through GetNextTreeItem, on
 * which the prefix search and the deletion of children build. Nothing is kept between calls: the
 * control holds the state.
 */
#include "ui/trees/tree_functions.h"

#include "platform/win/win.h"

using namespace win;

namespace tw::ui {

namespace {

// Replaces the mask but leaves the text fields alone, so a caller that wants the text sets its
// buffer first. A null item or a refused message gives false, and then the fields of out are not
// to be used.
bool ReadItem(HWND tree, HTREEITEM item, UINT mask, TVITEM& out) {
  out.mask = mask | TVIF_HANDLE;
  out.hItem = item;
  out.stateMask = 0xFFFFFFFF;
  return item && SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&out)) != 0;
}

// Adds to the mask instead of replacing it: the caller must have set the mask, the item handle and
// the matching fields.
void WriteItem(HWND tree, TVITEM& item) {
  item.mask |= TVIF_HANDLE;
  SendMessage(tree, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
}

bool Begins(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

HTreeItem GetNextTreeItem(HWND tree, HTreeItem item, WPARAM how) {
  return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}

bool TreeItemExpandedOnce(HWND tree, HTreeItem item) {
  TVITEM it;
  return ReadItem(tree, item, TVIF_STATE, it) && (it.state & TVIS_EXPANDEDONCE);
}

bool TreeItemHasChildren(HWND tree, HTreeItem item) {
  TVITEM it;
  return ReadItem(tree, item, TVIF_CHILDREN, it) && it.cChildren == 1;
}

void SetTreeItemHasChildren(HWND tree, HTreeItem item, bool hasChildren) {
  TVITEM it;
  it.mask = TVIF_CHILDREN;
  it.hItem = item;
  it.cChildren = hasChildren ? 1 : 0;
  WriteItem(tree, it);
}

HTreeItem TreeItemAtScreenPoint(HWND tree, POINT screen) {
  TVHITTESTINFO hit;
  hit.pt = screen;
  ScreenToClient(tree, &hit.pt);
  auto item = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  // The hit test also names an item for points on its indent, its button or the space to its
  // right; those are dropped here.
  return (hit.flags & TVHT_ONITEM) ? item : nullptr;
}

int GetTreeItemStateImage(HWND tree, HTreeItem item) {
  TVITEM it;
  // The index sits in bits 12 to 15: a state of 0x2000 gives 2.
  return ReadItem(tree, item, TVIF_STATE, it) ? static_cast<int>((it.state & TVIS_STATEIMAGEMASK) >> 12) : 0;
}

void SetTreeItemStateImage(HWND tree, HTreeItem item, int index) {
  TVITEM it;
  it.mask = TVIF_STATE;
  it.hItem = item;
  it.state = INDEXTOSTATEIMAGEMASK(static_cast<UINT>(index));
  it.stateMask = TVIS_STATEIMAGEMASK;
  WriteItem(tree, it);
}

HTreeItem FindTreeItemByPrefix(HWND tree, HTreeItem item, const std::string& prefix) {
  if (!item) return nullptr;
  // A plain text comparison, so the prefix "12" also finds "123 Name", and an empty prefix matches
  // the first item tried.
  if (Begins(GetTreeItemText(tree, item), prefix)) return item;
  for (HTREEITEM child = GetNextTreeItem(tree, item, TVGN_CHILD); child; child = GetNextTreeItem(tree, child, TVGN_NEXT))
    if (HTreeItem found = FindTreeItemByPrefix(tree, child, prefix)) return found;
  return nullptr;
}

HTreeItem FindTreeItemByPrefix(HWND tree, const std::string& prefix) {
  for (HTREEITEM top = GetNextTreeItem(tree, nullptr, TVGN_ROOT); top; top = GetNextTreeItem(tree, top, TVGN_NEXT))
    if (HTreeItem found = FindTreeItemByPrefix(tree, top, prefix)) return found;
  return nullptr;
}

HTreeItem InsertTreeItem(HWND tree, HTreeItem parent, const std::string& text, HTreeItem after) {
  std::string copy = text;
  TVINSERTSTRUCT ins;
  ins.hParent = parent ? parent : TVI_ROOT;
  ins.hInsertAfter = after ? after : TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  ins.item.pszText = copy.data();
  return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&ins)));
}

void SetTreeItemData(HWND tree, HTreeItem item, LPARAM data) {
  TVITEM it;
  it.mask = TVIF_PARAM;
  it.hItem = item;
  it.lParam = data;
  WriteItem(tree, it);
}

LPARAM GetTreeItemData(HWND tree, HTreeItem item) {
  TVITEM it;
  return ReadItem(tree, item, TVIF_PARAM, it) ? it.lParam : 0;
}

void SetTreeItemText(HWND tree, HTreeItem item, const std::string& text) {
  std::string copy = text;
  TVITEM it;
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = copy.data();
  WriteItem(tree, it);
}

std::string GetTreeItemText(HWND tree, HTreeItem item) {
  char buffer[kTreeItemTextMax + 1] = {};
  TVITEM it;
  it.pszText = buffer;
  it.cchTextMax = kTreeItemTextMax;
  if (!ReadItem(tree, item, TVIF_TEXT, it)) return {};
  // The control may hand back a pointer other than the buffer, so the text is read from pszText;
  // the callback marker is not a readable address.
  return it.pszText && it.pszText != LPSTR_TEXTCALLBACK ? std::string(it.pszText) : std::string();
}

void DeleteTreeItemChildren(HWND tree, HTreeItem item) {
  // Asks for the first child anew each round, since a deleted item can no longer be asked for its
  // sibling.
  while (HTREEITEM child = GetNextTreeItem(tree, item, TVGN_CHILD))
    SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(child));
}

}  // namespace tw::ui
