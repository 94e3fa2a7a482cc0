// Pictures of the road's JB report in a view with both headers, a frozen column, a selection and
// the focus frame, at 100 % and 150 %, checked by pixels (and written as PNG files into
// $TW_PICTURE_DIR when it is set).
#include <gtest/gtest.h>

#include "model/cells/context_cell.h"
#include "view/report/road_report.h"
#include "view/report/view_fixture.h"

namespace tw::view::testing {
namespace {

class ReportViewPicture : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    report_ = road_.OpenJB();
    ASSERT_NE(report_, nullptr);
  }

  // The colour of a logical point of the view as shown.
  win::COLORREF PixelAt(int x, int y) {
    const win::POINT c = Client(x, y);
    return ui::testing::WindowPixel(view->Handle(), c.x, c.y);
  }
  TRect RectOf(const std::string& name) { return view->Draw()->getContextCellByName(name)->GetRect(); }

  TRoadTask road_;
  model::TReport* report_ = nullptr;
};

TEST_F(ReportViewPicture, RoadReportWithMarksAtTwoZooms) {
  Show(*report_);
  view->SetFixPoint(-1, 0);  // column A frozen
  for (float zoom : {1.0f, 1.5f}) {
    view->SetZoom(zoom, zoom);
    view->ClearSelection();
    win::UpdateWindow(form->Handle());
    const TRect c1 = RectOf("C1");
    const win::POINT probe{c1.Left + 3, c1.Bottom - 3};
    const win::COLORREF plain = PixelAt(probe.x, probe.y);
    ui::SaveWindowPicture(form->Handle(), zoom == 1.0f ? "road_jb_plain_100.png" : "road_jb_plain_150.png");

    view->SetFocusCell("B1");
    view->AddToSelection("C1");
    view->Invalidate();
    for (ui::TWindow* w : {static_cast<ui::TWindow*>(view.get()), static_cast<ui::TWindow*>(colHeader.get()),
                           static_cast<ui::TWindow*>(rowHeader.get())})
      win::UpdateWindow(w->Handle());
    const std::string name = zoom == 1.0f ? "road_jb_100.png" : "road_jb_150.png";
    ui::SaveWindowPicture(form->Handle(), name);  // to look at

    // The focus frame: blue, one pixel inside the focus cell.
    const TRect b1 = RectOf("B1");
    EXPECT_EQ(PixelAt(b1.Left + 1, (b1.Top + b1.Bottom) / 2), win::RGB(0, 0, 255)) << zoom;
    EXPECT_EQ(PixelAt((b1.Left + b1.Right) / 2, b1.Bottom - 2), win::RGB(0, 0, 255)) << zoom;
    // The selected cell is inverted.
    EXPECT_EQ(PixelAt(probe.x, probe.y), plain ^ 0xFFFFFF) << zoom;
    // The frozen column's line: blue, just left of column B, over the grid's height.
    const int lineX = view->Draw()->GetColLeft(1) - 1;
    EXPECT_EQ(PixelAt(lineX, (b1.Top + b1.Bottom) / 2), win::RGB(0, 0, 255)) << zoom;
    // Both headers follow the zoomed sizes, and their captions are drawn in the items.
    EXPECT_EQ(colHeader->GetItemSize(1), b1.Right - b1.Left) << zoom;
    EXPECT_EQ(rowHeader->GetItemSize(0), b1.Bottom - b1.Top) << zoom;
    int ink = 0;
    const int itemLeft = colHeader->GetStartOffset() + colHeader->GetItemSize(0) + colHeader->ScrollOffset();
    win::HBITMAP shot = win::CaptureWindow(colHeader->Handle());
    const win::BitmapPixels pixels = win::GetBitmapPixels(shot);
    for (int x = itemLeft + 2; x < itemLeft + colHeader->GetItemSize(1) - 2; ++x)
      for (int y = 3; y < 17; ++y)
        if ((pixels.data[y * pixels.stride + x] & 0xC0C0C0) == 0) ++ink;  // dark in every channel
    win::DeleteObject(shot);
    EXPECT_GT(ink, 5) << zoom;  // "B"
    EXPECT_EQ(ui::testing::WindowPixel(colHeader->Handle(), 395, 10), colHeader->GetBackColor()) << zoom;
  }
}

}  // namespace
}  // namespace tw::view::testing
