// The fixed report editor: storing values with their consequences, clearing, undo and redo.
#include "view/report/report_editor.h"

#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "model/report/report_fields.h"
#include "model/report/report_managers.h"
#include "ui/dialogs/message_boxes.h"
#include "view/report/report_view_owner.h"

namespace tw::view {

TReportEditor::TReportEditor(win::HWND parent) : TAbstractReportEditor(parent) {}

TReportEditor::~TReportEditor() { TruncateUndo(0); }

void TReportEditor::SetReport(model::TReport* report, bool ownDrawing) {
  TAbstractReportEditor::SetReport(report, ownDrawing);
  // data_ is null for a report that is not a TDataReport; values are then read from and written to
  // the cells themselves.
  data_ = dynamic_cast<model::TDataReport*>(report);
}

// A cell shown here that belongs to another report (a linked cell).
static bool IsForeign(model::TContextCell& cell, model::TReport* report) {
  // A linked cell drawn from this same report does not count as foreign.
  return cell.ShowsLinkedCell() && cell.DrawReport() != report;
}

std::string TReportEditor::GetCellValue(model::TContextCell& cell) {
  // Own data cells are read by name from the report's data; foreign and other cells answer for
  // themselves.
  if (data_ && cell.IsDataCell() && !IsForeign(cell, Report()))
    return data_->GetStringByName(cell.GetName());
  return cell.GetValue();
}

// False when a picture or attachment cell keeps its value (only clearing is taken, after Yes).
bool TReportEditor::StoreIntoData(model::TContextCell& cell, const std::string& value) {
  // The caller has checked that data_ and ShownData() are not null. For these two types a
  // non-empty value is refused, and an already empty cell is accepted without a question.
  const char type = cell.ShownData()->GetDataType();
  if (type == 'G' || type == 'A') {
    if (!value.empty()) return false;
    const std::string current = data_->GetStringByName(cell.GetName());
    if (current.empty()) return true;
    std::string caption;
    model::GetDataTypeCaption(type, caption);
    if (!ui::ConfirmYesNo("是否删除" + caption + "表元" + cell.GetName() + "的数据？", Handle()))
      return false;
  }
  data_->SetStringByName(cell.GetName(), value);
  return true;
}

void TReportEditor::SetCellValue(model::TContextCell& cell, const std::string& typed) {
  model::TDataCell* shown = cell.ShownData();
  std::string value = typed;
  const bool file = shown && shown->IsFileCell();
  const char type = shown ? shown->GetDataType() : ' ';
  // File cells of other types skip the comparison, the before-change event and the undo entry.
  if (!file || type == 'G' || type == 'A') {
    if (GetCellValue(cell) == value || !FireBeforeCellChange(cell, value)) return;
    // Must come before the store, because the entry reads the value the cell has now.
    AddUndoEntry(cell);
  }
  model::TReport* report = Report();
  const bool foreign = IsForeign(cell, report);
  model::TReport* owning = foreign ? cell.DrawReport() : report;
  // Copied now, because the cell is looked up again by this name after storing and recalculating.
  const std::string name = cell.GetName();
  bool stored = true;
  // There are three ways to store: own data through data_, a foreign cell into the report that
  // owns it, and the rest directly into the cell. The foreign way also recalculates with the
  // owning report's formula manager, which is why the block further down leaves foreign cells out.
  if (data_ && shown && !foreign) {
    stored = StoreIntoData(cell, value);
  } else if (foreign && owning) {
    if (auto* rp = dynamic_cast<model::TDataReport*>(owning)) rp->SetStringByName(name, value);
    if (model::IReportExpMgr* exp = owning->GetExpMgr()) {
      exp->RecalcDependents(name);
      RepaintCells(exp->GetDependentCellNames(name, false));
    }
  } else {
    cell.SetValue(value);
  }
  if (!ReadOnly() && !foreign && report) {
    if (model::IReportExpMgr* exp = report->GetExpMgr()) {
      exp->RecalcDependents(name);
      RepaintCells(exp->GetDependentCellNames(name, false));
    }
  }
  SetModified(true);
  if (auto* rp = dynamic_cast<model::TDataReport*>(owning)) rp->SetModified(true);
  if (Owner() && owning) Owner()->ReportValueStored(*owning);
  if (model::TContextCell* again = Draw() ? Draw()->getContextCellByName(name) : nullptr)
    if (stored && OnCellChanged) OnCellChanged(this, *again, value);
  // A foreign change is announced in both reports: a change of B2 in a report named R reaches R as
  // B2 and this report as R->B2.
  if (foreign && owning && report) {
    owning->NotifyCellDataChanged(name);
    report->NotifyCellDataChanged(owning->Name + "->" + name);
  } else if (report) {
    report->NotifyCellDataChanged(name);
  }
}

void TReportEditor::ClearCell(model::TContextCell& cell) {
  std::string reason;
  if (!CanChangeCell(&cell, reason, false, true)) return;
  SetCellValue(cell, {});
  // The cell is found again by name instead of using the reference from before the store.
  if (model::TContextCell* again = Draw()->getContextCellByName(cell.GetName())) RepaintCell(*again);
}

void TReportEditor::ClearSelectedCells() {
  if (!Draw()) return;
  // The group makes all the clears one undo step. It is closed on an exception too, since an open
  // group would go on collecting later edits.
  BeginUndoGroup();
  try {
    // A copy of the names, resolved one by one, keeps the loop independent of changes to the
    // selection; names that no longer have a cell are skipped.
    const std::vector<std::string> names = Selection();
    for (const std::string& name : names)
      if (model::TContextCell* cell = Draw()->getContextCellByName(name)) ClearCell(*cell);
  } catch (...) {
    EndUndoGroup();
    throw;
  }
  EndUndoGroup();
}

void TReportEditor::ClearAllCells() {
  model::TReport* report = Report();
  if (!report || !Draw()) return;
  BeginUndoGroup();
  try {
    for (int i = 0; i < report->getDataCellCount(); ++i) {
      // Data cells without a cell in the drawing are passed over. One Invalidate at the end
      // replaces the repaint ClearCell does for each cell.
      model::TContextCell* cell = Draw()->FindContextCell(report->getDataICell(i));
      std::string reason;
      if (cell && CanChangeCell(cell, reason, false, true)) SetCellValue(*cell, {});
    }
  } catch (...) {
    EndUndoGroup();
    throw;
  }
  EndUndoGroup();
  Invalidate();
}

void TReportEditor::Recalculate(core::IProgress* progress) {
  if (Report() && Report()->GetExpMgr()) Report()->GetExpMgr()->CalcAll(progress);
  SetModified(true);
  RefreshViews();
}

bool TReportEditor::CanSelectCell(model::TContextCell* cell) {
  std::string reason;
  // The base check runs first, so a cell it refuses does not reach CanChangeCell.
  return TAbstractReportEditor::CanSelectCell(cell) && CanChangeCell(cell, reason, false, true);
}

// ---- undo

void TReportEditor::AddUndoEntry(model::TContextCell& cell) {
  if (!undoEnabled_) return;
  // undoIndex_ is the last step in effect, and the steps after it wait for Redo. With three steps
  // and one Undo it is 1, so a new edit drops step 2 and takes its place.
  TruncateUndo(undoIndex_ + 1);
  TUndoEntry entry{cell.GetName(), GetCellValue(cell)};
  if (groupOpen_) {
    group_.push_back(std::move(entry));
    return;
  }
  undo_.push_back(TUndoStep{std::move(entry)});
  undoIndex_ = static_cast<int>(undo_.size()) - 1;
}

void TReportEditor::EndUndoGroup() {
  groupOpen_ = false;
  // A group in which nothing changed leaves no empty step behind.
  if (group_.empty()) return;
  undo_.push_back(std::move(group_));
  group_.clear();
  undoIndex_ = static_cast<int>(undo_.size()) - 1;
}

// Keeps the first steps up to the given count and leaves undoIndex_ alone. The upper bounds in
// CanUndo and CanRedo cover an index beyond the shortened list, and the next added step sets it
// anew.
void TReportEditor::TruncateUndo(int first) {
  if (first < 0) first = 0;
  if (first < static_cast<int>(undo_.size())) undo_.resize(static_cast<size_t>(first));
}

bool TReportEditor::CanUndo() { return undoIndex_ >= 0 && undoIndex_ < UndoCount(); }
bool TReportEditor::CanRedo() { return undoIndex_ + 1 >= 0 && undoIndex_ + 1 < UndoCount(); }

// Undo applies the step at the index and then moves back; Redo moves forward first, so it meets
// the same step.
void TReportEditor::Undo() {
  if (!CanUndo()) return;
  ApplyUndoStep(undo_[static_cast<size_t>(undoIndex_)]);
  --undoIndex_;
}

void TReportEditor::Redo() {
  if (!CanRedo()) return;
  ++undoIndex_;
  ApplyUndoStep(undo_[static_cast<size_t>(undoIndex_)]);
}

void TReportEditor::ApplyUndoStep(TUndoStep& step) {
  if (step.empty() || !Draw()) return;
  // Recording is off because SetCellValue would otherwise add entries and cut the list that holds
  // this very step. It must be switched on again on every way out.
  undoEnabled_ = false;
  try {
    UnselectAll();
    SetFocusCell(step.front().CellName);
    AddToSelection(step.front().CellName);
    for (TUndoEntry& entry : step) {
      model::TContextCell* cell = Draw()->getContextCellByName(entry.CellName);
      if (!cell) continue;
      // Read before the store for the swap: after a change from 5 to 8 the entry holds 5; Undo
      // puts 5 back and keeps 8 for Redo.
      const std::string before = GetCellValue(*cell);
      SetCellValue(*cell, entry.Value);
      if ((cell = Draw()->getContextCellByName(entry.CellName))) RepaintCell(*cell);
      entry.Value = before;
    }
  } catch (...) {
    undoEnabled_ = true;
    throw;
  }
  undoEnabled_ = true;
}

}  // namespace tw::view
