/*
 * Transposes in one pass: each row is split in turn and its item k appended to output line k.
 */
#include "output/tools/transpose_table.h"

#include <vector>

#include "core/key_value.h"

namespace tw::output {

std::string TransposeTableText(std::string_view text, std::string_view colSep, std::string_view rowSep) {
  std::string plain;
  plain.reserve(text.size());
  for (char c : text)
    if (c != '\n') plain += c;

  std::vector<std::string> rows;
  core::SplitToArray(&rows, plain, rowSep);
  if (!rows.empty() && rows.back().empty()) rows.pop_back();

  std::vector<std::string> lines;
  std::vector<bool> started;
  for (const std::string& row : rows) {
    std::vector<std::string> items;
    core::SplitToArray(&items, row, colSep);
    if (items.empty()) items.emplace_back();  // an empty row is one empty item
    // The longest row so far sets the number of lines; a shorter row leaves the lines past its end
    // untouched.
    if (items.size() > lines.size()) {
      lines.resize(items.size());
      started.resize(items.size(), false);
    }
    for (size_t k = 0; k < items.size(); ++k) {
      // started tells an empty first item from no item yet: "" then "b" gives a tab and "b".
      if (started[k]) lines[k] += '\t';
      lines[k] += items[k];
      started[k] = true;
    }
  }
  std::string result;
  for (const std::string& line : lines) result += line + "\r\n";
  return result;
}

}  // namespace tw::output
