#pragma once
// Everything a page may change on a report's drawing: zoom, origin, frozen pane and its scroll,
// row heights, column widths, header places and border lines, and the drawing's changed flag.
// A snapshot puts them back exactly; the guard does so when it goes out of scope, also when
// painting raises, so a print or preview never changes a report's layout.
#include <memory>

namespace tw::model {
class IReport;
class TReportDraw;
}  // namespace tw::model

namespace tw::output {

class TDrawingSnapshot {
 public:
  explicit TDrawingSnapshot(model::TReportDraw& draw);
  ~TDrawingSnapshot();
  TDrawingSnapshot(const TDrawingSnapshot&) = delete;
  TDrawingSnapshot& operator=(const TDrawingSnapshot&) = delete;
  void Restore();

 private:
  struct State;
  model::TReportDraw& Draw_;
  std::unique_ptr<State> State_;
};

// Restores the report's drawing on destruction; nothing for a report without a model object.
class TDrawingGuard {
 public:
  explicit TDrawingGuard(model::IReport* report);
  ~TDrawingGuard();
  TDrawingGuard(const TDrawingGuard&) = delete;
  TDrawingGuard& operator=(const TDrawingGuard&) = delete;

 private:
  std::unique_ptr<TDrawingSnapshot> Snapshot_;
};

}  // namespace tw::output
