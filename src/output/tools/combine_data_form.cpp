#include "output/tools/combine_data_form.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "core/exception.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/report/report.h"
#include "model/task/data/define_task_dataset.h"
#include "model/task/rights/bbh_permission.h"
#include "model/task/rights/typed_cells.h"
#include "model/task/task.h"
#include "output/tools/three_way_merge.h"
#include "output/tools/tool_templates.h"
#include "platform/text/gbk.h"
#include "platform/win/win.h"
#include "ui/dialogs/dlg_res.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/trees/check_tree_view.h"
#include "ui/trees/tree_functions.h"
#include "ui/window_utils.h"

using namespace win;

namespace tw::output {
namespace {

DialogTemplate CombineTemplate() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  t.exStyle = WS_EX_TOPMOST;
  t.cx = 293;
  t.cy = 189;
  t.caption = "数据合并";
  const DWORD button = WS_VISIBLE | WS_TABSTOP;
  t.items = {
      DialogItem{WC_BUTTON, "全选(&A)", kCombineSelectAll, button, 0, 6, 168, 50, 14},
      DialogItem{WC_BUTTON, "全不选(&N)", kCombineSelectNone, button, 0, 60, 168, 50, 14},
      DialogItem{WC_BUTTON, "确定(&O)", IDOK, button | BS_DEFPUSHBUTTON, 0, 180, 168, 50, 14},
      DialogItem{WC_BUTTON, "取消(&C)", IDCANCEL, button, 0, 236, 168, 50, 14},
  };
  return t;
}

std::string ShownValue(const std::string& value) { return value.empty() ? "空" : value; }

std::string ReportCaption(const model::TReport& report) {
  if (!report.Alias.empty()) return report.Name + "(" + report.Alias + ")";
  if (!report.Caption.empty()) return report.Name + "(" + report.Caption + ")";
  return report.Name;
}

// The record sets of a report in both sets, when both hold records.
bool BothSets(model::TTaskDataSet& server, model::TTaskDataSet& local, const std::string& report,
              core::Ref<model::IDataset>* serverSet, core::Ref<model::IDataset>* localSet) {
  *serverSet = server.FindDataset(report);
  *localSet = local.FindDataset(report);
  return *serverSet && *localSet && (*serverSet)->RecordCount() > 0 && (*localSet)->RecordCount() > 0;
}

// The value of a field in a report's record set, "" when the set holds no record.
std::string ValueIn(model::TTaskDataSet* sets, const std::string& report, const std::string& field) {
  core::Ref<model::IDataset> set = sets ? sets->FindDataset(report) : core::Ref<model::IDataset>();
  return set && set->RecordCount() > 0 ? set->GetStringByName(field) : std::string();
}

class TFrmComeBineData : public ui::TModalDlg {
 public:
  TFrmComeBineData(model::TTask& task, model::TTaskDataSet& server, model::TTaskDataSet& local,
                   model::TTaskDataSet* base, const std::set<std::string>* herReports)
      : TModalDlg(nullptr, RegisteredToolTemplate(kCombineTemplate, CombineTemplate)),
        task_(task),
        server_(server),
        local_(local),
        base_(base),
        herReports_(herReports) {}

 protected:
  void DoInitDialog() override {
    // The list scrolls where its lines are more, or longer, than its place.
    tree_ = ui::TWindow::Make<ui::TCheckTreeView>(Handle(), WS_EX_CLIENTEDGE,
                                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | WS_VSCROLL | WS_HSCROLL |
                                                      TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                                      TVS_SHOWSELALWAYS);
    SetWindowLong(tree_->Handle(), GWL_ID, kCombineTree);
    // It fills the form down to a small gap above the buttons' row.
    const RECT buttons = ui::GetWindowBoundsRect(GetDlgItem(Handle(), IDOK));
    ui::SetWindowBounds(tree_->Handle(), 0, 0, ui::GetWindowClientWidth(Handle()),
                        std::max<int>(0, buttons.top - (buttons.bottom - buttons.top) / 2));
    BuildTree();
    // Her work is in the list: the keyboard starts there, on its first line. The list is a group
    // of its own, so the arrows on a button move among the buttons and never into the list.
    if (ui::HTreeItem first = ui::GetNextTreeItem(tree_->Handle(), nullptr, TVGN_ROOT)) tree_->SelectItem(first);
    StartFocusAt(tree_->Handle());
  }

  void DoCommand(int notifyCode, int id, HWND) override {
    if (notifyCode != BN_CLICKED || (id != kCombineSelectAll && id != kCombineSelectNone)) return;
    // Every node, cells and reports alike.
    for (ui::HTreeItem root = ui::GetNextTreeItem(tree_->Handle(), nullptr, TVGN_ROOT); root;
         root = ui::GetNextTreeItem(tree_->Handle(), root, TVGN_NEXT)) {
      for (ui::HTreeItem cell = ui::GetNextTreeItem(tree_->Handle(), root, TVGN_CHILD); cell;
           cell = ui::GetNextTreeItem(tree_->Handle(), cell, TVGN_NEXT))
        tree_->SetChecked(cell, id == kCombineSelectAll);
      tree_->SetChecked(root, id == kCombineSelectAll);
    }
  }

  bool CanClose(int result) override {
    if (result != IDOK) return true;
    try {
      WriteTicked();
    } catch (const std::exception& e) {
      ui::ShowInformation(e.what(), Handle());
      return false;
    }
    return true;
  }

  void DoDestroy() override {
    records_.clear();
    rows_.clear();
    lists_.clear();
    tree_.reset();
  }

 private:
  void BuildTree() {
    records_.clear();
    rows_.clear();
    lists_.clear();
    SendMessage(tree_->Handle(), TVM_DELETEITEM, 0, 0);
    model::TBbhPermission& permission = task_.Permission();
    for (int i = 0; i < task_.GetDataReportCount(); ++i) {
      model::TReport* report = task_.GetDataReportAt(i);
      if (!report) continue;
      if (report->IsPlanar()) {
        AddListRows(*report, permission.IsReportWritable(report->Name));
        continue;
      }
      core::Ref<model::IDataset> server, local;
      if (!BothSets(server_, local_, report->Name, &server, &local)) continue;
      const bool hers = Hers(*report);
      // A report she did not change stands on her own figures: any difference is the server's.
      TUnknownBase known(hers && BaseUnknown());
      ui::HTreeItem root = nullptr;
      for (int c = 0; c < report->getDataCellCount(); ++c) {
        model::TDataCell* cell = report->getDataICell(c);
        const std::string name = cell->GetName();
        // The record sets name their fields after the cells' record-set fields.
        const std::string field = cell->GetDbFieldName();
        if (!permission.IsCellWritable(report->Name, name)) {
          local->SetStringByName(field, server->GetStringByName(field));
          continue;
        }
        // What the calculation gives is calculated again after the merge: only what people
        // typed is theirs to choose.
        if (Computed(*report, *cell)) continue;
        if (!root) root = tree_->AddNode(nullptr, ReportCaption(*report), ui::ckCheckBox)->Item();
        auto record = std::make_unique<TCombineCellNode>();
        record->Cell = cell;
        record->ServerValue = server->GetStringByName(field);
        record->LocalValue = local->GetStringByName(field);
        record->ReportName = report->Name;
        // Without a base every value counts as its side's own: a server value is ticked where the
        // local one is empty.
        const TChangedBy by = WhoChanged(hers ? ValueIn(base_, report->Name, field) : record->LocalValue,
                                         record->LocalValue, record->ServerValue);
        const std::string caption = name + "(" + cell->GetDetailName() + "): 本地" + ShownValue(record->LocalValue) +
                                    "  <-  服务器" + ShownValue(record->ServerValue) + (base_ ? ChangedByMark(by) : "");
        ui::TCheckTreeNode* node = tree_->AddNode(root, caption, ui::ckCheckBox);
        if (ServerSideByDefault(by, record->LocalValue.empty(), record->ServerValue.empty()))
          tree_->SetChecked(node->Item(), true);
        records_[node->Item()] = std::move(record);
      }
      if (root) SendMessage(tree_->Handle(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    }
  }

  // A cell the task's calculation fills for this unit (a summary unit may type its summed cells).
  bool Computed(model::TReport& report, model::TDataCell& cell) {
    return !model::IsTypedCellAt(task_, report, cell, task_.CurrentBbh.type_);
  }

  // Whether the report's local figures may hold what this user changed.
  bool Hers(const model::TReport& report) const {
    return !herReports_ || herReports_->count(text::AnsiUpperCase(report.Name)) > 0;
  }

  // The unit's rows of a list that differ between local and server, one node each under the
  // report's; a list the user may not write takes the server's rows at once.
  void AddListRows(model::TReport& report, bool writable) {
    core::Ref<model::IDataset> server = server_.FindDataset(report.Name), local = local_.FindDataset(report.Name);
    if (!server || !local) return;
    core::Ref<model::IDataset> base = base_ ? base_->FindDataset(report.Name) : core::Ref<model::IDataset>();
    // A list she did not change stands on her own rows: every difference is the server's.
    const bool hers = Hers(report);
    if (!hers) base = local;
    TUnknownBase known(hers && BaseUnknown());
    auto list = std::make_unique<TListMerge>(
        report, base.get(), *local, *server, task_.MakeBbhKey(task_.CurrentBbq, task_.CurrentBbh.id, task_.CurrentBbh.type_),
        model::FormulasSwitchedOff(task_));
    const std::vector<TListMerge::TRowChoice>& choices = list->Choices();
    if (choices.empty()) return;
    if (!writable) {
      std::vector<size_t> all(choices.size());
      for (size_t k = 0; k < all.size(); ++k) all[k] = k;
      list->TakeServerRows(all);
      return;
    }
    ui::HTreeItem root = tree_->AddNode(nullptr, ReportCaption(report), ui::ckCheckBox)->Item();
    for (size_t k = 0; k < choices.size(); ++k) {
      const TListMerge::TRowChoice& row = choices[k];
      const std::string caption = row.key + ": 本地" + ShownValue(row.localText) + "  <-  服务器" +
                                  ShownValue(row.serverText) + ChangedByMark(row.by) + UnsureMark(row.unsure);
      ui::TCheckTreeNode* node = tree_->AddNode(root, caption, ui::ckCheckBox);
      // A row whose counterpart cannot be told is the person's to decide: nothing is ticked for her.
      if (!row.unsure && ServerSideByDefault(row.by, row.localText.empty(), row.serverText.empty()))
        tree_->SetChecked(node->Item(), true);
      rows_[node->Item()] = {list.get(), k};
    }
    lists_.push_back(std::move(list));
    SendMessage(tree_->Handle(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
  }

  void WriteTicked() {
    std::map<TListMerge*, std::vector<size_t>> chosen;
    for (const auto& [item, row] : rows_)
      if (tree_->IsChecked(item)) chosen[row.first].push_back(row.second);
    for (auto& [list, rows] : chosen) list->TakeServerRows(rows);
    for (const auto& [item, record] : records_) {
      if (!tree_->IsChecked(item)) continue;
      core::Ref<model::IDataset> server, local;
      if (!BothSets(server_, local_, record->ReportName, &server, &local)) continue;
      const std::string field = record->Cell->GetDbFieldName();
      local->SetStringByName(field, server->GetStringByName(field));
    }
  }

  model::TTask& task_;
  model::TTaskDataSet& server_;
  model::TTaskDataSet& local_;
  model::TTaskDataSet* base_;
  const std::set<std::string>* herReports_;
  std::unique_ptr<ui::TCheckTreeView> tree_;
  std::map<ui::HTreeItem, std::unique_ptr<TCombineCellNode>> records_;
  std::vector<std::unique_ptr<TListMerge>> lists_;
  // The row nodes: the list and the place of the row among its choices.
  std::map<ui::HTreeItem, std::pair<TListMerge*, size_t>> rows_;
};

}  // namespace

bool ShowCombineDataDialog(model::TTask& task, model::TTaskDataSet& serverSets, model::TTaskDataSet& localSets,
                           model::TTaskDataSet* baseSets, const std::set<std::string>* herReports) {
  TFrmComeBineData form(task, serverSets, localSets, baseSets, herReports);
  return form.ShowModal() == IDOK;
}

}  // namespace tw::output
