/*
 * Turns the collected entries of an import into a text log, saves it and offers it to the user.
 * ShowLog asks first, then has SaveToFile write the lines built by WriteLines, and opens the file
 * last, so a failed save opens nothing.
 */
#include "output/excel/import_error_log.h"

#include <cstdio>

#include "core/datetime.h"
#include "core/folder_funcs.h"
#include "core/work_folders.h"
#include "platform/vcl/string_list.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/dialogs/shell_open.h"

namespace tw::output {

std::vector<std::string> TImportExcelError::WriteLines() const {
  std::vector<std::string> lines = {"EXCEL表名\tEXCEL表元名\t行号\t列号\t表元值\t错误名\t错误说明"};
  std::string file;
  const std::string dashes(52, '-');
  for (const TImportExcelErrorItem& item : items_) {
    // Entries keep the order they were added in, and a heading follows each change of file name; a
    // file whose entries are not adjacent gets several headings. Entries with an empty name at the
    // start get none.
    if (item.file != file) {
      file = item.file;
      lines.push_back("");
      lines.push_back(dashes + file + dashes);
    }
    lines.push_back(FormatLine(item));
  }
  return lines;
}

void TImportExcelError::SaveToFile(const std::string& fileName) const {
  if (fileName.empty()) return;
  vcl::TStringList list;
  for (const std::string& line : WriteLines()) list.Add(line);
  list.SaveToFile(fileName);
}

std::string TImportExcelError::ShowLog() const {
  if (!ui::ConfirmYesNo("有部分表元未导入，要查看错误日志吗？")) return {};
  std::string folder = core::getTempPath() + "zorvTemp\\";
  if (!core::DirectoryExists(folder) && !core::ForceDir(folder)) folder = core::getTempPath();
  int year, month, day, hour, minute, second, msec;
  core::DecodeDateTime(core::Now(), &year, &month, &day, &hour, &minute, &second, &msec);
  // The stamp takes 17 digits, 4 + 5 * 2 + 3, plus the closing '\0'.
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d%03d", year, month, day, hour, minute,
                second, msec);
  const std::string file = folder + "tempError" + stamp + ".txt";
  SaveToFile(file);
  ui::ShowTextFile(file, "错误日志");
  return file;
}

}  // namespace tw::output
