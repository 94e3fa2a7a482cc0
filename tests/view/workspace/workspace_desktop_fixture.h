#pragma once
// The workspace as a real window on the desktop back end under a private X server (skipped
// without one): input by xdotool, the display read back through a probe connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/cells/context_cell.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "platform/win/desktop/desktop.h"
#include "platform/win/win.h"
#include "support/pump_until.h"
#include "support/x_session.h"
#include "view/browser/list_browser.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/workspace_fixture.h"

// Last: Xlib's macros would break the headers above.
#include "support/x_screen.h"

namespace tw::view::testing {
using tw::testing::PumpUntil;

class WorkspaceDesktopTest : public tw::testing::DesktopFixture<WorkspaceTest> {
 protected:
  void SetUp() override {
    DesktopFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const win::RECT client = form->ClientRect();
    ws->SetBoundsRect(client);
    ws->ShowStatusBar(true);
  }
  // The fixture's reports keep no layout: JB gets rows and columns to draw and click.
  // Opening hides the browser (the host shows it); JB gets a layout.
  void LayOutJB() {
    ws->ShowBrowser(true);
    model::TReport* report = ws->Task()->FindReportProxy("JB")->GetReport();
    model::TReportDraw& draw = report->GetDraw();
    draw.SetOrigin(20, 20);
    draw.SetStoredRowHeight(0, 24);
    for (int c = 0; c < 4; ++c) draw.SetStoredColWidth(c, 80);
  }
  void ClickAt(win::POINT p) {
    RunProgram({"xdotool", "mousemove", std::to_string(p.x), std::to_string(p.y), "click", "1"});
  }
  void Type(const std::string& keys) { RunProgram({"xdotool", "type", "--delay", "20", keys}); }
  void Key(const std::string& key) { RunProgram({"xdotool", "key", key}); }
  // The screen point at the middle of a cell of the current view.
  win::POINT CellCentre(const std::string& name) {
    TAbstractReportEditor* view = ws->GetCurrentView();
    model::TContextCell* cell = view->Report()->GetDraw().getContextCellByName(name);
    const view::TRect r = cell->GetRect();
    const win::RECT d = view->RectLogicalToDevice(win::RECT{r.Left, r.Top, r.Right, r.Bottom});
    win::POINT p{(d.left + d.right) / 2, (d.top + d.bottom) / 2};
    win::ClientToScreen(view->Handle(), &p);
    return p;
  }
  win::POINT ListRowCentre(int row) {
    TRpListBrowser& list = *ws->BrowserMgr().ListBrowser();
    win::RECT r{};
    r.left = 0;  // LVIR_BOUNDS
    win::SendMessage(list.Handle(), win::LVM_GETITEMRECT, static_cast<win::WPARAM>(row), reinterpret_cast<win::LPARAM>(&r));
    win::POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    win::ClientToScreen(list.Handle(), &p);
    return p;
  }
  // Dark pixels (text and lines) of a window's area as the display shows it.
  int DarkPixels(win::HWND window) { return tw::testing::DarkPixelsShownOf(probe_, form->Handle(), window); }
  std::string Value(const std::string& report, const std::string& cell) {
    return ws->Task()->FindReportProxy(report)->GetReport()->FindDataCell(cell)->GetValue();
  }
};

}  // namespace tw::view::testing
