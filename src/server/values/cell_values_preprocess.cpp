// The pool's one-time pre-processing: the formulas of the task that ask the server are
// evaluated once in collect-only mode (found by scanning the task, or replayed from the lists
// or "AllExpFile.txt"), then every kind of question goes to the server in one batch.
#include <exception>
#include <set>

#include "core/file_funcs.h"
#include "engine/calc/report_exp_mgr.h"
#include "formula/rp_parser.h"
#include "formula/zz2hz.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/defs/dataset.h"
#include "model/defs/report_period.h"
#include "model/report/audit_item.h"
#include "model/report/report_host.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/calc/calc_items.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/file_utils.h"
#include "platform/vcl/file_stream.h"
#include "server/values/cell_values_pool.h"
#include "server/values/values_pool_host.h"

namespace tw::server {

namespace {

// Only the empty text and exactly one space count as blank; two spaces or a tab do not.
bool IsBlank(const std::string& text) { return text.empty() || text == " "; }

// The compiled formula asks the server: it calls UINF, TASK_CELL, TC, SUMCHILD or PC, or W
// with the kind WSAME or WEXIST.
bool AsksServer(const std::string& compiled) {
  // The literals are split because a hex escape takes every hex digit that follows: written in one
  // piece, the 1 and 4 of 149 would become part of the escape. The mark on both sides keeps 149
  // from matching inside a longer number.
  for (const char* marker : {"\x01" "149\x01", "\x01" "102\x01", "\x01" "108\x01",
                             "\x01" "143\x01", "\x01" "117\x01"})
    if (compiled.find(marker) != std::string::npos) return true;
  // A W call alone does not count. The two kinds are then looked for anywhere in the upper-cased
  // text, so their case does not matter, nor which call they belong to.
  if (compiled.find("\x01" "152\x01") == std::string::npos) return false;
  const std::string upper = text::AnsiUpperCase(compiled);
  return upper.find("\x01\"WSAME\"\x01") != std::string::npos ||
         upper.find("\x01\"WEXIST\"\x01") != std::string::npos;
}

// Null when the report's manager is missing or of another type; callers must test for it.
engine::TReportExpMgr* ExpMgrOf(model::TReport& report) {
  return dynamic_cast<engine::TReportExpMgr*>(report.GetExpMgr());
}

// The colour expression of a cell with "self()" (either spelling) made the cell's name.
std::string WithSelfName(std::string expression, const std::string& name) {
  // Only these two spellings are replaced, a mixed "Self()" stays. With the name A1, "self()+1"
  // becomes "A1+1". The search goes on behind the inserted name, so a name that itself contains
  // the word cannot make the loop endless.
  for (const char* self : {"self()", "SELF()"}) {
    const std::string word(self);
    for (size_t at = expression.find(word); at != std::string::npos;
         at = expression.find(word, at + name.size()))
      expression.replace(at, word.size(), name);
  }
  return expression;
}

// A formula that does not compile gives an empty text, which ConsiderFormula takes as blank: its
// infix form is still searched for "@-N" references and the scan goes on with the next formula.
std::string CompileForReport(model::TReport& report, const std::string& infix) {
  try {
    return report.Host().CompileExp(report, infix);
  } catch (const std::exception&) {
    return {};
  }
}

// Puts the record number back when it leaves scope.
struct RecNoGuard {
  model::IDataset* rows;
  int recNo;
  ~RecNoGuard() {
    // A record number of zero or below is taken as no position and is not restored.
    if (rows && recNo > 0) rows->SetRecNo(recNo);
  }
};

}  // namespace

void TPACellValuesPool::PreprocessOnce() {
  if (collecting_ || preprocessed_) return;
  // The flag is set by a destructor so that it is also set while an exception leaves Preprocess,
  // without catching it here.
  struct MarkDone {
    bool& flag;
    ~MarkDone() { flag = true; }
  } done{preprocessed_};
  Preprocess();
}

void TPACellValuesPool::Preprocess() {
  // Formulas evaluated while this flag is set are there for the questions they raise, not for
  // their results. The flag has to fall on the error path too, or the pool would stay in collect
  // mode; a failed collect pass sends no batch.
  collecting_ = true;
  pendingUnitKeys_.clear();
  pendingUnitSet_.clear();
  try {
    CollectFormulas();
  } catch (...) {
    collecting_ = false;
    throw;
  }
  collecting_ = false;
  SendValueBatch();
  SendLoginBatch();
  SendServerValueBatch();
  SendUnitDataBatch();
  SendSumChildBatch();
}

std::string TPACellValuesPool::FormulaFileName() const { return task_.TaskDir + "\\AllExpFile.txt"; }

void TPACellValuesPool::CollectFormulas() {
  // Formulas gathered earlier in memory, or the mere presence of the file, replace the scan
  // altogether: the task's expressions are then not looked through again.
  if (!allExpReports_.empty() || vcl::FileExists(FormulaFileName())) {
    ReplayFormulas();
    return;
  }
  // The calculation items belong to no data report, so they are considered against this report.
  // What they record is saved with the first data report scanned below, because saved still starts
  // at 0.
  if (model::TReport* xxb = task_.FindReport(task_.XxbName())) {
    model::TCalcItemMgr& items = task_.CalcItems();
    for (int i = 0; i < items.Count(); ++i)
      if (const model::TCalcItem* item = items.GetItem(i)) ConsiderFormula(*xxb, item->zz, item->hz);
  }
  // The file is written after each data report that recorded something (and once at least):
  // an unchanged list would write the same file again.
  size_t saved = 0;
  bool written = false;
  for (int i = 0; i < task_.GetDataReportCount(); ++i) {
    model::TReport* report = task_.GetDataReportAt(i);
    model::TReportProxy* entry = report ? task_.FindReportProxy(report->Name, false) : nullptr;
    if (!report || !entry) continue;
    ScanReport(*entry, *report);
    if (allExpReports_.size() != saved) {
      SaveFormulaFile();
      saved = allExpReports_.size();
      written = true;
    }
  }
  // With nothing recorded this writes an empty file. Its presence is enough to send the next run
  // to ReplayFormulas, which then finds no lines and spares the full scan.
  if (!written) SaveFormulaFile();
}

// Goes one level deep: the items and their direct sub-items. The formulas are evaluated on the
// current record, which is why VisitPlanarRows calls this again for each row.
void TPACellValuesPool::ConsiderAudits(model::TReport& report) {
  model::TAuditItemList& items = report.AuditItems();
  for (int i = 0; i < items.Count(); ++i) {
    model::TAuditItem* item = items.GetItem(i);
    ConsiderFormula(report, item->zz, item->hz);
    model::TAuditItemList& subs = item->SubItems();
    for (int k = 0; k < subs.Count(); ++k)
      ConsiderFormula(report, subs.GetItem(k)->zz, subs.GetItem(k)->hz);
  }
}

void TPACellValuesPool::ConsiderCellExps(model::TReport& report, bool withDefaults) {
  engine::TReportExpMgr* mgr = ExpMgrOf(report);
  if (!mgr) return;
  const bool summaryUnit = task_.CurrentBbh.type_ == "9";
  mgr->ForEachCellExp(
      [&](model::TReport& own, model::TDataCell& cell, model::TCellExp& exp) {
        // For a summary unit the summed cells' own expression and condition are passed over; their
        // default expression is still considered when defaults are asked for.
        if (!(summaryUnit && task_.IsSummedCellOfSummaryUnit(own, cell))) {
          ConsiderFormula(own, std::string(exp.Exp.Zz()), std::string(exp.Exp.Hz()));
          ConsiderFormula(own, exp.Cond().Zz, exp.Cond().Hz);
        }
        if (withDefaults) ConsiderFormula(own, exp.Default().Zz, exp.Default().Hz);
      },
      true);
}

void TPACellValuesPool::ScanReport(model::TReportProxy& entry, model::TReport& report) {
  // Reset for each report, since the row walk at the end is worth its cost only if this very
  // report recorded a formula.
  recordedMark_ = false;
  ConsiderAudits(report);
  // The colour expressions of the drawn cells.
  model::TReportDraw& draw = report.GetDraw();
  auto considerColours = [&](model::TContextCell* cell) {
    // Most cells have no colour expression: one look at the property text passes them over
    // before its properties are read one by one.
    if (!cell || text::AnsiLowerCase(cell->GetPropText()).find("colorexp") == std::string::npos) return;
    const std::string name = cell->GetName();
    const std::string background = cell->GetProperty("bkColorExp");
    if (!IsBlank(background)) {
      const std::string expression = WithSelfName(background, name);
      ConsiderFormula(report, expression, CompileForReport(report, expression));
    }
    const std::string font = cell->GetProperty("fontColorExp");
    if (!IsBlank(font)) {
      const std::string expression = WithSelfName(font, name);
      // A compiled form stored with the cell is used as it stands; only without one is the
      // substituted expression compiled. The background colour is compiled every time.
      const std::string given = cell->GetProperty("fontColorHzExp");
      ConsiderFormula(report, expression,
                      IsBlank(given) ? CompileForReport(report, expression) : given);
    }
  };
  for (int row = 0; row < report.RowCount(); ++row)
    for (int col = 0; col < report.ColCount(); ++col)
      if (report.GetOriginCell(row, col)) considerColours(draw.getContextCell(row, col));
  for (int i = 0; i < report.GetHeaderCount(); ++i) considerColours(draw.getContextHeader(i));
  ConsiderCellExps(report, !host_.DataLoaded());
  // The passes above saw only the current record. In a planar report the questions can differ from
  // row to row, so audits and cell expressions are run again on each row; the colour expressions
  // are not.
  if (report.IsPlanar() && host_.DataLoaded() && recordedMark_) VisitPlanarRows(entry, report, true);
}

void TPACellValuesPool::VisitPlanarRows(model::TReportProxy& entry, model::TReport& report,
                                        bool withAudits) {
  model::IDataset* rows = entry.Dataset().get();
  if (!rows) return;
  // Two levels of guard: this one returns the dataset to the record it stood on before the walk,
  // the inner ones return it to the row being visited.
  RecNoGuard whole{rows, rows->GetRecNo()};
  rows->First();
  while (!rows->Eof()) {
    const int here = rows->GetRecNo();
    {
      // Evaluating a formula may move the record. It is put back before the next group is
      // evaluated and before Next, otherwise rows could be skipped or visited twice.
      RecNoGuard back{rows, here};
      if (withAudits) ConsiderAudits(report);
    }
    {
      RecNoGuard back{rows, here};
      ConsiderCellExps(report, false);
    }
    rows->Next();
  }
}

void TPACellValuesPool::ConsiderFormula(model::TReport& report, const std::string& infix,
                                        const std::string& compiled) {
  // The two tests are independent, so one pair can leave two entries: the infix text for its "@-N"
  // references and the compiled text for its server calls. ReplayFormulas tells them apart by
  // their second character.
  if (!IsBlank(infix) && CollectPrevPeriodRefs(report, infix)) {
    recordedMark_ = true;
    RecordFormula(report.Name, infix);
  }
  if (IsBlank(compiled) || !AsksServer(compiled)) return;
  // The result is dropped. The evaluation is run for its side effect, the provider hooks noting
  // what the formula asks for.
  if (engine::TReportExpMgr* mgr = ExpMgrOf(report)) mgr->CalcExp(compiled);
  recordedMark_ = true;
  RecordFormula(report.Name, compiled);
}

bool TPACellValuesPool::CollectPrevPeriodRefs(model::TReport& report, const std::string& infix) {
  bool found = false;
  parser_->SetText(infix);
  // Every token consumes at least one character: the walk ends.
  for (size_t guard = 0; guard <= infix.size() + 1; ++guard) {
    const char kind = parser_->NextToken();
    if (kind == engine::kTokEnd) break;
    if (kind != engine::kTokName) continue;
    const std::string token = parser_->TokenString();
    if (!token.starts_with("@-")) continue;
    // Set before the token is checked further: a token without digits, or with nothing after them,
    // makes the formula count as recorded but adds no reference.
    found = true;
    size_t digits = 2;
    while (digits < token.size() && token[digits] >= '0' && token[digits] <= '9') ++digits;
    std::string rest = token.substr(digits);
    if (digits == 2 || rest.empty()) continue;
    // At most nine digits are converted, so the number always fits an int and stoi cannot throw
    // for range. For "@-2T1->A5" digits ends at 3, n is 2 and rest is "T1->A5"; the key is
    // "cl=t1->a5;bbq=" with the period two steps back.
    const int n = std::stoi(token.substr(2, std::min<size_t>(digits - 2, 9)));
    const std::string period = model::ShiftBbqText(task_.CurrentBbq, task_.BbqType, -n);
    // A reference without "->" means a cell of the formula's own report.
    if (rest.find("->") == std::string::npos) rest = report.Name + "->" + rest;
    prevPeriodRefs_.insert("cl=" + text::AnsiLowerCase(rest) + ";bbq=" + period);
  }
  return found;
}

// Only the entry just before is compared, so the same formula may occur again further on. Both
// lists grow together; index i of one belongs to index i of the other.
void TPACellValuesPool::RecordFormula(const std::string& reportName, const std::string& formula) {
  if (!allExpReports_.empty() && allExpReports_.back() == reportName &&
      allExpFormulas_.back() == formula)
    return;
  allExpReports_.push_back(reportName);
  allExpFormulas_.push_back(formula);
}

void TPACellValuesPool::ReplayFormulas() {
  std::set<std::string> names;
  auto replay = [&](const std::string& reportName, const std::string& formula) {
    model::TReport* report = task_.FindReport(reportName);
    if (!report) return;
    // A \x01 as second character marks a compiled formula, which is evaluated; anything else is
    // infix text and is only searched for references.
    if (formula.size() > 1 && formula[1] == '\x01') {
      if (engine::TReportExpMgr* mgr = ExpMgrOf(*report)) mgr->CalcExp(formula);
    } else {
      CollectPrevPeriodRefs(*report, formula);
    }
    names.insert(text::AnsiUpperCase(reportName));
  };
  // The file is read only when the lists in memory are empty.
  if (allExpReports_.empty()) {
    const std::string content = core::file2str(FormulaFileName());
    size_t pos = 0;
    while (pos < content.size()) {
      size_t end = content.find("\r\n", pos);
      if (end == std::string::npos) end = content.size();
      const std::string line = content.substr(pos, end - pos);
      // For the last line, which has no line end, this lands past the content and ends the loop.
      pos = end + 2;
      // Split at the first colon, so a formula may hold colons itself: "T1:A:B" gives report T1
      // and formula "A:B".
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      allExpReports_.push_back(line.substr(0, colon));
      allExpFormulas_.push_back(line.substr(colon + 1));
    }
  }
  // The row visits must wait until this loop is over, because through ConsiderFormula they can
  // append to the lists being walked.
  for (size_t i = 0; i < allExpReports_.size(); ++i) replay(allExpReports_[i], allExpFormulas_[i]);
  if (!host_.DataLoaded()) return;
  // Only planar reports that had a replayed formula are walked, and only for their cell
  // expressions; the replay above covered one record.
  for (int i = 0; i < task_.GetDataReportCount(); ++i) {
    model::TReport* report = task_.GetDataReportAt(i);
    if (!report || !report->IsPlanar() || !names.count(text::AnsiUpperCase(report->Name))) continue;
    if (model::TReportProxy* entry = task_.FindReportProxy(report->Name, false))
      VisitPlanarRows(*entry, *report, false);
  }
}

void TPACellValuesPool::SaveFormulaFile() {
  std::string content;
  for (size_t i = 0; i < allExpReports_.size(); ++i) {
    if (i) content += "\r\n";
    content += allExpReports_[i] + ":" + allExpFormulas_[i];
  }
  vcl::WriteFileBesideWith(FormulaFileName(), [&](vcl::TFileStream& stream) {
    stream.WriteBuffer(content.data(), static_cast<int64_t>(content.size()));
  });
}

}  // namespace tw::server
