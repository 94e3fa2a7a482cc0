/*
 * Words the log's account of a cell the reader noted. The cell's note picks the kind, the value
 * shown and the explanation, and the finished entry can be joined into one tabbed line. Formula
 * text and stored result come from the sheet, so they have to be set there before the entry is
 * made.
 */
#include "platform/xls/read_log.h"

#include <iterator>

#include "platform/xls/number_formats.h"

namespace xls {

std::string ReadLogKindName(uint8_t kind) {
  // Indexed by kind number, 0 to 16, so the order must match ImportErrorKind: kSheetMissing is 5
  // and takes the sixth name. A kind put in the middle of one list alone shifts the names after
  // it.
  static const char* const kNames[] = {"关键列为空", "关键字为空", "关键字冲突", "异常错误", "未定义错误",
                                       "工作表不存在", "报表表元不存在", "公式无计算结果", "字符已替换",
                                       "代码错误", "日期错误", "数值错误", "文字过长", "工作表不明确",
                                       "格式无法显示", "结果与保存的不同", "结果未经核实"};
  return kind < std::size(kNames) ? kNames[kind] : std::string();
}

// The file is not part of the line; a row or column left unset shows as -1.
std::string ReadLogLine(const ReadLogEntry& entry) {
  return entry.sheet + "\t" + entry.cell + "\t" + std::to_string(entry.row) + "\t" + std::to_string(entry.column) +
         "\t" + entry.value + "\t" + ReadLogKindName(entry.kind) + "\t" + entry.explanation;
}

std::optional<ReadLogEntry> NotedCellEntry(const Sheet& sheet, int row, int col, const std::string& read) {
  const Cell* cell = sheet.At(row, col);
  if (cell == nullptr) return std::nullopt;
  const std::string* formula = sheet.FormulaTextAt(row, col);
  // For the notes about formulas; without a kept formula text they show read, as bad dates and
  // replaced characters do anyway.
  const std::string shown = formula != nullptr ? *formula : read;
  ReadLogEntry entry;
  switch (cell->note) {
    case CellNote::kNone: return std::nullopt;
    case CellNote::kNoResult:
      entry.kind = kNoStoredResult;
      entry.value = shown;
      entry.explanation = "该EXCEL表元是公式，但文件中没有保存其计算结果，报表表元保留原值";
      break;
    case CellNote::kBadDate:
      entry.kind = kNotADate;
      entry.value = read;
      entry.explanation = "该EXCEL表元是日期，但文件中保存的不是一个正确的日期，报表表元保留原值";
      break;
    // The one worked out is what its producer shows once it calculates; the log holds both.
    case CellNote::kStoredDiffers:
      entry.kind = kStoredDiffers;
      entry.value = shown;
      entry.explanation = "该EXCEL表元的公式算出的结果为" + GeneralNumberText(cell->number) + "，文件中保存的结果为" +
                          GeneralNumberText(sheet.StoredResultAt(row, col)) + "，已导入算出的结果";
      break;
    // Kept as stored in a book that shows it was not calculated since it changed.
    case CellNote::kStoredUnconfirmed:
      entry.kind = kStoredUnconfirmed;
      entry.value = shown;
      entry.explanation = "该EXCEL表元的公式结果无法在此核实，而该文件有修改后未重新计算的迹象，已导入文件中保存的结果";
      break;
    case CellNote::kReplacedChars:
      entry.kind = kCharsReplaced;
      entry.value = read;
      entry.explanation = "该EXCEL表元的文字含有GBK编码以外的字符，已替换为\"?\"";
      break;
  }
  return entry;
}

}  // namespace xls
