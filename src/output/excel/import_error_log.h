#pragma once
// The error log of an Excel import: every workbook cell not taken and every workbook row left
// out, written as a tab-separated text file the user can open.
#include <cstdint>
#include <string>
#include <vector>

namespace tw::output {

// Kinds of entries: 0 key columns empty, 1 key terms without value, 2 key conflict, 3 an error
// while writing, 4 an error of no other kind; from 5 on a cell or sheet not taken, by why.
enum ImportErrorKind : uint8_t {
  kUndefinedError = 4,
  kSheetMissing,
  kReportCellMissing,
  kNoStoredResult,
  kCharsReplaced,
  kNotACode,
  kNotADate,
  kNotANumber,
  kTextCut,
  kSheetUnclear,
  kFormatNotShown,
  kStoredDiffers,
};

struct TImportExcelErrorItem {
  std::string file;
  std::string sheet;
  std::string cell;
  int row = -1;
  int column = -1;
  std::string value;
  uint8_t kind = kUndefinedError;
  std::string explanation;
};

class TImportExcelError {
 public:
  void Add(TImportExcelErrorItem item) { items_.push_back(std::move(item)); }
  int Count() const { return static_cast<int>(items_.size()); }
  const std::vector<TImportExcelErrorItem>& Items() const { return items_; }
  void Clear() { items_.clear(); }

  // The kind's name ("关键列为空" ... "文字过长"); '' for another number.
  static std::string KindName(uint8_t kind);
  // Sheet, cell, row, column, value, kind name and explanation joined by tabs.
  static std::string FormatLine(const TImportExcelErrorItem& item);
  // The header line, then the entries; an empty line and a dashed line with the file name
  // before the first entry of each file.
  std::vector<std::string> WriteLines() const;
  // Writes the text form (GBK, "\r\n" between lines); nothing for an empty name. Raises when
  // the file cannot be written.
  void SaveToFile(const std::string& fileName) const;
  // Asks whether the user wants to see the log; on Yes writes it as "tempError" + the local
  // time (yyyymmddhhnnsszzz) + ".txt" into the temporary folder's "zorvTemp\" (or the
  // temporary folder when that cannot be made) and opens it with the desktop's opener.
  // Answers the file written, '' on No.
  std::string ShowLog() const;

 private:
  std::vector<TImportExcelErrorItem> items_;
};

}  // namespace tw::output
