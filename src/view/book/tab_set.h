#pragma once
// TRpTabset: the row of report tabs under the report views. One tab per report of the open task
// that passes its filters (report kinds, report names, visibility, query mode), captioned with
// the report's name, alias or caption. Choosing a tab asks OnSelectReport (which shows the report
// in the task book), keeps a short history for going back and forward and sends the notices
// "beforechange", "afterchange" and "mousedown". It also owns the tab set's popup menu.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/sheet_ctrl.h"
#include "view/report/view_notify.h"

namespace tw::core {
class ICommander;
}
namespace tw::model {
class TReportProxy;
class TTask;
}  // namespace tw::model
namespace tw::ui {
class TRpPopupMenu;
}

namespace tw::view {

// (sender, report name, in/out allow): before a report's tab becomes current.
using TSelectReportEvent = std::function<void(vcl::TObject* sender, const std::string& report, bool& allow)>;

// Tab colours by report kind, as 0x00BBGGRR.
inline constexpr ui::TColor kDataTabFill = 0xAEDCDA;     // RGB 218, 220, 174
inline constexpr ui::TColor kDataTabText = 0x008080;     // RGB 128, 128, 0
inline constexpr ui::TColor kOtherTabFill = 0xEEC83F;    // RGB 63, 200, 238
inline constexpr ui::TColor kOtherTabText = 0x800080;    // RGB 128, 0, 128
inline constexpr ui::TColor kActiveTabFill = 0xFAA78D;   // RGB 141, 167, 250
inline constexpr ui::TColor kActiveTabText = 0x808000;   // RGB 0, 128, 128

class TRpTabset : public ui::TSheetCtrl {
 public:
  static constexpr int kHistoryLimit = 20;

  explicit TRpTabset(win::HWND parent);
  ~TRpTabset() override;

  // Keeps the task and resets the tabs (ResetTabs).
  void SetTask(model::TTask* task);
  model::TTask* GetTask() const { return task_; }
  // Rebuilds, makes tab 0 active, clears the history; with a task the tab of the first report
  // not completely filled becomes current through the can-change hook.
  void ResetTabs();
  // One tab per report passing the filters (the task's own, then those built at run time), the
  // current report kept when it still has a tab.
  // Raises "没有可见的报表!" when a task has no report to show.
  void RebuildTabs();
  // Raises "no report :" + name for a name without a tab; the current report does nothing.
  void SelectReport(const std::string& reportName);
  std::string GetCurrentReportName() const;
  bool HasReport(const std::string& reportName) const;
  const std::vector<std::string>& ReportNames() const { return names_; }
  bool ShouldShowReport(model::TReportProxy& proxy);
  std::string GetTabCaption(model::TReportProxy& proxy) const;

  // ---- filters and captions: stored, and the tabs rebuilt, only on a change
  void SetTypeFilter(const std::string& filter);
  const std::string& TypeFilter() const { return typeFilter_; }
  // Adds the report kind to the kinds shown when it is not listed yet.
  void ShowKind(const std::string& type);
  void SetNameFilter(const std::string& filter);
  const std::string& NameFilter() const { return nameFilter_; }
  // 0 name, 1 alias, 2 caption.
  void SetCaptionMode(int mode);
  int CaptionMode() const { return captionMode_; }

  // ---- colours: -1 colours by report kind
  int GetTabColor() const { return tabColor_; }
  void SetTabColor(int color);
  int GetActiveTabColor() const { return activeTabColor_; }
  void SetActiveTabColor(int color);
  // The text (line) and fill colours of a tab.
  void TabColorsOf(int index, ui::TColor& text, ui::TColor& fill);
  void ActiveTabColors(ui::TColor& text, ui::TColor& fill) const;

  // ---- history
  bool CanGoBack() const;
  bool CanGoForward() const;
  void GoBack();
  void GoForward();
  const std::vector<std::string>& History() const { return history_; }
  int HistoryPosition() const { return historyPos_; }

  // ---- popup menu
  // Frees the old menu; loads the skin's markup file (a name confined to the skin folder) and
  // gives it the commander. A missing or broken file leaves no menu.
  void LoadPopupMenu(const std::string& skinFolder, const std::string& fileName, core::ICommander* commander);
  ui::TRpPopupMenu* PopupMenu() const { return menu_.get(); }

  TSelectReportEvent OnSelectReport;
  TViewNotifyEvent OnNotify;

  void WndProc(ui::TMessage& message) override;

 protected:
  bool CanChange(int index) override;
  void DoBeforeChange(int index) override;
  void DoChange(int index) override;
  void Dispatch(ui::TMessage& message) override;
  bool DoContextMenu(win::HWND hwnd, int x, int y) override;
  void ShowMenuAt(int x, int y);

 private:
  void Notify(const std::string& name, const std::string& param);
  void AddHistory(const std::string& name);
  void MoveInHistory(int step);
  void SendMouseDown(const char* button);
  int IndexOf(const std::string& name) const;
  int FirstUnfilledTab();

  model::TTask* task_ = nullptr;
  std::vector<std::string> names_;
  int captionMode_ = 2;
  std::unique_ptr<ui::TRpPopupMenu> menu_;
  std::string typeFilter_ = "xxb,planar,basic";
  std::string nameFilter_;
  int tabColor_ = -1, activeTabColor_ = -1;
  std::vector<std::string> history_;
  int historyPos_ = -1;
  bool recording_ = true;
  bool rebuilding_ = false;
};

}  // namespace tw::view
