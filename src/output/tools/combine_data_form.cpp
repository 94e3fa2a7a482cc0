#include "output/tools/combine_data_form.h"

#include <map>
#include <memory>

#include "core/exception.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/report/report.h"
#include "model/task/data/define_task_dataset.h"
#include "model/task/rights/bbh_permission.h"
#include "model/task/task.h"
#include "output/tools/tool_templates.h"
#include "platform/win/win.h"
#include "ui/dialogs/dlg_res.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/trees/check_tree_view.h"
#include "ui/trees/tree_functions.h"
#include "ui/window_utils.h"

using namespace win;

namespace tw::output {
namespace {

constexpr int kTreeHeight = 241;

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

class TFrmComeBineData : public ui::TModalDlg {
 public:
  TFrmComeBineData(model::TTask& task, model::TTaskDataSet& server, model::TTaskDataSet& local)
      : TModalDlg(nullptr, RegisteredToolTemplate(kCombineTemplate, CombineTemplate)), task_(task), server_(server), local_(local) {}

 protected:
  void DoInitDialog() override {
    tree_ = ui::TWindow::Make<ui::TCheckTreeView>(Handle(), WS_EX_CLIENTEDGE,
                                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS |
                                                      TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
    SetWindowLong(tree_->Handle(), GWL_ID, kCombineTree);
    ui::SetWindowBounds(tree_->Handle(), 0, 0, ui::GetWindowClientWidth(Handle()), kTreeHeight);
    BuildTree();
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
    tree_.reset();
  }

 private:
  void BuildTree() {
    records_.clear();
    SendMessage(tree_->Handle(), TVM_DELETEITEM, 0, 0);
    model::TBbhPermission& permission = task_.Permission();
    for (int i = 0; i < task_.GetDataReportCount(); ++i) {
      model::TReport* report = task_.GetDataReportAt(i);
      if (!report || report->IsPlanar()) continue;
      core::Ref<model::IDataset> server, local;
      if (!BothSets(server_, local_, report->Name, &server, &local)) continue;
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
        if (!root) root = tree_->AddNode(nullptr, ReportCaption(*report), ui::ckCheckBox)->Item();
        auto record = std::make_unique<TCombineCellNode>();
        record->Cell = cell;
        record->ServerValue = server->GetStringByName(field);
        record->LocalValue = local->GetStringByName(field);
        record->ReportName = report->Name;
        const std::string caption = name + "(" + cell->GetDetailName() + "): 本地" + ShownValue(record->LocalValue) +
                                    "  <-  服务器" + ShownValue(record->ServerValue);
        ui::TCheckTreeNode* node = tree_->AddNode(root, caption, ui::ckCheckBox);
        if (record->LocalValue.empty() && !record->ServerValue.empty()) tree_->SetChecked(node->Item(), true);
        records_[node->Item()] = std::move(record);
      }
      if (root) SendMessage(tree_->Handle(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    }
  }

  void WriteTicked() {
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
  std::unique_ptr<ui::TCheckTreeView> tree_;
  std::map<ui::HTreeItem, std::unique_ptr<TCombineCellNode>> records_;
};

}  // namespace

bool ShowCombineDataDialog(model::TTask& task, model::TTaskDataSet& serverSets, model::TTaskDataSet& localSets) {
  TFrmComeBineData form(task, serverSets, localSets);
  return form.ShowModal() == IDOK;
}

}  // namespace tw::output
