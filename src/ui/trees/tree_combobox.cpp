/*
 * Lets a combo box drop down a tree of codes in place of its list. GetTree makes the tree on first
 * use and hooks its events, and ShowTree places it next to the field or hides it. A choice by
 * Enter or double click runs through ChooseSelected, which writes the item's text or the joined
 * checked codes into the field. Branches can be filled one level at a time through CodeLoader, and
 * ShowCheckedKeys then brings the new items in line with the tree's checked keys. While Filtered
 * answers true, CanDropDown lets the ordinary list open instead.
 */
#include "ui/trees/tree_combobox.h"

#include <algorithm>
#include <vector>

#include "model/defs/codes/code.h"
#include "platform/win/controls/view_controls.h"
#include "platform/win/win.h"

using namespace win;

namespace tw::ui {

namespace {

constexpr DWORD kTreeStyle = 0x84B50037;  // popup, border, scroll bars, sizing frame, lines, buttons
constexpr UINT_PTR kHideTimer = 1;
constexpr UINT kHideDelayMs = 200;
constexpr int kMinTreeHeight = 300;
constexpr int kMinTreeWidth = 250;

}  // namespace

TTreeCombobox::TTreeCombobox(HWND parent, bool readOnly) : TMyCombobox(parent, readOnly) {}

TTreeCombobox::~TTreeCombobox() = default;

TTreeview* TTreeCombobox::GetTree() {
  if (tree_) return tree_.get();
  tree_ = TWindow::Make<TTreeview>(ParentHandle(), 0, kTreeStyle & ~WS_VISIBLE);
  tree_->SetOnKeyDown([this](WPARAM key, bool& allow) { TreeKeyDown(key, allow); });
  SetOnKillFocus([this](TWindow*, HWND focused) { FocusLeft(focused); });
  tree_->SetOnKillFocus([this](TWindow*, HWND focused) { FocusLeft(focused); });
  tree_->OnDblClickItem = [this](HTreeItem, bool& allow) {
    if (!ChooseSelected()) return;
    allow = false;
    // The tree is hidden later by WM_TIMER, after its double-click event has returned, and not
    // from inside that event.
    SetTimer(Handle(), kHideTimer, kHideDelayMs, nullptr);
  };
  tree_->OnExpanding = [this](TWindow*, HTreeItem item, bool&) { LoadChildren(item); };
  tree_->OnStateImageClick = [this](TWindow*, HTreeItem item, bool& allow) {
    // Refuses a click on the check box of the excluded item and, with LeavesOnly, of an item that
    // has children.
    if (item == ExcludedItem || (LeavesOnly && tree_->ItemHasChildren(item))) allow = false;
  };
  tree_->OnCheckChanged = [this](TWindow*, HTreeItem) { SetTextQuietly(GetCheckedCodes()); };
  return tree_.get();
}

bool TTreeCombobox::TreeVisible() const { return tree_ && GetWindowLong(tree_->Handle(), GWL_STYLE) & WS_VISIBLE; }

void TTreeCombobox::FocusLeft(HWND focused) {
  // Focus may move between the field, its edit and the tree without closing the tree; a move to
  // another window hides it.
  if (focused == Handle() || focused == EditHandle() || (tree_ && focused == tree_->Handle())) return;
  ShowTree(false);
}

void TTreeCombobox::ShowTree(bool show) {
  // This also keeps a request to hide from making a tree that does not exist yet.
  if (TreeVisible() == show) return;
  try {
    TTreeview* tree = GetTree();
    if (!show) {
      // Focus returns to the field before the tree is hidden. FocusLeft accepts the field as the
      // receiver, so the change of focus does not start a second hide.
      win::SetFocus(EditHandle() ? EditHandle() : Handle());
      ShowWindow(tree->Handle(), SW_HIDE);
      return;
    }
    // Runs before the tree is measured and placed, so the handler can still fill it.
    if (OnTreeDropDown) OnTreeDropDown(this);
    RECT r{}, desk{};
    GetWindowRect(Handle(), &r);
    GetClientRect(GetDesktopWindow(), &desk);
    int height = std::max(tree->Height(), kMinTreeHeight);
    int width = std::max({tree->Width(), kMinTreeWidth, static_cast<int>(r.right - r.left)});
    int below = desk.bottom - r.bottom;
    int top;
    // The tree opens above only when it does not fit below and there is more room above. With a
    // desktop bottom of 1000, a field from 800 to 820 and a height of 300, 180 is left below, so
    // the top becomes 500. Otherwise it opens below, cut to the room there.
    if (below < height && below < r.top) {
      height = std::min(static_cast<int>(r.top), height);
      top = r.top - height;
    } else {
      height = std::min(below, height);
      top = r.bottom;
    }
    // Moves the tree left when it would pass the right side: on a desktop 1920 wide, a width of
    // 250 allows a left of at most 1670.
    int left = std::min(static_cast<int>(r.left), static_cast<int>(desk.right) - width);
    MoveWindow(tree->Handle(), left, top, width, height, TRUE);
    ShowWindow(tree->Handle(), SW_SHOW);
    win::SetFocus(tree->Handle());
  } catch (const std::exception&) {
    // Showing the tree is a convenience; the field keeps working without it.
  }
}

void TTreeCombobox::SetTextQuietly(const std::string& text) {
  // The earlier value is restored and not simply set to true, so a caller that had already
  // switched the reaction off keeps it off.
  bool react = ReactToText;
  ReactToText = false;
  SetText(text);
  ReactToText = react;
}

bool TTreeCombobox::ChooseSelected() {
  TTreeview* tree = GetTree();
  if (tree->HasCheckBoxes()) {
    SetText(GetCheckedCodes());
    return true;
  }
  HTreeItem item = tree->Selected();
  if (!item || item == ExcludedItem) return false;
  bool allow = !(tree->ItemHasChildren(item) && LeavesOnly);
  // Runs even when LeavesOnly has already ruled the item out; allow is tested only afterwards.
  if (OnSelectCode) OnSelectCode(this, allow);
  if (!allow) return false;
  std::string text = tree->GetItemText(item);
  if (OnChooseText) OnChooseText(this, text);
  SetTextQuietly(text);
  // Called by hand, because SetTextQuietly has switched off the reaction to the new text.
  if (OnTextChanged) OnTextChanged(this);
  return true;
}

std::string TTreeCombobox::GetCheckedCodes() {
  TTreeview* tree = GetTree();
  if (!tree->HasCheckBoxes()) return {};
  std::vector<std::string> codes = tree->CheckedKeys();
  // The items are walked only when the tree has no checked keys. KeepDuplicates matters just for
  // this walk; two items with the same key otherwise give one code.
  if (codes.empty()) {
    tree->ForEachItem(nullptr, true, [&](HTreeItem item) {
      if (item == ExcludedItem || !tree->IsItemChecked(item)) return;
      std::string code = TreeItemKey(tree->GetItemText(item));
      if (KeepDuplicates || std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    });
  }
  std::string joined;
  for (const std::string& code : codes) joined += (joined.empty() ? "" : ",") + code;
  return joined;
}

void TTreeCombobox::SetCodes(const std::string& text) {
  TTreeview* tree = GetTree();
  if (!tree->HasCheckBoxes()) {
    SelectCode(text);
    return;
  }
  tree->SetCheckedKeys(text, true);
  // Children of the excluded item may have been checked by their key, so they are cleared
  // afterwards.
  if (ExcludedItem) tree->ForEachItem(ExcludedItem, false, [&](HTreeItem child) { tree->SetItemChecked(child, false); });
}

bool TTreeCombobox::AcceptsCode(const std::string& code) const {
  return CodeGroup && LeavesOnly ? CodeGroup->IsLeafNode(code) : true;
}

void TTreeCombobox::ShowCheckedKeys(HTreeItem item, bool recursive) {
  TTreeview* tree = GetTree();
  if (!tree->HasCheckBoxes()) return;
  const auto& keys = tree->CheckedKeys();
  tree->ForEachItem(item, recursive, [&](HTreeItem at) {
    const std::string key = TreeItemKey(tree->GetItemText(at));
    tree->SetItemChecked(at, std::find(keys.begin(), keys.end(), key) != keys.end());
  });
}

void TTreeCombobox::LoadCodeTree() {
  TTreeview* tree = GetTree();
  tree->BeginUpdate();
  tree->Clear();
  // Clear removes the items, so the old handle would no longer name one.
  ExcludedItem = nullptr;
  if (CodeLoader) CodeLoader->LoadTree(tree->Handle());
  ShowCheckedKeys(nullptr, true);
  tree->EndUpdate();
}

void TTreeCombobox::LoadChildren(HTreeItem item) {
  TTreeview* tree = GetTree();
  // Loads a branch once: the item must be marked as having children while none are present yet.
  if (!CodeLoader || !tree->ItemHasChildren(item) || tree->FirstChild(item)) return;
  CodeLoader->LoadChildren(tree->Handle(), item);
  // Codes checked before their branch was loaded show checked when it loads.
  ShowCheckedKeys(item, false);
}

HTreeItem TTreeCombobox::SelectCode(const std::string& code) {
  TTreeview* tree = GetTree();
  if (!CodeGroup || CodeGroup->FindCodeIndex(code) < 0) return nullptr;
  // The branch of the code is loaded from the top down.
  std::vector<std::string> path{code};
  // Each parent goes in front, so a code A11 under A1 under A gives the path A, A1, A11.
  for (std::string p = CodeGroup->getCodeParent(code); !p.empty(); p = CodeGroup->getCodeParent(p)) path.insert(path.begin(), p);
  HTreeItem found = nullptr;
  for (const std::string& step : path) {
    HTreeItem at = found ? tree->FirstChild(found) : tree->Root();
    while (at && TreeItemKey(tree->GetItemText(at)) != step) at = tree->NextSibling(at);
    if (!at) return nullptr;
    // Expanding lets OnExpanding fill the branch through LoadChildren before the next step
    // searches it. The code itself is not expanded.
    if (step != code) tree->Expand(at);
    found = at;
  }
  tree->SelectItem(found);
  return found;
}

void TTreeCombobox::TreeKeyDown(WPARAM key, bool& allow) {
  if (key == VK_RETURN) {
    allow = false;
    // Enter closes the tree after a successful choice. A refused one, such as a branch under
    // LeavesOnly, expands the selected item instead.
    if (ChooseSelected()) ShowTree(false);
    else if (LeavesOnly) tree_->Expand(tree_->Selected());
  } else if (key == VK_ESCAPE) {
    if (OnKeyDown) OnKeyDown(key, allow);
  }
}

void TTreeCombobox::SelectText(const std::string& text) {
  // The field's own list holds just the current text as its one selected item.
  ClearItems();
  TMyCombobox::AddItem(text);
  TMyCombobox::SetItemIndex(0);
}

bool TTreeCombobox::CanDropDown(bool show) {
  if (Filtered()) {
    ShowTree(false);
    return true;
  }
  ShowTree(show);
  // False keeps the ordinary list closed, since the tree takes its place.
  return false;
}

bool TTreeCombobox::DoKeyDown(TMessage& m) {
  if (Filtered() || (m.WParam != VK_UP && m.WParam != VK_DOWN)) return TMyCombobox::DoKeyDown(m);
  // The tree is positioned on the field's text before Up or Down opens or closes it.
  GetTree()->SelectByPrefix(GetText());
  ShowTree(!TreeVisible());
  return false;
}

void TTreeCombobox::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_SETTEXT:
      if (Filtered()) break;
      SelectText(m.LParam ? reinterpret_cast<const char*>(m.LParam) : "");
      m.Result = TRUE;
      return;
    case WM_SHOWWINDOW:
      if (m.WParam == 0) ShowTree(false);
      break;
    case WM_TIMER:
      if (m.WParam != kHideTimer) break;
      // A Windows timer repeats until it is killed, so it is stopped at the first tick.
      KillTimer(Handle(), kHideTimer);
      ShowTree(false);
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      ShowTree(!TreeVisible());
      return;
    default:
      break;
  }
  TMyCombobox::WndProc(m);
}

}  // namespace tw::ui
