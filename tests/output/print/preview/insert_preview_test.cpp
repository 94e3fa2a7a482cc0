// The preview of inserted printing headless: the rate list on the stored rate, a chosen rate
// stored on the report and shown by the paper, the settings form, and printing the page.
#include "output/print/preview/insert_preview_form.h"

#include <gtest/gtest.h>

#include "output/print/dialogs/print_templates.h"
#include "output/print/insert_print_fixture.h"
#include "output/print/preview/preview_window.h"
#include "support/pdf_tools.h"
#include "ui/controls/my_combobox.h"
#include "ui/scroll_window.h"
#include "ui/ui_fixture.h"
#include "ui/window_utils.h"

namespace tw::output {
namespace {

using namespace win;
using InsertPreviewTest = testing::InsertPrintTest;

// Counts the pixels whose red, green and blue add up to less than 384, an average below 128 per
// channel. The right and bottom edges are exclusive and clipped to the bitmap; left and top are
// not clipped, so they must not be negative.
int DarkIn(HBITMAP bitmap, int left, int top, int right, int bottom) {
  BitmapPixels p = GetBitmapPixels(bitmap);
  int n = 0;
  for (int y = top; y < bottom && y < p.height; ++y)
    for (int x = left; x < right && x < p.width; ++x) {
      const uint32_t v = p.data[y * p.stride + x];
      if (((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF) < 384) ++n;
    }
  return n;
}

TEST_F(InsertPreviewTest, TheRateIsStoredAndThePagePrints) {
  model::TrpfInsertPrintOption o = Options(false);
  o.previewRate = 1.2L;  // no item of the list
  report->SetInsertPrintOption(o);
  std::vector<std::string> asked;
  // 99 differs from the -1 expected below, so a callback that never ran cannot pass for an empty
  // selection.
  int startIndex = 99, boxDark = 0, oldPlaceDark = 0;
  SetAnswerProvider([&](Question& q) {
    asked.push_back(q.kind + " " + q.text);
    if (q.kind == "Dialog" && q.text == kPrintSelectPageTemplate) return IDOK;
    if (q.kind != "Dialog" || q.text != "TfrmInsertPrintPreview") return 0;
    // Only the first question gets the steps below; when the preview asks again, 0 ends it.
    if (asked.size() > 1) return 0;
    auto& form = dynamic_cast<TfrmInsertPrintPreview&>(*ui::TWindow::FromHandle(q.dialog));
    startIndex = form.RateList().GetItemIndex();
    ui::TMyCombobox& rates = form.RateList();
    // CB_SETCURSEL does not notify the parent, so the CBN_SELENDOK a user's choice would cause is
    // sent by hand next.
    SendMessage(rates.Handle(), CB_SETCURSEL, 9, 0);  // 150%
    SendMessage(GetParent(rates.Handle()), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(rates.Handle()), CBN_SELENDOK),
                reinterpret_cast<LPARAM>(rates.Handle()));
    HWND paper = form.Paper().Handle();
    PaintNow(paper);
    HBITMAP shot = CaptureWindow(paper);
    // At 150% this square covers what lay at about 303 to 337 by 203 to 237 at 100% (455 / 1.5 =
    // 303.3), which is where the next count looks.
    boxDark = DarkIn(shot, 455, 305, 505, 355);
    oldPlaceDark = DarkIn(shot, 305, 205, 335, 235);
    ui::SaveWindowPicture(paper, "insert-preview-150.png");  // to look at
    DeleteObject(shot);
    SendMessage(q.dialog, WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), 0);  // 打印
    return 1;
  });
  ShowInsertPrintPreview(report, background, std::string(testing::kRoadDir) + "\\_Resource\\");
  EXPECT_EQ(startIndex, -1);
  EXPECT_DOUBLE_EQ(static_cast<double>(report->GetInsertPrintOption().previewRate), 1.5);
  // The square holds 50 x 50 = 2500 pixels, so more than four fifths must be dark.
  EXPECT_GT(boxDark, 2000);
  EXPECT_EQ(oldPlaceDark, 0);
  const std::vector<std::string> jobs = printing::FolderJobs(testing::kPrinters, "Office");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(tw::testing::PdfPageCount(jobs[0]), 1);
}

}  // namespace
}  // namespace tw::output
