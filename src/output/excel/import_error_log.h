#pragma once
// The error log of an Excel import: every workbook cell not taken and every workbook row left
// out, written as a tab-separated text file the user can open.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/xls/read_log.h"

namespace tw::output {

// The kinds and entries are those of every log of a workbook read (the task script's too).
using xls::ImportErrorKind;
using enum xls::ImportErrorKind;
using TImportExcelErrorItem = xls::ReadLogEntry;

class TImportExcelError {
 public:
  void Add(TImportExcelErrorItem item) { items_.push_back(std::move(item)); }
  int Count() const { return static_cast<int>(items_.size()); }
  const std::vector<TImportExcelErrorItem>& Items() const { return items_; }
  void Clear() { items_.clear(); }

  // The kind's name ("关键列为空" ... "文字过长"); '' for another number.
  static std::string KindName(uint8_t kind) { return xls::ReadLogKindName(kind); }
  // Sheet, cell, row, column, value, kind name and explanation joined by tabs.
  static std::string FormatLine(const TImportExcelErrorItem& item) { return xls::ReadLogLine(item); }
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
