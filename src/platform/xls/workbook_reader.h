#pragma once
// Reading workbook files into the in-memory workbook. The format is taken from the file's first
// bytes, never from its name: a zip archive is read as .xlsx (libzip + pugixml), a compound
// document as .xls (BIFF8: the compound document through libgsf, its records by our own reader).
#include <cstddef>
#include <string_view>

#include "platform/xls/workbook.h"

namespace xls {

// The format of the file at path (system path, GBK) by its first bytes; kNone for a missing,
// short or other file.
FileFormat DetectFormat(std::string_view path);

// Reads a workbook of either format. Raises WorkbookError for a missing file, an unknown
// format and a damaged workbook; the answer's SourceFormat tells which format it was.
Workbook ReadWorkbook(std::string_view path);

// The readers of the two formats (also on a file of the other format: WorkbookError).
// .xlsx gives values (shared and inline strings, numbers, booleans as 0/1, formula results),
// sheet names, merged areas, row heights, column widths, fonts and cell formats. .xls gives
// sheet names, values (numbers, texts, booleans as 0/1, error values as their texts such as
// "#DIV/0!", formula results) and merged areas; a date or time cell becomes its serial number
// (1900 system) with the format "yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss" or "hh:mm:ss". A formula
// without a stored result, or with an empty text, is an empty cell. A record of an .xls file
// that cannot be read refuses the workbook with the sheet and cell in the message.
// The cells of all rows of a workbook (each row holds every cell up to its last one) are at
// most maxCells, as many as the largest .xls sheet has by default; a workbook that needs more is
// refused as damaged, so that a small file cannot take gigabytes.
inline constexpr size_t kMaxXlsxCells = size_t{1} << 24;
Workbook ReadXlsx(std::string_view path, size_t maxCells = kMaxXlsxCells);
Workbook ReadXls(std::string_view path, size_t maxCells = kMaxXlsxCells);

}  // namespace xls
