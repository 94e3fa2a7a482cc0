/*
 * Builds a tree of locks from an operator list and looks cells up in it. FillFromOperators walks
 * the operators in order into the unit, its reports and their cells, then ApplyUnitDefault settles
 * the reports left without an operator id. GetLockStatus answers from the most specific entry,
 * cell before report before unit, unless Mode_ decides first, and GetReportLockState counts those
 * answers over a report's data cells. SetTask and SetOperators must come before EnsureLockInfo,
 * and that before Rebuild, which fills nothing while there is no tree.
 */
#include "model/task/rights/lock_processor.h"

#include <iterator>
#include <vector>

#include "core/key_value.h"
#include "model/cell.h"
#include "model/defs/lock_parser.h"
#include "model/prop_text.h"
#include "model/report/report.h"
#include "model/task/task_reports.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

// The trimmed, non-empty ids of a comma-separated list.
std::vector<std::string> CellIds(const std::string& list) {
  std::vector<std::string> pieces, ids;
  core::SplitToArray(&pieces, list, ",");
  for (const std::string& piece : pieces)
    if (std::string id = TrimText(piece); !id.empty()) ids.push_back(std::move(id));
  return ids;
}

}  // namespace

bool TNameLess::operator()(const std::string& a, const std::string& b) const {
  return text::AnsiCompareText(a, b) < 0;
}

// ---- TRpLockInfo

TCellLockInfo* TRpLockInfo::FindCell(const std::string& idText) {
  auto it = Cells_.find(idText);
  return it == Cells_.end() ? nullptr : &it->second;
}

void TRpLockInfo::AddCell(TCellLockInfo cell) {
  // The key is copied out first, because the cell is moved in the emplace call and its IdText
  // cannot be relied on after that.
  const std::string key = cell.IdText;
  Cells_.emplace(key, std::move(cell));
}

// ---- TBbhLockInfo2

TRpLockInfo* TBbhLockInfo2::FindReport(const std::string& name) {
  auto it = Reports_.find(name);
  return it == Reports_.end() ? nullptr : it->second.get();
}

TRpLockInfo* TBbhLockInfo2::GetReport(int index) {
  if (index < 0 || index >= ReportCount()) return nullptr;
  return std::next(Reports_.begin(), index)->second.get();
}

TRpLockInfo& TBbhLockInfo2::EnsureReport(const std::string& name) {
  auto& entry = Reports_[name];
  // Indexing leaves a null entry for a new name, filled here at once; a name that differs only in
  // case finds the existing report, which keeps its first spelling.
  if (!entry) entry = std::make_unique<TRpLockInfo>(name);
  return *entry;
}

// ---- TRpLockProcessor

TRpLockProcessor::TRpLockProcessor() = default;
TRpLockProcessor::~TRpLockProcessor() = default;

void TRpLockProcessor::SetTask(ITaskReports* task) {
  if (task) Task_ = task;
}

void TRpLockProcessor::SetOperators(const TLockInfoTextParser* operators) {
  if (operators) Operators_ = operators;
}

void TRpLockProcessor::SetMode(const std::string& mode, const std::string& operatorId,
                               const std::string& operatorName) {
  Mode_ = mode;
  ModeOperatorId_ = operatorId;
  ModeOperatorName_ = operatorName;
}

void TRpLockProcessor::EnsureLockInfo() {
  if (Task_ && Operators_ && !LockInfo_) LockInfo_ = std::make_unique<TBbhLockInfo2>();
}

void TRpLockProcessor::Rebuild() {
  if (LockInfo_) LockInfo_ = std::make_unique<TBbhLockInfo2>();
  FillFromOperators();
}

void TRpLockProcessor::FillFromOperators() {
  if (!LockInfo_ || !Operators_) return;
  TBbhLockInfo2& unit = *LockInfo_;
  for (int i = 0; i < Operators_->OperatorCount(); ++i) {
    const TLockOperator& op = *Operators_->OperatorAt(i);
    // An empty lockall says nothing about the unit. Otherwise a later operator overwrites an
    // earlier one, and any text but "true" records an unlock with its operator.
    if (!op.lockall.empty()) {
      unit.Locked = op.lockall == "true";
      unit.OperatorId = op.id;
      unit.OperatorName = op.name;
    }
    for (int r = 0; r < op.taskLockInfo.Count(); ++r) {
      const TTaskLockInfo::TReportLockInfo& element = *op.taskLockInfo.Item(r);
      TRpLockInfo& report = unit.EnsureReport(element.reportName);
      if (!element.locked.empty()) {
        report.Locked = element.locked == "true";
        report.OperatorId = op.id;
        report.OperatorName = op.name;
      }
      // Locked ids go in before unlocked ones and AddCell keeps the first entry, so an id in both
      // lists stays locked, and an earlier operator's word on a cell outlasts a later one's.
      for (const std::string& id : CellIds(element.lcells))
        report.AddCell({id, true, op.id, op.name});
      for (const std::string& id : CellIds(element.unlcells))
        report.AddCell({id, false, op.id, op.name});
    }
  }
  ApplyUnitDefault();
}

void TRpLockProcessor::ApplyUnitDefault() {
  const TLockOperator* first = nullptr;
  // The first operator with a lockall decides here, while the unit's own fields hold the last:
  // with A "true" then B "false", an undecided report is locked by A although the unit reads
  // unlocked by B.
  for (int i = 0; i < Operators_->OperatorCount() && !first; ++i)
    if (!Operators_->OperatorAt(i)->lockall.empty()) first = Operators_->OperatorAt(i);
  for (int i = 0; i < LockInfo_->ReportCount(); ++i) {
    TRpLockInfo& report = *LockInfo_->GetReport(i);
    if (!report.OperatorId.empty()) continue;
    if (first) {
      report.Locked = first->lockall == "true";
      report.OperatorId = first->id;
      report.OperatorName = first->name;
    } else {
      report.Locked = false;
    }
  }
}

TLockStatus TRpLockProcessor::GetLockStatus(const std::string& reportName,
                                             const std::string& idText) const {
  TLockStatus status;
  if (Mode_ == "0") return status;
  if (Mode_ == "1") return {true, ModeOperatorId_, ModeOperatorName_};
  if (!LockInfo_) return status;
  bool locked = LockInfo_->Locked;
  const std::string* id = &LockInfo_->OperatorId;
  const std::string* name = &LockInfo_->OperatorName;
  // A report in the tree hides the unit's state even when the cell has no entry; the unit answers
  // only for reports the tree does not hold.
  if (TRpLockInfo* report = LockInfo_->FindReport(reportName)) {
    if (TCellLockInfo* cell = report->FindCell(idText)) {
      locked = cell->Locked;
      id = &cell->OperatorId;
      name = &cell->OperatorName;
    } else {
      locked = report->Locked;
      id = &report->OperatorId;
      name = &report->OperatorName;
    }
  }
  if (locked) status = {true, *id, *name};
  return status;
}

int TRpLockProcessor::GetReportLockState(const std::string& reportName) const {
  if (Mode_ == "0") return 2;
  if (Mode_ == "1") return 0;
  if (!Task_ || reportName.empty() || !LockInfo_) return 2;
  TReport* report = Task_->FindReport(reportName);
  // Without this exit a report with no data cells would compare 0 with 0 below and count as fully
  // locked.
  if (!report || report->getDataCellCount() == 0) return 2;
  int locked = 0;
  for (int i = 0; i < report->getDataCellCount(); ++i)
    if (IsCellLocked(reportName, report->getDataICell(i)->GetIdText())) ++locked;
  if (locked == report->getDataCellCount()) return 0;
  return locked > 0 ? 1 : 2;
}

}  // namespace tw::model
