/*
 * Fits a report's drawing into a cell and passes the mouse wheel on. In both classes SetReport
 * lets the base class attach the report first, because the drawing it then adjusts comes from
 * there. UpdateLayout goes the other way: zoom and row height are set before the base class lays
 * out, and the scroll bars are hidden after it.
 */
#include "view/planar/inplace_report_editors.h"

#include <algorithm>

#include "core/string_map.h"
#include "model/report/data_report.h"
#include "model/report/report_draw2.h"
#include "platform/win/win.h"
#include "ui/window_utils.h"
#include "view/planar/rp_db_grid.h"

namespace tw::view {

using namespace win;

namespace {

// The report's drawing placed two pixels up and left, so that its outer borders fall outside
// the cell.
void PlaceInCell(model::TReportDraw& draw, bool wholeZoom) {
  draw.SetTopLeftPt({-2, -2});
  if (wholeZoom) draw.SetWholeZoom(true);
}

// The zoom that fits unzoomed pixels, less the four that fall outside the cell, into the client.
float FitZoom(int client, int unzoomed) { return static_cast<float>(client) / static_cast<float>(std::max(unzoomed - 4, 1)); }

void HideScrollBars(HWND window) {
  ShowScrollBar(window, SB_HORZ, FALSE);
  ShowScrollBar(window, SB_VERT, FALSE);
}

}  // namespace

void TInplaceReportEditor::SetReport(model::TReport* report, bool ownDrawing) {
  TReportEditor::SetReport(report, ownDrawing);
  if (!Draw()) return;
  PlaceInCell(*Draw(), true);
  RefreshViews();
}

void TInplaceReportEditor::UpdateLayout() {
  // Each axis gets its own zoom, so proportions may change: a client 200 wide over columns of 104
  // gives 200 / 100 = 2.
  if (model::TReportDraw* draw = Draw())
    draw->SetZoom(FitZoom(ClientWidth(), draw->GetColsWidth()), FitZoom(ClientHeight(), draw->GetRowsHeight()));
  TReportEditor::UpdateLayout();
  HideScrollBars(Handle());
}

void TInplaceReportEditor::Dispatch(ui::TMessage& m) {
  if (m.Msg == WM_MOUSEWHEEL) {
    m.Result = ui::ForwardMessage(GetParent(Handle()), m);
    return;
  }
  TReportEditor::Dispatch(m);
}

void TInplaceReportEditor2::SetReport(model::TReport* report, bool ownDrawing) {
  TReportEditor2::SetReport(report, ownDrawing);
  EmptyBorder = false;
  NeedAdjustGridHeight = false;
  if (!Draw()) return;
  PlaceInCell(*Draw(), !CopyParColWidth);
  RefreshViews();
}

bool TInplaceReportEditor2::IsLinkedReadOnly() {
  return GetReport2() && !GetReport2()->Properties().getValueDef("masterdetail", "").empty();
}

void TInplaceReportEditor2::UpdateLayout() {
  model::TReportDraw* draw = Draw();
  model::TReport2* report = GetReport2();
  if (draw && report && report->GetDataRow() >= 0) {
    NeedAdjustGridHeight = false;
    // With CopyParColWidth the drawing keeps the zoom it has; otherwise the width decides and the
    // same factor is used for both axes.
    float zoom = draw->ZoomH();
    if (!CopyParColWidth) zoom = FitZoom(ClientWidth(), draw->GetColsWidth());
    draw->SetZoom(zoom, zoom);
    const int row = report->GetDataRow();
    // The data row takes what the other rows leave: a row of 20 in rows of 60 and a client of 100
    // gives 20 + 100 - 60 + 3 = 63.
    const int height = draw->GetRowHeight(row) + ClientHeight() - draw->GetZoomedRowsHeight() + 3;
    if (height > 0) draw->SetRowHeight(row, height);
  }
  TReportEditor2::UpdateLayout();
  HideScrollBars(Handle());
}

void TInplaceReportEditor2::Dispatch(ui::TMessage& m) {
  if (m.Msg == WM_MOUSEWHEEL) {
    // A positive wheel delta is a step up; zero or less is a step down.
    SendMessage(Grid().Handle(), WM_VSCROLL, GET_WHEEL_DELTA_WPARAM(m.WParam) < 1 ? SB_LINEDOWN : SB_LINEUP, 0);
    m.Result = 1;
    return;
  }
  TReportEditor2::Dispatch(m);
}

}  // namespace tw::view
