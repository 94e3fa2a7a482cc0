/*
 * Paints a report's values over the picture of its form, for a preview or for paper. Paint stores
 * the mode and options in members, maps the canvas, then draws background, cells and headers in
 * that order, so the values lie on top of the picture. In a preview the layout zoom does the
 * scaling and the mapping is one to one; on paper the layout stays at scale 1 and the mapping
 * enlarges it. Print runs SetupPage first, since the mapping needs the printer and the picture's
 * resolution, and then calls Paint once for each copy.
 */
#include "output/print/insert_print.h"

#include <optional>
#include <set>

#include "core/file_funcs.h"
#include "core/number_text.h"
#include "model/api/cell_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/cells/context_cell.h"
#include "model/defs/report_records.h"
#include "output/print/page_paint.h"
#include "output/print/page_select.h"
#include "output/print/print_job.h"
#include "output/print/printer_access.h"
#include "platform/print/printer.h"
#include "platform/text/win_path.h"
#include "platform/win/constants.h"
#include "platform/win/dc.h"
#include "platform/win/picture.h"
#include "platform/win/print_dc.h"
#include "ui/canvas.h"
#include "ui/draw_helpers.h"

namespace tw::output {

namespace {

constexpr double kMmPerInch = 25.4;

// Sets the print model's zoom to (f, f) for its lifetime.
class TZoomTo {
 public:
  // Keep_ is initialised before the body runs, so it is set up while the earlier zoom is still in
  // force.
  TZoomTo(TReport& model, double f) : Keep_(model) { model.SetZoom(static_cast<float>(f), static_cast<float>(f)); }

 private:
  TZoomScope Keep_;
};

}  // namespace

void BackgroundResolution(const std::string& localPath, double* dpiX, double* dpiY) {
  *dpiX = *dpiY = 96;
  std::string bytes;
  try {
    bytes = core::file2str(localPath);
  } catch (const std::exception&) {
    // Both values were set to 96 before the read, so the caller has a usable resolution here too.
    return;
  }
  win::PictureResolution(bytes, dpiX, dpiY);
}

double TReportInsertPrint::LayoutScale() const {
  return Printing_ ? 1.0 : static_cast<double>(Option_.previewRate);
}

void TReportInsertPrint::SetupCanvas(ui::TCanvas& canvas, const view::TPoint& offset) {
  win::HDC dc = canvas.Handle();
  // This mode lets the two axes have different scales, which printers and pictures with unequal
  // resolutions need; fixed modes such as MM_TEXT ignore the extents.
  win::SetMapMode(dc, win::MM_ANISOTROPIC);
  win::SetWindowOrgEx(dc, 0, 0, nullptr);
  if (Printing_) {
    printing::TPrinter& printer = printing::Printer();
    const double dpiX = printer.DpiX(), dpiY = printer.DpiY();
    win::SetWindowExtEx(dc, 5000, 5000, nullptr);
    // At 600 dpi and a picture of 96 dpi, 5000 units cover 31250 dots, which is 6.25 dots for each
    // picture pixel. Extents are whole numbers, so a small one would lose the fraction.
    win::SetViewportExtEx(dc, core::RoundEven(dpiX / ResolutionX * 5000), core::RoundEven(dpiY / ResolutionY * 5000),
                          nullptr);
    // The device's origin is the corner of the printable area, while the margin counts from the
    // paper's edge. A margin of 10 mm at 600 dpi is 236 dots; with a physical offset of 100 the
    // origin goes to 136.
    const int x = core::RoundEven(Option_.marginLeft * dpiX / kMmPerInch) - win::GetDeviceCaps(dc, win::PHYSICALOFFSETX);
    const int y = core::RoundEven(Option_.marginTop * dpiY / kMmPerInch) - win::GetDeviceCaps(dc, win::PHYSICALOFFSETY);
    win::SetViewportOrgEx(dc, x, y, nullptr);
    return;
  }
  const double rate = static_cast<double>(Option_.previewRate);
  win::SetWindowExtEx(dc, 1, 1, nullptr);
  win::SetViewportExtEx(dc, 1, 1, nullptr);
  win::SetViewportOrgEx(dc, core::RoundEven(ui::MillimetresToPixels(Option_.marginLeft, true) * rate) - offset.X,
                        core::RoundEven(ui::MillimetresToPixels(Option_.marginTop, false) * rate) - offset.Y, nullptr);
}

void TReportInsertPrint::DrawBackground(ui::TCanvas& canvas, const model::TRpBkPicInfo& background) {
  if (Printing_ && !Option_.printBkPicture) return;
  const win::Picture* picture = background.picture.get();
  if (!picture || !picture->bitmap) return;
  // On paper the rate is 1 and the bitmap is drawn at its pixel size; the canvas mapping brings it
  // to the size of the form.
  const double rate = LayoutScale();
  if (!Printing_ && rate != 1) {
    canvas.StretchDraw(win::RECT{0, 0, core::RoundEven(rate * picture->width), core::RoundEven(rate * picture->height)},
                       picture->bitmap);
  } else {
    canvas.Draw(0, 0, picture->bitmap);
  }
}

void TReportInsertPrint::ZeroFilter(model::IContextCell& cell, std::string& text) const {
  const char type = cell.getDataType();
  // Text that is not a number parses as -1 and therefore stays, while "0.00" is cleared. Other
  // data types keep their zeros.
  if (Option_.notPrintZero && (type == 'I' || type == 'N') && core::ParseFloatDefDouble(text, -1) == 0) text.clear();
}

void TReportInsertPrint::DrawCellText(model::IContextCell& cell, view::TBorderBlock borders, ui::TCanvas& canvas,
                                      const std::string& text, view::TRect rect) {
  // The font rate is applied for this cell only: preview rate 1.5 and font rate 0.8 give a zoom of
  // 1.2. The rectangle was measured by the caller at the layout scale and does not change with it.
  TZoomTo zoom(Model, LayoutScale() * static_cast<double>(Option_.fontSizeRate));
  // Takes back part of the border room that DrawHeaders adds: on paper a header cell ends up 1
  // wider at the left, top and bottom and unchanged at the right.
  if (Printing_ && cell.IsHeaderCell()) {
    rect.Left += 2;
    rect.Right -= 2;
    rect.Top += 1;
    rect.Bottom -= 1;
  }
  // The borders were passed by value, so switching off a line here leaves the cell's own border as
  // it was.
  for (view::TBorderLine* line : {&borders.Left, &borders.Top, &borders.Right, &borders.Bottom})
    if (line->Double == 2) line->PenStyle = view::kPenNone;  // kind 2 does not print
  uint32_t state = model::kStatePrinting;
  if (Option_.colorPrint) state |= model::kStateColorPrint;
  cell.DrawWithBorders(canvas, static_cast<int>(state), rect, text, borders);
}

void TReportInsertPrint::DrawCells(ui::TCanvas& canvas) {
  TZoomTo zoom(Model, LayoutScale());
  std::set<std::string> painted;
  for (int row = 0; row < Model.GetRowCount(); ++row) {
    if (Model.GetRowHeightAt1(row) == 0) continue;
    for (int col = 0; col < Model.GetColCount(); ++col) {
      core::Ref<model::IContextCell> cell = Model.GetContextCell(row, col);
      if (!cell) continue;
      const view::TRect rect = cell->GetRect();
      // Called before the checks for zero width and for names already painted, so it also runs at
      // collapsed columns and at every position of a merged area in a visible row.
      Model.DrawCollapsedCellLine(*cell, canvas, rect);
      // A merged area prints once.
      if (Model.GetColWidthAt1(col) == 0 || !painted.insert(cell->getname()).second) continue;
      // A cell object can be rebound to another place, so it is fetched again before its text and
      // borders are read.
      cell = Model.GetContextCell(row, col);
      std::string text = cell->getDisplayText();
      ZeroFilter(*cell, text);
      DrawCellText(*cell, cell->GetBorders(), canvas, text, rect);
    }
  }
}

void TReportInsertPrint::DrawHeaders(ui::TCanvas& canvas) {
  TZoomTo zoom(Model, LayoutScale());
  THeadCells& heads = Model.GetHeadCells();
  for (int i = 0; i < heads.Count(); ++i) {
    THeadCellInfo& item = heads.GetItem(i);
    core::Ref<model::IContextCell> cell = item.GetCell();
    if (!cell || cell->isVirtual()) continue;
    std::string text = cell->getDisplayText();
    ZeroFilter(*cell, text);
    // Measured after ZeroFilter, so the rectangle fits the text that is really drawn. The edges
    // then move outwards to leave room for the borders.
    view::TRect rect = item.GetInsertPrintTextRect(canvas, text, Printing_);
    rect.Left -= 3;
    rect.Top -= 2;
    rect.Right += 2;
    rect.Bottom += 2;
    DrawCellText(*cell, cell->GetBorders(), canvas, text, rect);
  }
}

void TReportInsertPrint::Paint(ui::TCanvas& canvas, bool printing, const view::TPoint& offset,
                               const model::TrpfInsertPrintOption& option, const model::TRpBkPicInfo& background) {
  if (!Model.Report()) return;
  Printing_ = printing;
  Option_ = option;
  Model.Option.colorPrint = option.colorPrint;  // the collapsed edge lines
  SetupCanvas(canvas, offset);
  DrawBackground(canvas, background);
  DrawCells(canvas);
  DrawHeaders(canvas);
}

void TReportInsertPrint::SetupPage(const std::string& printerName, int width, int height, const std::string& folder,
                                   const std::string& name) {
  // Comes first: the orientation, resolution and offsets below are those of the printer selected
  // here.
  SetPrinterByName(printerName);
  // The picture's name comes with the task: it must stay inside the resource folder.
  std::string base = folder;
  if (!base.empty() && base.back() == '\\') base.pop_back();
  const std::optional<std::string> file = text::ConfineName(base, name);
  // Reset for each job, so a name that ConfineName does not accept gives 96 and not the resolution
  // of the picture before.
  ResolutionX = ResolutionY = 96;
  if (file) BackgroundResolution(text::LocalPath(*file), &ResolutionX, &ResolutionY);
  printing::TPrinter& printer = printing::Printer();
  // The paper is the picture at its own size plus the margins; it stands upright.
  printer.SetOrientation(printing::TPrinterOrientation::poPortrait);
  win::HDC dc = printer.Handle();
  const double dpiX = printer.DpiX(), dpiY = printer.DpiY();
  const int offsetX = core::RoundEven(win::GetDeviceCaps(dc, win::PHYSICALOFFSETX) / dpiX * kMmPerInch);
  const int offsetY = core::RoundEven(win::GetDeviceCaps(dc, win::PHYSICALOFFSETY) / dpiY * kMmPerInch);
  // In tenths of a millimetre: 960 pixels at 96 dpi are 254 mm, and with an offset of 4 mm and a
  // margin of 10 mm the width is 2680.
  const int paperWidth = core::RoundEven((offsetX + width / ResolutionX * kMmPerInch + Option_.marginLeft) * 10);
  const int paperLength = core::RoundEven((offsetY + height / ResolutionY * kMmPerInch + Option_.marginTop) * 10);
  SetCustomPaperSize(printer, paperWidth, paperLength);
  printer.Title = Model.GetTitle();
}

void TReportInsertPrint::Print(const TPrintSelectInfo& selection, const model::TRpBkPicInfo& background,
                               const std::string& resourceFolder) {
  if (!Model.Report()) return;
  model::TrpfInsertPrintOption options = Model.Report()->GetInsertPrintOption();
  options.printerName = selection.PrinterName;
  Model.Report()->SetInsertPrintOption(options);
  // SetupPage reads the margins from Option_ before any Paint has set it.
  Option_ = options;
  const win::Picture* picture = background.picture.get();
  // Without a picture the size counts as 0, and the paper is only as large as the offsets and
  // margins.
  SetupPage(selection.PrinterName, picture ? picture->width : 0, picture ? picture->height : 0, resourceFolder,
            background.fileName);
  RunPrintJob([&](const TNewPage& newPage) {
    // The form has a single page, so both orders print the same number: 3 copies are three rounds
    // of one when collated, otherwise one round of three.
    const int outer = selection.Collate ? selection.Copies : 1;
    const int inner = selection.Collate ? 1 : selection.Copies;
    for (int round = 0; round < outer && PageSelected(selection, 1); ++round)
      for (int copy = 0; copy < inner; ++copy) Paint(newPage(), true, view::TPoint{0, 0}, options, background);
  });
}

}  // namespace tw::output
