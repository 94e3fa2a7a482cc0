#include "output/excel/import_error_log.h"

#include <cstdio>

#include "core/datetime.h"
#include "core/folder_funcs.h"
#include "core/work_folders.h"
#include "platform/vcl/string_list.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/dialogs/shell_open.h"

namespace tw::output {

std::string TImportExcelError::KindName(uint8_t kind) {
  static const char* const kNames[] = {"关键列为空", "关键字为空", "关键字冲突", "异常错误", "未定义错误",
                                       "工作表不存在", "报表表元不存在", "公式无计算结果", "字符已替换",
                                       "代码错误", "日期错误", "数值错误", "文字过长", "工作表不明确",
                                       "格式无法显示", "结果与保存的不同"};
  return kind < std::size(kNames) ? kNames[kind] : std::string();
}

std::string TImportExcelError::FormatLine(const TImportExcelErrorItem& item) {
  return item.sheet + "\t" + item.cell + "\t" + std::to_string(item.row) + "\t" +
         std::to_string(item.column) + "\t" + item.value + "\t" + KindName(item.kind) + "\t" +
         item.explanation;
}

std::vector<std::string> TImportExcelError::WriteLines() const {
  std::vector<std::string> lines = {"EXCEL表名\tEXCEL表元名\t行号\t列号\t表元值\t错误名\t错误说明"};
  std::string file;
  const std::string dashes(52, '-');
  for (const TImportExcelErrorItem& item : items_) {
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
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d%03d", year, month, day, hour, minute,
                second, msec);
  const std::string file = folder + "tempError" + stamp + ".txt";
  SaveToFile(file);
  ui::ShowTextFile(file, "错误日志");
  return file;
}

}  // namespace tw::output
