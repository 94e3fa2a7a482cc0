#pragma once
// TRpCellWraper: a drawn cell (a grid area or a header) as IContextCell and ICell, over its own
// copy of the drawing's context cell (the drawing refills one shared cell at every lookup).
// Every report cell keeps the wrapper last handed out for it, so a lookup of the same cell
// answers the same interface, rebound to the fresh context cell. TCellLinkReport2 is what a
// link-report cell refers to. Calls check that the report still exists.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/interfaced_object.h"
#include "model/api/cell_interfaces.h"
#include "model/wrappers/wrapper_life.h"

namespace tw::model {

class ITask;
class TContextCell;
class TDataCell;
class TDisplayTextPlan;
class TLinkRptCell;
class TRpReportDrawWraper;

class TRpCellWraper : public core::TMyInterfacedObject, public IContextCell {
 public:
  // Keeps a copy of cell; holds the drawing wrapper.
  TRpCellWraper(TRpReportDrawWraper& draw, const TContextCell& cell);
  ~TRpCellWraper() override;

  // Keeps a copy of cell unless it is the copy held already.
  void Rebind(const TContextCell& cell);
  // The held copy, after the liveness check.
  TContextCell& Cell();

  // ---- ICell
  std::string getname() override;
  std::string getCaption() override;
  bool isHeader() override;
  bool isVirtual() override;
  bool isDataCell() override;
  bool isFixCell() override;
  bool IsBiasKind() override;
  bool IsImageCell() override;
  bool IsLineCell() override;
  bool ReservedTrue12() override { return true; }
  bool isCanNull() override;
  int getDataLen() override;
  int getDecLen() override;
  char getDataType() override;
  int getUniqueId() override;
  std::string getFieldName() override;
  std::string getDbFieldName() override;
  TCell* GetBaseCell() override;
  core::TMyInterfacedObject* GetImplementingObject() override { return this; }
  std::string getProperty(const std::string& nm) override;
  void setProperty(const std::string& nm, const std::string& value) override;
  int getPropertyInt(const std::string& nm) override;
  bool getPropertyBool(const std::string& nm) override;

  // ---- IContextCell
  int getRow() override;
  int getCol() override;
  int GetRowEnd() override;
  int GetColEnd() override;
  int getRowSpan() override;
  int getColSpan() override;
  void draw(ui::TCanvas& canvas) override;
  void advDraw(ui::TCanvas& canvas, int state, const view::TRect& arect,
               const std::string& atext, int bdrflag = -1) override;
  void DrawWithBorders(ui::TCanvas& canvas, int state, const view::TRect& arect,
                       const std::string& atext, const view::TBorderBlock& borders) override;
  std::string FormatValueText(const std::string& value) override;
  std::string getDisplayText() override;
  bool canEdit() override;
  bool IsHiddenByExp() override;
  bool isRightMost() override;
  bool isLeftMost() override;
  bool IsTopMost() override;
  bool IsBottomMost() override;
  bool isTopHeader() override;
  bool isBottomHeader() override;
  bool isHjCell() override;
  core::Ref<IContextCell> GetDataRowCell() override;
  bool isCodeInput() override;
  bool isEnumInput() override;
  view::TRect GetRect() override;
  void SetRect(const view::TRect& rect) override;
  TFontRec GetFont() override;
  view::TBorderLine GetBorderLine(int side) override;
  view::TBorderLine FetchBorderLine(int side) override;
  view::TBorderBlock GetBorders() override;
  core::Ref<IReport> getReport() override;
  core::Ref<IReportDraw> getReportDraw() override;
  core::Ref<ICellLinkObj> GetCellLinkObj() override;
  TTextLayout GetTextLayout() override;
  void SetTextLayout(const TTextLayout& layout) override;
  THoriAlignOption getHeaderHoriAlign() override;
  bool IsHeaderCell() override;
  bool IsBiasCell() override;
  void ReservedProc63() override {}
  void ReservedProc64() override {}
  void ReservedProc65() override {}
  void ReservedProc66() override {}
  void setDetailName(const std::string& nm) override;
  std::string getDetailName() override;
  bool IsCopyParColWidth() override;
  bool IsKeepSelfRowHeight() override;

 private:
  friend class TRecordTexts;
  TDataCell* Data();
  // A value of the context cell's own property text ('' when absent).
  std::string ContextProp(const std::string& name);

  core::Ref<IReportDraw> DrawRef_;  // keeps the drawing wrapper
  TRpReportDrawWraper* Draw_;
  std::unique_ptr<TContextCell> Cell_;
};

// The display texts of one cell record after record, as getDisplayText gives them, with what
// does not change between records looked up once: a column written for every record of a
// planar report reads these. The cell must outlive it; a cell that is no cell wrapper is asked
// each time.
class TRecordTexts {
 public:
  explicit TRecordTexts(IContextCell& cell);
  explicit TRecordTexts(TRpCellWraper& cell);
  ~TRecordTexts();
  TRecordTexts(const TRecordTexts&) = delete;
  TRecordTexts& operator=(const TRecordTexts&) = delete;

  std::string Text();

 private:
  void Plan(const TContextCell& cell);

  IContextCell& cell_;
  TRpCellWraper* wrapper_;
  const TContextCell* planned_ = nullptr;
  std::unique_ptr<TDisplayTextPlan> plan_;
  bool rowValue_ = false;  // on a current data row the text is of the row's value of field_
  std::string field_;
  // A walk over many records reads field_ by index from its second record on, while the cell
  // binding generation and FieldNamesCount stay as they were when the index was found.
  int reads_ = 0;
  std::optional<int> fieldIndex_;
  uint64_t namesAt_ = 0, boundAt_ = 0;
};

// The wrapper of a context cell for a drawing wrapper: the one the position's cell keeps,
// rebound to the cell, or a new one stored there. Empty for no cell.
core::Ref<IContextCell> HandOutCellWraper(TRpReportDrawWraper& draw, TContextCell* cell);

class TCellLinkReport2 : public core::TMyInterfacedObject, public ICellLinkReport {
 public:
  TCellLinkReport2(core::Ref<ITask> task, TLinkRptCell& cell, TLifeWatch life);
  ~TCellLinkReport2() override;

  bool IsReportLink() override { return true; }
  core::Ref<IReport> GetLinkedReport() override;

 private:
  core::Ref<ITask> Task_;
  TLinkRptCell* Cell_;
  TLifeWatch Life_;
};

}  // namespace tw::model
