// Conditions of a task on its reports: the formulas that hide rows, columns and cells, and the
// query conditions typed into a report in query-by-example mode.
#include <cstdlib>

#include "core/string_map.h"
#include "formula/cell_ranges.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"

namespace tw::model {
namespace {

// The formula of one row or column: its own entry, else "all", else the whole text when it
// names both "@rpt" and the placeholder.
std::string RowColExp(const core::TStringMap& map, const std::string& whole,
                      const std::string& reportName, int index, const char* placeholder) {
  // The index is zero-based and the keys count from one: index 2 of report R1 looks up "R1.exp3".
  // An empty entry counts as missing and falls through to "all".
  std::string exp = map.getValueDef(reportName + ".exp" + std::to_string(index + 1), "");
  if (exp.empty()) exp = map.getValueDef("all", "");
  if (exp.empty()) {
    // Only the whole text is lower-cased, so the placeholder must be passed in lower case.
    const std::string lower = text::AnsiLowerCase(whole);
    if (lower.find("@rpt") != std::string::npos && lower.find(placeholder) != std::string::npos)
      exp = whole;
  }
  return exp;
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
  // The search resumes behind the inserted text, so a replacement that itself contains the
  // searched text is not replaced again. The searched text must not be empty.
  for (size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// A number as typed: optional sign, digits with at most one point.
bool IsNumberText(const std::string& text) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtod stops at the first character it cannot use, so "12a" fails the end test. It also
  // accepts hexadecimal, infinity and NaN spellings, which the letter test rejects.
  std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() &&
         text.find_first_of("xXpPnNiI") == std::string::npos;
}

}  // namespace

void TTask::LoadRowColExps() {
  // Emptied first because the texts are merged in: entries of earlier formulas could otherwise
  // stay.
  RowVisibleMap_->clear();
  ColVisibleMap_->clear();
  RowVisibleMap_->mergeStr(VisibilityFormulas.rowVisibleHz);
  ColVisibleMap_->mergeStr(VisibilityFormulas.colVisibleHz);
}

// The raw texts count too, since RowColExp can use a whole text when the map has no matching
// entry.
bool TTask::HasRowColExps() const {
  return RowVisibleMap_->count() > 0 || ColVisibleMap_->count() > 0 ||
         !VisibilityFormulas.rowVisibleHz.empty() || !VisibilityFormulas.colVisibleHz.empty();
}

std::string TTask::GetRowExp(const std::string& reportName, int row) {
  return RowColExp(*RowVisibleMap_, VisibilityFormulas.rowVisibleHz, reportName, row, "@row");
}

std::string TTask::GetColExp(const std::string& reportName, int col) {
  return RowColExp(*ColVisibleMap_, VisibilityFormulas.colVisibleHz, reportName, col, "@col");
}

void TTask::IsRowColVisible(TReportDraw& draw, bool isRow, bool& visible, int index) {
  if (QueryInputMode) {
    visible = true;
    return;
  }
  const std::string& reportName = draw.Report().Name;
  const std::string exp = isRow ? GetRowExp(reportName, index) : GetColExp(reportName, index);
  // A formula can only hide: a row or column that comes in hidden stays hidden and its formula is
  // not evaluated. Index 0 is evaluated as number 1.
  if (visible && !exp.empty())
    visible = EvalRowColExp(reportName, exp, isRow ? "@row" : "@col", index + 1);
}

// The formula says when to hide: "F" keeps the row or column visible, as does an empty result or
// one that begins with a control character; any other result, such as "T", hides it.
bool TTask::EvalRowColExp(const std::string& reportName, const std::string& formula,
                          const std::string& placeholder, int number) {
  std::string text = engine::ReplaceNameIgnoreCase(formula, "@rpt", reportName);
  text = engine::ReplaceNameIgnoreCase(text, placeholder, std::to_string(number));
  const std::string result = EvaluateXxbExp(text);
  return result.empty() || static_cast<unsigned char>(result[0]) < ' ' || result == "F";
}

bool TTask::CellConditionGivesFalse(const std::string& condition, const std::string& reportName,
                                    const std::string& cellName) {
  if (condition.empty()) return true;
  const std::string text =
      ReplaceAll(ReplaceAll(condition, "@rpt", reportName), "@cell", cellName);
  // A condition of just "@rpt" turns blank when the report name is empty, and then counts as no
  // condition.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return true;
  // Only exactly "F" shows the cell; an empty result hides it, unlike in EvalRowColExp.
  return EvaluateXxbExp(text) == "F";
}

bool TTask::CellConditionHolds(const std::string& reportName, const std::string& cellName) {
  return CellConditionGivesFalse(VisibilityFormulas.cellVisibleHz, reportName, cellName);
}

bool TTask::IsCellVisible(TReport& report, const std::string& cellName) {
  return CellConditionHolds(report.Name, cellName);
}

// A cell without a draw report is tested with an empty report name.
bool TTask::IsCellVisible(const TContextCell& cell) {
  TReport* report = cell.DrawReport();
  const std::string reportName = report ? report->Name : std::string();
  return CellConditionHolds(reportName, cell.GetName()) && !cell.IsContentHidden();
}

void TTask::CollectQbeConditions(const std::string& reportName, core::TStringMap& conditions) {
  conditions.clear();
  TReport* report = FindReport(reportName);
  if (!report) return;
  for (int i = 0; i < report->getDataCellCount(); ++i) {
    TDataCell* cell = report->getDataICell(i);
    if (!cell) continue;
    const std::string typed = cell->GetValue();
    if (typed.empty()) continue;
    std::string op, value;
    SplitConditionOperator(typed, op, value);
    // An operator typed without a value sets no condition.
    if (value.empty()) continue;
    if (op.empty()) op = "=";
    std::string field = cell->GetDbFieldName();
    switch (cell->GetDataType()) {
      case 'C': {
        value = engine::QuoteFormulaText(value);
        TCellInput input;
        cell->GetInput(input);
        // Without a code name the field is searched for the typed text: the typed operator is
        // dropped, and the "@" around the field marks the value as a complete condition.
        if (input.CodeName.empty()) {
          value = "FIND(" + value + "," + field + ")>=0";
          field = "@" + field + "@";
        }
        break;
      }
      case 'D':
        value = "asdate(" + engine::QuoteFormulaText(value) + ")";
        break;
      default:
        // Anything but a number would be read as formula text of its own.
        if (!IsNumberText(value)) value = engine::QuoteFormulaText(value);
        break;
    }
    // Otherwise the operator goes before the value: ">" and "5" give ">5".
    conditions.setValue(field, field[0] == '@' ? value : op + value);
  }
}

// Sets the data cells to empty text, which CollectQbeConditions skips. An unknown report is left
// alone.
void TTask::ClearReportCells(const std::string& reportName) {
  TReport* report = FindReport(reportName);
  if (!report) return;
  for (int i = 0; i < report->getDataCellCount(); ++i)
    if (TDataCell* cell = report->getDataICell(i)) cell->SetValue("");
}

}  // namespace tw::model
