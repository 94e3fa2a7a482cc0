/*
 * Turns setting texts into the small records of this module and does the arithmetic behind row
 * lists and row serials. The option readers share one helper that either looks a key up or cuts it
 * out of the text, so a caller that removes keys must keep the shortened text for the next reader.
 * List texts are split into pieces, converted from 1-based to 0-based indexes and collected
 * without repeats. The serial arithmetic runs through checked operations that raise an exception
 * instead of wrapping around.
 */
#include "model/defs/report_records.h"

#include <algorithm>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/cell_code.h"
#include "core/number_text.h"
#include "core/strfunc.h"
#include "core/text_loader.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"

namespace tw::model {

// The position of a name is the number InputModeIndex returns and TCellEditInfo keeps, so
// reordering this table changes what kept numbers mean.
const std::array<const char*, 4> kInputModeNames = {"下拉框输入", "多选框输入", "单选框输入",
                                                     "下拉多选框"};
const std::array<const char*, 5> kLogicFormats = {"是,否", "真,假", "正确,错误", "√,×",
                                                  "yes,no"};
const std::array<const char*, 3> kLinkDisplayStyles = {"uword", "button", "triangle"};
const std::array<const char*, 7> kDateFormats = {"YYYY年MM月DD日", "YYYY年MM月", "MM月DD日",
                                                 "YYYY-MM-DD",     "YYYY.MM.DD", "MM-DD-YYYY",
                                                 "MM/DD/YYYY"};
const std::array<const char*, 4> kHeaderAlignments = {"alignmaManual", "alignleft", "alignright",
                                                      "alignCenter"};

// The comparison is byte for byte: "alignCenter" gives 3, while "aligncenter" falls through to 0,
// the same answer as for the first entry.
uint8_t HeaderAlignIndex(std::string_view word) {
  for (uint8_t i = 0; i < kHeaderAlignments.size(); ++i)
    if (word == kHeaderAlignments[i]) return i;
  return 0;
}

namespace {

// Reads a key of a CR LF key=value text, taking it out of the text when asked.
std::string ReadKey(std::string* text, std::string_view key, bool remove) {
  if (remove) return core::ExtractValue(text, key);
  return core::GetSepValue(*text, key, "");
}

}  // namespace

bool ReadSortInfo(std::string* text, TReport2SortInfo& info, bool remove) {
  info.sortByCodeCell = ReadKey(text, "sort.sortByCodeCell", remove) == "true";
  // Anything but the exact text "false" leaves this on, so an empty value means true here, while
  // the flags around it need the exact text "true".
  info.sortInCodeCell = ReadKey(text, "sort.sortInCodecell", remove) != "false";
  info.onlyShowUnAudited = ReadKey(text, "sort.onlyShowUnAudited", remove) == "true";
  info.onlyShowAudited = ReadKey(text, "sort.onlyShowAudited", remove) == "true";
  info.visibleConditionZz = ReadKey(text, "sort.visibleConditionZz", remove);
  // This condition is unescaped, the one above is kept as it was read.
  info.visibleConditionHz = core::UnescapeAttrValue(ReadKey(text, "sort.visibleConditionHz", remove));
  info.indexCell = ReadKey(text, "sort.indexcell", remove);
  info.indexCellStart = ReadKey(text, "sort.indexcellstart", remove);
  info.fields = ParseSortFields(ReadKey(text, "sort.fields", remove));
  return true;
}

std::vector<TSortFieldInfo> ParseSortFields(std::string_view text) {
  std::vector<std::string> pieces;
  core::SplitToArray(&pieces, text, ",");
  std::vector<TSortFieldInfo> fields;
  for (const auto& piece : pieces) {
    // Without this check an empty piece would reach the last branch and add a field with no name.
    if (piece.empty()) continue;
    if (piece[0] == '+') {
      fields.push_back({piece.substr(1), false});
    } else if (piece[0] == '-') {
      fields.push_back({piece.substr(1), true});
    } else {
      fields.push_back({piece, false});
    }
  }
  return fields;
}

// Names are tried before numbers, so "多选框输入" and "1" both give 1.
int InputModeIndex(std::string_view text) {
  for (size_t i = 0; i < kInputModeNames.size(); ++i) {
    if (text == kInputModeNames[i]) return static_cast<int>(i);
  }
  return core::ParseIntDef(text, 0);
}

void ReadCellEditInfo(std::string* text, std::unique_ptr<TCellEditInfo>& info, bool remove) {
  if (!info) info = std::make_unique<TCellEditInfo>();
  info->inputMode = static_cast<uint8_t>(InputModeIndex(ReadKey(text, "input.mode", remove)));
  std::vector<int> arrange;
  const std::string arrangeText = ReadKey(text, "input.box.button.arrange", remove);
  // Cleared before the text is looked at, so a missing arrangement leaves an empty list and not
  // the one of an earlier read.
  info->buttonArrange.clear();
  if (!arrangeText.empty()) {
    core::SplitToIntArray(&arrange, arrangeText, ",");
    for (int v : arrange) info->buttonArrange.push_back(static_cast<uint8_t>(v));
  }
  info->onlyShowChecked = ReadKey(text, "input.onlyshowChecked", remove) == "true";
}

void TCellFileAttr::ReadSettings(std::string_view text) {
  std::string v;
  if (core::loadValue(text, "filefilter", &v)) fileFilter = v;
  if (core::loadValue(text, "detailfield", &v)) detailField = v;
  long double f = 0;
  if (core::LoadFltValue(text, "maxsize", &f)) maxSize = static_cast<double>(f);
  if (core::LoadFltValue(text, "maxinpkgsize", &f)) maxInPkgSize = static_cast<double>(f);
  // Assigned on every read: a text without "zip" turns it off, whereas the fields above keep their
  // former values when their key is missing.
  zip = core::GetSepValue(text, "zip", "") == "true";
}

// Hides the base method and does not override it, so a call through a TCellFileAttr reference
// reads just the base settings and leaves style and margin alone.
void TCellFileRec::ReadSettings(std::string_view text) {
  TCellFileAttr::ReadSettings(text);
  int style = 0;
  if (core::LoadIntValue(text, "dispstyle", &style)) dispStyle = static_cast<uint8_t>(style);
  core::IntRect r;
  if (core::LoadRectValue(text, "margin", &r)) margin = {r.left, r.top, r.right, r.bottom};
}

void TComboFieldInfo::ClearInfo(bool deleteLocalCopy) {
  // The file has to go before the path is cleared below, since localCopyPath is what names it.
  if (deleteLocalCopy && !localCopyPath.empty() && vcl::FileExists(localCopyPath)) {
    vcl::DeleteFile(localCopyPath);
  }
  filePath.clear();
  displayName.clear();
  localCopyPath.clear();
  extra.clear();
}

void TComboFieldInfo::AssignFile(std::string_view fullPath) {
  filePath = std::string(fullPath);
  std::string dir, name;
  text::SplitPath(fullPath, &dir, &name);
  displayName.clear();
  // Steps by whole characters and copies n bytes at a time, so double-byte characters stay in one
  // piece; "a b.doc" is shown as "ab.doc".
  for (size_t i = 0; i < name.size();) {
    const size_t n = text::CharLengthAt(name, i);
    if (!(n == 1 && name[i] == ' ')) displayName.append(name, i, n);
    i += n;
  }
}

// Either sign is enough. Sides set by InitFrameSides have width 3 and count as no line through
// their style 5 alone.
bool IsNoLine(const TFrameSide& side) { return side.width == 0 || side.style == 5; }

void InitFrameSides(std::array<TFrameSide, 4>& sides) {
  for (auto& s : sides) s = {0, 3, 5, 0};
}

TPoint MakePoint(int x, int y) { return {x, y}; }

// MakeCellRange(1, 2, 3, 4) gives left 1, top 2, right 4, bottom 3, so callers pass the bottom
// before the right.
TCellRange MakeCellRange(int a, int b, int c, int d) { return {a, b, d, c}; }

TScalePair MakeScalePair(double x, double y) {
  return {static_cast<float>(x), static_cast<float>(y)};
}

namespace {

// A 1-based row or column of a piece: a number, or for columns 1-3 letters; 0 when invalid.
int PieceIndex(std::string_view piece, bool rows) {
  int v = 0;
  // A piece that parses as a number is settled here: zero or a negative number gives 0 and is not
  // tried as column letters.
  if (core::TryParseInt(piece, &v)) return v > 0 ? v : 0;
  if (!rows) {
    // The letter index is 0-based, hence the added 1; 0 stays free to mean "invalid".
    const int col = core::LettersToColIndex(piece);
    if (col >= 0) return col + 1;
  }
  return 0;
}

}  // namespace

// Indexes come out in the order of the text, not sorted: "3,1-2" with 5 rows gives 2, 0, 1.
void ParseRowColList(std::string_view text, int rowCount, int colCount, bool rows,
                     std::vector<int>& list) {
  list.clear();
  const int count = rows ? rowCount : colCount;
  auto add = [&](int index) {
    // The one place where bounds are checked, so the branches below may pass indexes beyond the
    // end: "1-100" on ten rows adds ten.
    if (index < 0 || index >= count) return;
    if (std::find(list.begin(), list.end(), index) == list.end()) list.push_back(index);
  };
  std::vector<std::string> pieces;
  const bool hasComma = text.find(',') != std::string_view::npos;
  // One kind of comma is used per text; when both occur, the split is at the ASCII one.
  core::SplitToArray(&pieces, text, hasComma ? std::string_view(",") : std::string_view("，"));
  for (const auto& piece : pieces) {
    if (piece.empty()) continue;
    if (piece[0] == '>') {
      const int n = PieceIndex(std::string_view(piece).substr(1), rows);
      if (n > 0) {
        // n is 1-based, so as a 0-based index it already means the next row: ">3" of 5 rows adds 3
        // and 4.
        for (int i = n; i < count; ++i) add(i);
      }
      continue;
    }
    if (piece[0] == '<') {
      const int n = PieceIndex(std::string_view(piece).substr(1), rows);
      if (n > 0) {
        // "<3" adds 0 and 1; "<1" adds nothing because the loop ends before it starts.
        for (int i = 0; i <= n - 2; ++i) add(i);
      }
      continue;
    }
    const size_t dash = piece.find('-');
    // A dash in first place is a sign, not a range, and falls through to the single number, where
    // a negative value is refused.
    if (dash != std::string::npos && dash > 0) {
      const int a = PieceIndex(std::string_view(piece).substr(0, dash), rows);
      const int b = PieceIndex(std::string_view(piece).substr(dash + 1), rows);
      // "2-4" adds 1, 2 and 3. A reversed range such as "4-2" adds nothing.
      if (a > 0 && b >= a) {
        for (int i = a - 1; i <= b - 1; ++i) add(i);
      }
      continue;
    }
    const int n = PieceIndex(piece, rows);
    if (n > 0) add(n - 1);
  }
}

namespace {

[[noreturn]] void RaiseOverflow() { throw core::Exception("Integer overflow"); }

int64_t Mul(int64_t a, int64_t b) {
  int64_t r = 0;
  // The builtin reports whether the exact product fits into 64 bits; plain signed overflow would
  // be undefined behaviour.
  if (__builtin_mul_overflow(a, b, &r)) RaiseOverflow();
  return r;
}

int64_t Add(int64_t a, int64_t b) {
  int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) RaiseOverflow();
  return r;
}

// The distance between successive new serials when no row follows them.
constexpr int64_t kSerialStep = 49999999999LL;

}  // namespace

// Between two neighbours the gap is cut into n + 1 equal parts: p = 100, q = 200, n = 3 gives 125,
// 150 and 175 for k = 1, 2, 3. Division drops the remainder, so the serials are distinct and
// strictly between p and q when q - p is greater than n.
int64_t InterpolateRowSerial(int n, int k, int64_t p, int64_t q) {
  if (n < 1) return 0;
  if (n >= kRowCapacity) throw core::Exception("Too many data, please extend the capacity!");
  if (q != -1 && p > q) return 0;
  // With no neighbour on either side the first row gets kRowCapacity itself, the second
  // kSerialStep more.
  if (q == -1 && p == -1) return Add(Mul(kSerialStep, static_cast<int64_t>(k) - 1), kRowCapacity);
  if (q == -1) return Add(p, Mul(kSerialStep, k));
  // Multiplying before dividing keeps the fraction until the end. When p alone is -1 it takes part
  // as an ordinary lower bound: q = 7, n = 1, k = 1 gives (-1 + 7) / 2 = 3.
  const int64_t sum = Add(Mul(p, static_cast<int64_t>(n) - k + 1), Mul(q, k));
  return sum / (static_cast<int64_t>(n) + 1);
}

// With the present capacity the result is "0000000000200000".
std::string CapacityText() {
  std::string s = std::to_string(kRowCapacity);
  core::PadLeftToWidth(&s, 16, '0');
  return s;
}

std::string ReplaceTextAll(std::string_view text, std::string_view oldText,
                           std::string_view newText) {
  return core::ReplaceAllStr(text, oldText, newText);
}

}  // namespace tw::model
