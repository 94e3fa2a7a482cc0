#pragma once
// Reading workbook files into the in-memory workbook. The format is taken from the file's first
// bytes, never from its name: a zip archive is read as .xlsx (libzip + pugixml), a compound
// document as .xls (BIFF8: the compound document through libgsf, its records by our own reader).
#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/xls/workbook.h"

namespace xls {

// The format of the file at path (system path, GBK) by its first bytes; kNone for a missing,
// short or other file.
FileFormat DetectFormat(std::string_view path);

// Told how far the reading of a workbook's sheets is (0 to 1), often enough to keep a window
// drawn while a large one is read: after each run of rows (.xlsx) or few thousand records
// (.xls). It may raise to stop the reading: what it raises comes out of the reader as it is.
using ReadPace = std::function<void(double done)>;

// Reads a workbook of either format. Raises WorkbookError for a missing file, an unknown
// format and a damaged workbook; the answer's SourceFormat tells which format it was.
Workbook ReadWorkbook(std::string_view path, const ReadPace& pace = {});

// The readers of the two formats (also on a file of the other format: WorkbookError).
// .xlsx gives values (shared and inline strings, numbers, booleans, formula results; a value
// that is no number is its text), sheet names, merged areas, row heights, column widths, fonts
// and cell formats; its parts are reached through the package's relationships only (a sheet
// without one is empty). .xls gives sheet names, values (numbers, texts, booleans, error
// values as their texts such as "#DIV/0!", formula results) and merged areas; a date or time
// cell becomes its serial number (1900 system) under its own date or time format. A boolean is
// 1 or 0 under a format showing TRUE or FALSE (kBooleanNumberFormat). A formula with an empty
// text is an empty cell; one whose result was never stored, or stored by a writer that asks
// for calculation on opening (.xlsx fullCalcOnLoad, the .xls formula's own option), is an
// empty cell noted CellNote::kNoResult, and a text that held characters outside GBK is noted
// kReplacedChars. An .xlsx date cell (t="d", ISO 8601) is its serial under its own format;
// one whose text is no date is an empty cell noted kBadDate. A part or record that cannot be read, a damaged zip entry, and a workbook
// with a password refuse the workbook with the reason (and the sheet and cell) in the message.
// The room the sheets take (cells, room rows reserve ahead, row slots, long texts; see
// CellBudget) is at most maxCells, as many cells as the largest .xls sheet has by default; a
// workbook that needs more is refused as damaged, so that a small file cannot take gigabytes.
// Sheets that would read one part (.xlsx) or one run of records (.xls) again are refused too.
inline constexpr size_t kMaxXlsxCells = size_t{1} << 24;
Workbook ReadXlsx(std::string_view path, size_t maxCells = kMaxXlsxCells, const ReadPace& pace = {});
Workbook ReadXls(std::string_view path, size_t maxCells = kMaxXlsxCells, const ReadPace& pace = {});

}  // namespace xls
