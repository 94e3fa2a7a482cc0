// Clipboard blocks read the way the paste walks them, so that the field count, the transposed
// text and the paste agree on where records and fields end.
#include "view/report/paste_text.h"

#include <algorithm>

#include "core/key_value.h"

namespace tw::view {

std::string NextPasteRecord(std::string_view text, size_t* cursor) {
  std::string record = core::NextRecordText(text, cursor, '\t', '\n');
  // Only the record's own line end goes; a CR inside a quoted field is part of the value.
  if (!record.empty() && record.back() == '\r') record.pop_back();
  return record;
}

std::vector<std::string> SplitPasteRecord(std::string_view record) {
  std::vector<std::string> fields;
  size_t cursor = 0;
  while (cursor != std::string_view::npos && cursor < record.size())
    fields.push_back(core::NextQuotedField(record, &cursor, '\t', '"'));
  // A record ending in a TAB has an empty last field.
  if (!record.empty() && record.back() == '\t' && cursor != std::string_view::npos)
    fields.emplace_back();
  return fields;
}

int MaxLineFields(std::string_view text) {
  int widest = 0;
  size_t cursor = 0;
  while (cursor != std::string_view::npos && cursor < text.size())
    widest = std::max(widest, static_cast<int>(SplitPasteRecord(NextPasteRecord(text, &cursor)).size()));
  return widest;
}

static std::string QuoteField(const std::string& field) {
  if (field.find_first_of("\t\r\n\"") == std::string::npos) return field;
  std::string out = "\"";
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string TransposeTableText(std::string_view text) {
  std::vector<std::vector<std::string>> rows;
  size_t cursor = 0;
  size_t width = 0;
  while (cursor != std::string_view::npos && cursor < text.size()) {
    rows.push_back(SplitPasteRecord(NextPasteRecord(text, &cursor)));
    width = std::max(width, rows.back().size());
  }
  std::string out;
  for (size_t c = 0; c < width; ++c) {
    if (c) out += "\r\n";
    for (size_t r = 0; r < rows.size(); ++r) {
      if (r) out += '\t';
      if (c < rows[r].size()) out += QuoteField(rows[r][c]);
    }
  }
  return out;
}

}  // namespace tw::view
