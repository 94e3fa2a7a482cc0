/*
 * Backs up a drawing by cloning it and keeping its fixed scroll and whole-zoom flag beside the
 * clone; the guard ties that backup to a scope.
 */
#include "output/print/drawing_snapshot.h"

#include "model/api/task_interfaces.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"

namespace tw::output {

struct TDrawingSnapshot::State {
  std::unique_ptr<model::TReportDraw> Copy;
  int FixScrollX = 0, FixScrollY = 0;
  bool WholeZoom = false;
};

// Only a reference to the drawing is kept, so the drawing must outlive the snapshot.
TDrawingSnapshot::TDrawingSnapshot(model::TReportDraw& draw) : Draw_(draw), State_(std::make_unique<State>()) {
  State_->Copy = draw.Clone();
  State_->FixScrollX = draw.FixScrollX();
  State_->FixScrollY = draw.FixScrollY();
  State_->WholeZoom = draw.WholeZoom();
}

TDrawingSnapshot::~TDrawingSnapshot() = default;

void TDrawingSnapshot::Restore() {
  Draw_.Assign(*State_->Copy);
  // Set after Assign, so the saved scroll and flag have the last word whatever Assign did to them.
  Draw_.SetStoredFixScroll(State_->FixScrollX, State_->FixScrollY);
  Draw_.SetWholeZoom(State_->WholeZoom);
}

TDrawingGuard::TDrawingGuard(model::IReport* report) {
  if (!report) return;
  model::TReportProxy* proxy = report->GetReportProxy();
  model::TReport* object = proxy ? proxy->GetReport() : nullptr;
  if (object) Snapshot_ = std::make_unique<TDrawingSnapshot>(object->GetDraw());
}

TDrawingGuard::~TDrawingGuard() {
  if (Snapshot_) Snapshot_->Restore();
}

}  // namespace tw::output
