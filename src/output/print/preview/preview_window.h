#pragma once
// The page area of the print preview: one page of a report on white paper, centred in a
// scrolling area, painted by the print engine at the display rate; stepping, and printing from
// the preview.
#include <memory>

#include "core/ref.h"
#include "ui/scroll_window.h"

namespace tw::model {
class IReport;
}

namespace tw::output {

class TReportPrint;

// The paper: white, the page's size times the zoom.
class TPrintPaper : public ui::TWindow {
 public:
  explicit TPrintPaper(win::HWND parent);
  void SetPageSize(int width, int height);  // 96-dpi pixels at zoom 1
  void SetZoom(double zoom);
  double Zoom() const { return Zoom_; }
  std::function<void(ui::TWindow& paper, win::HDC dc)> OnPaintPage;

 protected:
  void Dispatch(ui::TMessage& message) override;
  win::HBRUSH GetClassBackground() override;

 private:
  void Resize();
  double Zoom_ = 1;
  int PageWidth_ = 0, PageHeight_ = 0;
};

class TRpPreviewWindow : public ui::TScrollWindow {
 public:
  explicit TRpPreviewWindow(win::HWND parent);
  ~TRpPreviewWindow() override;

  // Binds the report at the rate: the engine gets its option (with the printer), the paper the
  // printer's page; the first page shows.
  void SetReport(const core::Ref<model::IReport>& report, double rate);
  void SetRate(double rate);
  void FirstPage();
  void LastPage();
  void NextPage();
  void PriorPage();
  bool CanNext() const;
  bool CanPrior() const;
  bool CanLast() const;
  // Asks for the pages to print ("当前页" prints the page shown) and prints them.
  void Print();

  int PageIndex() const { return PageIndex_; }
  int PageCount() const;
  bool SeveralPages() const { return SeveralPages_; }
  double Rate() const { return Rate_; }
  TPrintPaper& Paper() { return *Paper_; }
  TReportPrint* Engine() { return Engine_.get(); }
  void LayOut();

 protected:
  void Dispatch(ui::TMessage& message) override;
  void DoResize() override;
  void ScrollTo(int position, int bar) override;

 private:
  void PaintPaper(win::HDC dc);
  // The engine lays the report out again at the area's rate, from the report's stored option.
  void ApplyRate();
  void ShowPage(int index);

  std::unique_ptr<TPrintPaper> Paper_;
  std::unique_ptr<TReportPrint> Engine_;
  core::Ref<model::IReport> Report_;
  double Rate_ = 1;
  int PageIndex_ = 0;
  bool SeveralPages_ = false;
  bool Printing_ = false;
};

}  // namespace tw::output
