/*
 * Turns cell areas and bracketed templates into lists of names or lines, and rewrites spans,
 * quotes and names inside formula text. A template goes through three steps: its bracketed parts
 * are swapped for numbered placeholders, each part is expanded into names, and the names are put
 * back line by line. The numbered marker ties extraction and filling together, so both must agree
 * on its form. Searches ignoring case run on upper-cased copies, and their positions are then
 * applied to the original text. Nothing is kept between calls; results live in the caller's
 * strings, lists and map.
 */
#include "formula/cell_ranges.h"

#include <algorithm>

#include "core/cell_code.h"
#include "core/key_value.h"
#include "core/string_map.h"
#include "core/strfunc.h"
#include "platform/text/gbk.h"

namespace tw::engine {
namespace {

// Tests single bytes for ASCII only, so a byte of a multi-byte character counts as the end of a
// name.
bool IsNameChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Compares exactly, case included, and scans the whole list for each name, so the cost grows with
// the square of the area's size.
void AddOnce(std::vector<std::string>* list, const std::string& name) {
  if (std::find(list->begin(), list->end(), name) == list->end()) list->push_back(name);
}

std::string Placeholder(int n) { return "<@" + std::to_string(n) + "@>"; }

}  // namespace

bool ExpandCellRange(std::string_view area, std::vector<std::string>* list,
                     const CellFilter& filter) {
  size_t colon = area.find(':');
  if (colon == std::string_view::npos) return false;
  std::string first = text::AnsiUpperCase(area.substr(0, colon));
  std::string last = text::AnsiUpperCase(area.substr(colon + 1));
  std::string report;
  size_t arrow = first.find("->");
  // Cut from the original text, not the upper-cased copy, so the report name keeps the case it was
  // written in.
  if (arrow != std::string::npos) report = std::string(area.substr(0, arrow));
  int r1, c1, r2, c2;
  if (!core::GetRowColByCellName(first, &r1, &c1) || !core::GetRowColByCellName(last, &r2, &c2) ||
      c1 < 0 || c2 < 0) {
    return false;
  }
  // Rows and columns are swapped separately, so any two opposite corners work: C1:A3 becomes rows
  // 0 to 2 and columns 0 to 2.
  if (r1 > r2) std::swap(r1, r2);
  if (c1 > c2) std::swap(c1, c2);
  for (int row = r1; row <= r2; ++row) {
    for (int col = c1; col <= c2; ++col) {
      if (filter && !filter(report, row, col)) continue;
      std::string name = core::GetCellNameByRowCol(row, col);
      AddOnce(list, report.empty() ? name : report + "->" + name);
    }
  }
  return true;
}

bool ExpandCellRangeList(std::string_view text, std::vector<std::string>* list,
                         const CellFilter& filter) {
  std::vector<std::string> items;
  core::CutStrToList(text, ",", &items);
  for (const std::string& item : items) {
    if (item.find(':') == std::string::npos) {
      // Single items bypass both the filter and the duplicate check that areas go through.
      list->push_back(item);
    } else if (!ExpandCellRange(item, list, filter)) {
      // Also drops whatever the caller had in the list before the call.
      list->clear();
      return false;
    }
  }
  return true;
}

void ExpandBracketTemplate(std::string_view tmpl, std::vector<std::string>* list,
                           const CellFilter& filter) {
  core::TStringMap parts("\r\n", "=");
  std::string text;
  ExtractEnclosedTexts("[", "]", tmpl, &text, &parts);
  std::vector<std::vector<std::string>> names(parts.count());
  size_t lines = 0;
  for (int i = 0; i < parts.count(); ++i) {
    // The result is not checked: a part that fails leaves its list empty and so fills in as empty
    // text. A template without brackets has no parts and adds no line.
    ExpandCellRangeList(parts.getValueDef(Placeholder(i), ""), &names[i], filter);
    lines = std::max(lines, names[i].size());
  }
  for (size_t line = 0; line < lines; ++line) {
    std::string out = text;
    for (int i = 0; i < parts.count(); ++i) {
      out = core::ReplaceAllStr(out, Placeholder(i), line < names[i].size() ? names[i][line] : "");
    }
    list->push_back(out);
  }
}

void ExtractEnclosedTexts(std::string_view open, std::string_view close, std::string_view text,
                          std::string* result, core::TStringMap* map) {
  *result = std::string(text);
  if (open.empty() || close.empty()) return;
  size_t at = core::FindSubStr(*result, open);
  while (at != std::string::npos) {
    size_t end = FindClosingDelimiter(open, close, at + open.size(), *result);
    // An open without a match ends the work; spans replaced before it stay replaced.
    if (end == std::string::npos) return;
    std::string name = Placeholder(map->count());
    map->setValue(name, result->substr(at + open.size(), end - at - open.size()));
    result->replace(at, end + close.size() - at, name);
    // Resumes behind the placeholder, so nested spans stay unexpanded inside the stored text.
    at = PosIgnoreCase(at + name.size(), open, *result);
  }
}

std::string FillEnclosedPlaceholders(std::string_view text,
                                     const std::vector<std::string>& values) {
  std::string out;
  size_t from = 0;
  for (size_t at = text.find("<@"); at != std::string_view::npos; at = text.find("<@", at + 1)) {
    const size_t close = text.find("@>", at + 2);
    if (close == std::string_view::npos) break;
    const std::string_view digits = text.substr(at + 2, close - at - 2);
    int n = 0;
    // At most nine digits keeps n within an int. A rejected marker is not copied here; it stays in
    // the stretch from "from" that is appended later.
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
      continue;
    for (char c : digits) n = n * 10 + (c - '0');
    if (static_cast<size_t>(n) >= values.size()) continue;
    out.append(text.substr(from, at - from)).append(values[static_cast<size_t>(n)]);
    from = close + 2;
    // The loop adds one, so the search goes on right after the marker. In "x<@1@>y", close is 4
    // and both from and the next search start at 6.
    at = close + 1;
  }
  return out.append(text.substr(from));
}

std::string QuoteFormulaText(std::string_view value) {
  std::string out = "\"";
  for (char c : value)
    if (c != '"') out += c;
  return out + "\"";
}

// Counts nesting from depth 1 for the open already passed. For "[a[b]c]" from 1, the open at 2
// raises depth to 2, the close at 4 lowers it to 1, and the close at 6 is returned.
size_t FindClosingDelimiter(std::string_view open, std::string_view close, size_t start,
                            std::string_view text) {
  if (text::AnsiSameText(open, close)) return PosIgnoreCase(start, close, text);
  int depth = 1;
  size_t pos = start;
  for (;;) {
    size_t next_close = PosIgnoreCase(pos, close, text);
    if (next_close == std::string::npos) return std::string::npos;
    size_t next_open = PosIgnoreCase(pos, open, text);
    if (next_open != std::string::npos && next_open < next_close) {
      ++depth;
      pos = next_open + open.size();
    } else {
      if (--depth == 0) return next_close;
      pos = next_close + close.size();
    }
  }
}

size_t PosIgnoreCase(size_t start, std::string_view sub, std::string_view text) {
  if (text.empty() || sub.empty() || start >= text.size()) return std::string::npos;
  // Upper-casing must keep the text's length, or the position would not fit the original.
  return core::FindSubStr(text::AnsiUpperCase(text), text::AnsiUpperCase(sub), start);
}

std::string ReplaceNameIgnoreCase(std::string_view text, std::string_view name,
                                  std::string_view replacement) {
  std::string out(text);
  size_t at = PosIgnoreCase(0, name, out);
  while (at != std::string::npos) {
    size_t end = at + name.size();
    // Keeps longer names whole: replacing A1 by B2 turns "a1+A10" into "B2+A10".
    if (end < out.size() && IsNameChar(out[end])) {
      at = PosIgnoreCase(at + 1, name, out);
      continue;
    }
    out.replace(at, name.size(), replacement);
    // Skips the inserted text, so a replacement containing the name cannot loop forever.
    at = PosIgnoreCase(at + replacement.size(), name, out);
  }
  return out;
}

std::string QuotePairsToDouble(std::string_view text) {
  std::string out(text);
  size_t open = out.find('\'');
  while (open != std::string::npos) {
    size_t close = out.find('\'', open + 1);
    if (close == std::string::npos) break;
    bool at_end = close + 1 == out.size();
    if (at_end || std::string_view("#()+,^").find(out[close + 1]) != std::string_view::npos) {
      out[open] = '"';
      out[close] = '"';
      open = out.find('\'', close + 1);
    } else {
      // The rejected closing quote is tried as the opening one of the next pair.
      open = close;
    }
  }
  return out;
}

}  // namespace tw::engine
