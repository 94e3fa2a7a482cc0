// The print settings sheet headless over the road fixture's JB and BB: every field shown and
// collected on its page, Apply lit only by the user, the corrections of typed counts and rates,
// printer set-up, settings applied to chosen reports, the script button, the apply callback, and
// the silent end without printers.
#include "output/print/dialogs/print_set.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "model/report/data_report.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "output/print/dialogs/print_set_templates.h"
#include "output/print/road_print_fixture.h"
#include "platform/print/back_end.h"
#include "platform/win/dialogs/property_sheet.h"
#include "platform/win/win.h"
#include "ui/trees/tree_functions.h"
#include "ui/ui_fixture.h"
#include "ui/window_utils.h"

namespace tw::output {
namespace {

using namespace win;

// Drives the settings sheet through its answer provider and then reads what reached the report.
// SetUp gives the report known print options; Run opens the sheet, hands each sheet round to the
// test's callback and records each question in asked. A callback changes controls on the pages it
// shows in round 0 and ends the sheet with OK or Cancel, and cancels if the sheet comes back. The
// checks after Run compare the report's options, the current printer or the recorded questions, so
// they see the state after the sheet has closed.
class PrintSetTest : public testing::RoadPrintTest {
 protected:
  void SetUp() override {
    RoadPrintTest::SetUp();
    model::TrpfPrintOption o = report->getPrintOption();
    // The four margins differ from one another, as do the four paging counts below, so a field
    // shown or saved in the wrong place changes the compared text.
    o.marginLeft = 11;
    o.marginTop = 12;
    o.marginRight = 13;
    o.marginBottom = 14;
    o.hCenter = true;
    o.printMode = model::kPrintModeAutoFit;
    o.printRate = 0.8L;
    o.colorPrint = true;
    o.pageType = 9;
    o.orient = 1;
    o.printerName = "Office";
    o.multiPage = 1;
    o.fixRowCount = 2;
    o.fixColCount = 1;
    o.floatRowCount = 10;
    o.floatColCount = 3;
    o.alwaysHead = 2;
    // Shown inverted: false here means the "no zero" box is ticked. The same holds for
    // zoomCellFontSizeByViewRate below, whose false ticks the fixed cell font box.
    o.printZero = false;
    o.needPageNum = true;
    o.pageTail = "第&p页";
    o.pageAlignOption = 2;
    o.headerFontSizeRate = 1.2L;
    o.zoomCellFontSizeByViewRate = false;
    o.noPrintRow = "1,3";
    report->setPrintOption(o);
    stored = o;
  }

  // The sheet's page window after making it the shown one.
  static HWND ShowPage(HWND sheet, int index) {
    // A page is initialised when it is first selected, so its controls can be read or set only
    // after this. The window stays usable after another page is selected, which lets a test hold
    // several pages at once.
    SendMessage(sheet, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
    return reinterpret_cast<HWND>(SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  }
  static std::string Text(HWND page, int id) { return ui::GetDlgItemTextString(page, id, 999); }
  static bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
  // BM_CLICK makes the button notify its page as a user's click does; setting the check state
  // directly would send no notification.
  static void Click(HWND page, int id) { SendMessage(GetDlgItem(page, id), BM_CLICK, 0, 0); }
  static bool ApplyLit(HWND sheet) { return IsWindowEnabled(GetDlgItem(sheet, IDC_PS_APPLY)) != 0; }

  // Runs the sheet; the provider's sheet rounds go to onSheet (round number, sheet) and other
  // questions to onOther (answer 0 for the default).
  void Run(const std::function<int(int, HWND)>& onSheet, const std::function<int(Question&)>& onOther = nullptr,
           TPrintSetApplied onApplied = nullptr) {
    // Counts sheet rounds only, so a message box, menu or dialog in between does not advance it. A
    // round above 0 means that the sheet stayed open after the previous answer.
    int round = 0;
    SetAnswerProvider([&](Question& q) {
      asked.push_back(q.kind + " " + q.text);
      if (q.kind == "PropertySheet") return onSheet(round++, q.dialog);
      return onOther ? onOther(q) : 0;
    });
    ShowPrintSetup(report, task.GetITask(false), std::move(onApplied));
  }

  model::TrpfPrintOption stored;
  std::vector<std::string> asked;
};

TEST_F(PrintSetTest, EveryFieldIsShownOnItsPageAndCollectedBack) {
  std::map<std::string, std::string> shown;
  int applied = 0;
  Run([&](int round, HWND sheet) {
    if (round > 0) return IDCANCEL;
    HWND page = ShowPage(sheet, 0), margin = ShowPage(sheet, 1), paging = ShowPage(sheet, 2), other = ShowPage(sheet, 3);
    // Checked after all four pages have been filled, because setting controls can raise the same
    // change notifications as typing does, and those must not count as the user's changes.
    EXPECT_FALSE(ApplyLit(sheet)) << "filling lights nothing";
    for (int i = 0; i < 4; ++i) {
      const HWND shownPage = ShowPage(sheet, i);
      ui::SaveWindowPicture(sheet, "print-set-" + std::to_string(i) + ".png");
      ui::ExpectTextsPainted(shownPage);
    }
    shown["landscape"] = Checked(page, kPsLandscape) ? "1" : "0";
    shown["mode"] = std::to_string(SendDlgItemMessage(page, kPsMode, CB_GETCURSEL, 0, 0));
    shown["rate"] = Text(page, kPsRate);
    shown["rate enabled"] = IsWindowEnabled(GetDlgItem(page, kPsRate)) ? "1" : "0";
    shown["colour"] = Checked(page, kPsColor) ? "1" : "0";
    shown["paper"] = ui::GetWindowTextString(GetDlgItem(page, kPsPaper));
    shown["margins"] = Text(margin, kPsLeft) + " " + Text(margin, kPsTop) + " " + Text(margin, kPsRight) + " " +
                       Text(margin, kPsBottom) + (Checked(margin, kPsHCenter) ? " h" : "") + (Checked(margin, kPsVCenter) ? " v" : "");
    shown["paging"] = std::string(Checked(paging, kPsFixedPaging) ? "fixed " : "") + Text(paging, kPsFixRows) + " " +
                      Text(paging, kPsFixCols) + " " + Text(paging, kPsFloatRows) + " " + Text(paging, kPsFloatCols) +
                      (Checked(paging, kPsHeadEveryTailLast) ? " head every" : "");
    shown["variable enabled"] = IsWindowEnabled(GetDlgItem(paging, kPsVariablePaging)) ? "1" : "0";
    shown["other"] = std::string(Checked(other, kPsNoZero) ? "nozero " : "") + (Checked(other, kPsPageNumber) ? "pages " : "") +
                     Text(other, kPsPageFormat) + " " + Text(other, kPsHeaderRate) + " " + Text(other, kPsCellRate) +
                     (Checked(other, kPsCellFontFixed) ? " cellfixed" : "") + (Checked(other, kPsAlignRight) ? " right" : "") +
                     " " + Text(other, kPsNoPrintRows);
    // The user's changes.
    SetDlgItemText(margin, kPsLeft, "20");
    Click(margin, kPsVCenter);
    EXPECT_TRUE(ApplyLit(sheet));
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the next line sends it by hand. Without it the page
    // would not learn of the new mode and would leave the rate edit disabled.
    SendDlgItemMessage(page, kPsMode, CB_SETCURSEL, 0, 0);
    SendMessage(page, WM_COMMAND, MAKEWPARAM(kPsMode, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, kPsMode)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, kPsRate)));
    SetDlgItemText(page, kPsRate, "150");
    Click(page, kPsPortrait);
    // The correction happens as soon as the text changes, before OK: a floating row count of 0
    // becomes 1, and a cell rate of 250 below is cut to 200, which is saved as 2.0.
    SetDlgItemText(paging, kPsFloatRows, "0");
    EXPECT_EQ(Text(paging, kPsFloatRows), "1");
    SetDlgItemText(other, kPsCellRate, "250");
    EXPECT_EQ(Text(other, kPsCellRate), "200");
    SetDlgItemText(other, kPsNoPrintCols, "A，B，C");
    Click(other, kPsAlignLeft);
    Click(other, kPsNoZero);
    return IDOK;
  }, nullptr, [&](TRpPrintSet& set) {
    ++applied;
    EXPECT_EQ(set.Report(), report);
  });
  // The number of calls is left open; what counts is that OK reports to the caller at least once.
  EXPECT_GE(applied, 1);
  // Rates appear as percentages, so the stored 0.8 reads 80 and 1.2 reads 120. The margins run
  // left, top, right, bottom, and the paging counts run fixed rows, fixed columns, floating rows,
  // floating columns. The automatic fit mode is entry 2 of the list and leaves the rate edit
  // disabled.
  const std::map<std::string, std::string> want = {
      {"landscape", "1"},
      {"mode", "2"},
      {"rate", "80"},
      {"rate enabled", "0"},
      {"colour", "1"},
      {"paper", "A4"},
      {"margins", "11 12 13 14 h"},
      {"paging", "fixed 2 1 10 3 head every"},
      {"variable enabled", "0"},
      {"other", "nozero pages 第&p页 120 100 cellfixed right 1,3"},
  };
  EXPECT_EQ(shown, want);
  // Covers both changed fields and fields the callback never touched, such as the top margin,
  // paper and printer, which must come through the save unaltered.
  const model::TrpfPrintOption o = report->getPrintOption();
  EXPECT_EQ(o.marginLeft, 20);
  EXPECT_EQ(o.marginTop, 12);
  EXPECT_TRUE(o.vCenter);
  EXPECT_EQ(o.printMode, model::kPrintModeProportional);
  EXPECT_DOUBLE_EQ(static_cast<double>(o.printRate), 1.5);
  EXPECT_EQ(o.orient, 0);
  EXPECT_EQ(o.floatRowCount, 1);
  EXPECT_DOUBLE_EQ(static_cast<double>(o.cellFontSizeRate), 2.0);
  EXPECT_EQ(o.noPrintCol, "A,B，C");
  EXPECT_EQ(o.pageAlignOption, 1);
  EXPECT_TRUE(o.printZero);
  EXPECT_EQ(o.printerName, "Office");
  EXPECT_EQ(o.pageType, 9);
  EXPECT_EQ(o.pageTail, "第&p页");
}

TEST_F(PrintSetTest, ARateThatIsNoPositiveNumberKeepsTheStoredRate) {
  // The report is kept between passes, so "40" has to come last: it replaces the stored 0.8 with
  // 0.4, and the refused texts before it are checked against 0.8. The mode is automatic fit, where
  // the edit is disabled, yet its text is still collected.
  for (const char* typed : {"", "abc", "0", "40"}) {
    Run([&](int round, HWND sheet) {
      if (round > 0) return IDCANCEL;
      HWND page = ShowPage(sheet, 0);
      SetDlgItemText(page, kPsRate, typed);
      return IDOK;
    });
    const double want = std::string(typed) == "40" ? 0.4 : 0.8;
    EXPECT_DOUBLE_EQ(static_cast<double>(report->getPrintOption().printRate), want) << typed;
  }
}

// A footer alignment the three buttons cannot show ticks none of them and stays stored until
// the user chooses a button; a shown one is ticked and replaced by the chosen one.
TEST_F(PrintSetTest, AnAlignmentTheButtonsCannotShowIsKept) {
  // The stored values the buttons can show are 0 for centre, 1 for left and 2 for right. So 7 with
  // no click ticks nothing and is saved as 7, while 7 with a click on the right button is saved as
  // 2.
  const struct {
    int stored, click;  // click: a button, or 0 for none
    int shown;          // the button ticked when the page opens, 0 for none
    int saved;
  } cases[] = {{7, 0, 0, 7},
               {-1, 0, 0, -1},
               {7, kPsAlignCentre, 0, 0},
               {7, kPsAlignLeft, 0, 1},
               {7, kPsAlignRight, 0, 2},
               {0, 0, kPsAlignCentre, 0},
               {1, 0, kPsAlignLeft, 1},
               {0, kPsAlignRight, kPsAlignCentre, 2},
               {2, kPsAlignCentre, kPsAlignRight, 0}};
  for (const auto& c : cases) {
    model::TrpfPrintOption o = report->getPrintOption();
    o.pageAlignOption = c.stored;
    report->setPrintOption(o);
    std::vector<int> ticked;
    Run([&](int round, HWND sheet) {
      if (round > 0) return IDCANCEL;
      HWND other = ShowPage(sheet, 3);
      // Collects every ticked button rather than the first, so two ticked at once would fail the
      // comparison too.
      for (int id : {kPsAlignLeft, kPsAlignCentre, kPsAlignRight})
        if (Checked(other, id)) ticked.push_back(id);
      if (c.click) Click(other, c.click);
      else SetDlgItemText(other, kPsNoPrintRows, "2");  // another change, so that OK saves
      return IDOK;
    });
    EXPECT_EQ(ticked, c.shown ? std::vector<int>{c.shown} : std::vector<int>{}) << c.stored << " " << c.click;
    EXPECT_EQ(report->getPrintOption().pageAlignOption, c.saved) << c.stored << " " << c.click;
  }
}

TEST_F(PrintSetTest, PrinterSetUpChoosesThePrinterAndACancelStillTellsTheCaller) {
  int applied = 0;
  std::string offered;
  Run(
      [&](int round, HWND sheet) {
        if (round > 0) return IDCANCEL;
        HWND page = ShowPage(sheet, 0);
        // The printer question is raised inside this click, so the provider is entered again and
        // onOther answers it before the next line runs.
        Click(page, kPsPrinterSetup);
        EXPECT_TRUE(ApplyLit(sheet));
        return IDCANCEL;
      },
      [&](Question& q) {
        if (q.kind != "PrintSetup") return 0;
        offered = q.input;
        // The question's input carries the proposed printer in and the chosen one out, so the
        // proposal has to be copied before it is overwritten.
        q.input = "Fine";
        return IDOK;
      },
      [&](TRpPrintSet&) { ++applied; });
  EXPECT_EQ(offered, "Office");
  EXPECT_EQ(applied, 1);
  // Choosing a printer takes effect at once and outlives the sheet's Cancel, unlike the report's
  // own settings.
  EXPECT_EQ(GetCurrentPrinterName(), "Fine");
  EXPECT_EQ(report->getPrintOption().printerName, "Office");  // cancelled: nothing saved
}

TEST_F(PrintSetTest, SettingsGoToTheChosenReportsOnly) {
  core::Ref<model::IReport> bb = task.GetITask(false)->getReportByName("BB");
  const model::TrpfPrintOption bbBefore = bb->getPrintOption();
  auto& bbObject = dynamic_cast<model::TDataReport&>(*task.FindReportProxy("BB")->GetReport());
  // The order matters because BB keeps what each pass applied while bbBefore is read just once.
  // Item 3 expects the old top margin, so it must run before item 2 sets it to 33; item 2 expects
  // the old print mode, so it must run before item 1 replaces it.
  struct Case {
    int item;  // of the apply-to menu
    int page;  // shown when the menu opens
  } cases[] = {{3, 3}, {2, 1}, {1, 0}};
  for (const Case& c : cases) {
    Run(
        [&](int round, HWND sheet) {
          if (round > 0) return IDCANCEL;
          // Visits each page first so that all four are filled from the report before anything is
          // applied. The case's page is selected again just before the button is clicked, since
          // typing the margin leaves the margin page in front.
          for (int i = 0; i <= 3; ++i) ShowPage(sheet, i);
          HWND page = ShowPage(sheet, c.page);
          HWND margin = ShowPage(sheet, 1);
          SetDlgItemText(margin, kPsTop, "33");
          ShowPage(sheet, c.page);
          (void)page;
          SendMessage(GetDlgItem(sheet, kPsApplyTo), BM_CLICK, 0, 0);
          return IDCANCEL;
        },
        [&](Question& q) {
          if (q.kind == "PopupMenu") return c.item;
          if (q.kind != "Dialog") return 0;
          HWND tree = GetDlgItem(q.dialog, 1000);
          // State image 1 is an empty check box and 2 a ticked one. The loops compare child items
          // only, so the report called 变长表 is ticked and not a kind node of the same text.
          ui::SetTreeItemStateImage(tree, ui::FindTreeItemByPrefix(tree, "变长表"), 1);
          for (ui::HTreeItem kind = ui::GetNextTreeItem(tree, nullptr, TVGN_ROOT); kind; kind = ui::GetNextTreeItem(tree, kind, TVGN_NEXT))
            for (ui::HTreeItem r = ui::GetNextTreeItem(tree, kind, TVGN_CHILD); r; r = ui::GetNextTreeItem(tree, r, TVGN_NEXT))
              if (ui::GetTreeItemText(tree, r) == "变长表") ui::SetTreeItemStateImage(tree, r, 2);
          return IDOK;
        });
    const model::TrpfPrintOption o = bb->getPrintOption();
    SCOPED_TRACE(c.item);
    if (c.item == 3) {
      // Only the zero setting.
      EXPECT_FALSE(o.printZero);
      EXPECT_EQ(o.marginTop, bbBefore.marginTop);
    } else if (c.item == 2) {
      // The margin page's group.
      EXPECT_EQ(o.marginTop, 33);
      // The 11 is the edited report's left margin from SetUp: the whole margin group is copied,
      // not just the field typed here.
      EXPECT_EQ(o.marginLeft, 11);
      EXPECT_EQ(o.printMode, bbBefore.printMode);
    } else {
      // The print mode and the paging kind sit on different pages, so item 1 must carry over more
      // than the page in front.
      EXPECT_EQ(o.printMode, model::kPrintModeAutoFit);
      EXPECT_EQ(o.multiPage, 1);
    }
    EXPECT_TRUE(bbObject.DefinitionChanged());
    // Cleared so that the next pass has to set the mark itself.
    bbObject.SetDefinitionChanged(false);
    EXPECT_EQ(report->getPrintOption().marginTop, 12) << "the sheet was cancelled";
  }
}

TEST_F(PrintSetTest, TheScriptButtonRunsTheTaskScript) {
  testing::ScriptDouble scripts;
  // The handler writes straight into the report's options, so its footer text remains although the
  // sheet is then cancelled. The ASSERT inside leaves only the handler, not the test.
  scripts.handlers["onOtherPrintSetup"] = [](model::TScriptEventArgs& args) {
    ASSERT_NE(args.Report, nullptr);
    args.Report->PrintOption.pageTail = "脚本";
  };
  task.SetScripts(&scripts);
  bool visible = false;
  Run([&](int round, HWND sheet) {
    if (round > 0) return IDCANCEL;
    HWND other = ShowPage(sheet, 3);
    visible = IsWindowVisible(GetDlgItem(other, kPsScriptButton));
    Click(other, kPsScriptButton);
    return IDCANCEL;
  });
  EXPECT_TRUE(visible);
  EXPECT_EQ(scripts.runs, (std::vector<std::string>{"onPaintReport.onOtherPrintSetup"}));
  EXPECT_EQ(report->getPrintOption().pageTail, "脚本");
}

TEST_F(PrintSetTest, WithoutPrintersTheSheetEndsSilently) {
  // The back end is given an empty printer list, and printer access is reset after the swap so
  // that it starts afresh from the new one.
  printing::SetBackEnd(printing::MakeFolderBackEnd(testing::kPrinters, {}));
  ResetPrinterAccess();
  Run([](int, HWND) { return IDOK; });
  // No "PropertySheet" entry appears, so the sheet never opened and the callback's IDOK was never
  // asked for.
  EXPECT_EQ(asked, (std::vector<std::string>{"MessageBox 尚未安装打印机！"}));
}

}  // namespace
}  // namespace tw::output
