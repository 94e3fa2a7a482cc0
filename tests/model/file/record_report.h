/*
 * Lets the abstract loader and saver run against simple structs: RecordLoader fills a RecordReport
 * from the reader's callbacks, and RecordSaver answers the writer's questions from one. SetSize
 * has to come before the cells, because their sides are stored in a grid it allocates. The writer
 * knows a cell only by its handle, which BeginSave maps to an index in the record vectors. Those
 * vectors must therefore keep their order and size while a save runs.
 */
#pragma once
// A report file's content held as plain records, with a loader and a saver over it: the test
// double of the report model for the generic reader and writer. Borders live in a grid of left
// and top sides per grid point, as the report model keeps them.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/key_value.h"
#include "model/cell.h"
#include "model/chart/tarnwell.h"
#include "model/file/report_file_format.h"
#include "model/file/report_loader.h"
#include "model/file/report_saver.h"
#include "model/fixed_cells.h"
#include "model/report/analysis_areas.h"
#include "model/report/audit_item.h"

namespace tw::model::testing {

// One cell as the loader delivered it. The sides array only remembers what was read; saving takes
// borders from the report's grid.
struct RecordedCell {
  int row = 0, col = 0, rowSpan = 1, colSpan = 1;
  std::string type;
  int length = 0, decimals = 0;
  TCellStyle style{};
  bool hasStyle = false;
  std::string prop;
  // The four sides the loader gave for the cell's border text.
  std::array<view::TBorderLine, 4> sides{};
  // Serves as the cell's identity for the saver. Being on the heap, it keeps its address when the
  // vector grows, and it makes the struct move-only.
  std::unique_ptr<TFixCell> handle = std::make_unique<TFixCell>();
};

// Placed by a rectangle instead of row and column, so a header has no part in the border grid.
struct RecordedHeader {
  THeaderRect rect;
  std::string name, type;
  int length = 0, decimals = 0;
  TCellStyle style{};
  bool hasStyle = false;
  std::string prop;
  // The four sides the loader gave for the cell's border text.
  std::array<view::TBorderLine, 4> sides{};
  std::unique_ptr<TFixCell> handle = std::make_unique<TFixCell>();
};

struct RecordReport {
  TReportHeadInfo head;
  std::string option;
  TAuditItemList audits;
  int rows = 0, cols = 0;
  TReportLayout layout;
  std::vector<RecordedCell> cells;
  std::vector<RecordedHeader> headers;
  // Cell name, type and formula, in the order they were read.
  std::vector<std::tuple<std::string, std::string, TCellExp>> exps;
  // Sections kept word for word, each block starting with its own line break; written back
  // unchanged.
  std::string retained;
  TTarnwellList charts;
  // A parsed copy for tests to look at: changing it does not change the saved file, which takes
  // the block from retained.
  TFxqs fxqs;  // read from the retained "<fxqs>" block
  std::vector<std::string> rowColBlocks;
  // Left (first) and top (second) side of every grid point, (rows + 1) x (cols + 1).
  std::vector<std::vector<std::pair<view::TBorderLine, view::TBorderLine>>> borders;

  // The extra row and column hold the outer right and bottom edges: a 3 x 3 report has 4 x 4
  // points. Calling it again drops all sides set so far.
  void SetSize(int r, int c) {
    rows = r;
    cols = c;
    borders.assign(static_cast<size_t>(r) + 1,
                   std::vector<std::pair<view::TBorderLine, view::TBorderLine>>(
                       static_cast<size_t>(c) + 1));
  }
  // Sides are 0 left, 1 top, 2 right, 3 bottom. Right and bottom are the left and top sides of the
  // point just past the span: a cell at row 1, column 0 spanning two columns finds its right side
  // in borders[1][2].first.
  view::TBorderLine Side(const RecordedCell& cell, int side) const {
    switch (side) {
      case 0: return borders[cell.row][cell.col].first;
      case 1: return borders[cell.row][cell.col].second;
      case 2: return borders[cell.row][cell.col + cell.colSpan].first;
      default: return borders[cell.row + cell.rowSpan][cell.col].second;
    }
  }
  // Neighbours share an edge, so setting side 2 of the cell at (0,0) also sets side 0 of the cell
  // at (0,1); the later call wins.
  void SetSide(const RecordedCell& cell, int side, const view::TBorderLine& line) {
    switch (side) {
      case 0: borders[cell.row][cell.col].first = line; break;
      case 1: borders[cell.row][cell.col].second = line; break;
      case 2: borders[cell.row][cell.col + cell.colSpan].first = line; break;
      default: borders[cell.row + cell.rowSpan][cell.col].second = line; break;
    }
  }
};

class RecordLoader : public TAbstractReportLoader {
 public:
  std::unique_ptr<RecordReport> report;
  std::vector<std::string> acceptedTypes{"basic", "planar", "xxb"};
  int forgotten = 0;

 protected:
  // The type is stored here because SetHead does not receive it. For a type that is not accepted,
  // nothing is created and report stays as it was.
  bool CreateReport(const std::string& typeWord) override {
    for (const std::string& t : acceptedTypes)
      if (t == typeWord) {
        report = std::make_unique<RecordReport>();
        report->head.type = typeWord;
        return true;
      }
    return false;
  }
  // Dropping the record means a load that fails leaves no half-filled report for the caller.
  void ForgetReport() override {
    report.reset();
    ++forgotten;
  }
  void SetHead(const std::string& name, const std::string& caption, std::string_view,
               const std::string& hash, const std::string& group,
               const std::string& alias) override {
    report->head.name = name;
    report->head.caption = caption;
    report->head.hash = hash;
    report->head.group = group;
    report->head.alias = alias;
  }
  void SetOption(const std::string& text) override { report->option = text; }
  void SetSize(int rows, int cols) override { report->SetSize(rows, cols); }
  void SetLayout(const TReportLayout& layout) override { report->layout = layout; }
  void AddCell(const TCellEntry& entry, const std::string& prop) override {
    const int row = entry.row, col = entry.col, rowSpan = entry.rowSpan, colSpan = entry.colSpan;
    RecordedCell cell;
    cell.row = row;
    cell.col = col;
    cell.rowSpan = rowSpan;
    cell.colSpan = colSpan;
    cell.type = entry.typeLetter;
    cell.length = entry.length;
    cell.decimals = entry.decimals;
    cell.prop = prop;
    const int style = entry.styleIndex;
    // An index past the style list leaves the default style and hasStyle false, and the saver then
    // gives an empty style text.
    if (style < static_cast<int>(Styles().size())) {
      cell.style = Styles()[static_cast<size_t>(style)];
      cell.hasStyle = true;
    }
    for (size_t i = 0; i < 4; ++i) cell.sides[i] = CellBorderSide(entry, i);
    const auto& sides = cell.sides;
    report->SetSide(cell, 0, sides[0]);
    report->SetSide(cell, 1, sides[1]);
    // Left and top are always stored, but a right side only at the last column; elsewhere the
    // neighbour supplies it as its own left. A cell in the bottom-right corner stores all four.
    if (col + colSpan == report->cols) {
      report->SetSide(cell, 2, sides[2]);
      if (row + rowSpan == report->rows) report->SetSide(cell, 3, sides[3]);
    } else if (row + rowSpan == report->rows) {
      // Away from the last column the third field means the bottom. In a 3 x 3 report, r=2 c=0 w=2
      // b=0,2,0 ends at column 2, not 3, so its last index goes to side 3.
      report->SetSide(cell, 3, sides[2]);
    }
    report->cells.push_back(std::move(cell));
  }
  void AddHeader(const THeaderRect& rect, int style, const std::string& type, int length,
                 int decimals, const std::string& prop, const std::string& name) override {
    RecordedHeader h;
    h.rect = rect;
    h.type = type;
    h.length = length;
    h.decimals = decimals;
    h.prop = prop;
    h.name = name;
    if (style < static_cast<int>(Styles().size())) {
      h.style = Styles()[static_cast<size_t>(style)];
      h.hasStyle = true;
    }
    report->headers.push_back(std::move(h));
  }
  void AddAuditItem(std::unique_ptr<TAuditItem> item) override {
    report->audits.Add(std::move(item));
  }
  void AddCellExp(const std::string& name, const std::string& type,
                  const TCellExp& exp) override {
    report->exps.emplace_back(name, type, exp);
  }
  void AddRowColBlock(const std::string& block) override { report->rowColBlocks.push_back(block); }
  void AddCharts(const std::string& text) override { report->charts.ReadText(text); }
  // The fxqs block is both parsed and retained, so it can be inspected and still be written back
  // byte for byte.
  void KeepSection(const std::string& line, std::string_view content) override {
    if (line == "<fxqs>") report->fxqs.ReadText(content);
    AppendRetainedBlock(&report->retained, line, content);
  }
};

// Holds a reference only, so the report must outlive the saver.
class RecordSaver : public TAbstractReportSaver {
 public:
  explicit RecordSaver(RecordReport& r) : report_(r) {}

 protected:
  void BeginSave() override {
    byHandle_.clear();
    for (size_t i = 0; i < report_.cells.size(); ++i)
      byHandle_[report_.cells[i].handle.get()] = i;
    for (size_t i = 0; i < report_.headers.size(); ++i)
      headerByHandle_[report_.headers[i].handle.get()] = i;
  }
  void GetSize(int* rows, int* cols) override {
    *rows = report_.rows;
    *cols = report_.cols;
  }
  void ForEachCell(const std::function<void(TCell&)>& cb) override {
    for (auto& c : report_.cells) cb(*c.handle);
  }
  void ForEachHeader(const std::function<void(TCell&)>& cb) override {
    for (auto& h : report_.headers) cb(*h.handle);
  }
  void ForEachAuditItem(const std::function<void(const TAuditItem&)>& cb) override {
    for (int i = 0; i < report_.audits.Count(); ++i) cb(*report_.audits.GetItem(i));
  }
  void ForEachCellExp(const std::function<void(const std::string&, const std::string&,
                                               const TCellExp&)>& cb) override {
    for (const auto& [name, type, exp] : report_.exps) cb(name, type, exp);
  }
  // Relies on the map from BeginSave; at() throws for a cell that is not in the report.
  TCellPlacement GetCellInfo(TCell& cell) override {
    const RecordedCell& c = report_.cells[byHandle_.at(&cell)];
    return {c.row, c.col, c.rowSpan, c.colSpan, c.type, LengthText(c.length, c.decimals)};
  }
  THeaderPlacement GetHeaderInfo(TCell& header) override {
    const RecordedHeader& h = report_.headers[headerByHandle_.at(&header)];
    return {h.rect, h.name, h.type, LengthText(h.length, h.decimals)};
  }
  // Asked for cells and headers alike, so a handle not found among the cells is looked up among
  // the headers.
  std::string GetStyleText(TCell& cell) override {
    if (auto it = byHandle_.find(&cell); it != byHandle_.end()) {
      const RecordedCell& c = report_.cells[it->second];
      return c.hasStyle ? StyleLine(c.style) : std::string();
    }
    const RecordedHeader& h = report_.headers[headerByHandle_.at(&cell)];
    return h.hasStyle ? StyleLine(h.style) : std::string();
  }
  // Reads the grid, not the cell's own sides, so an edge changed through SetSide reaches the file.
  std::string GetBorderText(TCell& cell, int side) override {
    return BorderLine(report_.Side(report_.cells[byHandle_.at(&cell)], side));
  }
  // The base call comes first, so that the assignment after it has the last word on info.
  void GetHeadInfo(std::string* headText, TReportHeadInfo* info) override {
    TAbstractReportSaver::GetHeadInfo(headText, info);
    *info = report_.head;
  }
  TReportLayout GetLayout() override { return report_.layout; }
  std::string GetOptionText() override { return report_.option; }
  void WriteCellContent(TCell& cell) override {
    WriteLine(report_.cells[byHandle_.at(&cell)].prop);
  }
  void WriteHeaderContent(TCell& header) override {
    WriteLine(report_.headers[headerByHandle_.at(&header)].prop);
  }
  void WriteExtraSections() override { WriteText(report_.retained); }
  void WriteCharts() override { WriteText(report_.charts.WriteText()); }

 private:
  // Zero decimals are left out: 12 and 2 give "12.2", 20 and 0 give "20".
  static std::string LengthText(int length, int decimals) {
    return std::to_string(length) + (decimals ? "." + std::to_string(decimals) : "");
  }
  RecordReport& report_;
  std::map<const TCell*, size_t> byHandle_;
  std::map<const TCell*, size_t> headerByHandle_;
};

}  // namespace tw::model::testing
