#pragma once
// The in-memory workbook that the workbook files are written from and read into: sheets of
// cells (empty, number or text, each with a format index), merged areas, row heights, column
// widths, and the workbook's lists of fonts and cell formats. Texts are GBK; colours are
// 0xRRGGBB. Rows and columns count from 0.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace xls {

// Every failure of the workbook layer: a damaged or unknown file, a write that failed, a sheet
// or cell outside the format's limits. The message (GBK) names the file and the reason; Error()
// is the system's error number of a file that could not be written (0 when none is known).
class WorkbookError : public std::runtime_error {
 public:
  explicit WorkbookError(const std::string& message, int error = 0)
      : std::runtime_error(message), error_(error) {}
  ~WorkbookError() override;
  int Error() const { return error_; }

 private:
  int error_ = 0;
};

// Limits of the file formats.
inline constexpr int kXlsxMaxRows = 1048576;
inline constexpr int kXlsxMaxCols = 16384;
inline constexpr int kXlsMaxRows = 65536;
inline constexpr int kXlsMaxCols = 256;
inline constexpr int kMaxSheetNameChars = 31;

enum class FileFormat : uint8_t { kNone, kXlsx, kXls };

// The defaults are the workbook's default font (font 0), whose digit "8" is 7 pixels wide on
// a 96-dpi screen.
inline constexpr int kDefaultDigitWidthPixels = 7;

struct Font {
  std::string name = "Calibri";
  double size = 11;  // points
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  uint32_t color = 0;
  uint8_t charset = 0;  // 134 is GB2312
  bool operator==(const Font&) const = default;
};

// Border style codes of the workbook formats: 0 none, 1 thin, 2 medium, 3 dashed, 4 dotted,
// 5 thick, 6 double, 7 hair, 8 medium dashed, 9 dash-dot, 10 medium dash-dot, 11 dash-dot-dot,
// 12 medium dash-dot-dot, 13 slanted dash-dot.
struct Border {
  uint8_t style = 0;
  uint32_t color = 0;
  bool operator==(const Border&) const = default;
};

enum class HAlign : uint8_t { kGeneral = 0, kLeft = 1, kCenter = 2, kRight = 3 };
enum class VAlign : uint8_t { kTop = 0, kCenter = 1, kBottom = 2 };

struct CellFormat {
  int font = 0;  // index into the workbook's fonts
  Border left, top, right, bottom;
  bool solidFill = false;
  uint32_t fillColor = 0xFFFFFF;
  HAlign hAlign = HAlign::kGeneral;
  VAlign vAlign = VAlign::kBottom;
  bool wrap = false;
  bool shrink = false;
  std::string numberFormat;  // "" is the general format
  bool operator==(const CellFormat&) const = default;
};

// What a reader could not take as the file holds it: a formula whose result the writer never
// stored, or stored without calculating it (the cell reads empty, its value is unknown), a
// text holding characters outside GBK (each became "?"), a date cell whose text is no date
// (the cell reads empty), a formula the reader worked out to another number than the one
// stored (the cell holds the one worked out; StoredResultAt the one stored), or one whose stored
// result the reader kept without being sure of it, in a book that shows it was not calculated
// since it changed.
enum class CellNote : uint8_t { kNone, kNoResult, kReplacedChars, kBadDate, kStoredDiffers, kStoredUnconfirmed };

struct Cell {
  enum class Kind : uint8_t { kEmpty, kNumber, kText };
  Kind kind = Kind::kEmpty;
  CellNote note = CellNote::kNone;
  int format = 0;  // index into the workbook's formats
  double number = 0;
  std::string text;
};

struct MergedArea {
  int firstRow = 0, firstCol = 0, lastRow = 0, lastCol = 0;
  bool operator==(const MergedArea&) const = default;
};

class Sheet {
 public:
  explicit Sheet(std::string name) : name_(std::move(name)) {}

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Writing a cell replaces what the position held. Negative positions raise WorkbookError.
  void SetNumber(int row, int col, double value, int format = 0);
  void SetText(int row, int col, std::string text, int format = 0);
  void SetEmpty(int row, int col, int format = 0);
  // Gives a written cell another format (nothing where no cell was written).
  void SetFormat(int row, int col, int format);
  // Notes what the reader could not take of a written cell (nothing where no cell was written).
  void SetNote(int row, int col, CellNote note);
  // The formula of a cell noted as without a result ("=…"), where the reader can tell it, for
  // the log of what was not taken.
  void SetFormulaText(int row, int col, std::string text);
  const std::string* FormulaTextAt(int row, int col) const;
  // The result a file stored for a formula noted kStoredDiffers (0 where none was set).
  void SetStoredResult(int row, int col, double stored);
  double StoredResultAt(int row, int col) const;
  // The cell at a position; nullptr when nothing was ever written there.
  const Cell* At(int row, int col) const;
  // The cell's text: a text as it is, a number in its shortest exact form, '' when empty.
  std::string TextAt(int row, int col) const;

  // The used range: one past the last row / column holding a written cell (0 when none).
  int RowCount() const { return static_cast<int>(rows_.size()); }
  int ColCount() const { return colCount_; }
  // The room the sheet holds for cells and rows, in cells (a row's slot counts as one cell,
  // room a row reserved ahead counts as cells); and what placing a cell at (row, col) adds to
  // it (0 for a position already held).
  size_t Reserved() const { return reserved_; }
  size_t GrowthFor(int row, int col) const;
  // Cells of one row (may be shorter than ColCount); empty past the used range.
  const std::vector<Cell>& Row(int row) const;

  void AddMerge(const MergedArea& area) { merges_.push_back(area); }
  const std::vector<MergedArea>& Merges() const { return merges_; }

  // Heights in twips (1/20 point), widths in 1/256 of the default font's digit width; -1 is
  // the default.
  void SetRowHeight(int row, int twips);
  int RowHeight(int row) const;
  void SetColWidth(int col, int units);
  int ColWidth(int col) const;
  // The format of the sheet's empty cells (0: the workbook's default).
  void SetDefaultFormat(int format) { defaultFormat_ = format; }
  int DefaultFormat() const { return defaultFormat_; }
  // Rows below this one have no height set; HasRowHeight tells the rows above that have one.
  int RowHeightsEnd() const { return static_cast<int>(rowHeights_.size()); }
  bool HasRowHeight(int row) const;
  const std::unordered_map<int, int>& ColWidths() const { return colWidths_; }

 private:
  Cell& Slot(int row, int col);

  // The capacities a new cell at (row, col) gives the row list and the row.
  struct Room {
    size_t rows, cells;
  };
  Room RoomFor(int row, int col) const;

  std::string name_;
  std::vector<std::vector<Cell>> rows_;
  int colCount_ = 0;
  size_t reserved_ = 0;
  std::vector<MergedArea> merges_;
  std::vector<int> rowHeights_;  // by row; INT_MIN where none was set
  std::unordered_map<int, int> colWidths_;
  int defaultFormat_ = 0;
  std::unordered_map<uint64_t, std::string> formulaTexts_;  // by row << 20 | column
  std::unordered_map<uint64_t, double> storedResults_;      // by row << 20 | column
};

class Workbook {
 public:
  // Font 0 and format 0 (the defaults) exist from the start; no sheet.
  Workbook();
  ~Workbook();
  Workbook(Workbook&&) noexcept;
  Workbook& operator=(Workbook&&) noexcept;

  Sheet& AddSheet(std::string name);
  int SheetCount() const { return static_cast<int>(sheets_.size()); }
  Sheet& GetSheet(int index) { return *sheets_.at(index); }
  const Sheet& GetSheet(int index) const { return *sheets_.at(index); }
  // The sheet of that name: the one named so exactly, else the one whose name is that name
  // without regard to ASCII case and to blanks around either name; nullptr when none, and when
  // several are so alike that none is plainly meant (then *unclear is set: a decoy "资产负债表 "
  // before 资产负债表 is never read in its place).
  const Sheet* FindSheet(std::string_view name, bool* unclear = nullptr) const;

  // Fonts and formats are appended; the index of the new entry is answered.
  int AddFont(const Font& font);
  // Replaces a font (readers set font 0 to the file's default font).
  void SetFont(int index, const Font& font) { fonts_.at(index) = font; }
  int FontCount() const { return static_cast<int>(fonts_.size()); }
  const Font& GetFont(int index) const { return fonts_.at(index); }
  const std::vector<Font>& Fonts() const { return fonts_; }

  int AddFormat(const CellFormat& format);
  // The first format equal to this one, added when there is none.
  int FindOrAddFormat(const CellFormat& format);
  int FormatCount() const { return static_cast<int>(formats_.size()); }
  const CellFormat& GetFormat(int index) const { return formats_.at(index); }

  // The format that shows a boolean (1 or 0) as a spreadsheet does, TRUE or FALSE, and is
  // otherwise that format.
  int BooleanFormat(int format);

  // The format the workbook was read from (kNone for one made in memory).
  FileFormat SourceFormat() const { return source_; }
  void SetSourceFormat(FileFormat format) { source_ = format; }
  // The last row a sheet of the source format can hold (the .xlsx limit for kNone).
  int MaxRows() const { return source_ == FileFormat::kXls ? kXlsMaxRows : kXlsxMaxRows; }

 private:
  std::vector<std::unique_ptr<Sheet>> sheets_;
  std::vector<Font> fonts_;
  std::vector<CellFormat> formats_;
  std::unordered_multimap<size_t, int> formatIndex_;  // hash of a format -> its indexes
  FileFormat source_ = FileFormat::kNone;
};

// The number format of booleans: 1 shows TRUE, 0 FALSE.
inline constexpr const char* kBooleanNumberFormat = "\"TRUE\";\"TRUE\";\"FALSE\"";

// "B12" for row 11, column 1.
std::string CellName(int row, int col);

// True for a number format that shows a date or a time ("yyyy-mm-dd", "h:mm", "m/d/yy";
// quoted texts and bracketed colours are passed over; "[h]" counts as time).
bool IsDateFormat(std::string_view numberFormat);

}  // namespace xls
