// Master/detail between a fixed form report ("src") and a variable-length list report ("dest"),
// both shown as in-place editors inside the current view: the form shows and edits one record of
// the list; before the list moves on, the form's edits can be stored into that record.
#include "core/commander.h"
#include "core/exception.h"
#include "core/key_value.h"
#include "core/number_text.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/report/data_report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "ui/dialogs/message_boxes.h"
#include "view/book/task_book.h"
#include "view/planar/report_editor2.h"
#include "view/planar/rp_db_grid.h"

namespace tw::view {

namespace {

constexpr const char* kSaveQuestion = "数据没有保存,是否需要保存？";
// Looked for anywhere in a command's answer, not just at its start.
constexpr const char* kFailureMark = "EXCEPTION";

bool IsNumberType(const model::TDataCell& cell) {
  const char type = cell.GetDataType();
  return type == 'I' || type == 'N';
}

// The record set's position is put back however the scope ends.
class TKeepRecNo {
 public:
  explicit TKeepRecNo(model::IDataset& rows) : rows_(rows), saved_(rows.GetRecNo()) {}
  ~TKeepRecNo() { rows_.SetRecNo(saved_); }
  TKeepRecNo(const TKeepRecNo&) = delete;
  TKeepRecNo& operator=(const TKeepRecNo&) = delete;

 private:
  model::IDataset& rows_;
  int saved_;
};

// The list's "MasterRecNo" holds the form row while the form is compared with it.
class TMasterRecNoScope {
 public:
  TMasterRecNoScope(model::TReport2& list, int recNo) : list_(list), saved_(list.MasterRecNo) {
    list.MasterRecNo = recNo;
  }
  ~TMasterRecNoScope() { list_.MasterRecNo = saved_; }
  TMasterRecNoScope(const TMasterRecNoScope&) = delete;
  TMasterRecNoScope& operator=(const TMasterRecNoScope&) = delete;

 private:
  model::TReport2& list_;
  int saved_;
};

}  // namespace

// What a link text resolves to. The pointers are borrowed from the task's reports, and Rows can be
// null even after a successful resolve.
struct TRpTaskBook::TMasterDetail {
  std::string Src, Dest;
  model::TReport* Form = nullptr;
  model::TReport2* List = nullptr;
  model::IDataset* Rows = nullptr;
};

// Reads both report names from the link text and finds them in the task. The list must be planar
// and its report a TReport2. The record set is not part of the result, so callers test Rows
// themselves.
bool TRpTaskBook::ResolveMasterDetail(const std::string& linkText, TMasterDetail& link) {
  if (linkText.empty() || !task_) return false;
  core::LoadParam(linkText, "src", &link.Src);
  core::LoadParam(linkText, "dest", &link.Dest);
  model::TReportProxy* form = task_->FindReportProxy(link.Src);
  model::TReportProxy* list = task_->FindReportProxy(link.Dest);
  if (!form || !list || !list->IsPlanar()) return false;
  link.Form = form->GetReport();
  link.List = dynamic_cast<model::TReport2*>(list->GetReport());
  link.Rows = list->Dataset().get();
  return link.Form && link.List;
}

// Names are compared in upper case, as SetFormRow stores them; a form never set gives -1, the same
// as one reset by ListRowsDeleted.
int TRpTaskBook::FormRow(const std::string& formReport) const {
  const std::string key = text::AnsiUpperCase(formReport);
  for (const auto& [name, recNo] : formRows_)
    if (name == key) return recNo;
  return -1;
}

void TRpTaskBook::SetFormRow(const std::string& formReport, int recNo) {
  const std::string key = text::AnsiUpperCase(formReport);
  for (auto& [name, row] : formRows_)
    if (name == key) {
      row = recNo;
      return;
    }
  formRows_.emplace_back(key, recNo);
}

// A form without data cells counts as empty; a cell holding "0" counts as filled.
bool TRpTaskBook::IsFormEmpty(model::TReport& form) {
  for (int i = 0; i < form.getDataCellCount(); ++i)
    if (!form.getDataICell(i)->GetValue().empty()) return false;
  return true;
}

// Compares the form's cells with the fields of record recNo. The caller first puts the form row
// into the list's MasterRecNo. A record that cannot be reached counts as no difference, so no
// question is asked for it.
bool TRpTaskBook::FormDiffersFromRow(TMasterDetail& link, int recNo) {
  if (link.List->MasterRecNo == -1 || !link.Rows) return false;
  // Reading the fields moves the shared record set; this puts it back on every return below.
  TKeepRecNo keep(*link.Rows);
  if (!link.Rows->SetRecNo(recNo)) return false;
  for (int i = 0; i < link.Form->getDataCellCount(); ++i) {
    model::TDataCell& cell = *link.Form->getDataICell(i);
    const std::string field = cell.GetDbFieldName();
    // Form cells without a field, or whose field the list does not show, are not compared.
    model::TDataCell* listCell = field.empty() ? nullptr : link.List->FindCellByDbFieldName(field);
    if (!listCell) continue;
    // A calculated list cell is the list's business, unless it is part of the row's key.
    if (listCell->CellExp() && !link.List->IsKeyCell(listCell->GetName())) continue;
    const std::string stored = link.Rows->GetStringByName(field);
    // Two number cells compare by value, so a stored "1.50" and a typed "1.5" are no edit; other
    // cells compare as exact text.
    const bool differs = IsNumberType(cell) && IsNumberType(*listCell)
                             ? core::ParseFloatDef(stored, 0) != core::ParseFloatDef(cell.GetValue(), 0)
                             : stored != cell.GetValue();
    if (differs) return true;
  }
  return false;
}

// True lets the list move on, also when there was nothing to store or the user declined. The
// focused view must be the list itself.
bool TRpTaskBook::SaveMasterDetailRow(core::ICommander* commander, const std::string& linkText) {
  auto* list = dynamic_cast<TReportEditor2*>(GetFocusedView());
  TMasterDetail link;
  if (linkText.empty() || !list || !ResolveMasterDetail(linkText, link)) return true;
  TRpDBGrid& grid = list->Grid();
  const int row = grid.GetCurRow();
  // No question when the clicked row has record number -1 or is the row the list was already on.
  if (grid.GetRowRecNo(row) == -1 || row == grid.GetPrevRow()) return true;
  // The form row picks the command: 3 compares with record 3 and may update it, 0 may append a
  // filled form as a new row, and -1 does neither.
  const int formRow = FormRow(link.Src);
  std::string command;
  {
    // The block ends before the command runs, so the list has its own MasterRecNo back by then.
    TMasterRecNoScope scope(*link.List, formRow);
    if (formRow > 0 && FormDiffersFromRow(link, formRow) && ui::ConfirmYesNo(kSaveQuestion, Handle()))
      command = "UpdatePlanarRow masterdetail=true;" + linkText;
    else if (formRow == 0 && !IsFormEmpty(*link.Form) && ui::ConfirmYesNo(kSaveQuestion, Handle()))
      command = "appendrow masterdetail=true;" + linkText;
  }
  if (command.empty() || !commander) return true;
  std::string answer;
  try {
    commander->Execute(this, command, answer);
  } catch (const core::Exception& e) {
    // A thrown error gets the same mark as a failed answer, so the one check below handles both.
    answer = std::string(kFailureMark) + " " + e.what();
  }
  const size_t failed = answer.find(kFailureMark);
  if (failed == std::string::npos) return true;
  // The form stays on its row with the edits; the user learns why.
  std::string message = answer.substr(failed + std::string(kFailureMark).size());
  // "EXCEPTION disk full" is shown as "disk full"; a bare "EXCEPTION" leaves nothing, so the whole
  // answer is shown instead.
  if (!message.empty() && message[0] == ' ') message.erase(0, 1);
  ui::ShowErrorText(message.empty() ? answer : message, Handle());
  return false;
}

// With the form row at -1, SaveMasterDetailRow neither updates nor appends until a row is shown in
// the form again.
void TRpTaskBook::ListRowsDeleted(model::TReport& list) {
  const std::string form = list.GetMasterDetailSource();
  if (!form.empty()) SetFormRow(form, -1);
}

void TRpTaskBook::ShowPlanarRowInForm(const std::string& linkText) {
  TMasterDetail link;
  if (!current_ || !ResolveMasterDetail(linkText, link)) return;
  auto* list = dynamic_cast<TReportEditor2*>(FindInplaceEditor(current_->Handle(), link.Dest));
  if (!list) return;
  TRpDBGrid& grid = list->Grid();
  const int current = grid.GetRowRecNo(grid.GetCurRow());
  const int previous = grid.GetRowRecNo(grid.GetPrevRow());
  // With MasterRecNo at -1 no values are copied into the form, but the form row is still recorded
  // and the views still refresh.
  const bool copy = link.List->MasterRecNo != -1;
  // With current 5 and previous 3 the form row becomes 5, or 3 again if record 5 cannot be
  // reached. With current 0 and previous 3 it becomes 0 and the form is emptied. With neither
  // above 0 the form is left alone.
  if (current > 0) {
    if (!link.Rows || !link.Rows->SetRecNo(current)) {
      if (link.Rows && previous > 0) link.Rows->SetRecNo(previous);
      SetFormRow(link.Src, previous);
      return;
    }
    // The record set stays on this record on purpose: the loop below reads the field values from
    // it.
    SetFormRow(link.Src, current);
  } else if (previous > 0) {
    // A new row without a record: the form starts empty, never on the previous record.
    SetFormRow(link.Src, 0);
  } else {
    return;
  }
  for (int i = 0; i < link.Form->getDataCellCount(); ++i) {
    model::TDataCell& cell = *link.Form->getDataICell(i);
    const std::string field = cell.GetDbFieldName();
    // Form cells that match no list field keep their values, even when the form is emptied for a
    // new row.
    if (field.empty() || !link.List->FindCellByDbFieldName(field)) continue;
    if (current <= 0)
      cell.SetValue("");
    else if (copy)
      cell.SetValue(link.Rows->GetStringByName(field));
  }
  // Refreshed only after all cells are set; the form may have no editor in the current view, and
  // its report is updated all the same.
  if (TAbstractReportEditor* form = FindInplaceEditor(current_->Handle(), link.Src)) form->RefreshViews();
  current_->Invalidate();
}

}  // namespace tw::view
