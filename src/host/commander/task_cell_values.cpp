// The commander's other-unit hook of the task's formula context: TC and TASK_CELL read a cell of
// another unit, period or task. The open task's own data set goes through the values pool's
// cell values (the own unit and period from the task itself), rows of variable-length reports
// are found by their unit key and row selector, and other tasks and data sets are the pool's
// field values.
#include "host/commander/task_cell_values.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "core/number_text.h"
#include "core/string_map.h"
#include "engine/calc/task_calc_engine.h"
#include "engine/calc/task_exp_provider.h"
#include "formula/data_rec.h"
#include "host/commander/plugin_commander.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/defs/report_period.h"
#include "model/prop_text.h"
#include "model/report/data_report.h"
#include "model/task/calc/task_row_search.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "server/values/cell_values_pool.h"
#include "server/values/typed_value.h"
#include "ui/dialogs/message_boxes.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

// The data lengths of a variable-length report's key fields: its code cell, then its key cells.
std::vector<int> KeyFieldLengths(model::TReport* report) {
  std::vector<int> lengths;
  // A null report or one that is not a TReport2 gives an empty list, and PadRowSelector then hands
  // a non-blank selector back unpadded.
  auto* planar = dynamic_cast<model::TReport2*>(report);
  if (!planar) return lengths;
  model::TDataCell* code = planar->GetCodeCell();
  if (code) lengths.push_back(code->GetDataLen());
  for (const std::string& name : planar->KeyCells) {
    model::TDataCell* cell = planar->FindDataCell(name);
    // KeyCells may name the code cell too. Skipping it here keeps its length from entering the key
    // twice; names without a cell add nothing.
    if (cell && cell != code) lengths.push_back(cell->GetDataLen());
  }
  return lengths;
}

// The leading run of letters and digits, upper-cased: the field a cell text reads.
std::string LeadingFieldName(const std::string& cell) {
  // "qty*2" stops at the asterisk and gives "QTY"; text that starts with another sign gives an
  // empty name.
  size_t n = 0;
  while (n < cell.size() && std::isalnum(static_cast<unsigned char>(cell[n]))) ++n;
  return text::AnsiUpperCase(cell.substr(0, n));
}

// The letter of a row value: numbers keep their field's letter, every other field is text.
char RowValueLetter(model::IDataset& rows, const std::string& cell, int resultKind) {
  model::TFieldInfo info;
  core::Ref<model::IMetaData> meta = rows.GetMetaData();
  // An expression that does not start with a known field has no field type to go by, so the kind
  // passed in decides.
  if (!meta || !meta->getFieldInfoByName(LeadingFieldName(cell), &info)) return TypeLetterOfValue(resultKind);
  return info.type == 'I' || info.type == 'N' ? info.type : 'C';
}

}  // namespace

char TypeLetterOfValue(int kind) {
  switch (kind) {
    case engine::dkInteger: return 'I';
    case engine::dkLogical: return 'L';
    case engine::dkNumber: return 'N';
    case engine::dkDate: return 'D';
    default: return 'C';
  }
}

bool IsOtherSource(const std::string& source, const std::string& currentDataset) {
  if (source.empty()) return false;
  const size_t at = source.find('@');
  // "T1@D2" splits into task "T1" and data set "D2". "@D2" has an empty task part, so only its
  // data set is compared.
  const std::string taskPart = at == std::string::npos ? std::string() : source.substr(0, at);
  const std::string dataset = at == std::string::npos ? source : source.substr(at + 1);
  // A task part makes the source another one even when it names the open task. The data set
  // comparison is case-sensitive.
  return !taskPart.empty() || dataset != currentDataset;
}

std::string PadRowSelector(const std::string& selector, const std::vector<int>& keyLengths) {
  if (model::TrimText(selector).empty()) return {};
  if (keyLengths.size() > 1 && selector.find('|') != std::string::npos) {
    std::vector<std::string> pieces;
    // Empty pieces are kept, so "A||C" gives three pieces and "C" still meets the third key field.
    for (size_t start = 0;;) {
      const size_t bar = selector.find('|', start);
      pieces.push_back(selector.substr(start, bar == std::string::npos ? bar : bar - start));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    std::string key;
    // The key fields lead the loop: missing pieces become blanks and surplus pieces are ignored.
    // Lengths 4 and 3 with "AB|C" give "AB", two blanks, "C", two blanks: 7 characters.
    for (size_t i = 0; i < keyLengths.size(); ++i) {
      const std::string piece = i < pieces.size() ? pieces[i] : std::string();
      const size_t length = static_cast<size_t>(std::max(keyLengths[i], 0));
      if (piece.size() <= length) key += piece + std::string(length - piece.size(), ' ');
    }
    return key;
  }
  // Lengths 4 and 3 pad a selector of 3 characters to 4 and one of 5 characters to 7. One longer
  // than the whole sum is returned unchanged.
  size_t sum = 0;
  for (int length : keyLengths) {
    sum += static_cast<size_t>(std::max(length, 0));
    if (sum >= selector.size()) return selector + std::string(sum - selector.size(), ' ');
  }
  return selector;
}

bool TRpPlugInCommander::IsOtherSource(const std::string& source) const {
  return host::IsOtherSource(source, Workspace() ? Workspace()->DataSetName() : std::string());
}

// The texts are first split into report, selector, unit and period. Another source then goes to
// the pool's field values, a report without "@" to the pool's cell values, and a report with "@"
// to a row search in the task's own data. The answer is left in result, which must not be null.
void TRpPlugInCommander::ResolveTaskCellValue(model::TTask* task, const std::string& source,
                                              engine::TDataRec* result, const std::string& unitText,
                                              const std::string& periodText, const std::string& cellText,
                                              const std::string& reportText) {
  // Clearing comes before the first return, so a lookup that finds nothing leaves empty text or
  // null and no old value.
  if (result->Kind == engine::dkText) engine::SetDataRecString(result, "");
  else engine::SetDataRecNull(result);
  // "K1@R1" means selector "K1" in report R1. "@R1" has an empty selector but still takes the row
  // search, which is why hasAt is kept apart from the selector.
  const size_t at = reportText.find('@');
  const bool hasAt = at != std::string::npos;
  std::string selector = hasAt ? reportText.substr(0, at) : std::string();
  const std::string reportName = hasAt ? reportText.substr(at + 1) : reportText;
  if (!task) return;

  std::string unitId, unitType;
  // "*" alone is the current unit's id with type "9", and "*0101" is id "0101" with type "9".
  // Empty text takes both id and type from the task; other text is an id of type "0".
  if (!unitText.empty() && unitText[0] == '*') {
    unitId = unitText.size() > 1 ? unitText.substr(1) : task->CurrentBbh.id;
    unitType = "9";
  } else if (unitText.empty()) {
    unitId = task->CurrentBbh.id;
    unitType = task->CurrentBbh.type_;
  } else {
    unitId = unitText;
    unitType = "0";
  }

  server::TPACellValuesPool* pool = Pool();
  // "PRE" and "PRE*": the period before the current one, as the server finds it; false when
  // the cell text asked for that period itself (the result is set).
  auto resolvePrevious = [&](std::string* period) {
    // Only "PRE*" sends the report, cell and selector along with the query; plain "PRE" asks by
    // unit and period alone.
    const bool best = text::AnsiSameText(periodText, "PRE*");
    std::string shifted = model::ShiftBbqText(task->CurrentBbq, task->BbqType, -1);
    std::string answer;
    if (pool) {
      core::TStringMap extra(";", "=");
      if (best) {
        extra.setValue("rpt", reportName);
        extra.setValue("cell", cellText);
        extra.setValue("key", selector);
      }
      pool->QueryXxb(task->GetTaskId(), shifted, unitId, unitType, best ? "findbestprebbq" : "findprebbq",
                     best ? &extra : nullptr, answer);
    }
    *period = answer;
    // With "BBQ" as the cell text the found period is itself the value, so the caller must stop
    // and leave the result alone.
    if (!text::AnsiSameText(cellText, "BBQ")) return true;
    engine::SetDataRecString(result, answer);
    return false;
  };
  const bool previous = text::AnsiSameText(periodText, "PRE") || text::AnsiSameText(periodText, "PRE*");

  // Only the "PRE" forms are resolved for another source. Other period texts, such as "@-1" or an
  // empty one, reach the pool as written.
  if (IsOtherSource(source)) {
    std::string period = periodText;
    if (previous && !resolvePrevious(&period)) return;
    if (pool) pool->GetFieldValue(task, source, reportName, selector, cellText, period, unitId, unitType, result);
    return;
  }

  std::string period;
  // "@-1" is one period before the current one. At most ten characters after the "@" are read, and
  // text that is no number counts as offset 0.
  if (!periodText.empty() && periodText[0] == '@') {
    const int offset = core::ParseIntDef(periodText.substr(1, 10), 0);
    period = model::ShiftBbqText(task->CurrentBbq, task->BbqType, offset);
  } else if (periodText.empty()) {
    period = task->CurrentBbq;
  } else if (previous) {
    if (!resolvePrevious(&period)) return;
  } else {
    period = periodText;
  }
  // A search for the previous period may answer nothing, as it does without a pool. The result is
  // then null, also for a text result.
  if (period.empty()) {
    engine::SetDataRecNull(result);
    return;
  }
  // The period is brought to exactly 8 characters before it is used for lookups and keys: "202401"
  // becomes "202401--", and a longer text is cut.
  period = period.size() >= 8 ? period.substr(0, 8) : period + std::string(8 - period.size(), '-');

  if (selector.empty() && !hasAt) {
    std::string value;
    if (pool) pool->GetCellValue(period, reportName, unitId, unitType, cellText, value);
    char letter = ' ';
    // A cell text of more than four characters with a value is taken as a number. Otherwise the
    // report's cell gives the type, and the letter stays blank when the report or cell is not
    // found.
    if (cellText.size() > 4 && !value.empty()) {
      letter = 'N';
    } else if (model::TReport* report = task->FindReport(reportName)) {
      if (model::TDataCell* cell = report->FindDataCell(cellText)) letter = cell->GetDataType();
    }
    server::SetValueByTypeLetter(result, value, letter);
    return;
  }

  model::TReportProxy* entry = task->FindReportProxy(reportName);
  if (!entry) return;
  // The request goes out before the walk so that the rows of that unit and period can be found. If
  // it fails, the user is told and the search goes on with the rows at hand.
  if (auto* engine = dynamic_cast<engine::TTaskCalcEngine*>(&task->Engine())) {
    try {
      engine->Provider().RequestReportData(*entry, period, unitType, unitId);
    } catch (const std::exception&) {
      ui::ShowInformation("下载变长表数据出错");
    }
  }
  int rowNumber = 0;
  // "ROW3" asks for the third detail row and empties the selector, so the key below covers the
  // unit alone. "ROW0" or "ROWX" stays an ordinary selector.
  if (selector.size() > 3 && text::AnsiSameText(selector.substr(0, 3), "ROW")) {
    const int n = core::ParseIntDef(selector.substr(3), 0);
    if (n >= 1) {
      rowNumber = n;
      selector.clear();
    }
  }
  const std::string unitKey = task->MakeBbhKey(period, unitId, unitType);
  // After the unit key comes "1" for HJH, or "0" and the padded selector for other rows. The
  // padding must match the key fields' lengths for the key to fit.
  const std::string key = text::AnsiSameText(selector, "HJH")
                              ? unitKey + "1"
                              : unitKey + "0" + PadRowSelector(selector, KeyFieldLengths(entry->GetReport()));
  // The walk puts the record position and the report's formula data back however it ends.
  model::TUnitRowWalk walk(*task, *entry);
  if (!walk.Active()) return;
  int found = -1, detailRows = 0;
  for (int recNo : walk.RowsOfKey(key)) {
    if (rowNumber == 0) {
      found = recNo;
      break;
    }
    // The order of the tests matters: the counter rises only for rows that can be reached and
    // whose ISHJ is not "1". With ISHJ values 1, 0, 0, "ROW2" takes the third row.
    if (walk.GoTo(recNo) && walk.Field("ISHJ") != "1" && ++detailRows == rowNumber) {
      found = recNo;
      break;
    }
  }
  // The selector branch has only noted the record number, so the walk must move there before the
  // value is read.
  if (found < 0 || !walk.GoTo(found)) return;
  model::IDataset& rows = *entry->Dataset();
  // A cell text of more than four characters is evaluated as an expression on this row; a shorter
  // one is read as a field name.
  const std::string value = cellText.size() > 4 ? entry->EvaluateExp(cellText) : rows.GetStringByName(cellText);
  server::SetValueByTypeLetter(result, value, RowValueLetter(rows, cellText, result->Kind));
}

}  // namespace tw::host
