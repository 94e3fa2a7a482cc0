/*
 * Picks rows from a TAB-separated table by its three key columns and copies the requested
 * indicators from them. Column names become positions once, -1 for a column the table lacks, and
 * At reads such a position, or one past a short row's end, as empty text.
 */
#include "qset.h"

#include <algorithm>

#include "core/text_loader.h"

namespace report_server {
namespace {

// Empty parts are kept so that columns hold their places: "a\t\tb" gives three parts, and an empty
// text gives one.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (true) {
    size_t end = text.find(separator, pos);
    parts.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (end == std::string::npos) return parts;
    pos = end + 1;
  }
}

// Only empty lines at the end are dropped; one in the middle stays and is treated as a row.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines = Split(text, '\n');
  for (std::string& line : lines)
    if (!line.empty() && line.back() == '\r') line.pop_back();
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

int ColumnOf(const std::vector<std::string>& names, const std::string& name) {
  auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

std::string At(const std::vector<std::string>& row, int column) {
  return column >= 0 && static_cast<size_t>(column) < row.size() ? row[column] : std::string();
}

}  // namespace

// The first item with a value wins: "x=1;rpt=R7" gives "$rpt.R7", while a bare "rpt=" is passed
// over.
std::string QsetSourceName(const std::string& cls, const std::string& option) {
  if (cls != "$rpt") return cls;
  std::string items = option;
  if (items.size() >= 2 && items.front() == '"' && items.back() == '"')
    items = items.substr(1, items.size() - 2);
  for (const std::string& item : Split(items, ';'))
    if (item.compare(0, 4, "rpt=") == 0 && item.size() > 4) return "$rpt." + item.substr(4);
  return {};
}

std::string SelectQsetRows(const std::string& table, const QsetRequest& request,
                           const std::string& lineSeparator, bool rawValues) {
  std::vector<std::string> lines = Lines(table);
  if (lines.empty()) return {};
  const std::vector<std::string> names = Split(lines[0], '\t');
  const int keys[] = {ColumnOf(names, "bbq"), ColumnOf(names, "bbhid"), ColumnOf(names, "btype")};
  const std::string wanted[] = {request.bbq, request.bbhid, request.btype};
  std::vector<int> columns;
  for (const std::string& indicator : request.indicators)
    columns.push_back(ColumnOf(names, indicator));
  std::string out;
  bool first = true;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> row = Split(lines[i], '\t');
    bool belongs = true;
    for (int k = 0; k < 3; ++k)
      if (keys[k] >= 0 && At(row, keys[k]) != wanted[k]) belongs = false;
    if (!belongs) continue;
    // A selected row may itself be empty text, so a flag, not the length of out, tells whether a
    // separator is due.
    if (!first) out += lineSeparator;
    first = false;
    for (size_t c = 0; c < columns.size(); ++c) {
      const std::string value = At(row, columns[c]);
      // Unescaping waits until the row is split, so a TAB or line break inside a value cannot
      // shift the columns.
      out += (c ? "\t" : "") + (rawValues ? tw::core::UnescapeAttrValue(value) : value);
    }
  }
  return out;
}

}  // namespace report_server
