#pragma once
// The cells that hold no value: fixed captions (optionally push buttons), diagonal header cells
// and line cells.
#include <string>
#include <vector>

#include "model/cell.h"

namespace tw::model {

class TTarnwellInfo;

// A fixed caption cell, type word empty.
class TFixCell : public TCell {
 public:
  TFixCell();
  ~TFixCell() override;
  void SetPropText(const std::string& text) override;
  std::string GetPropText() const override;
  std::string GetCellType() const override { return {}; }
  // The run-time display text when set, else the caption.
  std::string GetDisplayText() const override;

  const std::string& GetText() const { return Text_; }
  void SetText(const std::string& text) { Text_ = text; }
  void SetDisplayText(const std::string& text) { DisplayText_ = text; }
  // Shown as a push button: "input.type" is "Button" (any case).
  bool IsInputButton() const;
  bool GetButtonEnabled() const { return ButtonEnabled_; }
  void SetButtonEnabled(bool enabled) { ButtonEnabled_ = enabled; }
  bool GetButtonVisible() const { return ButtonVisible_; }
  void SetButtonVisible(bool visible) { ButtonVisible_ = visible; }
  std::string GetButtonLeft() const;
  std::string GetButtonTop() const;
  std::string GetButtonWidth() const;
  std::string GetButtonHeight() const;

  // The chart the cell shows (not owned), set by the report reader.
  TTarnwellInfo* Chart() const { return Chart_; }
  void SetChart(TTarnwellInfo* chart) {
    Chart_ = chart;
    ShowsChart_ = chart != nullptr;
  }
  bool ShowsChart() const { return ShowsChart_; }
  std::string ChartOptionText;
  int ChartControlIndex = -1;

 protected:
  std::unique_ptr<TCell> NewInstance() const override;

 private:
  // "input.button.Enabled" / "input.button.Visible" compared with "true" (any case); missing
  // counts as "true".
  bool ReadButtonFlag(const char* name) const;

  std::string Text_, DisplayText_;
  TTarnwellInfo* Chart_ = nullptr;
  bool ShowsChart_ = false;
  bool ButtonEnabled_ = true;
  bool ButtonVisible_ = true;
};

// A label of a diagonal header cell, placed at fractions of the cell's width and height.
struct TBiasLabelInfo {
  std::string Text;
  double HorzRate = 0;
  double VertRate = 0;
};

// A diagonal header cell, type word "bias".
class TBiasCell : public TCell {
 public:
  void SetPropText(const std::string& text) override;
  std::string GetCellType() const override { return "bias"; }
  // The labels (current font, clear background, clipped to the cell), then the lines.
  void DrawText(view::ICellCanvas& canvas, const view::TRect& rect, float zoom, uint32_t flags,
                const std::string& text) override;
  const std::vector<view::TDiagonalLineItem>& Lines() const { return Lines_; }
  const std::vector<TBiasLabelInfo>& Labels() const { return Labels_; }

 protected:
  std::unique_ptr<TCell> NewInstance() const override;

 private:
  std::vector<view::TDiagonalLineItem> Lines_;
  std::vector<TBiasLabelInfo> Labels_;
};

// A cell that draws one line, type word "line".
class TLineCell : public TCell {
 public:
  void SetPropText(const std::string& text) override;
  std::string GetCellType() const override { return "line"; }
  // One line from the top-left to the bottom-right corner, or a double line whose strokes lie
  // max(round(zoom), 1) pixels on either side of it.
  void DrawText(view::ICellCanvas& canvas, const view::TRect& rect, float zoom, uint32_t flags,
                const std::string& text) override;
  // Colour, width, pen style and double flag (SpStyle) of the line; the gap is not used.
  const view::TBorderLine& Line() const { return Line_; }

 protected:
  std::unique_ptr<TCell> NewInstance() const override;

 private:
  view::TBorderLine Line_;
};

}  // namespace tw::model
