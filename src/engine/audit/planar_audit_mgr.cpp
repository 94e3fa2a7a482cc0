/*
 * Audits a variable-length report row by row and then checks the items that compare rows. RowAudit
 * opens a pass, walks the record set, tags each audited row, gathers the failed ones into one
 * result and finishes with the inter-row items. For those items the evaluator records which rows a
 * formula read, as report name, "->" and row key; the record decides whether a failure concerns
 * the current row, or which rows lose their tag. Much of the code works on the current record of
 * the shared row set, so the position of that set matters. Key cells and their field indexes are
 * kept while a pass is open and looked up afresh outside one.
 */
#include "engine/audit/planar_audit_mgr.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include "core/exception.h"
#include "core/number_text.h"
#include "core/progress.h"
#include "core/string_map.h"
#include "engine/audit/exp_text_expansion.h"
#include "engine/calc/report_exp_mgr.h"
#include "formula/calc_exp.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/defs/row_marks.h"
#include "model/defs/task_vocabulary.h"
#include "model/report/audit_item.h"
#include "model/report/data_report.h"
#include "model/report/report_host.h"
#include "platform/text/gbk.h"

namespace tw::engine {
namespace {

// The code cell first, then the other key cells.
std::vector<model::TDataCell*> KeyCells(model::TReport2& report) {
  // A report without a code cell starts with its first key cell. Names that match no data cell are
  // dropped, and the code cell is not added again when the key list names it too.
  std::vector<model::TDataCell*> cells;
  model::TDataCell* code = report.GetCodeCell();
  if (code) cells.push_back(code);
  for (const std::string& name : report.KeyCells) {
    model::TDataCell* cell = report.FindDataCell(name);
    if (cell && cell != code) cells.push_back(cell);
  }
  return cells;
}

// The row's values of the cells' fields, concatenated.
std::string KeyOfRow(model::IRpData2& rows, const std::vector<model::TDataCell*>& cells) {
  // Values are joined without separator or padding: "102" and "A" give "102A". MarkReferencedRows
  // compares recorded keys with this form, so a change here must be matched there.
  std::string key;
  for (model::TDataCell* cell : cells) key += rows.GetStringByName(cell->GetDbFieldName());
  return key;
}

// Callers get a reference and need no null check; a report without row data ends in an exception.
model::IRpData2& Rows(model::TReport2& report) {
  model::IRpData2* rows = report.PlanarData();
  if (!rows) throw core::Exception("变长表没有数据:" + report.Name);
  return *rows;
}

std::string TrimBlanks(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  // For "  102 " the first non-blank is at 2 and the last at 4, which gives length 3.
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Restores the remembered row of a planar report, also when an exception passes.
class RowKeeper {
 public:
  explicit RowKeeper(model::IRpData2& rows) : Rows_(rows), RecNo_(rows.GetRecNo()) {}
  // Goes back by record number, so the number must still denote the same row when the scope ends.
  ~RowKeeper() { Rows_.SetRecNo(RecNo_); }
  RowKeeper(const RowKeeper&) = delete;
  RowKeeper& operator=(const RowKeeper&) = delete;

 private:
  model::IRpData2& Rows_;
  int RecNo_;
};

// The evaluator of the planar report records the rows its formulas read by key while an
// inter-row pass runs (none for a report without the engine's formula manager); recording
// ends with the pass, also when an exception passes.
class RowRecording {
 public:
  explicit RowRecording(model::TReport& report) {
    if (auto* mgr = dynamic_cast<TReportExpMgr*>(report.GetExpMgr())) Evaluator_ = &mgr->Evaluator();
    if (Evaluator_) {
      // Starts from an empty set, so references left by earlier evaluations are not taken for
      // those of this pass.
      Evaluator_->References.clear();
      Evaluator_->CollectReferences = true;
    }
  }
  ~RowRecording() {
    if (!Evaluator_) return;
    Evaluator_->CollectReferences = false;
    Evaluator_->References.clear();
  }
  RowRecording(const RowRecording&) = delete;
  RowRecording& operator=(const RowRecording&) = delete;
  // Called before each formula; otherwise its failure would also be charged to rows that earlier
  // formulas read.
  void Clear() {
    if (Evaluator_) Evaluator_->References.clear();
  }
  // Returns a copy, which stays as it is when later evaluations add to the evaluator's set.
  std::vector<std::string> Recorded() const {
    if (!Evaluator_) return {};
    return {Evaluator_->References.begin(), Evaluator_->References.end()};
  }

 private:
  TCalcExp* Evaluator_ = nullptr;
};

}  // namespace

// Looks the key cells up on every call, so it works for a report other than the one a manager is
// auditing.
std::string PlanarRowKey(model::TReport2& report) { return KeyOfRow(Rows(report), KeyCells(report)); }

TReportAuditMgr2::TReportAuditMgr2(model::TReport& report,
                                   model::IAuditTaskServices* services)
    : TReportAuditMgr(report, services) {}

// The cast waits until first use because the constructor may run while the report is still being
// built, when its final type is not yet visible to dynamic_cast.
model::TReport2& TReportAuditMgr2::Planar() {
  // The report is always the same object: once seen as planar it stays so.
  if (!Planar_) Planar_ = dynamic_cast<model::TReport2*>(&Report());
  if (!Planar_) throw core::Exception("报表不是变长表:" + Report().Name);
  return *Planar_;
}

// Directs the tagging done by the base class to the current row of the record set.
model::IRpData& TReportAuditMgr2::TagData() { return Rows(Planar()); }

const std::vector<model::TDataCell*>& TReportAuditMgr2::KeyCellsOfPass() {
  // Outside a pass the list is rebuilt on each call, so a change of key cells is seen at once;
  // inside one the first call fills it.
  if (!InPass() || !PassKeyCellsKnown_) {
    PassKeyCells_ = KeyCells(Planar());
    // Left empty outside a pass, which makes KeyValue read by field name.
    PassKeyFields_.clear();
    // The fields the key cells' names read, found once a pass: an audit renames no field.
    if (InPass())
      for (model::TDataCell* cell : PassKeyCells_)
        PassKeyFields_.push_back(Rows(Planar()).FieldIndexOf(cell->GetDbFieldName()));
    PassKeyCellsKnown_ = InPass();
  }
  return PassKeyCells_;
}

// Relies on a preceding KeyCellsOfPass call, and the key must be a valid place in that list. A
// cell whose field index was not found is read by name.
std::string TReportAuditMgr2::KeyValue(model::IRpData2& rows, size_t key) {
  if (key < PassKeyFields_.size() && PassKeyFields_[key])
    return rows.GetStringByIndex(*PassKeyFields_[key]);
  return rows.GetStringByName(PassKeyCells_[key]->GetDbFieldName());
}

// Runs when the outermost pass scope closes, so the next pass looks up cells and fields again.
void TReportAuditMgr2::PassEnded() {
  PassKeyCells_.clear();
  PassKeyFields_.clear();
  PassKeyCellsKnown_ = false;
}

std::string TReportAuditMgr2::PlanarKey(const model::TAuditItem& item) {
  if (item.AuditTag().empty()) return {};
  // Keyed as the task keys the row for its audit notes: each value as wide as its cell.
  model::IRpData2& rows = Rows(Planar());
  const std::vector<model::TDataCell*>& cells = KeyCellsOfPass();
  std::string key;
  for (size_t i = 0; i < cells.size(); ++i)
    key += model::FitToWidth(KeyValue(rows, i), cells[i]->GetDataLen(), ' ');
  return key;
}

std::string TReportAuditMgr2::RecordNumber() { return std::to_string(Rows(Planar()).GetRecNo()); }

std::string TReportAuditMgr2::RowKey() {
  model::IRpData2& rows = Rows(Planar());
  std::string key;
  // The call in the loop condition also fills the list that KeyValue reads.
  for (size_t i = 0; i < KeyCellsOfPass().size(); ++i) key += KeyValue(rows, i);
  return key;
}

std::string TReportAuditMgr2::RowKeyText(bool withSeparator, const std::string& separator) {
  if (!withSeparator) return RowKey();
  model::IRpData2& rows = Rows(Planar());
  model::TDataCell* code = Planar().GetCodeCell();
  std::string text;
  const std::vector<model::TDataCell*>& cells = KeyCellsOfPass();
  for (size_t i = 0; i < cells.size(); ++i) {
    // Put before each value but the first, so values "102" and "A" with "," become "102,A" when
    // the code cell has no holder.
    if (i > 0) text += separator;
    std::string value = KeyValue(rows, i);
    // The code is shown as the cell shows it ("102(存款)").
    if (code && cells[i]->GetDbFieldName() == code->GetDbFieldName()) {
      value = TrimBlanks(value);
      if (model::TDataCellImpl* holder = code->Holder()) value = holder->FormatText(value);
    }
    text += value;
  }
  return text;
}

bool TReportAuditMgr2::AuditByKinds(TAuditKindSet kinds, IOutputAuditInfo* receiver,
                                    core::IProgress* progress) {
  return RowAudit(false, kinds, progress, receiver);
}

bool TReportAuditMgr2::RowAuditAll(IOutputAuditInfo* receiver) {
  return RowAudit(true, kAllAuditKinds, nullptr, receiver);
}

bool TReportAuditMgr2::RowAudit(bool rowMode, TAuditKindSet kinds, core::IProgress* progress,
                                IOutputAuditInfo* receiver) {
  // Opened before any lookup and held until the inter-row items are done, so the rows share what
  // is found once. The scopes opened by the audits of single rows nest inside it.
  TPassScope pass(*this);
  // The report's formulas read the rows' cells with what a pass keeps.
  auto* exps = dynamic_cast<TReportExpMgr*>(Planar().GetExpMgr());
  std::optional<TReportExpMgr::TRowsPass> rowsPass;
  if (exps) rowsPass.emplace(*exps);
  model::IRpData2& rows = Rows(Planar());
  int failed = 0, counter = 0;
  bool result = true;
  TPlanarAuditAllResultList list;
  model::TRowMarks* marks = nullptr;  // found on the first row, as the data is first asked
  for (rows.First(); !rows.Eof(); rows.Next()) {
    if (!marks) marks = &PassMarks();
    // Skipped rows keep their tag and are not counted: if record 1 is skipped, record 2 is logged
    // as number 1.
    if (marks->OptionSet(rows)) continue;
    ++counter;
    if (progress) {
      progress->AddLog("正在审核变长表:" + Planar().Name + "第" + std::to_string(counter) +
                       "条记录!");
    }
    bool passed;
    // Row mode adds the inter-row items that read this row; the other mode checks only the row's
    // own items and leaves inter-row items to the end.
    if (rowMode) {
      passed = AuditCurrentRowAll(nullptr);
      SetShTagFrom(passed);
    } else {
      // Sets the row's "SHTAG" from its result already.
      passed = AuditRowByKinds(kinds);
    }
    if (!passed) {
      result = false;
      ++failed;
      // Both the record number and the readable key are taken now, while the row set still stands
      // on the failed row.
      list.Add(rows.GetRecNo(), RowKeyText(true, ","));
    }
    if (progress) {
      progress->StepIt(0);
      progress->CheckCancel();
    }
  }
  if (failed > 0 && receiver) {
    receiver->AddRowResult(Planar().Name, failed, kinds, list, GetInfoMap());
  }
  // Must follow the loop: it turns tags of rows false, and the loop would overwrite them with each
  // row's own result. The returned value stays that of the loop.
  InterRowAudit(kinds, receiver, false, "");
  return result;
}

bool TReportAuditMgr2::AuditCurrentRowByKinds(TAuditKindSet kinds, IOutputAuditInfo* receiver) {
  // The qualified call bypasses this class's override, which would walk all rows instead of
  // auditing the current one.
  return TReportAuditMgr::AuditByKinds(kinds, receiver, nullptr);
}

bool TReportAuditMgr2::AuditCurrentRowAll(IOutputAuditInfo* receiver) {
  std::string key = RowKey();
  bool passed = Audit(receiver, nullptr);
  // Audit passes over inter-row items of a planar report, so they are checked here, limited to
  // formulas that read this row.
  int failures = InterRowAudit(kAllAuditKinds, receiver, true, key);
  TagData().SetShTag(passed && failures == 0);
  return passed && failures == 0;
}

void TReportAuditMgr2::AuditCurrentRow(TAuditKindSet kinds, IOutputAuditInfo* receiver) {
  bool passed = AuditCurrentRowByKinds(kinds, receiver);
  int failures = InterRowAudit(kAllAuditKinds, receiver, true, RowKey());
  // The first call has already tagged the row from its own items; this writes the tag again with
  // the inter-row outcome included.
  TagData().SetShTag(passed && failures == 0);
}

// For the current row the count is of failing formulas; otherwise it is of rows whose tag turned
// from true to false. A failing formula that read three rows, one of them already tagged false,
// adds 2.
int TReportAuditMgr2::InterRowAudit(TAuditKindSet kinds, IOutputAuditInfo* receiver,
                                    bool onlyCurrentRow, const std::string& rowKey) {
  RowRecording recording(Planar());
  int count = 0;
  model::TAuditItemList& items = Planar().AuditItems();
  for (int i = 0; i < items.Count(); ++i) {
    model::TAuditItem& item = *items.GetItem(i);
    if (!item.interrow || !AuditKindInSet(kinds, item.kind)) continue;
    int subs = item.SubItems().Count();
    // Without sub-items the loop runs once with s = -1 for the item itself; with three it runs for
    // 0 to 2 and the item's own formula is not used.
    for (int s = subs > 0 ? 0 : -1; s < subs; ++s) {
      const model::TAuditItem& f = s >= 0 ? *item.SubItems().GetItem(s) : item;
      recording.Clear();
      const bool passed = InterRowFormula(f.hz, f.lhz, onlyCurrentRow, rowKey, receiver, item,
                                          s, f.rhz, [&recording] { return recording.Recorded(); });
      if (!passed) count += onlyCurrentRow ? 1 : MarkReferencedRows(recording.Recorded());
    }
  }
  return count;
}

// Returns true when the condition holds, and also when it fails without having read the current
// row.
bool TReportAuditMgr2::InterRowFormula(const std::string& condition, const std::string& left,
                                       bool onlyCurrentRow, const std::string& rowKey,
                                       IOutputAuditInfo* receiver, model::TAuditItem& item,
                                       int subIndex, const std::string& right,
                                       const std::function<std::vector<std::string>()>& read) {
  if (AuditClosed()) return true;
  if (Planar().Host().EvaluateCompiled(Planar(), condition) == "T") return true;
  if (onlyCurrentRow) {
    const std::string mine = text::AnsiUpperCase(Planar().Name) + "->" + rowKey;
    // Read before the sides are evaluated, so the list holds just the rows the condition used.
    const std::vector<std::string> refs = read();
    if (std::find(refs.begin(), refs.end(), mine) == refs.end()) return true;
  }
  if (!receiver) return false;
  std::string l, r, diff;
  if (!left.empty()) {
    l = Planar().Host().EvaluateCompiled(Planar(), left);
    r = Planar().Host().EvaluateCompiled(Planar(), right);
    char fixed[64];
    // Rounds to five decimals to drop floating-point residue: 10.1 against 10 gives "0.10000",
    // which is parsed again and loses its trailing zeros. A side that is no number counts as 0.
    std::snprintf(fixed, sizeof fixed, "%.5Lf",
                  core::ParseFloatDef(l, 0) - core::ParseFloatDef(r, 0));
    diff = core::FloatToGeneralText(core::ParseFloatDef(fixed, 0), 18);
  }
  core::TStringMap& info = GetInfoMap();
  info.setValue("bk", RecordNumber());
  info.setValue("infodetail", Expander().ExpandMap(&item.InfoDetail(), "\r\n"));
  receiver->AddExpResult(&item, subIndex, Planar().Name, l, r, diff, {}, info);
  return false;
}

int TReportAuditMgr2::MarkReferencedRows(const std::vector<std::string>& recorded) {
  int count = 0;
  for (const std::string& ref : recorded) {
    // "B01->102" has its arrow at 3, which gives the name "B01" and the key "102".
    size_t arrow = ref.find("->");
    if (arrow == std::string::npos) continue;
    auto* report = dynamic_cast<model::TReport2*>(Planar().Host().FindReport(ref.substr(0, arrow)));
    if (!report || !report->PlanarData()) continue;
    model::IRpData2& rows = *report->PlanarData();
    // The report may be the one being walked, so its position is put back after each reference.
    RowKeeper keep(rows);
    std::string key = ref.substr(arrow + 2);
    // The key is compared after the seek, so only a row with exactly this key is marked. Requiring
    // a true tag keeps a row read by several failing formulas from being counted twice.
    if (rows.SeekRow(key) && PlanarRowKey(*report) == key && rows.GetShTag()) {
      rows.SetShTag(false);
      ++count;
    }
  }
  return count;
}

}  // namespace tw::engine
