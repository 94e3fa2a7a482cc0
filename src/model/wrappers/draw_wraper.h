#pragma once
// TRpReportDrawWraper and TRpReportDrawWraper2: a report's drawing as IReportDraw and
// IReportDraw2. The report wrapper makes one per report and binds it to the report's drawing;
// every context cell the wrapper hands out is a cell wrapper (cell_wraper.h). A change of a
// size or the origin through the interface never moves the headers. Every call checks that
// the report still exists and raises "报表已关闭..." when it is gone.
#include <optional>
#include <string>

#include "core/interfaced_object.h"
#include "model/api/cell_interfaces.h"
#include "model/wrappers/wrapper_life.h"

namespace tw::model {

class TContextCell;
class TReportDraw;
class TReportDraw2;

// The report wrapper as the drawing and cell wrappers see it.
class IDrawWraperOwner {
 public:
  virtual ~IDrawWraperOwner() = default;
  // The report wrapper's IReport.
  virtual core::Ref<IReport> OwnerReport() = 0;
  // A row of the planar data is current (set by the planar data wrappers' row walks).
  virtual bool IsDataRowCurrent() = 0;
  // A field of that current row, as the data wrapper in use walks the rows; read by index
  // when one is given (found by CurrentRowField for the same field).
  virtual std::string CurrentRowValue(const std::string& field, std::optional<int> index) = 0;
  // The index the row view reads a field by, found once for a walk over many rows; none when
  // the field is read by name. Good while the walk's record set stays and FieldNamesCount too.
  virtual std::optional<int> CurrentRowField(const std::string& field) = 0;
};

class TRpReportDrawWraper : public core::TMyInterfacedObject, public virtual IReportDraw {
 public:
  // owner may be none (a drawing wrapped on its own); it must outlive the wrapper or Detach it.
  TRpReportDrawWraper(IDrawWraperOwner* owner, TReportDraw& draw);
  ~TRpReportDrawWraper() override;

  // The report wrapper goes: later calls answer as without one.
  void Detach() { Owner_ = nullptr; }
  // The drawing, after the liveness check.
  TReportDraw& Draw();
  IDrawWraperOwner* Owner() const { return Owner_; }
  // Raises when the report is gone.
  void CheckAlive() const { Life_.Check(kLifeReport); }
  // The cell wrapper of a context cell (none: empty); see cell_wraper.h.
  core::Ref<IContextCell> HandOut(TContextCell* cell);

  int GetColWidth(int index) override;
  void SetColWidth(int index, int Value) override;
  int GetRowHeight(int index) override;
  void SetRowHeight(int index, int Value) override;
  view::TPoint GetTopLeftPt() override;
  void SetTopLeftPt(const view::TPoint& Value) override;
  void setZoomh(float Value) override;
  float getZoomh() override;
  void setZoomv(float Value) override;
  float getZoomv() override;
  int GetVisibleRowsHeight() override;
  int GetVisibleColsWidth() override;
  int GetWidth() override;
  int GetHeight() override;
  int getColCount() override;
  int getRowCount() override;
  void SetFixRowCol(int row, int col) override;
  int GetFixRow() override;
  int GetFixCol() override;
  core::Ref<IContextCell> getContextCell(int arow, int acol) override;
  core::Ref<IContextCell> getContextCellByPos(int x, int y) override;
  int getHeaderCount() override;
  core::Ref<IContextCell> getContextHeader(int index) override;
  core::Ref<IContextCell> getContextHeaderByPos(int x, int y) override;
  core::Ref<IContextCell> getContextCellByName(const std::string& clname) override;
  core::Ref<IContextCell> getContextCellByDbFieldName(const std::string& name) override;
  view::TRect getHeadRect(int index) override;
  void setHeadRect(int index, const view::TRect& rect) override;
  THoriAlignOption GetHeadAlign(int index) override;
  int getHeadAlignWithInt(int index) override;
  core::TMyInterfacedObject* GetImplementingObject() override { return this; }
  core::Ref<IReport> GetReport() override;
  void RefreshVisibility() override;
  void ReservedProc36() override {}

 private:
  // Runs a layout change with the headers held in place; they follow changes again after.
  template <class F>
  void WithoutHeaderMoves(F change);

  IDrawWraperOwner* Owner_;
  TReportDraw* Draw_;
  TLifeWatch Life_;
};

class TRpReportDrawWraper2 : public TRpReportDrawWraper, public IReportDraw2 {
 public:
  TRpReportDrawWraper2(IDrawWraperOwner* owner, TReportDraw2& draw);

  int getDataRow() override;
  int getDataRowHeight() override;
  void setdatarowHeight(int value) override;
  int getOneDataRowHeight() override;
  void setOneDataRowHeight(int value) override;
  view::TRect getDataRowRect() override;
  bool HasHjRow() override;
  int GetHjRow() override;

 private:
  TReportDraw2& Draw2();

  TReportDraw2* Draw2_;
  // Kept for scripts only; the drawing does not use it.
  int OneDataRowHeight_ = 25;
};

// A new drawing wrapper for a report's drawing: the planar kind for a planar drawing.
core::Ref<IReportDraw> MakeDrawWraper(IDrawWraperOwner* owner, TReportDraw& draw);

}  // namespace tw::model
