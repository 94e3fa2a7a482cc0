/*
 * Puts a system tree view under the window framework and keeps a list of checked keys beside the
 * control's own check marks. Mouse and key messages enter through WndProc, which asks the hooks
 * before the control acts and updates the keys after it. Notifications reflected by the parent
 * come through Dispatch to Notify, which calls the hooks and turns their answers into the
 * control's result. The keys are held as text, not as item handles, so they can name items that
 * are not in the tree at present.
 */
#include "ui/trees/tree_view.h"

#include <algorithm>

#include "platform/win/win.h"
#include "platform/win/controls/view_controls.h"

using namespace win;

namespace tw::ui {

namespace {

// Empty pieces are skipped and blanks are kept: "A,,B" gives A and B, and an empty text gives no
// keys.
std::vector<std::string> SplitKeys(const std::string& keys) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= keys.size()) {
    size_t comma = keys.find(',', start);
    if (comma == std::string::npos) comma = keys.size();
    if (comma > start) out.push_back(keys.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

bool Contains(const std::vector<std::string>& list, const std::string& key) {
  return std::find(list.begin(), list.end(), key) != list.end();
}

}  // namespace

// "12 Steel" gives "12"; without a blank, find answers npos and substr returns the whole text.
std::string TreeItemKey(const std::string& text) { return text.substr(0, text.find(' ')); }

TTreeview::TTreeview(HWND parent, DWORD exStyle, DWORD style) : TWindow(parent, exStyle, style) {}

void TTreeview::GetWindowClassName(std::string& name) { name = WC_TREEVIEW; }

HWND TTreeview::CreateWindowHandle(HWND parent, DWORD exStyle, DWORD style) {
  HWND h = TWindow::CreateWindowHandle(parent, exStyle, style);
  // Uses h, not Handle(): the base stores the handle only after this function has returned. The
  // colour is set here so that a re-created window gets it too.
  if (h) SendMessage(h, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(GetSysColor(COLOR_WINDOW)));
  return h;
}

void TTreeview::BeginUpdate() {
  if (updateLevel_++ == 0) SendMessage(Handle(), WM_SETREDRAW, FALSE, 0);
}

void TTreeview::EndUpdate() {
  // An EndUpdate without a BeginUpdate is ignored, so the level never falls below 0; inner pairs
  // only count.
  if (updateLevel_ == 0 || --updateLevel_ > 0) return;
  SendMessage(Handle(), WM_SETREDRAW, TRUE, 0);
  // What changed while redrawing was off has not been painted, so the whole window is invalidated.
  Invalidate();
}

// Deletes the items but leaves checkedKeys_ alone, so a refilled tree can get its marks back from
// CheckedKeys().
void TTreeview::Clear() { SendMessage(Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)); }

HTreeItem TTreeview::AddItem(HTreeItem parent, const std::string& text, HTreeItem after) {
  return InsertTreeItem(Handle(), parent, text, after);
}

HTreeItem TTreeview::Selected() const { return GetNextTreeItem(Handle(), nullptr, TVGN_CARET); }
void TTreeview::SelectItem(HTreeItem item) {
  SendMessage(Handle(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}
HTreeItem TTreeview::Root() const { return GetNextTreeItem(Handle(), nullptr, TVGN_ROOT); }
HTreeItem TTreeview::FirstChild(HTreeItem item) const { return GetNextTreeItem(Handle(), item, TVGN_CHILD); }
HTreeItem TTreeview::NextSibling(HTreeItem item) const { return item ? GetNextTreeItem(Handle(), item, TVGN_NEXT) : nullptr; }
HTreeItem TTreeview::ParentItem(HTreeItem item) const { return item ? GetNextTreeItem(Handle(), item, TVGN_PARENT) : nullptr; }

void TTreeview::Expand(HTreeItem item) {
  if (item) SendMessage(Handle(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
}

std::string TTreeview::GetItemText(HTreeItem item) const { return GetTreeItemText(Handle(), item); }

void TTreeview::SetItemText(HTreeItem item, const std::string& text) { SetTreeItemText(Handle(), item, text); }

bool TTreeview::GetItem(HTreeItem item, UINT mask, TVITEM& out, std::string* text) const {
  char buffer[kTreeItemTextMax + 1] = {};
  out = TVITEM{};
  out.mask = mask | TVIF_HANDLE;
  out.hItem = item;
  out.stateMask = 0xFFFFFFFFu;
  if (mask & TVIF_TEXT) {
    out.pszText = buffer;
    out.cchTextMax = kTreeItemTextMax;
  }
  bool ok = SendMessage(Handle(), TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&out)) != 0;
  if ((mask & TVIF_TEXT) && text) *text = ok && out.pszText && out.pszText != LPSTR_TEXTCALLBACK ? out.pszText : "";
  out.pszText = nullptr;  // the buffer does not outlive this call
  return ok;
}

void TTreeview::SetItemImage(HTreeItem item, int image, bool selectedImage) {
  TVITEM it;
  it.mask = TVIF_HANDLE | (selectedImage ? TVIF_SELECTEDIMAGE : TVIF_IMAGE);
  it.hItem = item;
  it.iImage = image;
  it.iSelectedImage = image;
  SendMessage(Handle(), TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&it));
}

bool TTreeview::ItemHasChildren(HTreeItem item) const { return TreeItemHasChildren(Handle(), item); }

bool TTreeview::HasCheckBoxes() const { return (GetWindowLong(Handle(), GWL_STYLE) & TVS_CHECKBOXES) != 0; }

void TTreeview::SetCheckBoxes(bool on) {
  LONG style = GetWindowLong(Handle(), GWL_STYLE);
  SetWindowLong(Handle(), GWL_STYLE, on ? (style | TVS_CHECKBOXES) : (style & ~static_cast<LONG>(TVS_CHECKBOXES)));
  if (on) return;
  // State image index 0 means no image, so the boxes vanish from the items as well.
  ForEachItem(nullptr, true, [this](HTreeItem item) {
    TVITEM it;
    it.mask = TVIF_STATE | TVIF_HANDLE;
    it.hItem = item;
    it.stateMask = TVIS_STATEIMAGEMASK;
    it.state = 0;
    SendMessage(Handle(), TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&it));
  });
}

bool TTreeview::IsItemChecked(HTreeItem item) const {
  UINT state = static_cast<UINT>(SendMessage(Handle(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_STATEIMAGEMASK));
  // State image 1 is an empty box and 2 a ticked one.
  return (state & TVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
}

void TTreeview::SetItemChecked(HTreeItem item, bool checked) {
  TVITEM it;
  it.mask = TVIF_STATE | TVIF_HANDLE;
  it.hItem = item;
  it.stateMask = TVIS_STATEIMAGEMASK;
  it.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
  SendMessage(Handle(), TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&it));
}

// With replace, a key that matches no item is stored all the same. Without it, stored keys A, B, C
// and the argument "B" leave A and C stored, while every item loses its mark.
void TTreeview::SetCheckedKeys(const std::string& keys, bool replace) {
  if (!HasCheckBoxes()) return;
  std::vector<std::string> given = SplitKeys(keys);
  if (replace) {
    checkedKeys_ = given;
  } else {
    std::erase_if(checkedKeys_, [&](const std::string& k) { return Contains(given, k); });
  }
  ForEachItem(nullptr, true, [&](HTreeItem item) {
    SetItemChecked(item, replace && Contains(given, TreeItemKey(GetItemText(item))));
  });
}

void TTreeview::ForEachItem(HTreeItem item, bool recursive, const std::function<void(HTreeItem)>& callback) const {
  // The callback runs before the item's children and next sibling are asked for: with recursion,
  // children it adds are visited too, but it must not delete the item it is given.
  for (HTreeItem child = item ? FirstChild(item) : Root(); child; child = NextSibling(child)) {
    callback(child);
    if (recursive && FirstChild(child)) ForEachItem(child, true, callback);
  }
}

void TTreeview::SelectByPrefix(const std::string& text) {
  if (HTreeItem item = FindTreeItemByPrefix(Handle(), text)) SelectItem(item);
}

LRESULT TTreeview::CustomDraw(NMTVCUSTOMDRAW&) { return 0; }

void TTreeview::DoSelChanged(const NMTREEVIEW& n) {
  if (OnSelChanged) OnSelChanged(this, n);
}
bool TTreeview::DoSelChanging(HTreeItem oldItem, HTreeItem newItem, UINT) {
  bool allow = true;
  if (OnSelChanging) OnSelChanging(this, oldItem, allow, newItem);
  return allow;
}
void TTreeview::DoDeleteItem(HTreeItem item) {
  if (OnDeleteItem) OnDeleteItem(this, item);
}
bool TTreeview::DoExpanding(HTreeItem item) {
  bool allow = true;
  if (OnExpanding) OnExpanding(this, item, allow);
  return allow;
}
bool TTreeview::DoStateImageClick(HTreeItem item) {
  bool allow = true;
  if (OnStateImageClick) OnStateImageClick(this, item, allow);
  return allow;
}
// Goes by the mark the control shows now, not by an assumed toggle. Items with the same key share
// one entry, so unchecking one of them drops the key for the others too.
void TTreeview::DoCheckChanged(HTreeItem item) {
  std::string key = TreeItemKey(GetItemText(item));
  bool listed = Contains(checkedKeys_, key);
  if (IsItemChecked(item) && !listed) checkedKeys_.push_back(key);
  if (!IsItemChecked(item) && listed) std::erase(checkedKeys_, key);
  if (OnCheckChanged) OnCheckChanged(this, item);
}

HTreeItem TTreeview::HitTest(LPARAM point, UINT& flags) const {
  TVHITTESTINFO h;
  h.pt = POINT{GET_X_LPARAM(point), GET_Y_LPARAM(point)};
  SendMessage(Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&h));
  flags = h.flags;
  return h.hItem;
}

void TTreeview::WndProc(TMessage& m) {
  HTreeItem stateClicked = nullptr;
  if (m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK) {
    UINT flags = 0;
    HTreeItem item = HitTest(m.LParam, flags);
    if (item && m.Msg == WM_LBUTTONDBLCLK && (flags & TVHT_ONITEMLABEL) && OnDblClickItem) {
      bool allow = true;
      OnDblClickItem(item, allow);
      // Returning before the base handler keeps the double click from the control, which would
      // otherwise open or close a branch.
      if (!allow) return;
    }
    if (item && m.Msg == WM_LBUTTONDOWN && (flags & TVHT_ONITEMBUTTON)) DoExpanding(item);
    if (item && m.Msg == WM_LBUTTONDOWN && (flags & TVHT_ONITEMSTATEICON) && HasCheckBoxes()) {
      // A refusal swallows the click, so both the mark and the keys stay as they are.
      if (!DoStateImageClick(item)) return;
      stateClicked = item;
    }
  } else if (m.Msg == WM_KEYDOWN && m.WParam == VK_SPACE && HasCheckBoxes() && Selected()) {
    // The space bar toggles like a click on the check box, so the keys follow it too.
    if (!DoStateImageClick(Selected())) return;
    // Asked again because the hook may have moved the selection, and the control toggles the item
    // selected by then.
    stateClicked = Selected();
  }
  TWindow::WndProc(m);
  // Has to follow the base handler, in which the control changes the mark that DoCheckChanged
  // reads.
  if (stateClicked) DoCheckChanged(stateClicked);
}

void TTreeview::Dispatch(TMessage& m) {
  // CN_NOTIFY is a WM_NOTIFY that the control sent to its parent and TWindow::Reflect sent back.
  if (m.Msg == CN_NOTIFY) Notify(m);
  else TWindow::Dispatch(m);
}

void TTreeview::Notify(TMessage& m) {
  auto* hdr = reinterpret_cast<NMHDR*>(m.LParam);
  auto* tv = reinterpret_cast<NMTREEVIEW*>(m.LParam);
  // 0 lets the control go on; it also replaces what the default handler answered to the reflected
  // message.
  m.Result = 0;
  switch (hdr->code) {
    case TVN_SELCHANGING:
      // The control takes a nonzero result as a refusal, the reverse of the hook's answer.
      m.Result = DoSelChanging(tv->itemOld.hItem, tv->itemNew.hItem, tv->action) ? 0 : 1;
      break;
    case TVN_SELCHANGED:
      DoSelChanged(*tv);
      break;
    case TVN_ITEMEXPANDING:
      // Only opening is asked about here; the notification for closing a branch passes without a
      // call to the hook.
      if (tv->action == TVE_EXPAND) m.Result = DoExpanding(tv->itemNew.hItem) ? 0 : 1;
      break;
    case TVN_DELETEITEM:
      DoDeleteItem(tv->itemOld.hItem);
      break;
    case NM_CUSTOMDRAW:
      m.Result = CustomDraw(*reinterpret_cast<NMTVCUSTOMDRAW*>(m.LParam));
      break;
    case NM_RCLICK:
      DoRightClick();
      break;
    default:
      break;
  }
}

}  // namespace tw::ui
