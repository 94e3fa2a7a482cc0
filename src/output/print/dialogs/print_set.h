#pragma once
// TRpPrintSet: the print settings sheet "打印设置" of one report, four pages ("页面",
// "页边距", "分页设置", "其他") over the sheet base. It shows and collects the report's print
// option, sets the printer up, copies settings to other reports of the task and lets the task's
// script add its own settings ("onPaintReport.onOtherPrintSetup").
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/ref.h"
#include "model/defs/print_options.h"
#include "output/print/dialogs/wizard.h"

namespace tw::model {
class IReport;
class ITask;
}  // namespace tw::model

namespace tw::output {

class TRpPrintSet;
using TPrintSetApplied = std::function<void(TRpPrintSet& sheet)>;

// Opens the sheet for the report; without a printer says "尚未安装打印机！" and ends silently.
// onApplied, when given, hears of every save, and of a cancel after a confirmed printer set-up.
void ShowPrintSetup(const core::Ref<model::IReport>& report, const core::Ref<model::ITask>& task,
                    TPrintSetApplied onApplied = nullptr);

class TRpPrintSet : public TWizard {
 public:
  TRpPrintSet(core::Ref<model::IReport> report, core::Ref<model::ITask> task, TPrintSetApplied onApplied);
  ~TRpPrintSet() override;

  // Shows the record on the named page (when that page is made) and gives its paper and printer
  // to the printer.
  void FillPage(const model::TrpfPrintOption& option, const std::string& page);
  // The record as the shown pages have it; pages never shown keep the stored values, the
  // printer fields follow the printer.
  model::TrpfPrintOption CollectOptions();
  // Stores the record (nullptr: the collected one, refused by an invalid fixed paging).
  bool SaveOptions(const model::TrpfPrintOption* option);
  // The apply-to menu's action: "cmd_all", "cmd_page" or "cmd_zerovalue".
  void ApplyToReports(const std::string& tag);
  void ApplyPaperToPrinter();
  void PrinterSetup();
  void FillPaperList();

  const core::Ref<model::IReport>& Report() const { return Report_; }
  win::HWND PageWindow(const std::string& name) const;

 protected:
  int SetActive(TWzdPage& page) override;
  int Message(TWzdPage& page, win::UINT msg, win::LPARAM lParam, win::WPARAM wParam) override;
  int Apply(TWzdPage& page, bool& allow) override;

 private:
  void PreparePage(TWzdPage& page);
  void FillPageControls(const model::TrpfPrintOption& o);
  void FillMarginControls(const model::TrpfPrintOption& o);
  void FillPaginationControls(const model::TrpfPrintOption& o);
  void FillOtherControls(const model::TrpfPrintOption& o);
  void EnablePaginationGroups(int kind);
  void EnableRateControls(bool on);
  void EnablePageNumberControls(bool on);
  void EnableApply(bool on);
  bool FixedPagingInvalid() const;
  void OnPageCommand(TWzdPage& page, int id, int code);
  void ShowApplyToMenu();
  void RestorePrinter();
  // Clicks on the apply-to button, which sits on the sheet's frame, reach the page "page".
  void ForwardFrameClicks();

  core::Ref<model::IReport> Report_;
  core::Ref<model::ITask> Task_;
  TPrintSetApplied OnApplied_;
  win::HWND PageWnd_ = nullptr, MarginWnd_ = nullptr, PaginationWnd_ = nullptr, OtherWnd_ = nullptr;
  win::HWND ApplyToButton_ = nullptr, PrinterButton_ = nullptr;
  std::vector<int> PaperNumbers_;
  int SavedOrientation_ = 0;
  int SavedPaperPosition_ = -1;
  bool PaperChanged_ = false, PrinterSetUp_ = false, Filling_ = false, Landscape_ = false;
  bool CancelHeard_ = false;
  int PaginationKind_ = 0;
  std::set<std::string> Prepared_;
  win::WNDPROC FrameThunk_ = nullptr;
  win::LPARAM FrameProc_ = 0;
};

}  // namespace tw::output
