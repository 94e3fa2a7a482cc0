#pragma once
// TCheckTreeView: a tree whose nodes carry a check box or a radio button drawn as a state image
// and kept consistent: checking a node checks its children, and a parent shows checked,
// unchecked or grayed from its children. The user toggles a node with a click on its state
// image or the space bar. "CheckNodesData" holds each node's kind and enabled flag.
#include <map>
#include <memory>
#include <string>

#include "ui/trees/tree_view.h"

namespace win {
struct ImageListTag;
}

namespace tw::ui {

class TCheckTreeView;

enum TCheckFlatness { cfAlwaysFlat, cfAlways3d, cfHotTrack };

// Check kinds and states of a node.
constexpr int ckNone = 0, ckCheckBox = 1, ckRadio = 2, ckCustom = 3;
constexpr int csUnchecked = 0, csChecked = 1, csGrayed = 2;

class TCheckTreeNode {
 public:
  TCheckTreeNode(TCheckTreeView* view, HTreeItem item) : view_(view), item_(item) {}
  HTreeItem Item() const { return item_; }
  int CheckKind() const { return kind_; }
  bool Enabled() const { return enabled_; }
  bool PropagateDown() const { return down_; }
  bool PropagateUp() const { return up_; }
  int StateIndex() const { return stateIndex_; }
  int State() const;

  void SetState(int state, bool down, bool up);
  void SetCheckKind(int kind);
  void SetEnabled(bool enabled);
  void SetPropagateDown(bool on);
  void SetPropagateUp(bool on);
  // Takes the text and data of the other node's item, and its state image, kind and both
  // propagation flags.
  void Assign(const TCheckTreeNode& other);

 private:
  friend class TCheckTreeView;
  bool IsCheckLike() const { return kind_ == ckCheckBox || kind_ == ckCustom; }
  void ApplyImage(int state);
  void SetStateIndex(int index);
  void PropagateDownFrom(int state);
  void PropagateUpFrom();

  TCheckTreeView* view_;
  HTreeItem item_;
  int kind_ = ckNone;
  int customState_ = csUnchecked;
  int stateIndex_ = -1;
  bool enabled_ = true;
  bool down_ = true;
  bool up_ = true;
};

class TCheckTreeView : public TTreeview {
 public:
  TCheckTreeView(win::HWND parent, win::DWORD exStyle, win::DWORD style);
  ~TCheckTreeView() override;

  // The node of an item, made (kind none) on first use; none for no item.
  TCheckTreeNode* Node(HTreeItem item);
  // Adds an item with a node of the kind.
  TCheckTreeNode* AddNode(HTreeItem parent, const std::string& text, int kind);

  bool IsChecked(HTreeItem item);
  void SetChecked(HTreeItem item, bool checked);
  void ToggleNode(HTreeItem item);

  TCheckFlatness Flatness() const { return flatness_; }
  void SetFlatness(TCheckFlatness flatness);
  bool GrayedIsChecked = false;
  HTreeItem HotNode() const { return hot_; }

  // Two bytes per node in item order (kind, enabled); false and empty when there are no nodes.
  bool WriteCheckNodesData(std::string& data);
  // Sets kind and enabled of each node from the data; a short text leaves the rest as they are.
  void ReadCheckNodesData(const std::string& data);

  void WndProc(TMessage& message) override;

 protected:
  void DoDeleteItem(HTreeItem item) override;
  void AfterCreate() override;

 private:
  friend class TCheckTreeNode;
  int ImageOf(const TCheckTreeNode& node, int state) const;
  void SetHot(HTreeItem item);
  void MakeStateImages();

  std::map<HTreeItem, std::unique_ptr<TCheckTreeNode>> nodes_;
  TCheckFlatness flatness_ = cfAlwaysFlat;
  HTreeItem hot_ = nullptr;
  win::ImageListTag* images_ = nullptr;  // owned
};

}  // namespace tw::ui
