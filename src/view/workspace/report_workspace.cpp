#include "view/workspace/report_workspace.h"

#include "core/exception.h"
#include "core/string_map.h"
#include "model/cell.h"
#include "model/report/report_fields.h"
#include "model/task/data/xxb.h"
#include "model/task/file/task_option_reader.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/win/win.h"
#include "view/workspace/workspace.h"

using namespace win;

namespace tw::view {

TRpReportWorkSpace::TRpReportWorkSpace(HWND parent, bool edgeStyle, TRpWorkSpace& workspace)
    : TWindow(parent, edgeStyle ? WS_EX_CLIENTEDGE : 0, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN),
      workspace_(workspace) {}

TRpReportWorkSpace::~TRpReportWorkSpace() = default;

TAbstractReportEditor* TRpReportWorkSpace::GetCurrentView() const { return nullptr; }

void TRpReportWorkSpace::SetTabsetHeight(int height) {
  if (height == tabsetHeight_) return;
  tabsetHeight_ = height;
  DoLayout();
}

void TRpReportWorkSpace::DoLayout() {}

void TRpReportWorkSpace::RebuildTabs() {}

bool TRpReportWorkSpace::PostView(TAbstractReportEditor* view) {
  model::TTask* task = workspace_.Task();
  if (!task) return false;
  (void)view;
  const bool posted = false;
  // The fixed data reports whose data changed outside a view (formulas, scripts, commands).
  for (int i = 0; i < task->GetDataReportCount(); ++i) {
    model::TReportProxy* proxy = task->GetDataReportProxy(i);
    if (proxy->IsLoaded() && !proxy->IsPlanar() && proxy->HasChangedData()) workspace_.SaveProxyData(*proxy);
  }
  if (posted) {
    if (workspace_.ReportEventsOn()) RebuildTabs();
    else PostMessage(Handle(), kRebuildTabsMessage, 0, 0);
  }
  return posted;
}

void TRpReportWorkSpace::Dispatch(ui::TMessage& m) {
  if (m.Msg == kRebuildTabsMessage) {
    RebuildTabs();
    return;
  }
  TWindow::Dispatch(m);
}

bool TRpReportWorkSpace::CheckUnitName() {
  model::TTask* task = workspace_.Task();
  if (!task || task->IsBbhEmpty() || !workspace_.UnitCheckOnPost()) return true;
  model::TXXb* xxb = task->Xxb();
  if (!xxb) return true;
  std::string name;
  if (model::TDataCell* cell = xxb->FindDataCell(xxb->UserNameCell)) name = cell->GetValue();
  std::string message;
  if (name.empty()) {
    std::string title = task->Options().getValueDef("UserNameTitle", "");
    // A title that sorts before a blank is no title.
    if (title <= " ") title = "单位名称";
    message = title + "不能为空！";
  } else if (task->OptionReader().NeedCheckXxbEmpty() && task->CurrentBbh.type_ != "9") {
    std::string cellName, caption;
    if (!model::CheckRequiredCells(*xxb, cellName, caption)) {
      message = (caption.empty() ? cellName + "表元" : caption + "(" + cellName + ")") + "不能为空！";
    }
  }
  if (!message.empty()) throw core::Exception(message);
  return true;
}

}  // namespace tw::view
