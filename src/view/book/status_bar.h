#pragma once
// TRpStatusbar: the status bar at the bottom of the workspace. While the mouse moves over report
// cells it describes the cell under it (name, data type, length and decimals, formula with its
// condition and default, automatic summing, a link address, or a header); its last panel shows
// the text the view sends along (the selection's value). A click on a cell shows the cell's note,
// its placeholders filled in, in the shared hint window next to the cell.
#include <string>

#include "ui/canvas.h"
#include "ui/status_bar.h"

namespace tw::core {
class INotifyInfo;
}
namespace tw::model {
class TContextCell;
class TDataCell;
class TReport;
class TTask;
}  // namespace tw::model

namespace tw::view {

class TReportView;

// The caption of a data type letter; '' for a letter without one.
std::string GetDataTypeCaption(char type);

class TRpStatusbar : public ui::TStatusBar2 {
 public:
  enum TLayout { kNoLayout = 0, kCellLayout = 1, kTextLayout = 4 };
  static constexpr int kCellPanelWidths[5] = {40, 60, 300, 200, -1};

  // A status bar on the parent (the workspace's window); no panels yet; notes shown.
  explicit TRpStatusbar(win::HWND parent);

  // Handler of a view's mouse-over-cell notice (others are passed over).
  void ShowCellInfo(core::INotifyInfo* notice);
  // Handler of a view's click-on-cell notice (others are passed over).
  void ShowCellNote(core::INotifyInfo* notice);

  void SetCellLayout();
  void SetTextLayout();
  // One text panel holding the text.
  void ShowText(const std::string& text);
  // Empties the text of every panel (the panels stay).
  void ClearPanels();
  void SetColor(ui::TColor color);
  ui::TColor Color() const { return color_; }
  int Layout() const { return layout_; }
  const std::string& LastCellName() const { return lastCell_; }

  // The note switch ("viewcellnote" of the global property map, kept by the workspace).
  bool ViewCellNote = true;

  // The note's formula placeholders filled in for the report; a variable-length report's row
  // record bk (-1: none, the text stays) is visited and left again.
  static std::string ExpandNote(model::TReport& report, const std::string& text, int bk);
  // The note as shown: trimmed, every "self()" (any case) the cell's name, placeholders filled.
  static std::string NoteText(model::TReport& report, const std::string& note, const std::string& cellName,
                              int bk);

 protected:
  // What follows the formula panel's text (nothing here).
  virtual std::string CellExtraInfo(model::TContextCell& cell);

 private:
  void ShowDataCell(TReportView& view, model::TContextCell& cell, model::TDataCell& data);
  std::string FormulaText(model::TDataCell& data);

  std::string lastCell_;
  int layout_ = kNoLayout;
  ui::TColor color_ = 0xFFFFFFFF;
};

}  // namespace tw::view
