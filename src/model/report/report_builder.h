#pragma once
// TReportBuilder lets a script make a new report for the task without a report file: a grid of
// cell records, header records, merges, row heights and column widths, then createReport builds
// the report with its drawing and hands it to the task as a report made at run time.
// Positions outside the grid are ignored (getters answer empty); the row-height and
// column-width accessors raise for an index outside the counts, since scripts pass them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/report/builder_task.h"
#include "view/draw/draw_types.h"

namespace tw::model {

class IReportHost;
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

class TReportBuilder {
 public:
  explicit TReportBuilder(IBuilderTask* task = nullptr) : Task_(task) {}
  ~TReportBuilder();

  std::string getType() const { return Type_; }
  void setType(const std::string& type) { Type_ = type; }
  std::string getName() const { return Name_; }
  // Made unique among the task's reports by appending 1, 2, 3 ...; raises
  // "错误表名或者表名重复：" and the name after 100 tries.
  void setName(const std::string& name);
  std::string getCaption() const { return Caption_; }
  void setCaption(const std::string& caption) { Caption_ = caption; }
  int getRateIndex() const { return RateIndex_; }
  void setRateIndex(int index) { RateIndex_ = index; }

  int getRowCount() const { return static_cast<int>(Grid_.size()); }
  int getColCount() const { return ColCount_; }
  // Raise "表元坐标超过数组范围:" and the index outside the counts.
  int getColWidth(int col) const;
  void setColWidth(int col, int width);
  int getRowHeight(int row) const;
  void setRowHeight(int row, int height);
  void setGridPos(int x, int y) {
    GridX_ = x;
    GridY_ = y;
  }
  int getGridX() const { return GridX_; }
  int getGridY() const { return GridY_; }

  bool addRow(int row, int count);
  bool addCol(int col, int count);
  void deleteRow(int row, int count);
  void deleteCol(int col, int count);
  bool merge(int firstRow, int lastRow, int firstCol, int lastCol);
  bool unMerge(int row, int col);
  const std::vector<TBuilderMerge>& Merges() const { return Merges_; }

  void setToDefault(int row, int col);
  char getCellType(int row, int col) const;
  void setCellType(int row, int col, char type);
  void setCellProperty(int row, int col, const std::string& name, const std::string& value);
  std::string getCellProperty(int row, int col, const std::string& name) const;
  std::string getFormula(int row, int col) const;
  void setFormula(int row, int col, const std::string& formula);
  // Align "left" 0, "right" 1, anything else 2.
  void setFixCell(int row, int col, const std::string& text, const std::string& align);
  void setDataCell(int row, int col, char type, int size, int decimals);
  // A diagonal header cell; labels and lines are set on the report's cell afterwards.
  void setToBiasCell(int row, int col);
  // Style letters B, I, U, S anywhere in the text.
  void setFont(int row, int col, const std::string& name, int size, const std::string& style);
  const TBuilderCell* Cell(int row, int col) const;

  // The report of the records: none without a task. The task owns it.
  TReport* createReport();

 private:
  TBuilderCell* At(int row, int col);
  void MakeCell(TReport& report, const TBuilderCell& record, int row, int col, int rowSpan,
                int colSpan);

  IBuilderTask* Task_;
  std::string Name_, Type_, Caption_;
  std::vector<TBuilderMerge> Merges_;
  std::vector<std::vector<TBuilderCell>> Grid_;
  int ColCount_ = 0;
  int RateIndex_ = 0;
  int GridX_ = 0, GridY_ = 0;
  std::vector<int> RowHeights_, ColWidths_;
};

// The record every new grid position gets.
TBuilderCell DefaultBuilderCell();

}  // namespace tw::model
