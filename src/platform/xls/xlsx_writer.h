#pragma once
// Writing a workbook as an .xlsx file (libxlsxwriter). Whatever the file's extension, the
// content is .xlsx. A font's character set is not stored (the file format's fonts name
// their scripts themselves).
#include <string_view>

namespace xls {

class Workbook;

// Writes the workbook into a temporary file beside path (a system path, GBK) and renames it
// over path: on failure WorkbookError is raised and an older file at path is kept. A workbook
// without sheets gets one empty sheet "Sheet1". Sheet names must be valid (1 to 31 characters,
// none of \ / ? * [ ] :, unique without regard to case), else WorkbookError.
void WriteXlsx(const Workbook& workbook, std::string_view path);

}  // namespace xls
