/*
 * Gives tree items check boxes and radio buttons by drawing a strip of state images and picking
 * one per node. A click or the space bar reaches ToggleNode, which calls SetState; that picks the
 * image through ImageOf, switches off sibling radio buttons and spreads the state to children and
 * parents. Except for custom nodes, the image index is the stored state and StateOfIndex reads it
 * back, so MakeStateImages, ImageOf and StateOfIndex must agree on the layout. The view owns the
 * nodes, makes them on first use and drops them when their item is deleted.
 */
#include "ui/trees/check_tree_view.h"

#include <vector>

#include "platform/win/controls/image_list.h"
#include "platform/win/controls/view_controls.h"
#include "platform/win/win.h"

using namespace win;

namespace tw::ui {

namespace {

constexpr int kImageSize = 16;
constexpr COLORREF kTransparent = RGB(255, 0, 255);

// Turns an image index back into a state, whatever the look: 2, 7 and 12 are a checked box in
// three looks, and 5, 10 and 15 a radio button that is on. The index -1 of a node without an image
// counts as unchecked, an index outside -1 to 15 as grayed.
int StateOfIndex(int index) {
  switch (index) {
    case 2: case 5: case 7: case 10: case 12: case 15:
      return csChecked;
    case 3: case 8: case 13:
      return csGrayed;
    default:
      return index >= -1 && index <= 15 ? csUnchecked : csGrayed;
  }
}

// One image of the set: a check box (unchecked, checked, grayed) or a radio button (off, on).
void DrawStateImage(HDC dc, int slot, bool radio, int state, UINT look) {
  // Slot 3 gives a box from x 50 to 63, and the gray square inside it runs from 54 to 59.
  RECT box{slot * kImageSize + 2, 2, slot * kImageSize + 15, 15};
  UINT how = radio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
  DrawFrameControl(dc, &box, DFC_BUTTON, how | look | (state == csChecked ? DFCS_CHECKED : 0));
  if (state == csGrayed) {
    RECT inner{box.left + 4, box.top + 4, box.right - 4, box.bottom - 4};
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    FillRect(dc, &inner, grey);
    DeleteObject(grey);
  }
}

}  // namespace

// ---- node ----

int TCheckTreeNode::State() const { return kind_ == ckCustom ? customState_ : StateOfIndex(stateIndex_); }

void TCheckTreeNode::SetStateIndex(int index) {
  stateIndex_ = index;
  TVITEM it;
  it.mask = TVIF_STATE | TVIF_HANDLE;
  it.hItem = item_;
  it.stateMask = TVIS_STATEIMAGEMASK;
  // An index outside 1 to 15 goes to the control as 0, which shows no state image, while
  // stateIndex_ keeps the value as given.
  it.state = INDEXTOSTATEIMAGEMASK(static_cast<UINT>(index > 0 && index <= 15 ? index : 0));
  SendMessage(view_->Handle(), TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&it));
}

void TCheckTreeNode::ApplyImage(int state) {
  int image = view_->ImageOf(*this, state);
  if (image != -1) SetStateIndex(image);
}

// Shows a state and spreads it as the two flags allow. The calls made on other nodes switch a
// direction off: a child is set with up false and a parent with down false, so a parent's new
// state does not overwrite the children it was computed from.
void TCheckTreeNode::SetState(int state, bool down, bool up) {
  ApplyImage(state);
  if (kind_ == ckCustom) customState_ = state;
  if (kind_ == ckRadio && state == csChecked) {
    HTreeItem parent = view_->ParentItem(item_);
    // Radio buttons under one parent form a group, so checking one clears the others. Siblings of
    // other kinds are left alone.
    for (HTreeItem s = view_->FirstChild(parent); s; s = view_->NextSibling(s)) {
      TCheckTreeNode* sibling = view_->Node(s);
      if (s != item_ && sibling->kind_ == ckRadio) sibling->SetState(csUnchecked, false, false);
    }
  }
  if (down) PropagateDownFrom(state);
  if (up) PropagateUpFrom();
}

void TCheckTreeNode::PropagateDownFrom(int state) {
  // Grayed stands for a mix of children, so there is no single state to hand down.
  if (!IsCheckLike() || !down_ || state == csGrayed) return;
  TCheckTreeNode* disabled = nullptr;
  for (HTreeItem c = view_->FirstChild(item_); c; c = view_->NextSibling(c)) {
    TCheckTreeNode* child = view_->Node(c);
    if (child->enabled_) child->SetState(state, true, false);
    else disabled = child;
  }
  // A disabled child keeps its state, so this node shows what its children give.
  if (disabled) disabled->PropagateUpFrom();
}

void TCheckTreeNode::PropagateUpFrom() {
  HTreeItem parentItem = view_->ParentItem(item_);
  if (!IsCheckLike() || !up_ || !parentItem) return;
  // This node is check-like and is itself one of these children, so at least one is counted and
  // both flags cannot stay true. One checked and one unchecked child, or a single grayed one, give
  // grayed.
  bool allChecked = true, allUnchecked = true;
  for (HTreeItem c = view_->FirstChild(parentItem); c; c = view_->NextSibling(c)) {
    const TCheckTreeNode* child = view_->Node(c);
    if (!child->IsCheckLike()) continue;
    int s = child->State();
    allChecked = allChecked && s == csChecked;
    allUnchecked = allUnchecked && s == csUnchecked;
  }
  int state = allChecked ? csChecked : allUnchecked ? csUnchecked : csGrayed;
  view_->Node(parentItem)->SetState(state, false, true);
}

void TCheckTreeNode::SetCheckKind(int kind) {
  if (kind == kind_) return;
  // Read before kind_ changes, because State looks at customState_ or at the image index depending
  // on the kind. The state then carries over to the new kind.
  int state = State();
  kind_ = kind;
  if (kind == ckCustom) customState_ = state;
  if (kind == ckNone || kind == ckCustom) SetStateIndex(-1);
  else SetState(state, false, false);
}

void TCheckTreeNode::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  int state = State();
  enabled_ = enabled;
  ApplyImage(state);
}

void TCheckTreeNode::SetPropagateDown(bool on) {
  if (on == down_) return;
  down_ = on;
  if (on) PropagateDownFrom(State());
}

void TCheckTreeNode::SetPropagateUp(bool on) {
  if (on == up_) return;
  up_ = on;
  if (on) PropagateUpFrom();
}

void TCheckTreeNode::Assign(const TCheckTreeNode& other) {
  TVITEM it;
  std::string text;
  if (other.view_->GetItem(other.item_, TVIF_TEXT | TVIF_PARAM, it, &text)) {
    view_->SetItemText(item_, text);
    TVITEM data;
    data.mask = TVIF_PARAM | TVIF_HANDLE;
    data.hItem = item_;
    data.lParam = it.lParam;
    SendMessage(view_->Handle(), TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&data));
  }
  // The fields are copied directly and not through SetState, so neither parent nor children of
  // this item change.
  kind_ = other.kind_;
  customState_ = other.customState_;
  down_ = other.down_;
  up_ = other.up_;
  SetStateIndex(other.stateIndex_);
}

// ---- view ----

TCheckTreeView::TCheckTreeView(HWND parent, DWORD exStyle, DWORD style) : TTreeview(parent, exStyle, style) {}

TCheckTreeView::~TCheckTreeView() {
  // The tree control does not free a state image list it was given.
  if (images_) ImageList_Destroy(images_);
}

void TCheckTreeView::AfterCreate() {
  TTreeview::AfterCreate();
  MakeStateImages();
}

void TCheckTreeView::MakeStateImages() {
  // 0 blank; 1-3 flat check box; 4-5 flat radio; 6-8 and 9-10 raised; 11-13 and 14-15 disabled.
  const UINT looks[] = {DFCS_FLAT, 0, DFCS_INACTIVE};
  images_ = ImageList_Create(kImageSize, kImageSize, ILC_COLOR32 | ILC_MASK, 16, 0);
  HBITMAP strip = CreateImageBitmap(16 * kImageSize, kImageSize, false);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, strip);
  HBRUSH key = CreateSolidBrush(kTransparent);
  RECT all{0, 0, 16 * kImageSize, kImageSize};
  FillRect(dc, &all, key);
  DeleteObject(key);
  for (int set = 0; set < 3; ++set) {
    // After the blank slot 0 the sets follow in steps of five, so the raised set starts at 6 and
    // the disabled one at 11; ImageOf adds the same 5 and 10. The value s is also the state, which
    // fixes the order unchecked, checked, grayed.
    int first = 1 + set * 5;
    for (int s = 0; s < 3; ++s) DrawStateImage(dc, first + s, false, s, looks[set]);
    for (int s = 0; s < 2; ++s) DrawStateImage(dc, first + 3 + s, true, s, looks[set]);
  }
  // The strip must leave the device context before ImageList_AddMasked can use it.
  SelectObject(dc, old);
  DeleteDC(dc);
  ImageList_AddMasked(images_, strip, kTransparent);
  DeleteObject(strip);
  SendMessage(Handle(), TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(images_));
}

TCheckTreeNode* TCheckTreeView::Node(HTreeItem item) {
  if (!item) return nullptr;
  // The map holds pointers, so a node's address stays valid while others are added, until
  // DoDeleteItem drops the node.
  auto& slot = nodes_[item];
  if (!slot) slot = std::make_unique<TCheckTreeNode>(this, item);
  return slot.get();
}

TCheckTreeNode* TCheckTreeView::AddNode(HTreeItem parent, const std::string& text, int kind) {
  TCheckTreeNode* node = Node(AddItem(parent, text));
  if (node) node->SetCheckKind(kind);
  return node;
}

void TCheckTreeView::DoDeleteItem(HTreeItem item) {
  nodes_.erase(item);
  if (hot_ == item) hot_ = nullptr;
  TTreeview::DoDeleteItem(item);
}

int TCheckTreeView::ImageOf(const TCheckTreeNode& node, int state) const {
  int image;
  if (node.kind_ == ckCheckBox) image = state == csChecked ? 2 : state == csGrayed ? 3 : 1;
  else if (node.kind_ == ckRadio) image = state == csChecked ? 5 : 4;
  else return -1;
  // Disabled wins over the raised looks: a checked radio button is 5, raised 10 and disabled 15.
  if (!node.enabled_) return image + 10;
  if (flatness_ == cfAlways3d) return image + 5;
  if (flatness_ == cfHotTrack && hot_ == node.item_) return image + 5;
  return image;
}

bool TCheckTreeView::IsChecked(HTreeItem item) {
  TCheckTreeNode* node = Node(item);
  if (!node) return false;
  int state = node->State();
  if (node->IsCheckLike() && GrayedIsChecked) return state != csUnchecked;
  return state == csChecked;
}

void TCheckTreeView::SetChecked(HTreeItem item, bool checked) {
  TCheckTreeNode* node = Node(item);
  int state = checked ? csChecked : csUnchecked;
  // Unlike ToggleNode this also changes a disabled node. When the state is already right, nothing
  // is propagated.
  if (node && node->State() != state) node->SetState(state, true, true);
}

void TCheckTreeView::ToggleNode(HTreeItem item) {
  TCheckTreeNode* node = Node(item);
  if (!node || !node->enabled_) return;
  if (node->kind_ == ckRadio) {
    // Toggling switches a radio button on but not off; checking a sibling does that.
    node->SetState(csChecked, true, true);
  } else if (node->IsCheckLike()) {
    int before = node->State();
    if (before == csChecked) {
      node->SetState(csUnchecked, true, true);
    } else {
      node->SetState(csChecked, true, true);
      // Disabled children can undo the check. With an enabled checked child and a disabled
      // unchecked one, the node is grayed, checking it leads back to grayed, and so it is
      // unchecked instead, which clears the enabled child.
      if (node->State() == before) node->SetState(csUnchecked, true, true);
    }
  }
}

void TCheckTreeView::SetFlatness(TCheckFlatness flatness) {
  if (flatness == flatness_) return;
  flatness_ = flatness;
  // The state is read from the old image and applied again in the new look: a checked box goes
  // from 2 to 7 under cfAlways3d.
  for (auto& [item, node] : nodes_) node->ApplyImage(node->State());
}

void TCheckTreeView::SetHot(HTreeItem item) {
  if (item == hot_) return;
  HTreeItem old = hot_;
  // Set before the images are applied, because ImageOf compares each node with hot_; the old node
  // then loses its raised image and the new one gets it.
  hot_ = item;
  for (HTreeItem i : {old, item})
    if (TCheckTreeNode* node = i ? Node(i) : nullptr) node->ApplyImage(node->State());
}

bool TCheckTreeView::WriteCheckNodesData(std::string& data) {
  data.clear();
  ForEachItem(nullptr, true, [&](HTreeItem item) {
    const TCheckTreeNode* node = Node(item);
    data.push_back(static_cast<char>(node->kind_));
    data.push_back(static_cast<char>(node->enabled_ ? 1 : 0));
  });
  return !data.empty();
}

void TCheckTreeView::ReadCheckNodesData(const std::string& data) {
  size_t at = 0;
  ForEachItem(nullptr, true, [&](HTreeItem item) {
    // Pairs are matched to items by position alone, so the tree must hold the same items in the
    // same order as when the data was written. A lone last byte is ignored.
    if (at + 2 > data.size()) return;
    TCheckTreeNode* node = Node(item);
    int kind = static_cast<unsigned char>(data[at]);
    node->SetCheckKind(kind <= ckCustom ? kind : ckNone);  // an unknown kind from a file: none
    node->SetEnabled(data[at + 1] != 0);
    at += 2;
  });
}

void TCheckTreeView::WndProc(TMessage& m) {
  if (m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK || m.Msg == WM_MOUSEMOVE) {
    TVHITTESTINFO h;
    h.pt = POINT{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
    SendMessage(Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&h));
    bool onState = h.hItem && (h.flags & TVHT_ONITEMSTATEICON);
    if (m.Msg == WM_LBUTTONDOWN && onState) {
      // The control would cycle the state image itself; the node's rules decide instead.
      SetFocus();
      ToggleNode(h.hItem);
      return;
    }
    // The first press of a double click has already toggled the node, so the second is swallowed.
    if (m.Msg == WM_LBUTTONDBLCLK && onState) return;
    if (m.Msg == WM_MOUSEMOVE && flatness_ == cfHotTrack) SetHot(h.hItem && (h.flags & TVHT_ONITEM) ? h.hItem : nullptr);
  } else if (m.Msg == WM_MOUSELEAVE) {
    SetHot(nullptr);
  } else if (m.Msg == WM_KEYDOWN && m.WParam == VK_SPACE) {
    ToggleNode(Selected());
    return;
  }
  TTreeview::WndProc(m);
}

}  // namespace tw::ui
