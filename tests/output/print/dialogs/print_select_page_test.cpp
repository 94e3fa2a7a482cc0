// The page selection form headless: printers, copies, collation, scopes, the range text with
// its typed-key filter and full-width commas, the refusal of an empty range, and the caller's
// current page.
#include "output/print/dialogs/print_select_page.h"

#include <gtest/gtest.h>

#include "output/print/dialogs/print_templates.h"
#include "output/print/page_select.h"
#include "output/print/printer_access.h"
#include "platform/win/win.h"
#include "support/dialog_keys.h"
#include "output/print/road_print_fixture.h"
#include "ui/ui_fixture.h"
#include "ui/window_utils.h"

namespace tw::output {
namespace {

using namespace win;

// The road fixture's test printers "Office" (current) and "Fine".
class PrintSelectPageTest : public testing::RoadPrintTest {
 protected:
  // Sends one WM_CHAR per byte, so the edit's key filter sees each key as a user would type it;
  // SetDlgItemText sets the text as a whole instead. The bytes are read as unsigned because a
  // plain char of 0x80 or more could be sign-extended into a wrong key code.
  static void Type(HWND edit, const std::string& keys) {
    for (unsigned char c : keys) SendMessage(edit, WM_CHAR, c, 0);
  }
};

TEST_F(PrintSelectPageTest, TheFormGivesTheRunItsPrinterCopiesAndPages) {
  // In the third case the x is dropped and each two-byte comma becomes a plain one, giving
  // "1,3,5-12"; its literal is split because a hex escape would otherwise swallow the digit after
  // it. In the fourth the dot of the pasted "2.4" becomes a comma. Copies are held between 1 and
  // 100000, so "0" gives 1 and "200000" gives 100000. The unknown printer "Nope" falls back to the
  // current one.
  struct Case {
    std::string printer;      // asked for
    int radio;
    std::string copies;
    bool collate;
    std::string typed;        // into the range edit; "=" first: set as a whole (pasted)
    std::string wantPrinter, wantScope, wantPages;
    int wantCopies;
  } cases[] = {
      {"Fine", 0, "", true, "", "Fine", kPageAll, "", 1},
      {"Nope", kSelCurrentPage, "3", false, "", "Office", kPageCurrent, "", 3},
      {"Office", kSelPageRange, "0", true, "1\xA3\xAC" "3x\xA3\xAC" "5-12", "Office", kPageRange, "1,3,5-12", 1},
      {"Office", kSelPageRange, "200000", true, "=2.4", "Office", kPageRange, "2,4", 100000},
  };
  for (const Case& c : cases) {
    SetAnswerProvider([&](Question& q) {
      EXPECT_EQ(q.kind + " " + q.text, std::string("Dialog ") + kPrintSelectPageTemplate);
      HWND d = q.dialog;
      if (c.printer == "Fine") {
        ui::SaveWindowPicture(d, "print-select-page.png");
        ui::ExpectTextsPainted(d);
        EXPECT_EQ(tw::testing::DialogKeyFaults(d), std::vector<std::string>{}) << "by the keys alone";
      }
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, kSelPrintSet)));
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, kSelPreview)));
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, kSelRangeEdit)));
      // Radio 0 leaves the form at its opening scope, which the first case expects to be all
      // pages.
      if (c.radio) {
        SendMessage(GetDlgItem(d, c.radio), BM_CLICK, 0, 0);
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(d, kSelRangeEdit)) != 0, c.radio == kSelPageRange);
      }
      if (!c.copies.empty()) SetDlgItemText(d, kSelCopies, c.copies.c_str());
      if (!c.collate) {
        SendMessage(GetDlgItem(d, kSelCollate), BM_CLICK, 0, 0);
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, kSelCollatedPicture)));
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, kSelUncollatedPicture)));
      }
      if (!c.typed.empty() && c.typed[0] == '=') SetDlgItemText(d, kSelRangeEdit, c.typed.c_str() + 1);
      else Type(GetDlgItem(d, kSelRangeEdit), c.typed);
      return IDOK;
    });
    TPrintSelectInfo selection;
    // The 4 must come back as CurrentPage under every scope, not just when the current page is
    // chosen.
    ASSERT_TRUE(ShowPrintSelectPage(c.printer, 4, selection)) << c.printer;
    EXPECT_EQ(selection.PrinterName, c.wantPrinter);
    EXPECT_EQ(selection.Scope, c.wantScope);
    EXPECT_EQ(selection.Pages, c.wantPages);
    EXPECT_EQ(selection.Copies, c.wantCopies);
    EXPECT_EQ(selection.Collate, c.collate);
    EXPECT_EQ(selection.CurrentPage, 4);
  }
}

TEST_F(PrintSelectPageTest, AnEmptyRangeIsRefusedAndCancelLeavesTheRecord) {
  std::vector<std::string> questions;
  SetAnswerProvider([&](Question& q) {
    questions.push_back(q.kind + " " + q.text);
    if (q.kind != "Dialog") return 0;
    // The refusal brings the dialog back, so a later round has to cancel or the same blank range
    // would be refused again and again.
    if (questions.size() > 1) return IDCANCEL;
    SendMessage(GetDlgItem(q.dialog, kSelPageRange), BM_CLICK, 0, 0);
    Type(GetDlgItem(q.dialog, kSelRangeEdit), "  ");
    return IDOK;
  });
  TPrintSelectInfo selection;
  // An untouched form yields 1 copy, so a 7 that survives shows that the cancelled form wrote
  // nothing back.
  selection.Copies = 7;
  EXPECT_FALSE(ShowPrintSelectPage("Office", 1, selection));
  EXPECT_EQ(selection.Copies, 7);
  ASSERT_GE(questions.size(), 2u);
  EXPECT_EQ(questions[1], "MessageBox 请填写页码范围!");
}

}  // namespace
}  // namespace tw::output
