/*
 * Passes each drawing request on to the report's drawing, but only after the report's life watch
 * has confirmed that the drawing may still be touched. Results that are context cells go through
 * one hand-out step, so callers receive counted interfaces and not the drawing's own pointers.
 * Size and origin changes share a helper that holds the headers still while the change runs. The
 * planar variant adds the data row's geometry on the same drawing, and a factory at the end picks
 * the variant from the drawing's real type.
 */
#include "model/wrappers/draw_wraper.h"

#include "core/number_text.h"
#include "model/cells/context_cell.h"
#include "model/api/task_interfaces.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "model/report/report_draw2.h"
#include "model/wrappers/cell_wraper.h"

namespace tw::model {

// The life watch is taken from the report while the drawing is known to exist. Later checks read
// only Life_, so they never go through Draw_ to find out whether Draw_ may be used.
TRpReportDrawWraper::TRpReportDrawWraper(IDrawWraperOwner* owner, TReportDraw& draw)
    : core::TMyInterfacedObject(true),
      Owner_(owner),
      Draw_(&draw),
      Life_(draw.Report().LifeWatch()) {}

TRpReportDrawWraper::~TRpReportDrawWraper() = default;

// Draw_ is a plain pointer that keeps nothing alive, so the check has to come before the
// dereference. Fetch the drawing through here and do not store the reference across calls.
TReportDraw& TRpReportDrawWraper::Draw() {
  CheckAlive();
  return *Draw_;
}

core::Ref<IContextCell> TRpReportDrawWraper::HandOut(TContextCell* cell) {
  CheckAlive();
  return HandOutCellWraper(*this, cell);
}

template <class F>
void TRpReportDrawWraper::WithoutHeaderMoves(F change) {
  // LayoutFollow goes back to true in a destructor, so it is restored even when the change throws.
  // It is set to true and not to its earlier value, so a nested call would let the headers follow
  // again before the outer change ends.
  TReportDraw& draw = Draw();
  struct Restore {
    TReportDraw& draw;
    ~Restore() { draw.LayoutFollow = true; }
  } restore{draw};
  draw.LayoutFollow = false;
  change(draw);
}

int TRpReportDrawWraper::GetColWidth(int index) { return Draw().GetColWidth(index); }
int TRpReportDrawWraper::GetRowHeight(int index) { return Draw().GetRowHeight(index); }

void TRpReportDrawWraper::SetColWidth(int index, int Value) {
  WithoutHeaderMoves([&](TReportDraw& draw) { draw.SetColWidth(index, Value); });
}

void TRpReportDrawWraper::SetRowHeight(int index, int Value) {
  WithoutHeaderMoves([&](TReportDraw& draw) { draw.SetRowHeight(index, Value); });
}

view::TPoint TRpReportDrawWraper::GetTopLeftPt() { return Draw().GetTopLeftPt(); }

void TRpReportDrawWraper::SetTopLeftPt(const view::TPoint& Value) {
  WithoutHeaderMoves([&](TReportDraw& draw) { draw.SetTopLeftPt(Value); });
}

void TRpReportDrawWraper::setZoomh(float Value) { Draw().setZoomh(Value); }
float TRpReportDrawWraper::getZoomh() { return Draw().ZoomH(); }
void TRpReportDrawWraper::setZoomv(float Value) { Draw().setZoomv(Value); }
float TRpReportDrawWraper::getZoomv() { return Draw().ZoomV(); }
int TRpReportDrawWraper::GetVisibleRowsHeight() { return Draw().GetRowsHeight(); }
int TRpReportDrawWraper::GetVisibleColsWidth() { return Draw().GetColsWidth(); }
int TRpReportDrawWraper::GetWidth() { return Draw().GetWidth(); }
int TRpReportDrawWraper::GetHeight() { return Draw().GetHeight(); }
int TRpReportDrawWraper::getColCount() { return Draw().getColCount(); }
int TRpReportDrawWraper::getRowCount() { return Draw().getRowCount(); }
// The arguments swap places because the fix point is an X/Y pair: SetFixRowCol(2, 1) calls
// SetFixPoint(1, 2). The two readers below match this, taking the row from Y and the column from
// X.
void TRpReportDrawWraper::SetFixRowCol(int row, int col) { Draw().SetFixPoint(col, row); }
int TRpReportDrawWraper::GetFixRow() { return Draw().GetFixPoint().Y; }
int TRpReportDrawWraper::GetFixCol() { return Draw().GetFixPoint().X; }

core::Ref<IContextCell> TRpReportDrawWraper::getContextCell(int arow, int acol) {
  TReportDraw& draw = Draw();
  // A position outside the grid answers an empty interface here, before the drawing is asked for a
  // cell.
  if (draw.Report().IsOutsideGrid(arow, acol)) return {};
  return HandOut(draw.getContextCell(arow, acol));
}

core::Ref<IContextCell> TRpReportDrawWraper::getContextCellByPos(int x, int y) {
  return HandOut(Draw().getContextCellByPos(x, y));
}

int TRpReportDrawWraper::getHeaderCount() { return Draw().Report().GetHeaderCount(); }

core::Ref<IContextCell> TRpReportDrawWraper::getContextHeader(int index) {
  return HandOut(Draw().getContextHeader(index));
}

core::Ref<IContextCell> TRpReportDrawWraper::getContextHeaderByPos(int x, int y) {
  return HandOut(Draw().getContextHeaderByPos(x, y));
}

core::Ref<IContextCell> TRpReportDrawWraper::getContextCellByName(const std::string& clname) {
  return HandOut(Draw().getContextCellByName(clname));
}

// Works in two steps: the report finds the data cell by field name, then the drawing finds the
// context cell that shows it. An unknown name ends at the first step with an empty interface.
core::Ref<IContextCell> TRpReportDrawWraper::getContextCellByDbFieldName(
    const std::string& name) {
  TReportDraw& draw = Draw();
  TDataCell* cell = draw.Report().FindCellByDbFieldName(name);
  return cell ? HandOut(draw.FindContextCell(cell)) : core::Ref<IContextCell>();
}

view::TRect TRpReportDrawWraper::getHeadRect(int index) { return Draw().GetHeaderRect(index); }

void TRpReportDrawWraper::setHeadRect(int index, const view::TRect& rect) {
  Draw().SetHeaderRect(index, rect);
}

THoriAlignOption TRpReportDrawWraper::GetHeadAlign(int index) {
  return static_cast<THoriAlignOption>(Draw().GetHeaderAlign(index));
}

int TRpReportDrawWraper::getHeadAlignWithInt(int index) {
  const int align = Draw().GetHeaderAlign(index);
  // Only 1 to 3 pass through and other values become 0, so 2 stays 2 and 5 gives 0. GetHeadAlign
  // casts the same number without this limit.
  return align >= 1 && align <= 3 ? align : 0;
}

core::Ref<IReport> TRpReportDrawWraper::GetReport() {
  CheckAlive();
  // After Detach there is no owner and the answer is an empty interface. A report that is gone
  // still raises, because the check runs first.
  return Owner_ ? Owner_->OwnerReport() : core::Ref<IReport>();
}

void TRpReportDrawWraper::RefreshVisibility() { Draw().UpdateVisibility(); }

// ---- planar

TRpReportDrawWraper2::TRpReportDrawWraper2(IDrawWraperOwner* owner, TReportDraw2& draw)
    : TRpReportDrawWraper(owner, draw), Draw2_(&draw) {}

TReportDraw2& TRpReportDrawWraper2::Draw2() {
  CheckAlive();
  return *Draw2_;
}

int TRpReportDrawWraper2::getDataRow() { return Draw2().Planar().GetDataRow(); }
int TRpReportDrawWraper2::getDataRowHeight() { return Draw2().GetDataRowHeight(); }
void TRpReportDrawWraper2::setdatarowHeight(int value) { Draw2().SetDataAreaHeight(value); }
int TRpReportDrawWraper2::getOneDataRowHeight() { return OneDataRowHeight_; }
void TRpReportDrawWraper2::setOneDataRowHeight(int value) { OneDataRowHeight_ = value; }
bool TRpReportDrawWraper2::HasHjRow() { return Draw2().Planar().HasTotalRow(); }
int TRpReportDrawWraper2::GetHjRow() { return Draw2().Planar().GetHjRow(); }

// The width is the sum over all columns, not just those in sight. With the origin at X 10 and
// columns of 50 and 70, Left is 10 and Right is 130; with no columns, Right equals Left.
view::TRect TRpReportDrawWraper2::getDataRowRect() {
  TReportDraw2& draw = Draw2();
  view::TRect r;
  r.Left = draw.GetTopLeftPt().X;
  r.Top = draw.GetDataRowTop();
  int width = 0;
  for (int i = 0; i < draw.getColCount(); ++i) width += draw.GetColWidth(i);
  r.Right = r.Left + width;
  r.Bottom = r.Top + getDataRowHeight();
  return r;
}

core::Ref<IReportDraw> MakeDrawWraper(IDrawWraperOwner* owner, TReportDraw& draw) {
  // The planar type is tested first because a planar drawing also fits the general wrapper, which
  // would lack the IReportDraw2 calls.
  if (auto* planar = dynamic_cast<TReportDraw2*>(&draw))
    return core::Ref<IReportDraw>(new TRpReportDrawWraper2(owner, *planar));
  return core::Ref<IReportDraw>(new TRpReportDrawWraper(owner, draw));
}

}  // namespace tw::model
