/*
 * Cuts markup text into lines and resolves the file names in a skin, with an empty string standing
 * for no file.
 */
#include "ui/bars/markup_lines.h"

#include "core/local_files.h"
#include "platform/text/win_path.h"

namespace tw::ui {

std::vector<std::string> SplitMarkupLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // "a\n\nb\n" gives "a", "" and "b": inner empty lines are kept, but a final LF adds none, and
  // empty text gives no lines.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    std::erase(line, '\r');
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

std::string FolderOfFile(std::string_view fileName) {
  std::string dir;
  text::SplitPath(fileName, &dir, nullptr);
  return dir;
}

std::string SkinFileName(std::string_view folder, std::string_view name) {
  auto confined = text::ConfineName(folder, name);
  return confined ? *confined : std::string();
}

bool SkinFileExists(const std::string& fileName) {
  // This accepts SkinFileName's empty answer directly.
  if (fileName.empty()) return false;
  std::string local = text::LocalPath(fileName);
  return core::local::Exists(local) && !core::local::IsDir(local);
}

}  // namespace tw::ui
