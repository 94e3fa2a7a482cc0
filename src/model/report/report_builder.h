#pragma once
// TReportBuilder lets a script make a new report for the task without a report file: a grid of
// cell records, header records, merges, row heights and column widths, then createReport builds
// the report with its drawing and hands it to the task as a report made at run time.
// Positions outside the grid are ignored (getters answer empty); the row-height and
// column-width accessors raise for an index outside the counts, since scripts pass them.
// Header records are found by name without regard to case; an unknown name changes nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/interfaced_object.h"
#include "core/ref.h"
#include "model/api/report_builder_interface.h"
#include "model/report/builder_task.h"
#include "ui/draw/draw_types.h"

namespace tw::model {

class IContextCell;
class IReport;
class IReportHost;
class TCell;
class TReport;

struct TBuilderCell {
  bool IsHeader = false;
  std::string Name;
  view::TRect Rect;
  char TypeLetter = 0;  // 0 a fixed cell, 'B' a diagonal header cell, else a data type letter
  uint8_t DataLen = 0, DecLen = 0;
  uint8_t HorizontalText = 1, HeaderAlign = 3, HorzAlign = 2, VertAlign = 2;
  uint8_t WordWrap = 0, NoWrap = 1;
  std::string Formula, Text, FontName;
  int FontSize = 0;
  uint8_t FontStyle = 0;
  std::string PropText;
};

// An area with inclusive bounds.
struct TBuilderMerge {
  int FirstCol, FirstRow, LastCol, LastRow;
  bool Holds(int row, int col) const {
    return row >= FirstRow && row <= LastRow && col >= FirstCol && col <= LastCol;
  }
};

class TReportBuilder : public core::TMyInterfacedObject, public IReportBuilder {
 public:
  // Uncounted (its owner frees it); NewReportBuilder makes a counted one.
  explicit TReportBuilder(IBuilderTask* task = nullptr) : Task_(task) {}
  TReportBuilder(IBuilderTask* task, bool counted) : core::TMyInterfacedObject(counted), Task_(task) {}
  ~TReportBuilder() override;

  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }

  std::string getType() const override { return Type_; }
  void setType(const std::string& type) override { Type_ = type; }
  std::string getName() const override { return Name_; }
  // Made unique among the task's reports by appending 1, 2, 3 ...; raises
  // "错误表名或者表名重复：" and the name after 100 tries.
  void setName(const std::string& name) override;
  std::string getCaption() const override { return Caption_; }
  void setCaption(const std::string& caption) override { Caption_ = caption; }
  int getRateIndex() const override { return RateIndex_; }
  void setRateIndex(int index) override { RateIndex_ = index; }

  int getRowCount() const override { return static_cast<int>(Grid_.size()); }
  int getColCount() const override { return ColCount_; }
  // Raise "表元坐标超过数组范围:" and the index outside the counts.
  int getColWidth(int col) const override;
  void setColWidth(int col, int width) override;
  // The width that shows the widest text of the column's cells (their font, a small margin),
  // and the height that shows the tallest text of the row's cells; the stored size when the
  // column or row has no text.
  int getPerfectWidth(int col) const override;
  int getPerfectHeight(int row) const override;
  int getRowHeight(int row) const override;
  void setRowHeight(int row, int height) override;
  void setGridPos(int x, int y) override {
    GridX_ = x;
    GridY_ = y;
  }
  int getGridX() const override { return GridX_; }
  int getGridY() const override { return GridY_; }

  bool addRow(int row, int count) override;
  bool addCol(int col, int count) override;
  void deleteRow(int row, int count) override;
  void deleteCol(int col, int count) override;
  bool merge(int firstRow, int lastRow, int firstCol, int lastCol) override;
  bool unMerge(int row, int col) override;
  const std::vector<TBuilderMerge>& Merges() const { return Merges_; }

  void setToDefault(int row, int col) override;
  char getCellType(int row, int col) const override;
  void setCellType(int row, int col, char type) override;
  void setCellProperty(int row, int col, const std::string& name, const std::string& value) override;
  std::string getCellProperty(int row, int col, const std::string& name) const override;
  std::string getFormula(int row, int col) const override;
  void setFormula(int row, int col, const std::string& formula) override;
  // Align "left" 0, "right" 1, anything else 2.
  void setFixCell(int row, int col, const std::string& text, const std::string& align) override;
  void setDataCell(int row, int col, char type, int size, int decimals) override;
  // A diagonal header cell; labels and lines are set on the report's cell afterwards.
  void setToBiasCell(int row, int col) override;
  // Style letters B, I, U, S anywhere in the text.
  void setFont(int row, int col, const std::string& name, int size, const std::string& style) override;
  const TBuilderCell* Cell(int row, int col) const;

  // ---- headers
  // A new header "HH" + n (n one above the numbers of the existing names) with the text
  // measured on the screen and placed at the top of the grid: align "left", "right", "center"
  // (any case; anything else centres it with manual alignment). Answers its name.
  std::string addHead(const std::string& text, const std::string& align,
                      const std::string& fontName, int fontSize, const std::string& fontStyle) override;
  // Moves a header to left x, top y, keeping its size.
  void setHeaderPos(const std::string& name, int x, int y) override;
  void moveHeader(const std::string& name, int offsetX, int offsetY) override;
  // Like setHeaderPos; x below -1000 keeps the left edge, y below -1000 the top edge.
  void moveHeaderTo(const std::string& name, int x, int y) override;
  void deleteDataHead(const std::string& name) override;
  int getHeaderCount() const override { return static_cast<int>(Headers_.size()); }
  // Name of header record i; '' outside the list.
  std::string getHeader(int i) const override;
  const TBuilderCell* Header(const std::string& name) const;

  // ---- copies from a drawn report
  // The source's grid, sizes, origin, zoom, merges and headers replace the records; Name and
  // Type stay, Caption becomes the source's alias.
  void cloneReport(const core::Ref<IReport>& src) override;
  // The drawn cell into the record at (row, col) (nothing outside the grid); a merged source
  // merges its own area.
  void copyCell(const core::Ref<IContextCell>& srcCell, int row, int col) override;
  // A new header record filled from the drawn cell, under the source's name.
  void copyHeader(const core::Ref<IContextCell>& srcCell) override;

  // The report of the records, handed to the task: its entry's IReport; none without a task.
  core::Ref<IReport> createReport() override;
  // The report the last createReport made (owned by the task).
  TReport* LastReport() const { return LastReport_; }
  double ZoomH() const { return ZoomH_; }
  double ZoomV() const { return ZoomV_; }

 private:
  TBuilderCell* At(int row, int col);
  // The largest measured text of the records down a column (column true) or along a row; 0
  // when none has text. Records of merged areas spanning that way are left out.
  int LargestText(int index, bool column) const;
  TBuilderCell* FindHeader(const std::string& name);
  // A header record named "HH" + the next number, appended.
  TBuilderCell& NewHeaderRecord();
  std::unique_ptr<TCell> MakeCell(TReport& report, const TBuilderCell& record,
                                  const std::string& dataName);

  IBuilderTask* Task_;
  std::string Name_, Type_, Caption_;
  std::vector<TBuilderCell> Headers_;
  std::vector<TBuilderMerge> Merges_;
  TReport* LastReport_ = nullptr;
  double ZoomH_ = 1.0, ZoomV_ = 1.0;
  std::vector<std::vector<TBuilderCell>> Grid_;
  int ColCount_ = 0;
  int RateIndex_ = 0;
  int GridX_ = 0, GridY_ = 0;
  std::vector<int> RowHeights_, ColWidths_;
};

// A counted builder for the task, reached through its interface.
core::Ref<IReportBuilder> NewReportBuilder(IBuilderTask* task);

// The record every new grid position gets.
TBuilderCell DefaultBuilderCell();
// The font style bits of the letters B, I, U, S anywhere in a text.
uint8_t FontStyleOfLetters(const std::string& style);

}  // namespace tw::model
