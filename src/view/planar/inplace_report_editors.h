#pragma once
// The editors of a linked report shown inside a link cell of another report: the task book
// makes a TInplaceReportEditor2 for a planar linked report and a TInplaceReportEditor for any
// other, as a child of the host view, each with a drawing of its own. They never scroll: a
// fixed report is zoomed to fill its cell on both axes, a planar one to the cell's width with
// its data row stretched to the cell's height.
#include "view/planar/report_editor2.h"

namespace tw::view {

class TInplaceReportEditor : public TReportEditor {
 public:
  explicit TInplaceReportEditor(win::HWND parent) : TReportEditor(parent) {}

  void SetReport(model::TReport* report, bool ownDrawing) override;
  void UpdateLayout() override;
  bool IsInplace() override { return true; }
  void ScrollTo(int, int) override {}

 protected:
  void UpdateHorzScrollRange() override {}
  void UpdateVertScrollRange() override {}
  // The wheel scrolls the host report.
  void Dispatch(ui::TMessage& message) override;
};

class TInplaceReportEditor2 : public TReportEditor2 {
 public:
  explicit TInplaceReportEditor2(win::HWND parent) : TReportEditor2(parent) {}

  void SetReport(model::TReport* report, bool ownDrawing) override;
  void UpdateLayout() override;
  bool IsInplace() override { return true; }
  void ScrollTo(int, int) override {}
  // A report with a master-detail text only shows the rows its master picks.
  bool IsLinkedReadOnly() override;

 protected:
  void UpdateHorzScrollRange() override {}
  void UpdateVertScrollRange() override {}
  // The wheel scrolls the rows.
  void Dispatch(ui::TMessage& message) override;
};

}  // namespace tw::view
