#pragma once
// The lines a log of a workbook read holds: a cell (or sheet, or row) not taken as the book shows
// it, and why. The import writes them into its error log; a task script reading a book writes the
// lines of the cells the reader noted into the program's log, so both say the same of a cell.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/xls/workbook.h"

namespace xls {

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
  kStoredUnconfirmed,
};

struct ReadLogEntry {
  std::string file;
  std::string sheet;
  std::string cell;
  int row = -1;
  int column = -1;
  std::string value;
  uint8_t kind = kUndefinedError;
  std::string explanation;
};

// The kind's name ("关键列为空" ... "结果与保存的不同"); '' for another number.
std::string ReadLogKindName(uint8_t kind);
// Sheet, cell, row, column, value, kind name and explanation joined by tabs.
std::string ReadLogLine(const ReadLogEntry& entry);

// What the log says of the cell at row, col (0-based) when the reader noted it (no result, a
// date that is none, characters replaced, a result worked out to another number than stored):
// the kind, the value shown (the formula where the reader could tell it, else read) and why;
// nothing for a cell the reader took as the book holds it. The place is left to the caller.
std::optional<ReadLogEntry> NotedCellEntry(const Sheet& sheet, int row, int col, const std::string& read);

}  // namespace xls
