/*
 * Finds, lists and reads the script files of a task. The functions build on each other: the folder
 * comes from the task, a name is turned into a path inside that folder, reading goes through that
 * path, and validity is the outcome of reading and then validating. A name that cannot be placed
 * in the folder becomes an empty path, which reading treats like a missing file.
 */
#include "output/excel/excel_script_files.h"

#include <algorithm>

#include "core/folder_funcs.h"
#include "model/api/task_interfaces.h"
#include "output/excel/excel_script_check.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "platform/vcl/string_list.h"

namespace tw::output {
namespace {

constexpr const char* kExtension = ".spt";

bool EndsWithNoCase(const std::string& text, const char* suffix) {
  const size_t n = std::char_traits<char>::length(suffix);
  return text.size() >= n && text::AnsiSameText(std::string_view(text).substr(text.size() - n), suffix);
}

}  // namespace

std::string GetExcelScriptDir(model::ITask& task) {
  std::string dir = task.getTaskdir();
  // In GBK a backslash byte can be the second half of a character; such a folder name still needs
  // its separator.
  if (dir.empty() || !text::IsPathDelimiter(dir.back()) || text::IsTrailByteAt(dir, dir.size() - 1)) dir += '\\';
  return dir + "_resource\\exceldata\\";
}

std::string GetExcelScriptFile(model::ITask& task, const std::string& name) {
  // A script name from a command or a page stays inside the script folder.
  if (name.empty() || text::FileNameStart(name) != 0) return {};
  const std::string dir = GetExcelScriptDir(task);
  // The folder is passed without its closing backslash.
  const std::optional<std::string> confined = text::ConfineName(dir.substr(0, dir.size() - 1), name);
  if (!confined) return {};
  return EndsWithNoCase(*confined, kExtension) ? *confined : *confined + kExtension;
}

std::vector<std::string> ListExcelScripts(model::ITask& task, bool bare) {
  std::vector<std::string> scripts;
  const std::string dir = GetExcelScriptDir(task);
  if (!core::DirectoryExists(dir)) return scripts;
  vcl::TStringList found;
  core::FindFiles(dir, "*.spt", found);
  for (int i = 0; i < found.Count(); ++i) {
    std::string path = found[i];
    // The search may also return a folder whose name ends in ".spt"; it is no script.
    if (core::DirectoryExists(path)) continue;
    if (bare) {
      path = path.substr(text::FileNameStart(path));
      if (EndsWithNoCase(path, kExtension)) path.resize(path.size() - 4);
    }
    scripts.push_back(path);
  }
  // The order is by bytes of what is listed, so it can differ between the modes: "a-b.spt" comes
  // before "a.spt", but bare "a" comes before "a-b".
  std::sort(scripts.begin(), scripts.end());
  return scripts;
}

bool ReadExcelScript(model::ITask& task, const std::string& name, std::vector<std::string>* lines) {
  const std::string file = GetExcelScriptFile(task, name);
  // On failure the caller's lines stay untouched, as they are cleared only after loading.
  if (file.empty() || !vcl::FileExists(file)) return false;
  vcl::TStringList list;
  list.LoadFromFile(file);
  lines->clear();
  for (int i = 0; i < list.Count(); ++i) lines->push_back(list[i]);
  return true;
}

bool IsValidExcelScript(model::ITask& task, const std::string& name) {
  std::vector<std::string> lines;
  if (!ReadExcelScript(task, name, &lines)) return false;
  std::string message;
  int line = -1;
  return ValidateExcelScript(task, lines, &message, &line);
}

}  // namespace tw::output
