/*
 * Declares the calls through which a report is put together step by step: headers and their
 * places, the grid's rows, columns and sizes, then cell types, formulas, fonts and merges. It
 * holds no state and no code, so an implementation must carry the unfinished report from one call
 * to the next. Cells are addressed by row and column, while the calls that move or delete a header
 * take its name. createReport hands the result out as a counted reference.
 */
#pragma once
// IReportBuilder: how a script makes a new report of the task without a report file (the grid
// of cell records, headers, merges, sizes, then createReport). TReportBuilder
// (model/report/report_builder.h) implements it; the comments there state the behaviour.
// Positions outside the grid change nothing and getters answer empty.
#include <string>

#include "core/guid.h"
#include "core/ref.h"

namespace tw::model {

// Declarations are enough because both types appear only inside core::Ref in signatures; code that
// uses the returned report needs the full definition.
class IContextCell;
class IReport;

// Virtual inheritance gives a class implementing several interfaces one shared core::IInterface; a
// static_cast down from that base does not compile.
class IReportBuilder : public virtual core::IInterface {
 public:
  static constexpr core::TGUID Guid = core::MakeGuid("{9425E367-5BBF-4AA1-92D2-A5ECC1BDCE58}");

  virtual std::string getType() const = 0;
  virtual void setType(const std::string& type) = 0;
  virtual std::string getName() const = 0;
  virtual void setName(const std::string& name) = 0;
  virtual std::string getCaption() const = 0;
  virtual void setCaption(const std::string& caption) = 0;
  // No name is passed in, though the positioning calls below need one; the returned string is all
  // this call hands back.
  virtual std::string addHead(const std::string& text, const std::string& align,
                              const std::string& fontName, int fontSize,
                              const std::string& fontStyle) = 0;
  virtual void setHeaderPos(const std::string& name, int x, int y) = 0;
  virtual void moveHeader(const std::string& name, int offsetX, int offsetY) = 0;
  virtual void moveHeaderTo(const std::string& name, int x, int y) = 0;
  virtual void setFont(int row, int col, const std::string& name, int size,
                       const std::string& style) = 0;
  virtual int getRateIndex() const = 0;
  virtual void setRateIndex(int index) = 0;
  virtual void deleteDataHead(const std::string& name) = 0;
  virtual int getHeaderCount() const = 0;
  virtual std::string getHeader(int i) const = 0;
  virtual int getRowCount() const = 0;
  virtual int getColCount() const = 0;
  virtual int getColWidth(int col) const = 0;
  virtual void setColWidth(int col, int width) = 0;
  virtual int getPerfectWidth(int col) const = 0;
  virtual int getPerfectHeight(int row) const = 0;
  virtual int getRowHeight(int row) const = 0;
  virtual void setRowHeight(int row, int height) = 0;
  virtual void setGridPos(int x, int y) = 0;
  virtual int getGridX() const = 0;
  virtual int getGridY() const = 0;
  virtual std::string getFormula(int row, int col) const = 0;
  virtual void setFormula(int row, int col, const std::string& formula) = 0;
  virtual bool addRow(int row, int count) = 0;
  virtual bool addCol(int col, int count) = 0;
  virtual void deleteRow(int row, int count) = 0;
  virtual void deleteCol(int col, int count) = 0;
  virtual void setToDefault(int row, int col) = 0;
  virtual char getCellType(int row, int col) const = 0;
  virtual void setCellType(int row, int col, char type) = 0;
  virtual void setCellProperty(int row, int col, const std::string& name,
                               const std::string& value) = 0;
  virtual std::string getCellProperty(int row, int col, const std::string& name) const = 0;
  virtual void setFixCell(int row, int col, const std::string& text,
                          const std::string& align) = 0;
  virtual void setDataCell(int row, int col, char type, int size, int decimals) = 0;
  virtual void setToBiasCell(int row, int col) = 0;
  // Both row bounds come before both column bounds, so rows 1 to 2 with columns 3 to 5 is merge(1,
  // 2, 3, 5); four plain ints let a mix-up compile.
  virtual bool merge(int firstRow, int lastRow, int firstCol, int lastCol) = 0;
  virtual bool unMerge(int row, int col) = 0;
  virtual core::Ref<IReport> createReport() = 0;
  virtual void cloneReport(const core::Ref<IReport>& src) = 0;
  virtual void copyCell(const core::Ref<IContextCell>& srcCell, int row, int col) = 0;
  virtual void copyHeader(const core::Ref<IContextCell>& srcCell) = 0;
};

}  // namespace tw::model
