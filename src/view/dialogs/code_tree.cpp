/*
 * Fills a tree view from a code group and finds codes in it again. The group is an indexed list in
 * which a subtree is one unbroken run, so a load is a walk along siblings bounded by a last index.
 * Levels beyond the depth limit get only an expand button, and LoadChildren fetches them later,
 * one level at a time. Items carry no index: the code is read back from the item text, so
 * CodeItemText, ShowsCode and LoadChildren must agree on its format.
 */
#include "view/dialogs/code_tree.h"

#include <vector>

#include "core/exception.h"
#include "core/key_value.h"
#include "model/defs/codes/code.h"
#include "platform/win/controls/view_controls.h"
#include "platform/win/win.h"

using namespace win;

namespace tw::view {

namespace {

constexpr const char* kFavouritesText = "* 常用";

// Holds references to the caller's group and names, so it may live only as long as the load call
// that builds it.
struct TLevelLoad {
  HWND tree;
  const model::TCode& group;
  const std::string& cellName;
  const std::string& reportName;
  int maxDepth;
  int column;
  int last;  // the last index the load may reach
};

bool Available(const model::TCode& group, int index, const std::string& reportName,
               const std::string& cellName) {
  return group.IsCodeAvailable(group.getCode(index), reportName, cellName, false);
}

// The last index of the code's subtree: children follow their parent directly.
int SubtreeEnd(const model::TCode& group, int index) {
  // Climbs until the code or an ancestor has a next sibling; the subtree ends just before that
  // one. With A at 0, its children at 1 and 2, and B at 3, index 2 has no sibling, its parent 0
  // has 3, so the end is 2. When none is found the subtree runs to the end of the group.
  for (int i = index; i >= 0; i = group.getParent(i)) {
    const int next = group.getNextSilbing(i);
    if (next >= 0) return next - 1;
  }
  return group.count() - 1;
}

// The codes from first on along their siblings, each with its subtree down to the depth limit;
// a code that is not available is skipped with its subtree. The roots are depth 1, and a level
// below a code at depth d loads only while d + 1 stays under the limit.
void LoadLevel(const TLevelLoad& load, int first, ui::HTreeItem parentItem, int depth) {
  // The bound matters when the walk starts at a top code: with a subtree of 2 to 5, the next
  // sibling 6 ends the loop, so the top code's own siblings stay out.
  for (int i = first; i >= 0 && i <= load.last; i = load.group.getNextSilbing(i)) {
    if (!Available(load.group, i, load.reportName, load.cellName)) continue;
    ui::HTreeItem item =
        ui::InsertTreeItem(load.tree, parentItem, CodeItemText(load.group, i, load.column));
    const int child = load.group.getFirstChild(i);
    // Without an item there is nothing to hang the children on; a null parent would put them among
    // the roots.
    if (child < 0 || !item) continue;
    // With maxDepth 3 the roots and their children load, as 1 + 1 < 3 but 2 + 1 is not. Limits 1
    // and 2 both load a single level.
    if (depth + 1 < load.maxDepth) LoadLevel(load, child, item, depth + 1);
    else ui::SetTreeItemHasChildren(load.tree, item, true);
  }
}

void ClearTree(HWND tree) {
  SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
}

// Whether an item text shows the code: the code, then the end or a blank.
bool ShowsCode(const std::string& text, const std::string& code) {
  // The blank keeps a code from matching a longer one that begins with it: 12 matches "12 Name"
  // but not "123 Name".
  return text.compare(0, code.size(), code) == 0 &&
         (text.size() == code.size() || text[code.size()] == ' ');
}

}  // namespace

// The code comes first and a blank parts it from the name. Lookups cut the text at that blank, so
// a change of this format must be made there too.
std::string CodeItemText(const model::TCode& group, int index, int column) {
  std::string text = group.getCode(index);
  const std::string name = group.GetCodeTextByindex(index, column);
  if (!name.empty()) text += " " + name;
  return text;
}

// Deletes all the items first, so item handles kept from an earlier load, the favourites node
// among them, are invalid afterwards. A start code is considered only in a group with more than
// one level; if it is not found, the whole group loads.
void LoadCodeTreeView(HWND tree, const model::TCode& group, const std::string& startCode,
                      const std::string& cellName, const std::string& reportName, int maxDepth,
                      int column) {
  ClearTree(tree);
  TLevelLoad load{tree, group, cellName, reportName, maxDepth, column, group.count() - 1};
  int first = group.count() > 0 ? 0 : -1;
  if (group.Level() > 1) {
    const std::string start = startCode.empty() ? group.EvalTopCode(reportName, cellName) : startCode;
    const int top = start.empty() ? -1 : group.FindCodeIndex(start);
    if (top >= 0) {
      load.last = SubtreeEnd(group, top);
      // Without its top code the tree starts with the children: none for a code without any.
      first = group.ShowTopCode() ? top : group.getFirstChild(top);
    }
  }
  if (first >= 0) LoadLevel(load, first, nullptr, 1);
  if (ui::HTreeItem root = ui::GetNextTreeItem(tree, nullptr, TVGN_ROOT))
    SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
}

void LoadCodeChildren(HWND tree, ui::HTreeItem parent, const model::TCode& group,
                      const std::string& cellName, const std::string& reportName, int column,
                      const std::string& code) {
  const int index = group.FindCodeIndex(code);
  if (index < 0) return;
  // Limit 1 at depth 1 inserts just the direct children; those with children of their own get a
  // button.
  TLevelLoad load{tree, group, cellName, reportName, 1, column, SubtreeEnd(group, index)};
  LoadLevel(load, group.getFirstChild(index), parent, 1);
}

// The caller keeps the favourites handle between calls: null means no node yet, and it is set or
// reset here. An existing node is emptied and refilled, so codes do not pile up. It must be null
// again after the tree was cleared.
void AddFavouriteCodes(HWND tree, ui::HTreeItem& favourites, const model::TCode& group,
                       const std::string& codes, const std::string& reportName, int column) {
  if (!tree || !IsWindow(tree) || codes.empty()) return;
  std::vector<std::string> list;
  core::CutStrToList(codes, ",", &list);
  if (favourites) ui::DeleteTreeItemChildren(tree, favourites);
  for (const std::string& code : list) {
    const int index = group.FindCodeIndex(code);
    if (index < 0 || !group.IsCodeAvailable(code, reportName, "", false)) continue;
    // Created only at the first code that is known and available, so a list without one adds no
    // node.
    if (!favourites) favourites = ui::InsertTreeItem(tree, nullptr, kFavouritesText, TVI_FIRST);
    ui::InsertTreeItem(tree, favourites, CodeItemText(group, index, column));
  }
  if (!favourites) return;
  if (ui::GetNextTreeItem(tree, favourites, TVGN_CHILD)) {
    SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(favourites));
  } else {
    // A node from an earlier call can end up empty when none of the new codes qualifies.
    SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(favourites));
    favourites = nullptr;
  }
}

ui::HTreeItem ExpandToCode(HWND tree, const std::string& code, const model::TCode* group) {
  if (!group) throw core::Exception("代码组不存在!");
  // The chain runs from the topmost ancestor down to the code, since an item can be reached only
  // through its parents.
  std::vector<std::string> chain{code};
  for (std::string parent = group->getCodeParent(code); !parent.empty();
       parent = group->getCodeParent(parent))
    chain.insert(chain.begin(), parent);
  ui::HTreeItem level = ui::GetNextTreeItem(tree, nullptr, TVGN_ROOT);
  for (const std::string& entry : chain) {
    ui::HTreeItem match = level;
    while (match && !ShowsCode(ui::GetTreeItemText(tree, match), entry))
      match = ui::GetNextTreeItem(tree, match, TVGN_NEXT);
    if (!match) {
      // The tree may start below the real top, so a missing ancestor is no failure: the next entry
      // is sought among the roots. If 01 is not shown, 0102 can still be found there.
      level = ui::GetNextTreeItem(tree, nullptr, TVGN_ROOT);
      continue;
    }
    if (entry == code) {
      SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(match));
      SendMessage(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(match));
      return match;
    }
    // Expanding comes before reading the first child, because the tree's owner can load the
    // children while handling the expand notification.
    SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(match));
    level = ui::GetNextTreeItem(tree, match, TVGN_CHILD);
  }
  return nullptr;
}

// Only a pointer to the group is kept, so the group must outlive this object.
TCodeTreeLoad::TCodeTreeLoad(const model::TCode& group, std::string cellName,
                             std::string reportName, int maxDepth, int column)
    : Group_(&group),
      CellName_(std::move(cellName)),
      ReportName_(std::move(reportName)),
      MaxDepth_(maxDepth),
      Column_(column) {}

void TCodeTreeLoad::LoadTree(HWND tree) {
  LoadCodeTreeView(tree, *Group_, "", CellName_, ReportName_, MaxDepth_, Column_);
}

void TCodeTreeLoad::LoadChildren(HWND tree, ui::HTreeItem item) {
  if (ui::GetNextTreeItem(tree, item, TVGN_CHILD)) return;  // loaded already
  const std::string text = ui::GetTreeItemText(tree, item);
  // The code is the text up to the first blank; without a name there is no blank and the whole
  // text is taken.
  LoadCodeChildren(tree, item, *Group_, CellName_, ReportName_, Column_, text.substr(0, text.find(' ')));
}

}  // namespace tw::view
