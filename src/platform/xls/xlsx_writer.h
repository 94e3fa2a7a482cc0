#pragma once
// Writing a workbook as an .xlsx file (libxlsxwriter). Whatever the file's extension, the
// content is .xlsx. A font's character set is not stored (the file format's fonts name
// their scripts themselves).
#include <string_view>

namespace xls {

class Workbook;

// Writes the workbook into a temporary file beside path (a system path, GBK) and renames it
// over path: on failure WorkbookError is raised (with the system's error number when the disk or
// the folder is the cause, e.g. a full disk, a read-only folder, a folder standing at path) and
// an older file at path is kept. A workbook
// without sheets gets one empty sheet "Sheet1". A sheet name the file cannot hold (empty, over 31
// characters, with one of \ / ? * [ ] : or a control character, or the name of an earlier
// sheet without regard to case) is written mended as xls::SheetNames makes it, so that every
// workbook that was read can be written. Numbers are written exactly (they read back the same).
void WriteXlsx(const Workbook& workbook, std::string_view path);

}  // namespace xls
