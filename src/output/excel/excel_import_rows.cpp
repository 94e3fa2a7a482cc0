// The import of workbook rows into a variable-length report (TExcelScriptItem::ImportRows):
// empty rows, key terms and unique keys, serial numbers and summary rows.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/cell_code.h"
#include "core/number_text.h"
#include "core/strfunc.h"
#include "model/api/cell_interfaces.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/defs/codes/code.h"
#include "model/defs/codes/code_dictionary.h"
#include "model/defs/task_vocabulary.h"
#include "model/value_check.h"
#include "output/excel/computed_rows.h"
#include "output/excel/excel_script_item.h"
#include "output/excel/excel_script_text.h"
#include "output/excel/export_formats.h"
#include "output/excel/import_pace.h"
#include "platform/text/gbk.h"

namespace tw::output {
namespace {

// Takes the lines of a sheet (rows, or columns of a horizontal section) into a variable-length
// report, one new record for each line that passes. ImportRows finds the first and last line, then
// tests each one in turn: blank, computed by the report, empty in its mapped cells, failing the
// key terms, repeating a key. The first two kinds are dropped silently, the others are logged.
// WritePair then fills the record pair by pair before it is posted, and an error there costs that
// record, not the run. ImportRows sets lastSerial_ and serialIsKey_ before the loop, because
// IsNewKey, WritePair and NextSerial depend on them.
constexpr int kScanColumns = 201;

bool ContainsNoCase(const std::vector<std::string>& list, const std::string& name) {
  return std::any_of(list.begin(), list.end(), [&name](const std::string& s) { return text::AnsiSameText(s, name); });
}

// Whether the cell holds text, or a value the file does not give (a formula's, a date's).
bool HoldsValue(const xls::Sheet& sheet, int row, int col) {
  const xls::Cell* cell = sheet.At(row, col);
  // A cell with one of these notes counts as filled even when its text is empty, so its row is not
  // passed over as blank and the cell can still reach the log.
  return cell != nullptr && (cell->note == xls::CellNote::kNoResult || cell->note == xls::CellNote::kBadDate ||
                             !sheet.TextAt(row, col).empty());
}

// Whether the row holds a value in any of its first columns.
bool RowHoldsText(const xls::Sheet& sheet, int row, int columns) {
  // A stored row may be shorter than the columns asked for, so the scan stops at whichever ends
  // first.
  const int cols = std::min(static_cast<int>(sheet.Row(row).size()), columns);
  for (int col = 0; col < cols; ++col)
    if (HoldsValue(sheet, row, col)) return true;
  return false;
}

// The columns that hold a value in some row, found in one pass over the sheet's cells (a pass
// over every row for each column would take hours on a sheet both wide and tall).
std::vector<bool> ColumnsHoldingValues(const xls::Sheet& sheet) {
  std::vector<bool> used(static_cast<size_t>(std::max(sheet.ColCount(), 0)), false);
  for (int row = 0; row < sheet.RowCount(); ++row) {
    // A row may hold more cells than ColCount gives; the limit keeps the index inside used.
    const int cols = std::min(static_cast<int>(sheet.Row(row).size()), sheet.ColCount());
    for (int col = 0; col < cols; ++col)
      if (!used[static_cast<size_t>(col)] && HoldsValue(sheet, row, col)) used[static_cast<size_t>(col)] = true;
  }
  return used;
}

// A workbook row (column of a horizontal section, looked up in the columns holding values)
// holding nothing at all: a gap in the data, not a record whose values are missing.
bool IsBlankLine(const xls::Sheet& sheet, int index, const std::vector<bool>* usedColumns) {
  // A null usedColumns means a vertical section, where the row itself is scanned across the full
  // width of a sheet.
  if (!usedColumns) return !RowHoldsText(sheet, index, xls::kXlsxMaxCols);
  // An index past the sheet's columns is blank too: with a last line of 40 on a sheet of 12
  // columns, indexes 12 to 39 are passed over here.
  return index < 0 || static_cast<size_t>(index) >= usedColumns->size() || !(*usedColumns)[static_cast<size_t>(index)];
}

// Where rows (columns of a horizontal section) left out one after another show in the sheet:
// the first one's number (letter), and the whole run in words where it is more than one.
struct LeftOutPlace {
  int row = -1, column = -1;
  std::string span;
};

// Takes zero-based indexes and gives places counted from 1. Rows 4 to 6 give row 5 and the span
// "第5至7行"; columns 4 to 6 give column 5 and "第E至G列". A single line leaves the span empty, and the
// direction not used stays -1.
LeftOutPlace PlaceOfLeftOut(bool horizontal, int first, int last) {
  LeftOutPlace place;
  (horizontal ? place.column : place.row) = first + 1;
  if (last > first)
    place.span = horizontal ? "第" + core::ColIndexToLetters(first) + "至" + core::ColIndexToLetters(last) + "列"
                            : "第" + std::to_string(first + 1) + "至" + std::to_string(last + 1) + "行";
  return place;
}

}  // namespace

// A long run of empty rows inside the data is no end of it: every used row is read.
int CountUsedRows(const xls::Sheet& sheet, int maxRows) {
  // Searches upwards from the bottom, so the first row with a value ends it. Just the first 201
  // columns are looked at: a row with values further right does not extend the data.
  for (int row = std::min(maxRows, sheet.RowCount()) - 1; row >= 0; --row)
    if (RowHoldsText(sheet, row, kScanColumns)) return row + 1;
  // A sheet without values counts as one row, which gives ImportRows a last index of 0 when the
  // section's line is 0.
  return 1;
}

// Gives empty text for a value the cell cannot take; ConvertValue recognises a refused number by
// text that was not empty before and is empty now.
std::string TExcelScriptItem::NormalizeNumber(const std::string& text, model::ICell& cell) {
  return model::GivenCellValue(model::ValueShapeOf(cell), text).value_or(std::string());
}

// Looks at the span between the section's outermost mapped cells, where zeros count as nothing:
// "0", "" and "0.00" make an empty row, "A01" and "0" do not.
bool TExcelScriptItem::IsRowEmpty(const xls::Sheet& sheet, int index, const TReport2Sheet& section) const {
  const int from = section.horizontal ? section.MinRow() : section.MinCol();
  const int to = section.horizontal ? section.MaxRow() : section.MaxCol();
  for (int i = from; i <= to; ++i) {
    const std::string value = section.horizontal ? sheet.TextAt(i, index) : sheet.TextAt(index, i);
    // A text with group commas ("0,000") is no number here, so such a row holds a value.
    double number = 0;
    const bool zero = value.find(',') == std::string::npos && ParseNumberText(value, &number) && number == 0;
    if (!value.empty() && !zero) return false;
  }
  return true;
}

bool TExcelScriptItem::PassesKeyTerms(const xls::Sheet& sheet, int index, const TReport2Sheet& section) const {
  if (section.keyTerms.empty()) return true;
  // A single '&' makes the whole list require every term; otherwise one filled term is enough.
  // "B&D" needs both columns, "B|D" either of them.
  const bool all = section.keyTerms.find('&') != std::string::npos;
  const std::vector<std::string> terms = SplitTrimmed(section.keyTerms, all ? '&' : '|');
  auto hasValue = [&](const std::string& term) {
    int at = -1;
    if (!section.horizontal) at = core::LettersToColIndex(term);
    // A number is used as a zero-based index as it stands, so "3" reads the fourth column, or the
    // fourth row for a horizontal section. The limit of seven digits keeps stoi from overflowing.
    if (at < 0 && IsIntegerText(term) && term[0] != '-' && term.size() < 8) at = std::stoi(term);
    // A term that names no place counts as met: it cannot fail an '&' list, but it lets every row
    // through a '|' list.
    if (at < 0) return true;
    return !(section.horizontal ? sheet.TextAt(at, index) : sheet.TextAt(index, at)).empty();
  };
  return all ? std::all_of(terms.begin(), terms.end(), hasValue) : std::any_of(terms.begin(), terms.end(), hasValue);
}

// The workbook cell of pair k for the current row: its row and column.
bool TExcelScriptItem::PairPosition(const TReport2Sheet& section, int64_t k, int index, int* row, int* col) const {
  if (k < 0 || k >= section.excelCells.Count()) return false;
  section.excelCells.PositionOf(k, row, col);
  (section.horizontal ? *col : *row) = index;
  return true;
}

bool TExcelScriptItem::IsNewKey(const TImportTarget& target, const TReport2Sheet& section, int index,
                                const xls::Sheet& sheet, const std::vector<std::string>& keyCells,
                                model::IReport& report) {
  // Where the serial number is part of the key, WritePair or ImportRows gives the row a new one,
  // so there is nothing to compare.
  if (keyCells.empty() || serialIsKey_) return true;
  const std::string serialCell = report.getProperty("serialCell");
  std::string key = task_->MakeBbhKey(target.period, target.unit, target.btype) + "0";
  for (const std::string& name : keyCells) {
    const core::Ref<model::IContextCell> cell = report.getICellByName(name);
    const int64_t pos = section.IndexOfReportCell(name);
    int row = 0, col = 0;
    if (!cell || pos < 0 || !PairPosition(section, pos, index, &row, &col)) continue;
    std::string value = ReadCellText(sheet, col, row, *cell);
    const std::string group = cell->getProperty("code");
    // The key needs the code itself, so a cell showing a code's text is turned back into the code,
    // as ConvertValue does when the row is written.
    if (!group.empty() && !value.empty()) value = CodeFromText(*cell, group, -1, TrimText(value));
    // A row without a value in a key cell is refused just like a duplicate, and logged as the same
    // kind; an empty serial cell alone is let through.
    if (value.empty() && !text::AnsiSameText(name, serialCell)) return false;
    // Each part takes the cell's full length, so that neighbouring values cannot run together:
    // with lengths of 2, "1" and "23" give "1 23", while "12" and "3" give "123 ".
    key += model::FitToWidth(value, cell->getDataLen(), ' ');
  }
  return !report.getData2()->Seek(key);
}

std::string TExcelScriptItem::MaxSerial(model::IReport& report, const TImportTarget& target) {
  const std::string serialCell = report.getProperty("serialCell");
  if (!report.isReport2() || serialCell.empty()) return {};
  const core::Ref<model::IReportData2> data = report.getData2();
  if (!data) return {};
  // The search moves the data's current record; the bookmark puts it back for the caller.
  const int mark = data->GetBookMark();
  data->useMainTag();
  const std::string key = task_->MakeBbhKey(target.period, target.unit, target.btype) + "0";
  std::string max;
  for (bool found = data->Seek(key); found; found = data->SeekNext(key))
    max = std::max(max, data->getStringByName(serialCell));
  data->gotoBookmark(mark);
  return max;
}

std::string TExcelScriptItem::NextSerial(const std::string& serialCell, model::IReportData& data) {
  if (!data.getStringByName(serialCell).empty()) return {};
  char* end = nullptr;
  const long long last = std::strtoll(lastSerial_.c_str(), &end, 10);
  // Numbering starts at 200000 when the last serial is empty, not a whole number or not positive.
  // The next after 200000 is 50000199999, stored as "0000050000199999".
  const long long next = (end == lastSerial_.c_str() || *end != '\0' || last <= 0) ? 200000 : last + 49999999999LL;
  std::string text = std::to_string(next);
  core::PadLeftToWidth(&text, 16, '0');
  lastSerial_ = text;
  return text;
}

bool TExcelScriptItem::IsNonLeafCode(const std::string& group, const std::string& value) const {
  model::TCodeDictionary* codes = task_->getCodeMgr();
  model::TCode* code = codes != nullptr ? codes->CodeByName(group) : nullptr;
  // A value the code list does not know is not a parent: it must be found before IsLeafNode is
  // asked.
  return code != nullptr && code->FindCodeIndex(value) >= 0 && !code->IsLeafNode(value);
}

void TExcelScriptItem::ImportRows(const TImportTarget& target, const xls::Sheet& sheet, model::IReport& report,
                                  const TReport2Sheet& section) {
  const std::string serialCell = report.getProperty("serialCell");
  // Must come before the first row is added, so that new serials continue from the greatest one
  // the unit holds.
  if (!serialCell.empty()) lastSerial_ = MaxSerial(report, target);
  const int maxRows = book_.MaxRows();
  int last;
  // A positive line is the last one to read, counted from 1. Zero or less counts back from the end
  // of the data: 30 used rows and a line of -2 give 30 - 1 - 2 = 27, so the sheet's last two used
  // rows are left out.
  if (section.line > 0)
    last = section.line - 1;
  else if (section.horizontal)
    last = sheet.ColCount() - 1 + section.line;
  else
    last = CountUsedRows(sheet, maxRows) - 1 + section.line;
  last = std::min(last, maxRows - 1);
  int firstRow = 0, firstCol = 0;
  if (section.PairCount() == 0) return;
  // The first pair of the section decides where reading starts, whatever the other pairs say.
  section.excelCells.PositionOf(0, &firstRow, &firstCol);
  const int first = section.horizontal ? firstCol : firstRow;
  const bool autoSum = report.getPropertyBool("Automultisum");
  const std::string codeCell = report.getProperty("CodeCell");
  const bool unique = text::AnsiSameText(report.getProperty("D2KeyUnique"), "TRUE");
  const std::vector<std::string> allKeys = SplitTrimmed(report.getProperty("D2KeyCells"), ',');
  const std::vector<std::string> keyCells = unique ? allKeys : std::vector<std::string>();
  serialIsKey_ = !serialCell.empty() && ContainsNoCase(allKeys, serialCell);
  const core::Ref<model::IReportData> data = report.getData();
  const TComputedRows computed(report, section);
  const std::vector<bool> usedColumns = section.horizontal ? ColumnsHoldingValues(sheet) : std::vector<bool>();
  // Rows whose mapped cells are empty, one after another (a sheet's filler right of the data may
  // reach its last row), make one line of the log.
  int emptyFrom = -1, emptyTo = -1;
  auto logLeftOut = [&](int from, int to, uint8_t kind) {
    const LeftOutPlace place = PlaceOfLeftOut(section.horizontal, from, to);
    LogError(section.sheet, "", place.row, place.column, "", kind, place.span);
  };
  auto endEmptyRun = [&] {
    if (emptyFrom >= 0) logLeftOut(emptyFrom, emptyTo, 0);
    emptyFrom = -1;
  };
  const double rows = std::max(1, last - first + 1), sections = static_cast<double>(sections_.size());
  for (int index = first; index <= last; ++index) {
    // Stands outside the try below, so an exception from here leaves ImportRows and is not logged
    // as the fault of one row.
    if (pace_ != nullptr) pace_->Writing((target.section + (index - first) / rows) / sections);
    // Blank and computed lines do not end a run of empty rows: if indexes 9 and 11 are empty in
    // their mapped cells and 10 is blank, the log has one line for rows 10 to 12.
    if (IsBlankLine(sheet, index, section.horizontal ? &usedColumns : nullptr)) continue;
    if (computed.Holds(sheet, index)) continue;  // the report computes it again
    int kind = -1;
    if (IsRowEmpty(sheet, index, section))
      kind = 0;
    else if (!PassesKeyTerms(sheet, index, section))
      kind = 1;
    else if (unique && !IsNewKey(target, section, index, sheet, keyCells, report))
      kind = 2;
    if (kind == 0) {
      if (emptyFrom < 0) emptyFrom = index;
      emptyTo = index;
      continue;
    }
    // The waiting run is logged before this row's own entry, which keeps the log in sheet order.
    endEmptyRun();
    if (kind > 0) {
      logLeftOut(index, index, static_cast<uint8_t>(kind));
      continue;
    }
    data->addBbh(target.period, target.unit, target.btype, target.unitName);
    // Declared outside the try so that the handler can tell which pair failed.
    int64_t k = 0;
    try {
      bool numbered = false;
      // The |= calls WritePair for every pair; a short-circuiting || would stop writing once the
      // serial had been given.
      for (; k < section.PairCount(); ++k) numbered |= WritePair(target, sheet, report, section, *data, index, k, autoSum, codeCell);
      // Covers a section that does not map the serial cell, or whose pair for it was skipped.
      if (!serialCell.empty() && serialIsKey_ && !numbered) data->setStringByName(serialCell, NextSerial(serialCell, *data));
      data->post(true);
    } catch (const std::exception& e) {
      // Removes the half-filled record; the loop then goes on with the next row.
      data->delete_();
      int row = index, col = 0;
      // When post itself fails, k already equals the number of pairs, so the last pair's cell is
      // named.
      PairPosition(section, std::min(k, section.PairCount() - 1), index, &row, &col);
      LogError(section.sheet, core::GetCellNameByRowCol(row, col), row + 1, col + 1, "", 3, e.what());
    }
  }
  // A run that reaches the last row has no later row to end it.
  endEmptyRun();
}

// Returns true just when it gave the row a new serial. False does not mean failure: ordinary cells
// return it too.
bool TExcelScriptItem::WritePair(const TImportTarget& target, const xls::Sheet& sheet, model::IReport& report,
                                 const TReport2Sheet& section, model::IReportData& data, int index, int64_t k,
                                 bool autoSum, const std::string& codeCell) {
  int row = 0, col = 0;
  if (!PairPosition(section, k, index, &row, &col)) {
    LogError(section.sheet, "", -1, -1, "", 3, "无法从表元名取得行列号取得行列号");
    return false;
  }
  // The log names the sheet's own cell of this row.
  const std::string logCell = core::GetCellNameByRowCol(row, col);
  const std::string name = section.reportCells.At(k);
  const core::Ref<model::IContextCell> cell = report.getICellByName(name);
  model::TRpDataCellInfo info;
  if (!cell || !report.getDataCellInfoByName(name, &info) || !text::AnsiSameText(info.name, name) ||
      !cell->isDataCell() || Skipped(report.getName(), name, target.acceptHidden))
    return false;
  const std::string serialCell = report.getProperty("serialCell");
  const bool isSerial = !serialCell.empty() && text::AnsiSameText(name, serialCell);
  std::string value;
  const TLogPlace place{section.sheet, logCell, row + 1, col + 1};
  // For a row, an invalid code, date or number is logged but still comes back as true with empty
  // text, which is then written. False is left for cells with no usable value, such as a formula
  // without a result.
  if (!ConvertValue(place, sheet, *cell, row, col, true, isSerial, &value)) return false;
  const std::string group = cell->getProperty("code");
  // With automatic sums on, a row whose code has children is marked through the record's option.
  if (autoSum && !group.empty() && text::AnsiSameText(text::AnsiUpperCase(name), codeCell) &&
      IsNonLeafCode(group, value))
    data.setOption("1");
  bool numbered = false;
  // A serial that belongs to the key is never taken from the workbook: the value read is replaced
  // by a new number.
  if (isSerial && serialIsKey_) {
    value = NextSerial(serialCell, data);
    numbered = true;
  }
  // The comparison has to precede the write, or no change would ever be seen.
  if (data.getStringByName(name) != value) MarkChanged(report.getName());
  data.setStringByName(name, value);
  return numbered;
}

}  // namespace tw::output
