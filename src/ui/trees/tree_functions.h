#pragma once
// Functions over any system tree view by its handle. Item texts are read up to 512 bytes.
#include <string>

#include "platform/win/types.h"

namespace win {
struct TreeItemTag;
}

namespace tw::ui {

using HTreeItem = win::TreeItemTag*;

// Longest item text read back, in bytes.
inline constexpr int kTreeItemTextMax = 512;

// TVM_GETNEXTITEM: the item related to the given one by the TVGN_ code (none when none).
HTreeItem GetNextTreeItem(win::HWND tree, HTreeItem item, win::WPARAM how);

// Whether the item has been expanded at least once.
bool TreeItemExpandedOnce(win::HWND tree, HTreeItem item);
// The children indicator: true only when it is 1 (not for "ask me").
bool TreeItemHasChildren(win::HWND tree, HTreeItem item);
void SetTreeItemHasChildren(win::HWND tree, HTreeItem item, bool hasChildren);
// The item under a screen point when the point lies on its icon, label or state icon; none
// otherwise.
HTreeItem TreeItemAtScreenPoint(win::HWND tree, win::POINT screen);
// The state-image index (the check state of a check tree).
int GetTreeItemStateImage(win::HWND tree, HTreeItem item);
void SetTreeItemStateImage(win::HWND tree, HTreeItem item, int index);
// Depth first from the item: the item itself when its text begins with the prefix, else the
// first such item among its descendants in tree order; none when nothing matches.
HTreeItem FindTreeItemByPrefix(win::HWND tree, HTreeItem item, const std::string& prefix);
// The same over the whole tree, top-level item by top-level item.
HTreeItem FindTreeItemByPrefix(win::HWND tree, const std::string& prefix);
// Inserts an item with the text under the parent (none: top level) after the given item (none:
// at the end), image, selected image and data 0; answers it, none when the control refused.
HTreeItem InsertTreeItem(win::HWND tree, HTreeItem parent, const std::string& text, HTreeItem after = nullptr);
void SetTreeItemData(win::HWND tree, HTreeItem item, win::LPARAM data);
win::LPARAM GetTreeItemData(win::HWND tree, HTreeItem item);  // 0 for no item
void SetTreeItemText(win::HWND tree, HTreeItem item, const std::string& text);
std::string GetTreeItemText(win::HWND tree, HTreeItem item);  // "" for no item
void DeleteTreeItemChildren(win::HWND tree, HTreeItem item);

}  // namespace tw::ui
