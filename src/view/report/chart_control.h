#pragma once
// TChartControl: the small chart window a report editor puts over a chart cell. It takes the
// command "setchartoption " followed by a chart description, paints the description's series
// as bars or lines (line-like series as lines, every other kind as bars; 3-D and gradients are
// drawn flat) with the main title and the legend, paints onto any canvas for output, and
// reports mouse presses, releases and moves as chart events "mousedown", "mouseup" and
// "mousemove" with the parameters "x=..;y=..;clname=.." (client pixels, the cell's name).
#include <functional>
#include <memory>
#include <string>

#include "ui/window.h"

namespace tw::model {
class TTarnwellInfo;
}
namespace tw::ui {
class TCanvas;
}

namespace tw::view {

using TChartEvent = std::function<void(const std::string& command, const std::string& param)>;

class TChartControl : public ui::TWindow {
 public:
  explicit TChartControl(win::HWND parent);
  ~TChartControl() override;

  // The control on the parent window, or none when its window cannot be made.
  static std::unique_ptr<TChartControl> Create(win::HWND parent);

  // "setchartoption <description>" takes the description (the window repaints on Refresh);
  // answers "OK", or '' for another command. A description that does not read raises its
  // message and keeps the chart shown before.
  std::string Command(const std::string& text);
  void Refresh() { Invalidate(); }
  // The chart drawn into the rectangle of any canvas (also for output).
  void PaintTo(ui::TCanvas& canvas, const win::RECT& rect);

  const model::TTarnwellInfo& Chart() const { return *chart_; }
  void SetCellName(const std::string& name) { cellName_ = name; }
  const std::string& CellName() const { return cellName_; }
  TChartEvent OnChartEvent;

 protected:
  void Dispatch(ui::TMessage& m) override;

 private:
  void FireMouse(const char* command, win::LPARAM point);

  std::unique_ptr<model::TTarnwellInfo> chart_;
  std::string cellName_;
};

}  // namespace tw::view
