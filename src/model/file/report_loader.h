#pragma once
// TAbstractReportLoader reads a report file and turns it into calls of overridable operations;
// the report model supplies the report and what becomes of each value. The file is a
// line-per-tag text in GBK: head, styles, borders, option text, audit items, body (layout,
// cells, headers), formulas, and further blocks that are claimed, kept or retained.
//
// A load either returns with the report complete or raises; on a failure the loader has
// forgotten the report under construction (ForgetReport) and the caller gets none. Every count,
// position and length read is checked against the grid and the data, so a damaged or crafted
// file cannot make the loader read past its end or size a grid beyond what the file can hold.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/defs/style_pool.h"
#include "ui/draw/draw_types.h"

namespace vcl {
class TStream;
}

namespace tw::model {

struct TCellExp;
class TAuditItem;

// The origin of the grid and one row height and column width per grid row and column.
struct TReportLayout {
  int left = 50;
  int top = 50;
  std::vector<int> rowHeights;
  std::vector<int> colWidths;
};

// A header's rectangle in pixels of the drawn report.
struct THeaderRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// A cell of the body as the loader hands it on. The views stand in the file's bytes or the
// reader's own and are valid during the call that gets the entry.
struct TCellEntry {
  int row = 0, col = 0, rowSpan = 1, colSpan = 1;
  std::string_view typeLetter;
  int length = 0, decimals = 0, styleIndex = 0;
  // "0,0" when the line names no borders.
  std::string_view borderText;
  // The border index of each side when the reader has taken the text apart (borderIndexed),
  // as ParseBorderText reads the text.
  bool borderIndexed = false;
  int borderIndex[4] = {0, 0, 0, 0};
};

class TAbstractReportLoader {
 public:
  // Grids beyond these sizes are refused as damaged.
  static constexpr int kMaxGridRows = 1000000;
  static constexpr int kMaxGridCols = 16384;
  static constexpr int64_t kMaxGridPositions = int64_t{1} << 20;
  // Data lengths and decimals ("l=") beyond these are refused as damaged: values are padded to
  // the length, and the decimals are kept in a byte.
  static constexpr int kMaxDataLength = 65535;
  static constexpr int kMaxDecimals = 255;

  TAbstractReportLoader();
  virtual ~TAbstractReportLoader();
  TAbstractReportLoader(const TAbstractReportLoader&) = delete;
  TAbstractReportLoader& operator=(const TAbstractReportLoader&) = delete;

  // Reads the whole file into memory, then LoadFromStream.
  void LoadFromFile(const std::string& fileName);
  // Reads one report from the stream's position. Head failures raise their message followed by
  // CR LF and "非法报表格式！"; so does a data length or decimals out of range ("l=" and the
  // text); later failures pass on unchanged.
  void LoadFromStream(vcl::TStream& stream);

  // The border record of an index; the default side outside the border section.
  view::TBorderLine GetBorder(int index) const;
  // The four side records of a border text: fields separated by "," (may be quoted), the first
  // three always, the fourth only when text is left (else it repeats the third).
  std::array<view::TBorderLine, 4> ParseBorderText(std::string_view text) const;
  // Calls back with side 0..3 and the record of each index; nothing unless the text holds
  // exactly four fields.
  void ForEachMaxBorder(std::string_view text,
                        const std::function<void(int side, const view::TBorderLine&)>& callback)
      const;

  const std::vector<TCellStyle>& Styles() const { return Styles_; }
  const std::vector<view::TBorderLine>& Borders() const { return Borders_; }
  int RowCount() const { return RowCount_; }
  int ColCount() const { return ColCount_; }

 protected:
  // Dispatches one trimmed top-level start-tag line.
  virtual void HandleSection(const std::string& line);
  virtual void SetHead(const std::string& name, const std::string& caption,
                       std::string_view headText, const std::string& hash,
                       const std::string& group, const std::string& alias) = 0;
  virtual void SetOption(const std::string& optionText) = 0;
  virtual void AddHeader(const THeaderRect& rect, int styleIndex, const std::string& typeLetter,
                         int length, int decimals, const std::string& propText,
                         const std::string& name) = 0;
  // A cell of the body and its property text; the stream is not to be read here (its position
  // may lag behind).
  virtual void AddCell(const TCellEntry& cell, const std::string& propText) = 0;
  virtual void AddAuditItem(std::unique_ptr<TAuditItem> item) = 0;
  // Called after the border section.
  virtual void BordersRead() {}
  // One formula line: the cell name, its type (unused by the model) and the three formulas.
  virtual void AddCellExp(const std::string& cellName, const std::string& type,
                          const TCellExp& exp) = 0;
  // A "<row>" or "<col>" block of the body: start line, CR LF, content, CR LF, end tag.
  virtual void AddRowColBlock(const std::string& block) { (void)block; }

  // The stream stands after the "<tarnwells>" line: reads the block up to "</tarnwells>" and
  // hands its text to AddCharts.
  virtual void ReadCharts();
  virtual void AddCharts(const std::string& text) { (void)text; }
  // A decimal integer, or def when the text is none.
  virtual uint32_t ParseColor(std::string_view text, uint32_t def);
  virtual void ReadStyles(const std::string& attrs);
  virtual void ReadBorders(const std::string& attrs);
  // An item from its attribute text; without selfClosing its sub-item lines follow up to
  // "</item>".
  virtual std::unique_ptr<TAuditItem> ReadAuditItem(const std::string& attrs, bool selfClosing);
  // Reads up to "</option>" and calls SetOption.
  virtual void ReadOption(const std::string& attrs);
  // True when the overriding reader has read the section itself.
  virtual bool ClaimSection(const std::string& line, const std::string& attrs) {
    (void)line;
    (void)attrs;
    return false;
  }
  // A block that nobody claimed: its start line and content (lines joined by CR LF), valid for
  // the call.
  virtual void KeepSection(const std::string& line, std::string_view content) {
    (void)line;
    (void)content;
  }
  virtual void SetSize(int rowCount, int colCount) = 0;
  virtual void SetLayout(const TReportLayout& layout) = 0;
  // Makes and keeps the report for a type word; false for a word it does not take.
  virtual bool CreateReport(const std::string& typeWord) = 0;
  // Drops the report under construction (before a load and after a failed one).
  virtual void ForgetReport() = 0;
  virtual void EndLoad() {}

  // ParseBorderText's answer as the loader keeps it: valid until the next text is read.
  const std::array<view::TBorderLine, 4>& KnownBorderSides(std::string_view text) const;
  // Side 0 to 3 of a cell's borders as ParseBorderText gives it for the cell's text, where the
  // loader keeps it: valid until the next text is read. Inline: asked for every cell.
  const view::TBorderLine& CellBorderSide(const TCellEntry& cell, size_t side) const {
    if (!cell.borderIndexed) return KnownBorderSides(cell.borderText)[side];
    // As GetBorder answers, without a copy.
    const auto index = static_cast<size_t>(static_cast<unsigned>(cell.borderIndex[side]));
    return index < Borders_.size() ? Borders_[index] : kDefaultSide;
  }

  vcl::TStream& Stream() const { return *Stream_; }
  // The lines up to one that equals endTag after trimming; the lines themselves are kept as
  // they stand. Raises "Eof" when the stream ends first.
  std::string ReadBlock(std::string_view endTag);
  // ReadBlock into a text whose room is reused.
  void ReadBlockInto(std::string_view endTag, std::string* out);
  // ReadBlock's text as a view: of the stream's bytes where they are plain lines (valid while
  // the stream is), else of *scratch.
  std::string_view ReadBlockView(std::string_view endTag, std::string* scratch);
  // Calls fn with every line (as it stands) up to the one that equals endTag after trimming.
  void ForEachLine(std::string_view endTag, const std::function<void(const std::string&)>& fn);

 private:
  // ParseBorderText without the memory of the texts read.
  std::array<view::TBorderLine, 4> ReadBorderText(std::string_view text) const;
  // ParseBorderText of a text without quotes, without copying its fields.
  std::array<view::TBorderLine, 4> ParsePlainBorderText(std::string_view text) const;
  void ReadHead();
  // Reads the block a start line opens (none for a self-closing one) and calls KeepSection.
  void KeepBlock(const std::string& line);
  void ReadAuditSection();
  void ReadExpSection();
  void ReadBody(const std::string& line);
  void ReadLayout(std::string_view line);
  void ReadCellLine(std::string_view line);
  // Cells at a memory stream's position whose lines stand as the writer puts them, read
  // straight from its bytes up to the first line that is not one (the general reading takes
  // that line); each gives what ReadCellLine gives for it.
  void ReadWrittenCells();
  // Rejects a cell that does not lie within the grid, naming its attribute text.
  void CheckCellPlace(std::string_view attrs, int r, int c, int w, int h) const;
  void ReadHeaderLine(std::string_view line);
  // Rejects a grid of that size as damaged.
  void CheckGridSize(const std::string& line, int rows, int cols) const;
  // The given index when it names a style, else 0.
  int StyleIndexOrZero(int index) const {
    return index >= 0 && static_cast<size_t>(index) < Styles_.size() ? index : 0;
  }

  // The side an index that names no border line stands for (DefaultBorderSide).
  static constexpr view::TBorderLine kDefaultSide{.Width = 1};

  vcl::TStream* Stream_ = nullptr;
  std::string CellText_;
  int RowCount_ = 0;
  int ColCount_ = 0;
  std::vector<TCellStyle> Styles_;
  std::vector<view::TBorderLine> Borders_;
  // Border texts read since the border section and their sides: a report's cells mostly share
  // a few texts (inner cells, the last column, the last row). Up to kKnownBorderTexts, the
  // oldest replaced first.
  struct TKnownSides {
    std::string text;
    std::array<view::TBorderLine, 4> sides;
  };
  static constexpr size_t kKnownBorderTexts = 8;
  mutable std::vector<TKnownSides> KnownSides_;
  mutable size_t NextKnown_ = 0;
};

}  // namespace tw::model
