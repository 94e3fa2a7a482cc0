/*
 * Reads cell names and ranges from mapping lines and builds text constants for expressions.
 * ParseRange trims, upper-cases and checks both ends of a text; TCellRanges and SameRangeSize
 * build on it, while WithinWorkbookBounds does its own capped arithmetic. TCellRanges stores
 * corners and a running cell count, so positions depend on the order of the Add calls. Both
 * replace functions insert values through FormulaTextValue, so a quote in a value cannot end the
 * constant early.
 */
#include "output/excel/excel_script_text.h"

#include <algorithm>
#include <utility>

#include "core/cell_code.h"
#include "platform/text/gbk.h"
#include "platform/xls/workbook.h"

namespace tw::output {
namespace {

// The cell name without its "->" prefix; the prefix in *prefix.
std::string CutPrefix(std::string_view name, std::string* prefix) {
  const size_t arrow = name.rfind("->");
  if (arrow == std::string_view::npos) {
    prefix->clear();
    return std::string(name);
  }
  *prefix = text::AnsiUpperCase(name.substr(0, arrow));
  return std::string(name.substr(arrow + 2));
}

// A cell name: letters of a column, then a row from 1, nothing else.
bool ParseCell(std::string_view name, int* row, int* col) {
  const std::string letters = core::LeadingLetters(name);
  if (letters.empty() || letters.size() == name.size()) return false;
  for (char c : name.substr(letters.size()))
    if (c < '0' || c > '9') return false;
  return core::GetRowColByCellName(name, row, col) && *col >= 0;
}

// Corners are 0-based and inclusive: "B3:D5" is top 2, left 1, bottom 4, right 3.
struct Range {
  int top = 0, left = 0, bottom = 0, right = 0;
};

// "B3" or "B3:D5" (prefixes allowed, upper-cased) into a range; false when a name is not a
// cell name or the prefixes differ.
bool ParseRange(std::string_view text, Range* range, bool* isRange) {
  const std::string upper = text::AnsiUpperCase(TrimText(std::string(text)));
  const size_t colon = upper.find(':');
  *isRange = colon != std::string::npos;
  std::string firstPrefix, secondPrefix;
  const std::string first = CutPrefix(upper.substr(0, colon), &firstPrefix);
  const std::string second = *isRange ? CutPrefix(upper.substr(colon + 1), &secondPrefix) : first;
  // A prefix on one end only is a difference too: "R->B3:D5" is refused, "R->B3:R->D5" is read.
  if (*isRange && firstPrefix != secondPrefix) return false;
  if (!ParseCell(first, &range->top, &range->left) || !ParseCell(second, &range->bottom, &range->right))
    return false;
  // Rows and columns are ordered separately, so "B5:D3" also becomes B3:D5; the sizes worked out
  // later rely on this order.
  if (range->bottom < range->top) std::swap(range->top, range->bottom);
  if (range->right < range->left) std::swap(range->left, range->right);
  return true;
}

// Whether the range lies within the largest workbook (1,048,576 rows, 16,384 columns).
bool WithinWorkbook(const Range& r) { return r.bottom < xls::kXlsxMaxRows && r.right < xls::kXlsxMaxCols; }

}  // namespace

bool WithinWorkbookBounds(std::string_view text) {
  const std::string upper = text::AnsiUpperCase(TrimText(text));
  for (const std::string& end : {upper.substr(0, upper.find(':')),
                                 upper.find(':') == std::string::npos ? std::string() : upper.substr(upper.find(':') + 1)}) {
    std::string prefix;
    const std::string name = CutPrefix(end, &prefix);
    const std::string letters = core::LeadingLetters(name);
    const std::string digits = name.substr(letters.size());
    if (letters.empty() || digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    long long col = 0, row = 0;
    // Letters are digits of base 26 with A = 1: "XFD" is 24 * 676 + 6 * 26 + 4 = 16384 and still
    // fits, "XFE" is one too many. The cap keeps a long name from overflowing while staying above
    // the limits.
    for (char c : letters) col = std::min(col * 26 + (c - 'A' + 1), 1LL << 40);
    for (char c : digits) row = std::min(row * 10 + (c - '0'), 1LL << 40);
    if (col > xls::kXlsxMaxCols || row > xls::kXlsxMaxRows) return false;
  }
  return true;
}

// The casts to unsigned char keep bytes from 0x80 up, as in Chinese text, from counting as
// negative and being trimmed.
std::string TrimText(std::string_view text) {
  size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return std::string(text.substr(first, last - first));
}

std::vector<std::string> SplitTrimmed(std::string_view line, char separator) {
  std::vector<std::string> items;
  size_t start = 0;
  // start may equal the size after a closing separator; that empty last item is dropped, and start
  // = end + 1 then ends the loop.
  while (start <= line.size()) {
    size_t end = line.find(separator, start);
    if (end == std::string_view::npos) end = line.size();
    std::string item = TrimText(line.substr(start, end - start));
    if (!item.empty()) items.push_back(std::move(item));
    start = end + 1;
  }
  return items;
}

void TCellRanges::Add(std::string_view text) {
  Range r;
  bool isRange = false;
  if (!ParseRange(text, &r, &isRange) || !WithinWorkbook(r)) return;
  // count_ before the addition is the position of the piece's first cell: after "B3:D5" with its 9
  // cells the next piece starts at 9. This keeps pieces_ sorted by first, which PositionOf needs.
  pieces_.push_back({r.top, r.left, r.bottom, r.right, count_});
  count_ += int64_t{r.bottom - r.top + 1} * (r.right - r.left + 1);
}

void TCellRanges::PositionOf(int64_t k, int* row, int* col) const {
  // The piece just before the first one starting after k holds k. With "B3:D5" alone, k = 4 gives
  // width 3, row 2 + 1 and column 1 + 1, which is C4. Without pieces there is nothing to step back
  // to, hence the bound on k.
  auto piece = std::upper_bound(pieces_.begin(), pieces_.end(), k,
                                [](int64_t at, const Piece& p) { return at < p.first; }) - 1;
  const int64_t width = piece->right - piece->left + 1, offset = k - piece->first;
  *row = piece->top + static_cast<int>(offset / width);
  *col = piece->left + static_cast<int>(offset % width);
}

std::string TCellRanges::At(int64_t k) const {
  int row = 0, col = 0;
  PositionOf(k, &row, &col);
  return core::GetCellNameByRowCol(row, col);
}

int64_t TCellRanges::IndexOf(std::string_view name) const {
  Range cell;
  bool isRange = false;
  // A text with a colon is refused even when it spans one cell. Where pieces overlap the earlier
  // one wins, so IndexOf(At(k)) can be less than k.
  if (!ParseRange(name, &cell, &isRange) || isRange) return -1;
  for (const Piece& p : pieces_)
    if (cell.top >= p.top && cell.top <= p.bottom && cell.left >= p.left && cell.left <= p.right)
      return p.first + int64_t{cell.top - p.top} * (p.right - p.left + 1) + (cell.left - p.left);
  return -1;
}

int TCellRanges::Extreme(int none, int Piece::*side, bool smallest) const {
  int v = none;
  // The piece at position 0 replaces none, so none is not mixed into the minimum or maximum.
  for (const Piece& p : pieces_) v = p.first == 0 ? p.*side : smallest ? std::min(v, p.*side) : std::max(v, p.*side);
  return v;
}

bool SameRangeSize(std::string_view left, std::string_view right, bool horizontal) {
  Range a, b;
  bool aRange = false, bRange = false;
  if (!ParseRange(left, &a, &aRange) || !ParseRange(right, &b, &bRange)) return false;
  if (!aRange && !bRange) return true;
  // These are differences, one less than the sizes. When horizontal, "B3:D3" (0 by 2) matches
  // "A1:A3" (2 by 0).
  const int ah = a.bottom - a.top, aw = a.right - a.left, bh = b.bottom - b.top, bw = b.right - b.left;
  return horizontal ? ah == bw && aw == bh : ah == bh && aw == bw;
}

bool IsIntegerText(std::string_view text) {
  std::string t = TrimText(std::string(text));
  if (t.empty()) return true;
  size_t i = t[0] == '-' ? 1 : 0;
  if (i == t.size()) return false;
  return std::all_of(t.begin() + static_cast<long>(i), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string FormulaTextValue(std::string_view value) {
  if (value.find('"') == std::string_view::npos) return "\"" + std::string(value) + "\"";
  std::string out = "STRCAT(";
  size_t start = 0;
  for (;;) {
    const size_t quote = value.find('"', start);
    // Past the last quote, quote is npos and substr cuts the overlong count to the rest. The value
    // a"b becomes STRCAT("a",CHAR(34),"b").
    out += "\"" + std::string(value.substr(start, quote - start)) + "\"";
    if (quote == std::string_view::npos) break;
    out += ",CHAR(34),";
    start = quote + 1;
  }
  return out + ")";
}

std::string ReplaceExcelRef(const xls::Workbook* book, std::string_view text, std::string* unclearSheet) {
  const size_t start = text.find("$excel[");
  if (start == std::string_view::npos) return std::string(text);
  const size_t firstClose = text.find(']', start);
  const size_t secondClose = firstClose == std::string_view::npos ? firstClose : text.find(']', firstClose + 1);
  if (secondClose == std::string_view::npos) return std::string(text);
  const std::string_view ref = text.substr(start, secondClose - start + 1);
  // "$excel[" sheet "][" cell "]"
  const std::string_view sheetName = text.substr(start + 7, firstClose - start - 7);
  // For "$excel[S][B3]" this is "[B3"; the opening bracket is checked below before the name is
  // parsed.
  const std::string_view cellPart = text.substr(firstClose + 1, secondClose - firstClose - 1);
  std::string value = "\"000000\"";
  bool unclear = false;
  const xls::Sheet* sheet = book != nullptr ? book->FindSheet(sheetName, &unclear) : nullptr;
  if (unclear && unclearSheet != nullptr) *unclearSheet = sheetName;
  int row = 0, col = 0;
  if (sheet != nullptr && cellPart.size() > 1 && cellPart[0] == '[' &&
      ParseCell(text::AnsiUpperCase(cellPart.substr(1)), &row, &col))
    value = FormulaTextValue(sheet->TextAt(row, col));
  else if (sheet != nullptr)
    value = FormulaTextValue("");
  std::string out;
  size_t pos = 0;
  // Inserted values go to out and are not searched again, so a cell text that itself holds
  // "$excel[" is not expanded here.
  for (size_t hit; (hit = text.find(ref, pos)) != std::string_view::npos; pos = hit + ref.size())
    out.append(text.substr(pos, hit - pos)).append(value);
  return out.append(text.substr(pos));
}

std::string ReplaceTokenNoCase(std::string_view text, std::string_view token, std::string_view value) {
  const std::string constant = FormulaTextValue(value);
  // Hits in the upper-cased copy serve as offsets into text, so upper-casing must keep the length.
  // token must not be empty, because pos moves on by its length.
  const std::string upper = text::AnsiUpperCase(text), upperToken = text::AnsiUpperCase(token);
  std::string out;
  size_t pos = 0;
  for (size_t hit; (hit = upper.find(upperToken, pos)) != std::string::npos; pos = hit + token.size())
    out.append(text.substr(pos, hit - pos)).append(constant);
  return out.append(text.substr(pos));
}

}  // namespace tw::output
