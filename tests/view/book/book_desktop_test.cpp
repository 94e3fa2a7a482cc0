// The road task in a task book with its tab set and status bar as real windows on the desktop
// back end under a private X server: a click on a tab shows that report, the mouse over a cell
// describes it in the status bar, and the display shows what the layer painted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/listeners.h"
#include "model/cells/context_cell.h"
#include "platform/win/win.h"
#include "support/pump_until.h"
#include "view/book/book_fixture.h"
#include "view/book/status_bar.h"
#include "view/book/tab_set.h"
#include "view/planar/report_editor2.h"

// Last: Xlib's macros would break the headers above.
#include "support/desktop_session.h"

namespace tw::view::testing {
namespace {

using tw::testing::PumpUntil;

class BookDesktopTest : public BookTest {
 protected:
  void SetUp() override {
    std::string reason;
    if (!desktop.Start(&reason)) GTEST_SKIP() << "no X server for the desktop tests: " << reason;
    BookTest::SetUp();
    LayOut("BB", 4, 4);
    tabs = ui::TWindow::Make<TRpTabset>(form->Handle());
    tabs->SetBounds(0, 300, 500, 22);
    tabs->SetVisible(true);
    bar = ui::TWindow::Make<TRpStatusbar>(form->Handle());
    bar->SetBounds(0, 330, 500, 22);
    bar->SetVisible(true);
    // As the workspace wires them: the tab set shows reports in the book, every new view tells
    // the status bar about the cell under the mouse.
    tabs->OnSelectReport = [this](vcl::TObject*, const std::string& name, bool& allow) {
      allow = book->ShowReport(name);
    };
    book->OnViewCreated = [this](TRpTaskBook*, TAbstractReportEditor* view, model::TReport*) {
      view->AddMouseOverListener(core::MakeListener(bar.get(), &TRpStatusbar::ShowCellInfo));
    };
    tabs->SetTask(&road->task);
    tabs->SelectReport("JB");
  }
  void TearDown() override {
    if (!desktop.Started()) return;
    tabs.reset();
    bar.reset();
    BookTest::TearDown();
    desktop.Stop();
  }

  tw::testing::TDesktopSession desktop;
  std::unique_ptr<TRpTabset> tabs;
  std::unique_ptr<TRpStatusbar> bar;
};

TEST_F(BookDesktopTest, TabsSwitchReportsAndTheStatusBarDescribesTheCell) {
  ASSERT_TRUE(desktop.ShowsAsPainted(form->Handle()));
  ASSERT_EQ(CurrentName(), "JB");

  // A click on the BB tab shows the planar editor.
  const int bb = 2;
  ASSERT_EQ(tabs->ReportNames()[bb], "BB");
  const int x = tabs->TabLeft(bb) + tabs->Slant() + 8;
  desktop.MouseTo(ui::testing::ScreenPoint(tabs->Handle(), x, tabs->Height() / 2), 1);
  ASSERT_TRUE(PumpUntil([&] { return CurrentName() == "BB"; }));
  auto* planar = dynamic_cast<TReportEditor2*>(Current());
  ASSERT_NE(planar, nullptr);
  EXPECT_TRUE(planar->GetVisible());
  EXPECT_EQ(tabs->GetCurrentReportName(), "BB");

  // Back on JB, the mouse over C1 shows its formula.
  tabs->SelectReport("JB");
  TAbstractReportEditor& jb = *Current();
  const TRect c1 = jb.Draw()->getContextCellByName("C1")->GetRect();
  const win::RECT device = jb.RectLogicalToDevice(win::RECT{c1.Left, c1.Top, c1.Right, c1.Bottom});
  desktop.MouseTo(ui::testing::ScreenPoint(jb.Handle(), (device.left + device.right) / 2, (device.top + device.bottom) / 2));
  EXPECT_TRUE(PumpUntil([&] { return bar->PanelText(3) == "公式:A1+B1"; })) << bar->PanelText(3);
  EXPECT_EQ(bar->PanelText(0), "C1");
  EXPECT_EQ(bar->PanelText(1), "浮点型");

  // The display shows it: the status bar's text and the current tab's colour.
  ASSERT_TRUE(desktop.ShowsAsPainted(form->Handle()));
  EXPECT_GT(desktop.CountPixels(form->Handle(), win::RECT{0, 330, 500, 352}, [](int r, int g, int b) { return r < 64 && g < 64 && b < 64; }),
            40);
  EXPECT_GT(desktop.CountPixels(form->Handle(), win::RECT{0, 300, 500, 322}, [](int r, int g, int b) {
              return std::abs(r - 141) < 8 && std::abs(g - 167) < 8 && std::abs(b - 250) < 8;
            }),
            50);
}

}  // namespace
}  // namespace tw::view::testing
