// Linked reports inside link cells: the fixed one zoomed to fill its cell on both axes with the
// wheel going to the host, the planar one zoomed to the cell's width with its data row filling
// the height, the wheel scrolling its rows, and rows typed into it.
#include <gtest/gtest.h>

#include "core/string_map.h"
#include "planar_fixture.h"
#include "view/planar/inplace_report_editors.h"

namespace tw::view::testing {
namespace {

// A host window that counts the wheel messages it gets.
class WheelHost : public ui::TWindow {
 public:
  explicit WheelHost(win::HWND parent) : ui::TWindow(parent, 0, win::WS_CHILD | win::WS_VISIBLE) {}
  int Wheels = 0;

 protected:
  void Dispatch(ui::TMessage& m) override {
    if (m.Msg == win::WM_MOUSEWHEEL) {
      ++Wheels;
      m.Result = 1;
      return;
    }
    ui::TWindow::Dispatch(m);
  }
};

class InplaceEditors : public PlanarTest {
 protected:
  void SetUp() override {
    PlanarTest::SetUp();
    host = ui::TWindow::Make<WheelHost>(form->Handle());
    host->SetBounds(0, 0, 400, 300);
  }
  void TearDown() override {
    inplace.reset();
    host.reset();
    PlanarTest::TearDown();
  }
  template <class T>
  T& Place(model::TReport& shown, int width, int height) {
    auto made = ui::TWindow::Make<T>(host->Handle());
    T& editor = *made;
    inplace = std::move(made);
    editor.SetBounds(10, 10, width, height);
    editor.SetOwner(taskOwner.get());
    editor.SetVisible(true);
    editor.SetReport(&shown, true);
    editor.UpdateLayout();
    Paint();
    return editor;
  }
  void Wheel(win::HWND window, int notches) {
    win::POINT p{20, 20};
    win::ClientToScreen(window, &p);
    win::InjectWheel(-notches * win::WHEEL_DELTA, p.x, p.y);
    Paint();
  }
  std::unique_ptr<WheelHost> host;
  std::unique_ptr<ui::TWindow> inplace;
};

TEST_F(InplaceEditors, AFixedReportFillsItsCellAndTheWheelScrollsTheHost) {
  model::TReport* jb = road->task.FindReportProxy("JB")->GetReport();
  model::TReportDraw& own = jb->GetDraw();
  own.SetOrigin(20, 20);
  own.SetStoredRowHeight(0, 24);
  for (int c = 0; c < 4; ++c) own.SetStoredColWidth(c, 80);
  auto& editor = Place<TInplaceReportEditor>(*jb, 200, 50);
  ASSERT_NE(editor.Draw(), &own);  // a drawing of its own
  EXPECT_FLOAT_EQ(editor.Draw()->ZoomH(), 200.0f / 316);
  EXPECT_FLOAT_EQ(editor.Draw()->ZoomV(), 50.0f / 20);
  EXPECT_EQ(editor.Draw()->OriginX(), -2);  // unzoomed: the cell border falls outside
  EXPECT_FALSE(win::GetWindowLong(editor.Handle(), win::GWL_STYLE) & win::WS_VSCROLL);
  Wheel(editor.Handle(), 1);
  EXPECT_EQ(host->Wheels, 1);
}

TEST_F(InplaceEditors, APlanarReportStretchesItsRowsAndTheWheelScrollsThem) {
  for (int n = 10; n < 40; ++n) AddRow(std::to_string(n), std::to_string(n));
  auto& editor = Place<TInplaceReportEditor2>(*report, 240, 150);
  EXPECT_FLOAT_EQ(editor.Draw()->ZoomH(), 240.0f / 236);
  EXPECT_FLOAT_EQ(editor.Draw()->ZoomV(), editor.Draw()->ZoomH());
  EXPECT_NEAR(editor.Draw()->GetZoomedRowsHeight(), 150 + 3, 1);
  const int first = editor.Grid().GetRowRecNo(0);
  Wheel(editor.Grid().Handle(), 1);
  EXPECT_NE(editor.Grid().GetRowRecNo(0), first);
  EXPECT_EQ(host->Wheels, 0);
}

TEST_F(InplaceEditors, RowsAreTypedInsideTheLinkCell) {
  auto& editor = Place<TInplaceReportEditor2>(*report, 240, 150);
  editor.Grid().SetFocus();
  Key(win::VK_INSERT);
  Type("07");
  Key(win::VK_TAB);
  Type("4");
  Key(win::VK_TAB);
  Key(win::VK_RETURN);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"07|4|8"}));
  // With a master-detail text the rows belong to the master: nothing is added by hand.
  report->Properties().setValue("masterdetail", "src=JB");
  EXPECT_TRUE(editor.IsLinkedReadOnly());
  EXPECT_FALSE(editor.Grid().CanAddRows());
}

}  // namespace
}  // namespace tw::view::testing
