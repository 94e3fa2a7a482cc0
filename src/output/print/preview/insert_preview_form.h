#pragma once
// The preview of inserted printing: the report over its background picture at a chosen rate,
// with "打印", "设置" and "关闭".
#include <memory>
#include <string>

#include "core/ref.h"
#include "model/defs/print_options.h"
#include "model/defs/report_records.h"
#include "ui/window.h"

namespace tw::model {
class IReport;
}
namespace tw::ui {
class TMyCombobox;
class TScrollWindow;
}  // namespace tw::ui

namespace tw::output {

class TPrintPaper;
class TReportInsertPrint;

// Shows the preview until it closes; the rate and settings chosen are stored on the report's
// inserted-printing option as they change. resourceFolder: the task folder's "_Resource\".
void ShowInsertPrintPreview(const core::Ref<model::IReport>& report, const model::TRpBkPicInfo& background,
                            const std::string& resourceFolder);

// The rate of each item of the rate list.
inline constexpr double kInsertPreviewRates[] = {0.1, 0.3, 0.5, 0.7, 0.8, 0.9, 1, 1.1, 1.3, 1.5, 2};

class TfrmInsertPrintPreview : public ui::TWindow {
 public:
  TfrmInsertPrintPreview(core::Ref<model::IReport> report, model::TRpBkPicInfo background, std::string folder);
  ~TfrmInsertPrintPreview() override;

  void Run();
  void ChooseRate(int index);
  void Settings();
  void Print();
  void Close() { Closed_ = true; }

  const model::TrpfInsertPrintOption& Option() const { return Option_; }
  ui::TMyCombobox& RateList() { return *Rates_; }
  TPrintPaper& Paper() { return *Paper_; }
  ui::TScrollWindow& ScrollBox() { return *Box_; }

 protected:
  void AfterCreate() override;
  void Dispatch(ui::TMessage& message) override;
  void DoResize() override;

 private:
  void UpdateScrollRange();

  core::Ref<model::IReport> Report_;
  model::TRpBkPicInfo Background_;
  std::string Folder_;
  model::TrpfInsertPrintOption Option_;
  std::unique_ptr<TReportInsertPrint> Engine_;
  std::unique_ptr<ui::TMyCombobox> Rates_;
  std::unique_ptr<ui::TScrollWindow> Box_;
  std::unique_ptr<TPrintPaper> Paper_;
  win::HWND Buttons_[3] = {};
  int RangeWidth_ = 0, RangeHeight_ = 0;
  bool Closed_ = false;
};

}  // namespace tw::output
