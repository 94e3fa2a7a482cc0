#pragma once
// The seam through which a tree of codes is filled. The toolkit's tree combo box shows codes
// but does not know how a code group becomes tree items (availability conditions, top codes,
// depth limits): the owner that fills the box hands it a loader, which the report views
// implement over their code-tree routines.
#include "platform/win/types.h"
#include "ui/trees/tree_functions.h"

namespace tw::ui {

class ICodeTreeLoader {
 public:
  virtual ~ICodeTreeLoader() = default;
  // Empties the tree view and fills it with the codes the loader was made for.
  virtual void LoadTree(win::HWND tree) = 0;
  // Adds the children of the item's code under the item (trees loaded one level at a time);
  // nothing when the item's code is not in the group.
  virtual void LoadChildren(win::HWND tree, HTreeItem item) = 0;
};

}  // namespace tw::ui
