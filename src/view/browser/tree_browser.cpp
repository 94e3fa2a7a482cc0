/*
 * Shows units as a tree under the registered unit, loading the children of a node when it first
 * expands. nodes_ maps each control item to its own copy of the unit record, and the deletion
 * callback keeps the map in step with the control. The selected node and the unit open in the task
 * can differ: keys move the selection freely, while Enter or a click asks the manager to open a
 * unit. When that fails or the focus leaves, the selection goes back to the open unit. The popup
 * menu works on clicked_, the node under the last right click.
 */
#include "view/browser/tree_browser.h"

#include <set>
#include <utility>

#include "core/exception.h"
#include "core/key_value.h"
#include "platform/text/gbk.h"
#include "model/defs/task_reg_info.h"
#include "model/task/bbh_browser.h"
#include "model/task/data/xxb.h"
#include "model/task/task.h"
#include "platform/win/controls/view_controls.h"
#include "platform/win/win.h"
#include "ui/bars/menu_item.h"
#include "ui/bars/menu_loader.h"
#include "view/browser/bbh_images.h"
#include "view/browser/browser_mgr.h"
#include "view/browser/events_off.h"

using namespace win;

namespace tw::view {

namespace {

// The command names come back to Execute and GetCommandState, which compare them in lower case. A
// command added here needs a branch in Execute, since an unknown name does nothing there.
constexpr const char* kTreeMenu =
    "<item caption=添加下级基层节点 command=treeAddSubJC/>\r\n"
    "<item caption=添加下级汇总节点 command=treeAddSubHZ/>\r\n"
    "<item caption=- />\r\n"
    "<item caption=选择全部节点 command=treeSelectAll/>\r\n"
    "<item caption=选择所有同级节点 command=treeSelectSibling/>\r\n"
    "<item caption=选择当前节点的所有下级节点 command=treeSelectAllSub/>\r\n"
    "<item caption=选择当前节点的所有直接下级节点 command=treeSelectDirectSub/>\r\n"
    "<item caption=取消选择 command=treeCancelSelect/>\r\n";

std::string NodeText(const model::TBbh& b) { return b.id + " (" + b.name + ")"; }


}  // namespace

TRpTreeBrowser::TRpTreeBrowser(HWND parent, TRpBrowserMgr& manager)
    : TTreeview(parent, 0,
                WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                    TVS_SHOWSELALWAYS | TVS_CHECKBOXES),
      manager_(manager),
      menu_(std::make_unique<ui::TRpPopupMenu>()) {
  ui::LoadPopupMenuText(menu_.get(), kTreeMenu);
  menu_->SetCommander(this);
}

void TRpTreeBrowser::AfterCreate() {
  TTreeview::AfterCreate();
  images_ = std::make_unique<TRpBbhImageList>();
  SendMessage(Handle(), TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images_->Handle()));
}

TRpTreeBrowser::~TRpTreeBrowser() {
  // The control lets go of the images before they are freed.
  if (Handle() && images_) SendMessage(Handle(), TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
  // The menu's reference to the browser is not counted; it goes first.
  menu_.reset();
}

// The result points into nodes_, so it is lost once the node is deleted or the tree is rebuilt.
// Callers that may trigger either must copy the record first.
const model::TBbh* TRpTreeBrowser::NodeBbh(ui::HTreeItem node) const {
  auto it = node ? nodes_.find(node) : nodes_.end();
  return it == nodes_.end() ? nullptr : &it->second;
}

ui::HTreeItem TRpTreeBrowser::AddNode(ui::HTreeItem parent, const model::TBbh& bbh) {
  ui::HTreeItem node = AddItem(parent, NodeText(bbh));
  if (!node) return nullptr;
  nodes_[node] = bbh;
  const bool summary = bbh.type_ == "9";
  const int image = summary ? TRpBbhImageList::kSummaryUnit : TRpBbhImageList::kBaseUnit;
  SetItemImage(node, image, false);
  SetItemImage(node, image, true);
  // A summary unit is declared to have children before any are loaded. That gives it an expand
  // button, and expanding it is what fetches them.
  ui::SetTreeItemHasChildren(Handle(), node, summary);
  return node;
}

void TRpTreeBrowser::AddChildUnits(ui::HTreeItem node) {
  const model::TBbh* bbh = NodeBbh(node);
  model::TTask* task = manager_.Task();
  if (!bbh || !task || !task->Xxb()) return;
  const std::string upid = bbh->id;
  TEventsOff off(eventsOn_);
  core::Ref<core::IIterator> children = task->Xxb()->GetChildrenIterator(bbq_, upid);
  // Units are told apart by id and type together. A unit that is both in the task and in the
  // manager's list gets one node, made from the task's record since that is read first, while the
  // same id with another type gets a node of its own.
  std::set<std::pair<std::string, std::string>> shown;
  while (children->HasNext()) {
    const model::TBbh& child = *static_cast<model::TBbh*>(children->Next());
    shown.insert({child.id, child.type_});
    AddNode(node, child);
  }
  for (const model::TBbh& listed : manager_.ListedUnits(bbq_, upid))
    if (shown.insert({listed.id, listed.type_}).second) AddNode(node, listed);
}

bool TRpTreeBrowser::DoExpanding(ui::HTreeItem item) {
  if (!NodeBbh(item)) return false;
  if (!expandedOnce_[item]) {
    // Set before loading, so that an expansion arriving while the children are being added does
    // not load them twice.
    expandedOnce_[item] = true;
    AddChildUnits(item);
  }
  return TTreeview::DoExpanding(item);
}

bool TRpTreeBrowser::IsOpen(const model::TBbh& unit) const {
  model::TTask* task = manager_.Task();
  return task && !task->IsBbhEmpty() && unit.id == task->CurrentBbh.id && unit.type_ == task->CurrentBbh.type_;
}

bool TRpTreeBrowser::AskToOpen(const model::TBbh* unit) {
  // One unit opens at a time: a unit asked for while another one opens (its download waiting)
  // is not opened after it.
  if (opening_) return false;
  model::TTask* task = manager_.Task();
  model::TBbh from, none;
  // The change starts from the unit open in the task, not from the selected node, because keys may
  // have moved the selection without opening anything.
  if (task && !task->IsBbhEmpty()) from = task->CurrentBbh;
  const model::TBbh& to = unit ? *unit : none;
  opening_ = true;
  bool accepted = false;
  try {
    accepted = manager_.AskUnitChange(from.id, from.type_, to.id, to.type_);
  } catch (const std::exception&) {
    // A failing hook is taken as a refusal and goes no further, whereas the list browser passes
    // the exception on.
    accepted = false;
  }
  opening_ = false;
  return accepted;
}

bool TRpTreeBrowser::DoSelChanging(ui::HTreeItem, ui::HTreeItem newItem, UINT action) {
  // While the browser rebuilds or deletes nodes itself, the selection moves this causes must not
  // reach the hook and open units.
  if (!eventsOn_) return false;
  // Moving through the units by the keys downloads none of them: Enter opens the one chosen.
  // Nor does the selection a group's button moves up to the group it closes.
  if (action == TVC_BYKEYBOARD || byButton_) return true;
  const model::TBbh* to = NodeBbh(newItem);
  // Showing the unit that is open already changes nothing.
  if (to && IsOpen(*to)) return true;
  return AskToOpen(to);
}

bool TRpTreeBrowser::OpenNode(ui::HTreeItem node) {
  const model::TBbh* unit = NodeBbh(node);
  if (!unit || IsOpen(*unit)) return true;
  // Opening may rebuild the tree: the unit is kept by value.
  const model::TBbh chosen = *unit;
  AskToOpen(&chosen);
  // Success is judged by what the task has open now, not by the hook's answer, which may be
  // acceptance without the unit having been opened.
  if (IsOpen(chosen)) return true;
  ShowOpenUnit();
  return false;
}

void TRpTreeBrowser::ShowOpenUnit() {
  model::TTask* task = manager_.Task();
  const model::TBbh* shown = NodeBbh(Selected());
  // Nothing moves while an opening is under way, since the task may still name the old unit.
  // Otherwise the open unit is selected, which DoSelChanging lets through without asking the hook.
  if (opening_ || !task || task->IsBbhEmpty() || (shown && IsOpen(*shown))) return;
  LocateBbh(task->CurrentBbh.id, task->CurrentBbh.type_);
}

void TRpTreeBrowser::DoSelChanged(const NMTREEVIEW& n) { TTreeview::DoSelChanged(n); }

void TRpTreeBrowser::DoDeleteItem(ui::HTreeItem item) {
  // All that is remembered under the item's handle goes with it. Left behind, it would be taken
  // for the data of a later node given the same handle value, and clicked_ would name a node that
  // no longer exists.
  nodes_.erase(item);
  expandedOnce_.erase(item);
  if (clicked_ == item) clicked_ = nullptr;
  TTreeview::DoDeleteItem(item);
}

void TRpTreeBrowser::Dispatch(ui::TMessage& m) {
  // Escape first returns the selection to the open unit and then goes on to LeftByKey below, which
  // hands the keys back.
  if (m.Msg == WM_KEYDOWN && m.WParam == VK_ESCAPE) ShowOpenUnit();
  // Enter opens the unit the keys chose; when it did not open, the keys stay in the tree.
  if (m.Msg == WM_KEYDOWN && m.WParam == VK_RETURN && !OpenNode(Selected())) return;
  if (!manager_.LeftByKey(m)) TTreeview::Dispatch(m);
}

void TRpTreeBrowser::WndProc(ui::TMessage& m) {
  // A click on the unit the keys chose opens it: the selection does not change, so no change
  // of selection would.
  ui::HTreeItem chosen = nullptr;
  bool button = false;
  if (m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK) {
    TVHITTESTINFO hit;
    hit.pt = POINT{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
    // The hit test comes before the control handles the click, because handling it can change the
    // selection or move the nodes under the mouse.
    SendMessage(Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if (m.Msg == WM_LBUTTONDOWN && hit.hItem && hit.hItem == Selected() && (hit.flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON)))
      chosen = hit.hItem;
    button = hit.hItem && (hit.flags & TVHT_ONITEMBUTTON);
  }
  if (m.Msg == WM_KILLFOCUS) ShowOpenUnit();
  {
    // A nested message keeps the flag set if an outer one set it. The guard puts back the earlier
    // value even when the handling throws.
    const bool was = std::exchange(byButton_, byButton_ || button);
    struct Restore {
      bool& flag;
      bool value;
      ~Restore() { flag = value; }
    } restore{byButton_, was};
    TTreeview::WndProc(m);
  }
  // Checked again after the control has handled the click: if the selection moved meanwhile, this
  // node is no longer the one to open.
  if (chosen && Selected() == chosen) OpenNode(chosen);
}

void TRpTreeBrowser::DoRightClick() {
  POINT p{};
  GetCursorPos(&p);
  // Remembered beyond the menu, as the commands and AddBbh use it later. It is null when the click
  // met no node, and the commands that need a node then do nothing.
  clicked_ = ui::TreeItemAtScreenPoint(Handle(), p);
  menu_->Owner = Handle();
  try {
    menu_->Popup(p.x, p.y);
  } catch (const std::exception&) {
    // No menu could be shown: nothing to choose from.
  }
}

void TRpTreeBrowser::ChangeToNone() {
  try {
    manager_.AskUnitChange("", "", "", "");
  } catch (const std::exception&) {
    // Going to no unit cannot be refused usefully; the browser shows none either way.
  }
}

void TRpTreeBrowser::RefreshBrowser() {
  model::TTask* task = manager_.Task();
  {
    TEventsOff off(eventsOn_);
    TTreeview::Clear();
    nodes_.clear();
    expandedOnce_.clear();
    clicked_ = nullptr;
    // Without a task the tree stays empty, and no unit change is asked for.
    if (!task) return;
    bbq_ = task->CurrentBbq;
    const model::TRpTaskRegInfo& reg = task->RegInfo();
    model::TBbh root;
    // The root comes from the task's registration data and not from its unit records, so it is
    // there even if the task holds no data for that unit.
    root.id = reg.userId;
    root.name = reg.userName;
    root.type_ = reg.GetRegTypeCode();
    root.upid = reg.upId;
    AddNode(nullptr, root);
  }
  ui::HTreeItem root = Root();
  Expand(root);
  // The unit open in the workspace stays open: the tree shows it, or else its first unit.
  if (!task->IsBbhEmpty() && LocateBbh(task->CurrentBbh.id, task->CurrentBbh.type_)) return;
  // An open unit that the tree cannot show stays open and no change is asked for. Only a task with
  // no open unit goes on to select the first child, or to report none.
  if (!task->IsBbhEmpty()) return;
  if (ui::HTreeItem first = FirstChild(root)) SelectItem(first);
  else ChangeToNone();
}

// Works in two passes, because nodes below an unexpanded parent do not exist yet. The first climbs
// the parent ids in the data: for unit 010203 under 0102 under registered unit 01 the chain
// becomes 0102, 01. The second walks it backwards, expanding 01 and then 0102 so that their
// children load, and looks for 010203 among the last ones. For the registered unit itself the
// chain is empty and the search stays at the root's level.
bool TRpTreeBrowser::LocateBbh(const std::string& id, const std::string& type_) {
  model::TTask* task = manager_.Task();
  ui::HTreeItem root = Root();
  if (!task || !root || !task->Xxb()) return false;
  const std::string regId = task->RegInfo().userId;
  // The parent chain from the unit up to the registered unit, nearest first.
  std::vector<std::string> chain;
  std::set<std::string> seen{id};
  core::Ref<model::IBbhBrowser> walk = task->Xxb()->GetBbhBrowser(task->CurrentBbq);
  std::string at = id, atType = type_;
  while (at != regId) {
    // A group the task holds nothing of is known by the unit list the server gave for the
    // account (the tree shows it): the program started without the registered unit has it.
    std::string parent;
    if (walk->Seek(at, atType)) parent = walk->GetBbh().upid;
    else if (const model::TBbh* listed = NodeBbh(FindNode(at, atType))) parent = listed->upid;
    else return false;
    // An empty parent means the top was reached without meeting the registered unit. With an empty
    // registered id it is instead the match that ends the climb below.
    if (parent.empty() && !regId.empty()) return false;
    // A parent met twice means the records form a loop, which would otherwise keep the climb going
    // for ever.
    if (!seen.insert(parent).second) return false;
    chain.push_back(parent);
    if (parent == regId) break;
    at = parent;
    // From here on only parents are looked up, and those are summary units, type "9".
    atType = "9";
  }
  // Down from the root: each collected parent's node is expanded in turn.
  ui::HTreeItem level = root;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    ui::HTreeItem node = nullptr;
    for (ui::HTreeItem n = level; n; n = NextSibling(n)) {
      const model::TBbh* b = NodeBbh(n);
      // The registered unit at the root is whatever type it registered as.
      if (b && b->id == *it && (b->type_ == "9" || n == root)) {
        node = n;
        break;
      }
    }
    if (!node) return false;
    Expand(node);
    level = FirstChild(node);
  }
  for (ui::HTreeItem n = level; n; n = NextSibling(n)) {
    const model::TBbh* b = NodeBbh(n);
    if (b && b->id == id && b->type_ == type_) {
      SelectItem(n);
      // Selecting goes through DoSelChanging, which may refuse, so the result is read back from
      // the control.
      return Selected() == n;
    }
  }
  return false;
}

void TRpTreeBrowser::AddBbh(const model::TBbh& bbh) {
  if (FindNode(bbh.id, bbh.type_)) return;  // listed before it had data
  ui::HTreeItem parent = nullptr;
  const model::TBbh* b = nullptr;
  ui::HTreeItem selected = Selected();
  // The parent is sought near where the user is working: the clicked node, the selected node, then
  // the selected node's parent, each taken only if its id is the new unit's upid. With no match
  // the unit becomes a top-level node.
  if ((b = NodeBbh(clicked_)) && b->id == bbh.upid) parent = clicked_;
  else if ((b = NodeBbh(selected)) && b->id == bbh.upid) parent = selected;
  else if (ui::HTreeItem up = selected ? ParentItem(selected) : nullptr; (b = NodeBbh(up)) && b->id == bbh.upid)
    parent = up;
  if (parent && !expandedOnce_[parent]) return;  // its children come when it expands
  if (parent) ui::SetTreeItemHasChildren(Handle(), parent, true);
  if (ui::HTreeItem node = AddNode(parent, bbh)) SelectItem(node);
}

ui::HTreeItem TRpTreeBrowser::FindNode(const std::string& id, const std::string& type_) const {
  // Only nodes already loaded can be found; units below a group that was never expanded are not
  // among them.
  for (ui::HTreeItem n : AllNodes())
    if (const model::TBbh* b = NodeBbh(n); b && b->id == id && b->type_ == type_) return n;
  return nullptr;
}

std::vector<ui::HTreeItem> TRpTreeBrowser::AllNodes() const {
  // The handles are collected first, so callers work on a fixed list and not inside the control's
  // own walk.
  std::vector<ui::HTreeItem> out;
  ForEachItem(nullptr, true, [&](ui::HTreeItem item) { out.push_back(item); });
  return out;
}

core::Ref<core::IIterator> TRpTreeBrowser::GetCheckedBbhs() {
  std::vector<model::TBbh> out;
  // Checked units are gathered from loaded nodes only, so checking a group that was never expanded
  // yields the group itself and none of the units below it.
  for (ui::HTreeItem n : AllNodes())
    if (const model::TBbh* b = NodeBbh(n); b && IsItemChecked(n)) out.push_back(*b);
  return MakeBbhIterator(std::move(out));
}

core::Ref<core::IIterator> TRpTreeBrowser::GetAllBbhs() {
  std::vector<model::TBbh> out;
  for (ui::HTreeItem n : AllNodes())
    if (const model::TBbh* b = NodeBbh(n)) out.push_back(*b);
  return MakeBbhIterator(std::move(out));
}

void TRpTreeBrowser::GetBookmarks(std::vector<int>& out) {
  for (ui::HTreeItem n : AllNodes())
    if (const model::TBbh* b = NodeBbh(n)) out.push_back(b->bm);
}

void TRpTreeBrowser::GetCheckedBookmarks(std::vector<int>& out) {
  for (ui::HTreeItem n : AllNodes())
    if (const model::TBbh* b = NodeBbh(n); b && IsItemChecked(n)) out.push_back(b->bm);
}

bool TRpTreeBrowser::GetCurrentBbh(model::TBbh& out) {
  const model::TBbh* b = NodeBbh(Selected());
  if (!b) return false;
  out = *b;
  return true;
}

void TRpTreeBrowser::DeleteCurrent() {
  ui::HTreeItem selected = Selected();
  if (!selected) return;
  SendMessage(Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(selected));
  // After a deletion the control may select another node by itself. Only when nothing is selected
  // is the change to no unit reported here.
  if (!Selected()) ChangeToNone();
}

void TRpTreeBrowser::UpdateCurrentBbh(const std::string&) {
  ui::HTreeItem selected = Selected();
  if (const model::TBbh* b = NodeBbh(selected)) SetItemText(selected, NodeText(*b));
}

int TRpTreeBrowser::GetCheckedCount() {
  int n = 0;
  for (ui::HTreeItem item : AllNodes())
    if (IsItemChecked(item)) ++n;
  return n;
}

int TRpTreeBrowser::GetCount() { return static_cast<int>(AllNodes().size()); }

void TRpTreeBrowser::Clear() {
  TEventsOff off(eventsOn_);
  TTreeview::Clear();
  nodes_.clear();
  expandedOnce_.clear();
  clicked_ = nullptr;
}

void TRpTreeBrowser::SelectAll(bool) { throw core::Exception("TRpTreeBrowser to do"); }

void TRpTreeBrowser::DeleteChecked() {
  ui::HTreeItem before = Selected();
  {
    TEventsOff off(eventsOn_);
    std::vector<ui::HTreeItem> level;
    // Each level is copied to a vector before anything is deleted, since a deleted node can no
    // longer be asked for its next sibling.
    for (ui::HTreeItem n = Root(); n; n = NextSibling(n)) level.push_back(n);
    while (!level.empty()) {
      std::vector<ui::HTreeItem> next;
      for (ui::HTreeItem n : level) {
        if (IsItemChecked(n)) {
          // Deleting a node takes its whole subtree, so its children are not queued. Only children
          // of nodes that stay are looked at in the next round; an unchecked child of a checked
          // group goes with the group.
          SendMessage(Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(n));
        } else {
          for (ui::HTreeItem c = FirstChild(n); c; c = NextSibling(c)) next.push_back(c);
        }
      }
      level = std::move(next);
    }
  }
  ui::HTreeItem after = Selected();
  // The hook is told only if the selected node changed. The change starts from empty ids, and its
  // answer is ignored.
  if (after != before) {
    const model::TBbh* b = NodeBbh(after);
    try {
      manager_.AskUnitChange("", "", b ? b->id : "", b ? b->type_ : "");
    } catch (const std::exception&) {
      // The deleted unit is gone whatever the workspace answers.
    }
  }
}

void TRpTreeBrowser::CheckChildren(ui::HTreeItem parent, bool recursive) {
  // This only adds checks: nodes checked earlier elsewhere stay checked.
  ForEachItem(parent, recursive, [&](ui::HTreeItem item) { SetItemChecked(item, true); });
}

void TRpTreeBrowser::CheckAll(bool checked) {
  for (ui::HTreeItem n : AllNodes()) SetItemChecked(n, checked);
}

bool TRpTreeBrowser::ClickedIsSummary() const {
  const model::TBbh* b = NodeBbh(clicked_);
  return b && b->type_ == "9";
}

void TRpTreeBrowser::RunAdd(const std::string& btype) {
  const model::TBbh* b = NodeBbh(clicked_);
  // Needs both a commander and a clicked node, whose id becomes the new unit's upid. The node is
  // not created here; the command's receiver decides what happens.
  if (!target_ || !b) return;
  std::string params;
  core::PutParam(&params, "upid", b->id);
  core::PutParam(&params, "btype", btype);
  std::string result;
  target_->Execute(this, "addBbh " + params, result);
}

void TRpTreeBrowser::Execute(vcl::TObject*, const std::string& command, std::string& result) {
  result.clear();
  const std::string name = text::AnsiLowerCase(command);
  if (name == "treeaddsubjc") RunAdd("0");
  else if (name == "treeaddsubhz") RunAdd("9");
  else if (name == "treeselectall") CheckAll(true);
  else if (name == "treecancelselect") CheckAll(false);
  else if (name == "treeselectsibling") {
    if (clicked_) {
      ui::HTreeItem parent = ParentItem(clicked_);
      if (parent) CheckChildren(parent, false);
      else
        for (ui::HTreeItem n = Root(); n; n = NextSibling(n)) SetItemChecked(n, true);
    }
  } else if (name == "treeselectallsub") {
    if (ClickedIsSummary()) CheckChildren(clicked_, true);
  } else if (name == "treeselectdirectsub") {
    if (ClickedIsSummary()) CheckChildren(clicked_, false);
  }
}

bool TRpTreeBrowser::GetCommandState(vcl::TObject*, const std::string& command) {
  const std::string name = text::AnsiLowerCase(command);
  // Adding below a node or checking what is below it makes sense for a summary unit only, so these
  // items follow the type of the clicked node.
  if (name == "treeaddsubjc" || name == "treeaddsubhz" || name == "treeselectallsub" ||
      name == "treeselectdirectsub")
    return ClickedIsSummary();
  if (name == "treeselectsibling") return clicked_ != nullptr;
  return true;
}

}  // namespace tw::view
