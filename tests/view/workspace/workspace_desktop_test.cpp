// The workspace as a real window on the desktop back end under a private X server: the browser,
// tabs, views and status bar on the display; a click on a unit in the list switches the views'
// data; values typed into JB's cells by keys are calculated and audited, saved as the unit's
// data package, and come back after the task is closed and opened again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/api/task_interfaces.h"
#include "model/cells/context_cell.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "platform/win/desktop/desktop.h"
#include "platform/win/win.h"
#include "support/pump_until.h"
#include "support/x_session.h"
#include "view/audit/audit_info_form_intf.h"
#include "ui/ui_fixture.h"
#include "view/book/status_bar.h"
#include "view/book/tab_set.h"
#include "view/browser/list_browser.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/workspace_fixture.h"

// Last: Xlib's macros would break the headers above.
#include "support/x_screen.h"

namespace tw::view::testing {
namespace {

using tw::testing::PumpUntil;

class WorkspaceDesktopTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    std::string reason;
    if (!server_.Start(&reason)) GTEST_SKIP() << "no X server for the desktop tests: " << reason;
    ASSERT_TRUE(win::StartDesktop(server_.Display().c_str()));
    probe_ = XOpenDisplay(server_.Display().c_str());
    ASSERT_NE(probe_, nullptr);
    WorkspaceTest::SetUp();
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
  void TearDown() override {
    if (!probe_) return;
    WorkspaceTest::TearDown();
    win::StopDesktop();
    XCloseDisplay(probe_);
  }
  void RunProgram(const std::vector<std::string>& argv) {
    tw::testing::XProgram program(argv, server_.Display());
    ASSERT_TRUE(program.Started()) << argv[0];
    EXPECT_TRUE(PumpUntil([&] { return program.Finished(); })) << argv[0];
    EXPECT_EQ(program.ExitCode(), 0) << argv[0];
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
  int DarkPixels(win::HWND window) {
    win::RECT r{};
    win::GetWindowRect(window, &r);
    win::POINT origin{0, 0};
    win::ClientToScreen(form->Handle(), &origin);
    XImage* image = XGetImage(probe_, win::DesktopWindowId(form->Handle()), r.left - origin.x, r.top - origin.y,
                              r.right - r.left, r.bottom - r.top, AllPlanes, ZPixmap);
    if (!image) return -1;
    int dark = 0;
    for (int y = 0; y < r.bottom - r.top; ++y)
      for (int x = 0; x < r.right - r.left; ++x) {
        XColor c;
        c.pixel = XGetPixel(image, x, y);
        XQueryColor(probe_, DefaultColormap(probe_, 0), &c);
        dark += c.red < 0x4000 && c.green < 0x4000 && c.blue < 0x4000;
      }
    XDestroyImage(image);
    return dark;
  }
  std::string Value(const std::string& report, const std::string& cell) {
    return ws->Task()->FindReportProxy(report)->GetReport()->FindDataCell(cell)->GetValue();
  }

  tw::testing::XvfbServer server_;
  Display* probe_ = nullptr;
};

TEST_F(WorkspaceDesktopTest, AClickOnAUnitInTheListSwitchesTheViewsData) {
  OpenWithUnits();
  LayOutJB();
  ws->ChangeBbh("U1", "0");
  ws->GetTabset().SelectReport("JB");
  TAbstractReportEditor* jb = ws->GetCurrentView();
  jb->RefreshLayout();
  jb->SetCellValue(*jb->Report()->GetDraw().getContextCellByName("A1"), "77");
  jb->SetModified(true);
  ws->PostChanges(false, false);
  ASSERT_TRUE(PumpUntil([&] { return tw::testing::ScreenMatches(probe_, form->Handle()); }));
  ui::SaveWindowPicture(form->Handle(), "workspace_desktop.png");
  // The browser, the tabs, the view and the status bar all show something.
  EXPECT_GT(DarkPixels(ws->BrowserMgr().Handle()), 50);
  EXPECT_GT(DarkPixels(ws->GetTabset().Handle()), 20);
  EXPECT_GT(DarkPixels(jb->Handle()), 10);  // the two values
  EXPECT_GT(DarkPixels(ws->StatusBar().Handle()), 20);
  EXPECT_EQ(Value("JB", "A1"), "77");

  ClickAt(ListRowCentre(2));  // U2
  ASSERT_TRUE(PumpUntil([&] { return CurrentUnit() == "U2"; })) << CurrentUnit();
  EXPECT_EQ(Value("JB", "A1"), "");
  EXPECT_TRUE(PumpUntil([&] { return tw::testing::ScreenMatches(probe_, form->Handle()); }));
  ClickAt(ListRowCentre(1));  // U1
  ASSERT_TRUE(PumpUntil([&] { return CurrentUnit() == "U1"; })) << CurrentUnit();
  EXPECT_EQ(Value("JB", "A1"), "77");
}

TEST_F(WorkspaceDesktopTest, TypedValuesAreCalculatedAuditedSavedAndComeBack) {
  OpenWithUnits();
  LayOutJB();
  ws->ChangeBbh("U1", "0");
  ws->GetTabset().SelectReport("JB");
  ws->GetCurrentView()->RefreshLayout();
  ASSERT_TRUE(PumpUntil([&] { return tw::testing::ScreenMatches(probe_, form->Handle()); }));
  for (const auto& [cell, value] : {std::pair{"A1", "10"}, std::pair{"B1", "30"}}) {
    ClickAt(CellCentre(cell));
    PumpUntil([&] { return ws->GetCurrentView()->GetFocusCell() &&
                           ws->GetCurrentView()->GetFocusCell()->GetName() == cell; });
    Type(value);
    Key("Return");
    ASSERT_TRUE(PumpUntil([&] { return Value("JB", cell) == value; })) << cell << " " << Value("JB", cell);
  }
  ws->CalculateAll(nullptr);
  EXPECT_EQ(Value("JB", "C1"), "40");
  ws->SetAutoShowAudit(false);
  bool inf = true, err = true;
  ws->AuditAllReports(inf, err, nullptr, true, true, false);
  EXPECT_FALSE(err);
  const int failures = ws->GetAuditForm().GetItemCount();
  EXPECT_GT(failures, 0);
  ASSERT_TRUE(PumpUntil([&] { return tw::testing::ScreenMatches(probe_, form->Handle()); }));
  ui::SaveWindowPicture(form->Handle(), "workspace_road_audited.png");
  EXPECT_GT(DarkPixels(ws->GetCurrentView()->Handle()), 20);  // A1, B1 and C1

  ASSERT_NO_FATAL_FAILURE(SaveReopenAndLoad("U1"));
  EXPECT_EQ(Value("JB", "A1"), "10");
  EXPECT_EQ(Value("JB", "B1"), "30");
  EXPECT_EQ(Value("JB", "C1"), "40");
  ws->AuditAllReports(inf, err, nullptr, true, true, false);
  EXPECT_EQ(ws->GetAuditForm().GetItemCount(), failures);
  EXPECT_TRUE(PumpUntil([&] { return tw::testing::ScreenMatches(probe_, form->Handle()); }));
}

}  // namespace
}  // namespace tw::view::testing
