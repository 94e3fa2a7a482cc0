// The inserted-printing settings forms headless: margins kept within ±200, a margin that is no
// number refused, the font rate read back, the typed-key filter, and the printer chosen on the
// way kept after a cancel.
#include "output/print/dialogs/insert_print_set.h"

#include <gtest/gtest.h>

#include "model/defs/print_options.h"
#include "output/print/dialogs/print_templates.h"
#include "output/print/road_print_fixture.h"
#include "platform/win/win.h"
#include "ui/window_utils.h"

namespace tw::output {
namespace {

using namespace win;

using InsertPrintSetTest = testing::RoadPrintTest;

std::string Text(HWND d, int id) { return ui::GetDlgItemTextString(d, id, 100); }

TEST_F(InsertPrintSetTest, MarginsAndRatesAreKeptInRange) {
  model::TrpfInsertPrintOption option;
  option.marginLeft = 5;
  option.marginTop = 7;
  option.fontSizeRate = 1.5L;
  std::vector<std::string> asked;
  std::map<std::string, std::string> seen;
  // Plays the user while the form is open. Message boxes raised by the edits below come back into
  // this same function, so they are noted first and answered with 0 before any control is touched.
  SetAnswerProvider([&](Question& q) {
    asked.push_back(q.kind + " " + q.text);
    if (q.kind != "Dialog") return 0;
    HWND d = q.dialog;
    seen["start"] = Text(d, kIpsFontRate) + " " + Text(d, kIpsLeft) + " " + Text(d, kIpsTop);
    // The field is read back before OK, which shows that the limit is applied as the text changes:
    // 250 becomes 200 at once, and -300 becomes -200.
    SetDlgItemText(d, kIpsLeft, "250");
    seen["250"] = Text(d, kIpsLeft);
    SetDlgItemText(d, kIpsTop, "-300");
    seen["-300"] = Text(d, kIpsTop);
    SetDlgItemText(d, kIpsTop, "x");
    seen["x"] = Text(d, kIpsTop);
    SetDlgItemText(d, kIpsTop, "");
    // Goes in key by key, as typing does, because the filter works on WM_CHAR: "a" and "b" are
    // dropped, leaving "-12".
    for (unsigned char c : std::string("a-1b2")) SendMessage(GetDlgItem(d, kIpsTop), WM_CHAR, c, 0);
    seen["typed"] = Text(d, kIpsTop);
    SetDlgItemText(d, kIpsFontRate, "1");
    SendMessage(GetDlgItem(d, kIpsBackground), BM_CLICK, 0, 0);
    return IDOK;
  });
  ShowInsertPrintSetDialog(option);
  const std::map<std::string, std::string> want = {
      {"start", "150 5 7"}, {"250", "200"}, {"-300", "-200"}, {"x", ""}, {"typed", "-12"}};
  EXPECT_EQ(seen, want);
  // Only the presence of the message is checked, not its place among the questions.
  EXPECT_NE(std::find(asked.begin(), asked.end(), "MessageBox 输入数据不合法！"), asked.end());
  EXPECT_EQ(option.marginLeft, 200);
  EXPECT_EQ(option.marginTop, -12);
  EXPECT_DOUBLE_EQ(static_cast<double>(option.fontSizeRate), 1.0);  // 1 % reads as 100 %
  EXPECT_TRUE(option.printBkPicture);
}

TEST_F(InsertPrintSetTest, APrinterChosenOnTheWayStaysAfterCancel) {
  model::TrpfInsertPrintOption option;
  option.printerName = "Office";
  // Serves two nested dialogs: the printer list opens from inside the settings form, so the outer
  // call is still running when this is entered again.
  SetAnswerProvider([&](Question& q) {
    if (q.kind != "Dialog") return 0;
    if (q.text == kPrintNameSetTemplate) {
      HWND list = GetDlgItem(q.dialog, kPnsPrinter);
      EXPECT_EQ(ui::GetWindowTextString(list), "Office");
      SendMessage(list, CB_SETCURSEL, 1, 0);
      return IDOK;
    }
    // Returns only after the printer dialog has closed with OK; the margin is then changed and the
    // outer form cancelled.
    SendMessage(GetDlgItem(q.dialog, kIpsPrinter), BM_CLICK, 0, 0);
    SetDlgItemText(q.dialog, kIpsLeft, "99");
    return IDCANCEL;
  });
  ShowInsertPrintSetDialog(option);
  // The printer is written to the option when its own dialog is accepted, so the outer cancel does
  // not take it back.
  EXPECT_EQ(option.printerName, "Fine");
  EXPECT_EQ(option.marginLeft, 0);  // cancelled: the margin stays
  EXPECT_EQ(GetCurrentPrinterName(), "Fine");
}

}  // namespace
}  // namespace tw::output
