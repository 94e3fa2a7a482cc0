// Zoom of the report view: steps, fit modes and zoom texts.
#include "core/exception.h"
#include "core/number_text.h"
#include "model/report/report_draw.h"
#include "platform/win/win.h"
#include "view/report/report_view.h"

namespace tw::view {

namespace {

constexpr long double kMinZoomPercent = 1;
constexpr long double kMaxZoomPercent = 1000;

std::string PercentText(float factor) { return std::to_string(core::RoundEven(factor * 100.0)) + "%"; }

}  // namespace

void TReportView::AfterZoom() {
  if (Handle()) Invalidate();
  UpdateScrollRanges();
  UpdateRowHeader();
  UpdateColHeader();
  if (OnZoomChange) OnZoomChange(this);
}

// Steps of 0.05 up to 5 (down to 0.3); the text follows the horizontal factor.
void TReportView::StepZoom(bool in) {
  if (!draw_) return;
  BeforeZoom();
  if (!(in ? draw_->ZoomIn() : draw_->ZoomOut())) return;
  zoomText_ = PercentText(draw_->ZoomH());
  AfterZoom();
}

void TReportView::ZoomIn() { StepZoom(true); }
void TReportView::ZoomOut() { StepZoom(false); }

// The client size less a scroll bar's arrow on both axes.
void TReportView::FitWhole() {
  if (!draw_ || !Handle()) return;
  BeforeZoom();
  const int bar = win::GetSystemMetrics(win::SM_CXHSCROLL);
  draw_->ZoomToFit(ClientWidth() - bar, ClientHeight() - bar, true);
  AfterZoom();
  zoomText_ = kZoomFitWhole;
}

void TReportView::FitPage() {
  if (!draw_ || !Handle()) return;
  BeforeZoom();
  const int bar = win::GetSystemMetrics(win::SM_CXHSCROLL);
  draw_->ZoomToFill(ClientWidth() - bar, ClientHeight() - bar, true);
  AfterZoom();
  zoomText_ = kZoomFitPage;
}

void TReportView::SetZoom(float h, float v) {
  if (!draw_) return;
  BeforeZoom();
  draw_->SetZoom(h, v);
  AfterZoom();
}

// A percentage at or below 0 would give a zero factor that every hit test divides by, and one
// far outside the zoom steps' range makes pixel positions overflow: such percentages (outside
// kMinZoomPercent..kMaxZoomPercent) are refused like a text that is no number.
void TReportView::ApplyZoomText(const std::string& text) {
  if (text == kZoomFitWhole) {
    FitWhole();
    return;
  }
  if (text == kZoomFitPage) {
    FitPage();
    return;
  }
  if (text.empty()) return;
  // Every "%" goes, wherever it stands ("80%%" is 80).
  std::string number = text;
  std::erase(number, '%');
  long double n = 0;
  if (!core::TryParseFloat(number, &n) || !(n >= kMinZoomPercent && n <= kMaxZoomPercent))
    throw core::Exception("'" + number + "' is not a valid floating point value");
  const float factor = static_cast<float>(n / 100);
  SetZoom(factor, factor);
}

void TReportView::SetZoomText(const std::string& text) {
  if (text == zoomText_) return;
  const std::string previous = zoomText_;
  zoomText_.clear();
  try {
    ApplyZoomText(text);
    if (draw_) draw_->Changed = true;
  } catch (...) {
    zoomText_ = previous;
    throw;
  }
  zoomText_ = text;
  if (draw_) draw_->ViewRate = text;
  if (OnZoomChange) OnZoomChange(this);
}

}  // namespace tw::view
