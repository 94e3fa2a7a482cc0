/*
 * Shows a code group as a tree with check boxes in a modal dialog and hands back the texts of the
 * ticked items. The constructor registers the template before the base class gets its number,
 * DoInitDialog fills the tree, and WndProc then handles resizing and right clicks. A right click
 * stores the item under the cursor in Clicked_, which ShowMenu and RunMenuItem read afterwards, so
 * it must be set before the menu opens. CanClose gathers the ticks into Selected_ on OK, and
 * SelectCodes copies them out.
 */
#include "view/dialogs/select_code_dlg.h"

#include <functional>

#include "core/strfunc.h"
#include "model/defs/codes/code.h"
#include "platform/win/win.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/window_utils.h"
#include "view/dialogs/code_tree.h"

using namespace win;

namespace tw::view {

namespace {

constexpr int kPrompt = kSelectCodePrompt;
constexpr int kAllLevels = 65535;
// State image indexes that a tree view with TVS_CHECKBOXES uses for its boxes.
constexpr int kChecked = 2;
constexpr int kUnchecked = 1;
constexpr int kButtonGap = 5;
constexpr int kButtonMargin = 10;

// The menu's items by tag: caption, and whether it works on the clicked item's children.
struct TMenuEntry {
  const char* caption;  // nullptr: a separator
  bool needsChildren;
};
// The position in this table is the tag RunMenuItem tests: 0 and 1 act on the whole tree, 3 and 4
// on direct children, 6 and 7 on all descendants, with separators at 2 and 5. Moving an entry
// means changing those tests too.
constexpr TMenuEntry kMenu[] = {
    {"选择全部节点", false},       {"取消选择全部节点", false},     {nullptr, false},
    {"选择直接下级节点", true},    {"取消选择直接下级节点", true},  {nullptr, false},
    {"选择下级及其下级节点", true}, {"取消下级及其下级节点", true},
};

DialogTemplate SelectCodeTemplate() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | DS_SETFONT;
  t.cx = 200;
  t.cy = 220;
  t.items = {
      DialogItem{WC_STATIC, "", kPrompt, WS_VISIBLE, 0, 7, 6, 186, 10},
      DialogItem{WC_TREEVIEW, "", kSelectCodeTree,
                 WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES |
                     TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_CHECKBOXES,
                 0, 7, 19, 186, 172},
      DialogItem{WC_BUTTON, "确定(&O)", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 86, 199, 50, 14},
      DialogItem{WC_BUTTON, "取消(&C)", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 143, 199, 50, 14},
  };
  return t;
}

// The static local makes the registration run once, however many dialogs are built.
void RegisterSelectCodeTemplate() {
  static const bool registered = [] {
    RegisterDialogTemplate(kSelectCodeTemplate, SelectCodeTemplate());
    return true;
  }();
  (void)registered;
}

// Calls back for each item below the item (the whole tree for none), children after their
// own descendants when descend is set, else only the direct children.
void ForEachBelow(HWND tree, ui::HTreeItem item, bool descend,
                  const std::function<void(ui::HTreeItem)>& callback) {
  // Without an item the walk starts at the first root, so the roots themselves are visited as
  // well.
  ui::HTreeItem child = item ? ui::GetNextTreeItem(tree, item, TVGN_CHILD)
                             : ui::GetNextTreeItem(tree, nullptr, TVGN_ROOT);
  for (; child; child = ui::GetNextTreeItem(tree, child, TVGN_NEXT)) {
    if (descend) ForEachBelow(tree, child, true, callback);
    callback(child);
  }
}

}  // namespace

// The comma expression registers the template before TModalDlg receives its number. Only a pointer
// to the group is kept, so the group must outlive the dialog.
TSelectCodeDlg::TSelectCodeDlg(HWND owner, const model::TCode& group, std::string caption,
                               std::string prompt)
    : TModalDlg(owner, (RegisterSelectCodeTemplate(), kSelectCodeTemplate)),
      Group_(&group),
      Caption_(caption.empty() ? "代码表" : std::move(caption)),
      Prompt_(prompt.empty() ? "请选择代码" : std::move(prompt)) {}

HWND TSelectCodeDlg::Tree() const { return GetDlgItem(Handle(), kSelectCodeTree); }

void TSelectCodeDlg::DoInitDialog() {
  ui::SetWindowTextString(Handle(), Caption_);
  std::string prompt = Prompt_;
  // The full-width colon is added only when the prompt has none anywhere, so a caller's own colon
  // is not doubled.
  if (!core::HasSubStr(prompt, "：")) prompt += "：";
  SetDlgItemText(Handle(), kPrompt, prompt.c_str());
  LoadCodeTreeView(Tree(), *Group_, "", "", "", kAllLevels, 0);
  LayOut();
}

// Works from the current client size, with the OK button's size used for both buttons. With a
// client area of 400 x 300 and buttons of 75 x 23, the buttons start at y 267, OK at x 235 and
// Cancel at x 315, which leaves the gap of 5 between them. A tree at (10, 30) becomes 380 wide and
// 227 high.
void TSelectCodeDlg::LayOut() {
  const int width = ui::GetWindowClientWidth(Handle());
  const int height = ui::GetWindowClientHeight(Handle());
  const RECT tree = ui::GetWindowBoundsRect(Tree());
  const RECT ok = ui::GetWindowBoundsRect(GetDlgItem(Handle(), IDOK));
  const int bw = ok.right - ok.left, bh = ok.bottom - ok.top;
  const int buttonTop = height - kButtonMargin - bh;
  // The tree keeps its left and top margins and stops a margin above the buttons.
  ui::SetWindowBounds(Tree(), tree.left, tree.top, width - 2 * tree.left,
                      buttonTop - kButtonMargin - tree.top);
  ui::SetWindowBounds(GetDlgItem(Handle(), IDOK), width - 2 * bw - kButtonMargin - kButtonGap,
                      buttonTop, bw, bh);
  ui::SetWindowBounds(GetDlgItem(Handle(), IDCANCEL), width - bw - kButtonMargin, buttonTop, bw, bh);
}

void TSelectCodeDlg::WndProc(ui::TMessage& m) {
  switch (m.Msg) {
    case WM_SIZE:
      // LayOut finds the controls through the dialog's handle, so a size message without one is
      // ignored.
      if (Handle()) LayOut();
      return;
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(m.LParam);
      if (!hdr || hdr->code != NM_RCLICK || hdr->hwndFrom != Tree()) break;
      POINT at{};
      GetCursorPos(&at);
      // Null when the click misses every item; the menu still opens, with the entries for children
      // greyed.
      Clicked_ = ui::TreeItemAtScreenPoint(Tree(), at);
      // A right click does not move a tree view's selection by itself, so the clicked item is
      // selected here to show what the menu acts on.
      if (Clicked_) SendMessage(Tree(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(Clicked_));
      ShowMenu(at);
      // A nonzero result tells the tree view to skip its default handling of the right click.
      m.Result = TRUE;
      return;
    }
    default:
      break;
  }
  TModalDlg::WndProc(m);
}

void TSelectCodeDlg::ShowMenu(POINT screen) {
  HMENU menu = CreatePopupMenu();
  const bool hasChildren = Clicked_ && ui::GetNextTreeItem(Tree(), Clicked_, TVGN_CHILD);
  for (int tag = 0; tag < static_cast<int>(std::size(kMenu)); ++tag) {
    const TMenuEntry& entry = kMenu[tag];
    UINT flags = entry.caption ? MF_STRING : MF_SEPARATOR | MF_GRAYED;
    if (entry.needsChildren && !hasChildren) flags |= MF_GRAYED;
    // Command ids are the tag plus one, because TrackPopupMenu with TPM_RETURNCMD answers 0 when
    // nothing was chosen.
    AppendMenu(menu, flags, static_cast<UINT_PTR>(tag + 1), entry.caption ? entry.caption : "");
  }
  const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD, screen.x, screen.y, 0, Handle(), nullptr);
  DestroyMenu(menu);
  if (chosen > 0) RunMenuItem(chosen - 1);
}

void TSelectCodeDlg::RunMenuItem(int tag) {
  const HWND tree = Tree();
  // In each group of three tags the first ticks and the second unticks: 0, 3 and 6 tick, 1, 4 and
  // 7 untick.
  const bool check = tag % 3 == 0;
  const int state = check ? kChecked : kUnchecked;
  auto set = [&](ui::HTreeItem item) { ui::SetTreeItemStateImage(tree, item, state); };
  if (tag <= 1) ForEachBelow(tree, nullptr, true, set);
  else if (Clicked_ && (tag == 3 || tag == 4)) ForEachBelow(tree, Clicked_, false, set);
  else if (Clicked_ && (tag == 6 || tag == 7)) ForEachBelow(tree, Clicked_, true, set);
}

// Lists a parent before its children. Each item counts by its own box alone: a ticked parent does
// not bring in unticked children, and an unticked one does not hide ticked ones.
std::vector<std::string> TSelectCodeDlg::CheckedTexts() const {
  std::vector<std::string> texts;
  const HWND tree = Tree();
  std::function<void(ui::HTreeItem)> walk = [&](ui::HTreeItem first) {
    for (ui::HTreeItem at = first; at; at = ui::GetNextTreeItem(tree, at, TVGN_NEXT)) {
      if (ui::GetTreeItemStateImage(tree, at) == kChecked) texts.push_back(ui::GetTreeItemText(tree, at));
      walk(ui::GetNextTreeItem(tree, at, TVGN_CHILD));
    }
  };
  walk(ui::GetNextTreeItem(tree, nullptr, TVGN_ROOT));
  return texts;
}

// Any result but OK closes at once and leaves Selected_ alone. OK with no tick shows a message and
// keeps the dialog open.
bool TSelectCodeDlg::CanClose(int result) {
  if (result != IDOK) return true;
  Selected_ = CheckedTexts();
  if (!Selected_.empty()) return true;
  ui::ShowInformation("请选择代码!", Handle());
  return false;
}

// When the user cancels, out keeps what it held before.
bool SelectCodes(const model::TCode& group, std::vector<std::string>& out,
                 const std::string& caption, const std::string& prompt) {
  TSelectCodeDlg dialog(GetActiveWindow(), group, caption, prompt);
  if (dialog.ShowModal() != IDOK) return false;
  out = dialog.Selected();
  return true;
}

}  // namespace tw::view
