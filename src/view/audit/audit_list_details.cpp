// The details of the selected audit line: the text, and where notes are allowed, the notes.
#include "core/string_map.h"
#include "model/report/report.h"
#include "model/task/task.h"
#include "model/task/audit/audit_detail.h"
#include "model/task/audit/audit_setup.h"
#include "platform/vcl/string_list.h"
#include "ui/dialogs/info_form.h"
#include "ui/dialogs/message_boxes.h"
#include "view/audit/audit_detail_dlg.h"
#include "view/audit/audit_list_view.h"

namespace tw::view {

// Builds the text from the visible columns and the stored line, following the task's show options.
// An empty result means no valid selection, and cmddetails relies on that to skip the dialog.
std::string TAuditListView::DetailsText() {
  const int item = FirstSelected();
  if (item < 0 || item >= GetItemCount()) return {};
  using P = engine::TAuditShowPart;
  const engine::TCheckResultItem& line = *Lines_[item];
  auto col = [&](int c) { return TListView::GetItemText(item, c); };
  const std::string nl = "\r\n";
  std::string text = "报表:  " + col(kColReport) + nl;
  if (ShowOption(P::ReportDetail)) text += "报表详细名称:  " + col(kColReportDetail) + nl;
  // The stored message wins over the column, since for row results the column also has the key
  // texts appended.
  text += "出错信息:  " + (line.message.empty() ? col(kColMessage) : line.message) + nl;
  if (ShowOption(P::DetailFormula) && !col(kColFormula).empty())
    text += "审核公式:  " + col(kColFormula) + nl;
  text += "审核类型:  " + col(kColKind) + nl + nl;
  // A line with its own detail text shows that; otherwise the left, right and difference values
  // stand in, and only when at least one of them is filled.
  if (!line.infoDetail.empty()) {
    model::TReport* rp = FindReport(line.reportName);
    if (rp && rp->AddProps().getValueDef("showkeyinauditdetail", "") == "true")
      text += "审核不通过的数据的关键字信息如下：" + nl + PlanarKeys_ + nl;
    text += "审核详细信息:" + nl + line.infoDetail + nl;
  } else {
    text += "审核详细信息:" + nl;
    if (ShowOption(P::Values) &&
        !(col(kColLeft).empty() && col(kColRight).empty() && col(kColDifference).empty()))
      text += "左边:  " + col(kColLeft) + nl + "右边:  " + col(kColRight) + nl +
              "左右差额:  " + col(kColDifference) + nl;
  }
  if (ShowOption(P::Values)) text += "相关表元:  " + col(kColCells) + nl;
  return text;
}

// Indexes Lines_ without a check, so it may run only with a valid selection; a non-empty
// DetailsText guarantees that.
void TAuditListView::ShowDetails(const std::string& text) {
  const int item = FirstSelected();
  engine::TCheckResultItem& line = *Lines_[item];
  model::TTask* task = Task_;
  // Notes need a task, a writable workspace, a unit that requires notes and a line that permits
  // them. If one of these fails, the text is shown read-only.
  const bool notesAllowed =
      task && !Host_->IsReadOnly() && task->NeedAuditNoteForUnit() && line.canEditNote;
  if (!notesAllowed) {
    ui::ShowInfoForm(text, "审核详细信息");
    return;
  }
  const model::TAuditLineInfo info{line.reportName, line.kind,    line.formula,
                                   line.message,    line.summary, line.tag};
  try {
    vcl::TStringList notes, lengths;
    // The first argument picks the direction: false fills notes from the task here, true stores
    // them after the dialog.
    task->SaveAuditNote(false, notes, info, line.reportName);
    task->GetAuditDetail()->GetNoteLengths(&lengths);
    Host_->SetNoteEditing(true);
    bool confirmed = false;
    // Note editing must be switched off on every way out, so an exception resets it here and is
    // then rethrown to the outer handler, which shows its message.
    try {
      TfrmAuditDetail dialog;
      confirmed = dialog.Execute(*task, line.reportName, text, lengths, notes, line);
    } catch (...) {
      Host_->SetNoteEditing(false);
      throw;
    }
    Host_->SetNoteEditing(false);
    if (!confirmed) return;
    task->SaveAuditNote(true, notes, info, line.reportName);
    // Clearing every note leaves an empty list, which also takes the noted flag off the line.
    line.noted = notes.Count() > 0;
    Host_->RefreshReport(task->GetAuditDetailRpt());
  } catch (const std::exception& e) {
    ui::ShowErrorText(e.what());
  }
}

}  // namespace tw::view
