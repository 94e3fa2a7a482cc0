#pragma once
// What a report view asks of the task book that owns it. The task book implements this; every
// answer has a default here, so a view works on its own (tests, previews).
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace tw::core {
class ICommander;
}
namespace tw::model {
class TReport;
class TTask;
}  // namespace tw::model

namespace tw::view {

class TReportView;
class TAbstractReportEditor;

class IReportViewOwner {
 public:
  virtual ~IReportViewOwner() = default;
  // The open task (locks, scripts, options); none without one.
  virtual model::TTask* Task() { return nullptr; }
  // The commander the open task runs commands through; none without one.
  virtual core::ICommander* Commander() { return nullptr; }
  // Close buttons are shown and their click has a target.
  virtual bool ShowsCloseButtons() { return false; }
  virtual bool HasCloseButtonTarget() { return false; }
  // The view the task book shows now (none).
  virtual TReportView* CurrentView() { return nullptr; }
  // The sum text of the selected values shown with mouse-over notices.
  virtual std::string GetSelectionSumText(TReportView& view) {
    (void)view;
    return {};
  }
  // A query-by-example report name is set (click notices are not posted then).
  virtual bool InQueryByExample() { return false; }
  // A value was stored into the report through a view: the report tab set follows.
  virtual void ReportValueStored(model::TReport& report) { (void)report; }
  // The in-place editors of linked reports whose windows lie inside the window (none).
  virtual std::vector<TAbstractReportEditor*> InplaceEditorsIn(win::HWND window) {
    (void)window;
    return {};
  }
};

}  // namespace tw::view
