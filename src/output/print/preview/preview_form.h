#pragma once
// The print preview: a top-level window with a cool bar (report list, display rate, print,
// settings, page stepping, close) over the page area; it runs its own modal loop and is its
// bar's commander, with published "cmd" methods found without regard to case.
#include <memory>
#include <string>
#include <vector>

#include "core/commander.h"
#include "core/ref.h"
#include "ui/bars/rp_cool_bar.h"
#include "ui/window.h"

namespace tw::model {
class IReport;
class ITask;
}  // namespace tw::model
namespace tw::ui {
class TMyCombobox;
}

namespace tw::output {

class TPreviewForm;
class TRpPreviewWindow;

// Shows the report's pages until the preview closes (owner: the window that gets the focus back).
// The display rate comes from and goes back to "preview.viewrate"; "onPaintReport.onAfterPrint"
// fires at the end, also after an exception. Without a printer: "尚未安装打印机！" and a silent end.
void ShowPrintPreview(win::HWND owner, const core::Ref<model::ITask>& task, const core::Ref<model::IReport>& report);

// The rate items of the preview's rate list.
const std::vector<std::string>& PreviewRateItems();

class TPreviewCoolBar : public ui::TRpCoolBar {
 public:
  TPreviewCoolBar(win::HWND parent, TPreviewForm& form);
  // Builds the bands and the tool bar from their markup (through temporary files).
  void Build();
  ui::TMyCombobox* ReportList() const { return Reports_; }
  ui::TMyCombobox* RateList() const { return Rates_; }
  double Rate = 1;

 private:
  // The band of the child keeps the child at its own width where the band fills its row.
  void KeepChildWidth(ui::TWindow* child);
  TPreviewForm& Form_;
  ui::TMyCombobox* Reports_ = nullptr;
  ui::TMyCombobox* Rates_ = nullptr;
};

class TPreviewForm : public ui::TWindow, public core::ICommander {
 public:
  TPreviewForm(win::HWND owner);
  ~TPreviewForm() override;

  int AddRef() override { return 1; }
  int Release() override { return 1; }
  void Execute(vcl::TObject* sender, const std::string& command, std::string& result) override;
  bool GetCommandState(vcl::TObject* sender, const std::string& command) override;
  bool IsCommandVisible(vcl::TObject* sender, const std::string& command) override;
  bool IsCommandChecked(vcl::TObject* sender, const std::string& command) override;

  void SetTask(const core::Ref<model::ITask>& task);
  void SetReport(const core::Ref<model::IReport>& report, double rate);
  // Runs until the close command or the window's close request; headless, where nothing
  // arrives by itself, the answer provider is asked (kind "Dialog", "TPreviewForm") each time
  // the queue runs dry, and the preview closes when it answers 0.
  void RunModal(win::HWND owner);
  // The keys of the preview, before its windows get them: Escape closes, Alt and a button's
  // letter presses it, Tab goes round the lists and the page, the page keys scroll the page.
  bool TakeKey(const win::MSG& msg);
  void SetRate(double rate);

  void cmdfirstPage();
  void cmdLastPage();
  void cmdNextPage();
  void cmdPriorPage();
  void cmdPrint();
  void cmdPrintSet();
  void cmdPrintPreviewClose();
  void cmdZoomIn() {}
  void cmdZoomOut() {}

  double Rate() const { return Rate_; }
  const core::Ref<model::IReport>& Report() const { return Report_; }
  TPreviewCoolBar& CoolBar() { return *CoolBar_; }
  TRpPreviewWindow& PageArea() { return *PageArea_; }
  bool Closed() const { return Closed_; }
  // The report list's text of a report: name, three blanks and alias (else caption), or the name.
  static std::string DisplayText(model::IReport& report);

 protected:
  void AfterCreate() override;
  void Dispatch(ui::TMessage& message) override;
  void DoResize() override;

 private:
  void HideRowsOf(model::IReport& report);
  void ReportChosen(int index);
  void RateChosen(int index);
  friend class TPreviewCoolBar;

  core::Ref<model::ITask> Task_;
  core::Ref<model::IReport> Report_;
  double Rate_ = 1;
  bool Closed_ = false;
  std::vector<std::string> HiddenReports_;
  std::unique_ptr<TRpPreviewWindow> PageArea_;
  std::unique_ptr<TPreviewCoolBar> CoolBar_;
};

}  // namespace tw::output
