#pragma once
// Filling tree views with the codes of a code group: the code drop-down of the cell editor, the
// toolkit's tree combo box, the code selection dialog and the audit notes share these. Item
// texts read "code blank text" (the text of the chosen column), so the key of an item is its
// text up to the first blank. Only codes available for the report and cell are shown; a code
// that is not available hides its whole subtree.
#include <string>

#include "ui/trees/code_tree_loader.h"

namespace tw::model {
class TCode;
}

namespace tw::view {

// Depth that loads every level.
inline constexpr int kCodeTreeAllLevels = 65536;
// Groups above this many codes load one level at a time in the cell editor.
inline constexpr int kCodeTreeLazyCount = 2000;

// The code, and a blank and its text in the column when that text is not empty.
std::string CodeItemText(const model::TCode& group, int index, int column);

// Empties the tree and loads the group: a one-level group as a flat list; otherwise from the
// start code (or the group's top code for the report and cell when none is given) down to the
// depth limit (roots are depth 1; levels load while the next depth stays below maxDepth, so 1
// and 2 load the roots only), items whose children were not loaded showing an expand button. With the
// group's "code.notshowtopcode" the start code's children are the roots (none when it has no
// children). A start code that is not in the group loads the whole group. The first root item
// is expanded.
void LoadCodeTreeView(win::HWND tree, const model::TCode& group, const std::string& startCode,
                      const std::string& cellName, const std::string& reportName, int maxDepth,
                      int column);
// Adds the available direct children of the code under the item; nothing for a code the group
// does not hold.
void LoadCodeChildren(win::HWND tree, ui::HTreeItem parent, const model::TCode& group,
                      const std::string& cellName, const std::string& reportName, int column,
                      const std::string& code);
// Puts the codes of the "," list that the group holds and that are available for the report
// under the first root item "* 常用" (made when needed; emptied first when it exists). The
// item is expanded when it got codes and deleted (favourites becomes none) when it got none.
// Nothing for a tree of no window or an empty list.
void AddFavouriteCodes(win::HWND tree, ui::HTreeItem& favourites, const model::TCode& group,
                       const std::string& codes, const std::string& reportName, int column);
// Expands the code's ancestors and selects the code's item, scrolled into view; answers it, or
// none when the tree shows no such item. Raises "代码组不存在!" without a group.
ui::HTreeItem ExpandToCode(win::HWND tree, const std::string& code, const model::TCode* group);

// The code loader a tree combo box is handed: LoadCodeTreeView and LoadCodeChildren over one
// group (borrowed: the task's dictionary keeps it) for one cell.
class TCodeTreeLoad : public ui::ICodeTreeLoader {
 public:
  TCodeTreeLoad(const model::TCode& group, std::string cellName, std::string reportName,
                int maxDepth, int column);
  void LoadTree(win::HWND tree) override;
  void LoadChildren(win::HWND tree, ui::HTreeItem item) override;
  const model::TCode& Group() const { return *Group_; }
  int Column() const { return Column_; }

 private:
  const model::TCode* Group_;
  std::string CellName_, ReportName_;
  int MaxDepth_, Column_;
};

}  // namespace tw::view
