#pragma once
// Inserted printing: a report's values printed onto its pre-printed paper form. The report's
// cells are laid out over the form's scanned picture one layout pixel to one picture pixel;
// on paper one picture pixel is one dot of the picture's own resolution, so values land in the
// form's boxes, and the paper is made to fit the picture and the margins. A preview shows the
// picture at its view rate; printing shows it only when the option asks.
#include <string>

#include "core/ref.h"
#include "model/defs/print_options.h"
#include "output/print/print_model.h"
#include "ui/draw/draw_types.h"

namespace tw::model {
class IContextCell;
class IReport;
struct TRpBkPicInfo;
}  // namespace tw::model
namespace tw::ui {
class TCanvas;
}

namespace tw::output {

struct TPrintSelectInfo;

// The resolution of a background picture file (local path), dots per inch; 96 along both axes
// when the file records none or cannot be read.
void BackgroundResolution(const std::string& localPath, double* dpiX, double* dpiY);

class TReportInsertPrint {
 public:
  TReportInsertPrint() = default;
  TReportInsertPrint(const TReportInsertPrint&) = delete;
  TReportInsertPrint& operator=(const TReportInsertPrint&) = delete;

  void SetReport(const core::Ref<model::IReport>& report) { Model.SetReport(report); }
  core::Ref<model::IReport> GetReport() const { return Model.Report(); }

  // Paints the page: over the background in a preview (at the option's preview rate, moved
  // back by the scroll offset), over it on paper only with "printbkpicture".
  void Paint(ui::TCanvas& canvas, bool printing, const view::TPoint& offset, const model::TrpfInsertPrintOption& option,
             const model::TRpBkPicInfo& background);
  // Prints the page as often as the selection asks, on paper fitted to the picture found in
  // resourceFolder (a task path ending in "\"). The selection's printer is stored in the
  // report's options. A failure ends the document and raises "打印失败，请检查打印机是否连通！";
  // a selection without page 1 prints an empty document.
  void Print(const TPrintSelectInfo& selection, const model::TRpBkPicInfo& background,
             const std::string& resourceFolder);

  TReport Model;
  double ResolutionX = 96, ResolutionY = 96;  // of the background picture, read when printing

 private:
  void SetupCanvas(ui::TCanvas& canvas, const view::TPoint& offset);
  void DrawBackground(ui::TCanvas& canvas, const model::TRpBkPicInfo& background);
  void DrawCells(ui::TCanvas& canvas);
  void DrawHeaders(ui::TCanvas& canvas);
  void DrawCellText(model::IContextCell& cell, view::TBorderBlock borders, ui::TCanvas& canvas,
                    const std::string& text, view::TRect rect);
  void ZeroFilter(model::IContextCell& cell, std::string& text) const;
  // The printer, the picture's resolution and the paper that holds the picture and the margins.
  void SetupPage(const std::string& printerName, int width, int height, const std::string& folder,
                 const std::string& name);
  double LayoutScale() const;

  bool Printing_ = false;
  model::TrpfInsertPrintOption Option_;
};

}  // namespace tw::output
