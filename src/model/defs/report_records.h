#pragma once
// Small definition records that report files, views, printing and special cells share: sort
// settings of a variable-length report, input settings of choice cells, file settings of
// attachment and picture cells, frame sides, points, cell ranges and zoom pairs, row and column
// lists, the serial numbers of rows put between rows, and a few constant tables.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace win {
struct Picture;
}

namespace tw::model {

struct TSortFieldInfo {
  std::string fieldName;
  bool descending = false;
  bool operator==(const TSortFieldInfo&) const = default;
};

// Sort settings of a variable-length report.
struct TReport2SortInfo {
  bool sortByCodeCell = false;
  bool sortInCodeCell = true;
  std::string visibleConditionZz;
  std::string visibleConditionHz;
  bool onlyShowAudited = false;
  bool onlyShowUnAudited = false;
  std::string text1;  // not set by the option text
  std::string text2;  // not set by the option text
  std::string indexCell;
  std::string indexCellStart;
  std::vector<TSortFieldInfo> fields;
};

// Fills the record from a CR LF key=value text ("sort.*" keys). With remove, every key read is
// taken out of the text. Always true.
bool ReadSortInfo(std::string* text, TReport2SortInfo& info, bool remove);

// Fields of "+code,-name,,value": a leading "+" or no sign is ascending, "-" descending; empty
// pieces are skipped.
std::vector<TSortFieldInfo> ParseSortFields(std::string_view text);

// Input settings of a choice cell.
struct TCellEditInfo {
  uint8_t inputMode = 0;  // 0..3, see kInputModeNames
  std::vector<uint8_t> buttonArrange;
  bool onlyShowChecked = false;
};

// Fills the input settings from "input.mode", "input.box.button.arrange" and
// "input.onlyshowChecked" (made when info is empty); with remove the keys leave the text.
void ReadCellEditInfo(std::string* text, std::unique_ptr<TCellEditInfo>& info, bool remove);

// 0..3 for the four input mode names; otherwise the text as a decimal, 0 when it is none.
int InputModeIndex(std::string_view text);

// File settings of an attachment cell.
struct TCellFileAttr {
  std::string fileFilter;
  double maxSize = 0.0;
  double maxInPkgSize = 0.5;
  bool zip = false;
  std::string detailField;

  // Reads "filefilter", "maxsize", "maxinpkgsize", "zip", "detailfield" from a CR LF
  // key=value text; absent keys and non-numbers keep the values ("zip" is true exactly for
  // "true").
  void ReadSettings(std::string_view text);
};

struct TMarginRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const TMarginRect&) const = default;
};

// File settings of a picture cell.
struct TCellFileRec : TCellFileAttr {
  TCellFileRec() { maxInPkgSize = 1.0; }
  uint8_t dispStyle = 0;
  TMarginRect margin;

  // The file settings, then "dispstyle" (kept when absent or not a number) and "margin"
  // ("left.top.right.bottom").
  void ReadSettings(std::string_view text);
};

// File information of a picture or attachment cell.
struct TComboFieldInfo {
  std::string filePath;
  std::string displayName;
  std::string localCopyPath;  // a local temporary copy (system path)
  std::string extra;          // cleared with the three above
  std::string createText1;    // cleared only on creation
  std::string createText2;

  // Clears path, display name, local copy path and the extra text; with deleteLocalCopy the
  // local copy is first deleted when that file exists.
  void ClearInfo(bool deleteLocalCopy);
  // Stores the path and, as display name, its file-name part with every blank removed.
  void AssignFile(std::string_view fullPath);
  bool IsEmpty() const { return displayName.empty(); }
};

// Background picture of a report (the picture itself belongs to the drawing layer).
struct TRpBkPicInfo {
  std::string fileName;
  uint8_t dispStyle = 0;
  // Loaded from the task's "_Resource" folder after the report is loaded; none until then.
  std::shared_ptr<const win::Picture> picture;
};

// One side of a cell frame.
struct TFrameSide {
  uint32_t color = 0;
  uint8_t width = 0;
  uint8_t style = 0;  // 5 = no line
  uint8_t spStyle = 0;
  bool operator==(const TFrameSide&) const = default;
};
bool IsNoLine(const TFrameSide& side);
// Every side: colour 0, width 3, style 5, second style 0.
void InitFrameSides(std::array<TFrameSide, 4>& sides);

struct TPoint {
  int x = 0, y = 0;
  bool operator==(const TPoint&) const = default;
};
struct TCellRange {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const TCellRange&) const = default;
};
struct TScalePair {
  float x = 1.0f, y = 1.0f;
};

TPoint MakePoint(int x, int y);
// The range (a, b, d, c): the third argument lands in the last field, the fourth in the third.
TCellRange MakeCellRange(int a, int b, int c, int d);
TScalePair MakeScalePair(double x, double y);

// Clears list and fills it with the 0-based rows (rows = true) or columns named by a list text:
// pieces split at "," (or at "，" when the text holds no ","); ">N" the indexes after the N-th,
// "<N" those before it, "A-B" a range, else one 1-based number (for columns also 1-3 column
// letters). Invalid pieces give nothing; an index joins once.
void ParseRowColList(std::string_view text, int rowCount, int colCount, bool rows,
                     std::vector<int>& list);

// The serial of the k-th of n rows put between the rows with serials p and q (-1: none).
// Raises tw::core::Exception "Too many data, please extend the capacity!" for n >= 200000 and
// "Integer overflow" when the arithmetic leaves 64 bits.
int64_t InterpolateRowSerial(int n, int k, int64_t p, int64_t q);

inline constexpr int kRowCapacity = 200000;
// The capacity in decimal, left-padded with "0" to 16 characters.
std::string CapacityText();

// Every occurrence of oldText replaced by newText.
std::string ReplaceTextAll(std::string_view text, std::string_view oldText,
                           std::string_view newText);

// Constant tables.
extern const std::array<const char*, 4> kInputModeNames;
extern const std::array<const char*, 5> kLogicFormats;
extern const std::array<const char*, 3> kLinkDisplayStyles;
extern const std::array<const char*, 7> kDateFormats;
extern const std::array<const char*, 4> kHeaderAlignments;
// The index of a header alignment word in kHeaderAlignments (exact case); 0 for any other word.
uint8_t HeaderAlignIndex(std::string_view word);

}  // namespace tw::model
