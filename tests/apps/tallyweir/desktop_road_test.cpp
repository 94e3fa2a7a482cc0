// The road by mouse and keyboard: the real host program on a private X server against the
// loopback report server with the sample task, whose other units have reported already. A
// person logs in through the start form and picks a unit from the account's unit tree and a
// period, types the unit's details and a month's figures with Tab between the cells,
// calculates from the tool bar (the totals appear; the failed audit that follows asks in a real
// box and opens the audit window, whose line a double click follows back to its cells, with
// the rule's details in a box), completes the income statement so that the balance sheet
// balances, audits (a box says it passed), types a product into the sales list, adds a row from
// the context menu and types another (its total row adds them up), previews the balance sheet
// and prints it from the preview into a PDF file, exports the task to a workbook, submits from
// the tool bar and opens the month before from the period button, then closes the window (its
// close button and Alt+F4 ask about the change made there); a second client then downloads the
// same figures. The figures are typed at a typist's pace, the balance sheet's while the program
// is held busy; boxes over the progress window answer the mouse and Escape; Shift selects a
// block that is copied, pasted and undone. The steps are checked on the screen (text where the cells are,
// the boxes and the window's title), in the files written and by the server; screenshots go to
// $TW_DESKTOP_SHOTS.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/encoding.h"
#include "platform/xls/workbook_reader.h"
#include "apps/tallyweir/sample_server.h"
#include "support/pdf_tools.h"
#include "support/report_server_process.h"
#include "support/temp_root.h"
#include "support/test_paths.h"
#include "support/x_session.h"

// Last: Xlib's macros would break the headers above.
#include "apps/tallyweir/desktop_person.h"

namespace {

namespace fs = std::filesystem;
using tw::testing::XProgram;

using tw::testing::kSampleTaskId;
using tw::testing::DesktopRoadTest;
using tw::testing::Spot;
using tw::testing::kReportClose;

// Places inside the main window's client area (the sample task's layout under the skin's bars).
constexpr Spot kCalculate{114, 41}, kAudit{174, 41}, kPreview{322, 41}, kExport{359, 41}, kSubmit{719, 41};
constexpr Spot kTabXxb{120, 680}, kTabBalance{199, 680}, kTabIncome{261, 680}, kTabSales{325, 681};
constexpr Spot kAuditClose{15, 503}, kAuditFirstLine{235, 526};  // the audit window, docked below
constexpr Spot kPreviewPrint{16, 43}, kPreviewClose{118, 43};    // in the preview window
constexpr Spot kPreviewLists{170, 14}, kPreviewTitle{361, 187};   // its report list, the page's title
constexpr int kPreviewPageTop = 62;                               // where its page area starts
constexpr Spot kSalesCode{95, 153}, kSalesTotalAmount{440, 653};
constexpr Spot kXxbCode{324, 151}, kXxbPhone{324, 203};    // XXB B3, B5
constexpr Spot kBalanceC4{335, 179}, kBalanceD8{465, 279};  // ZCFZ C4, D8 (a total)
constexpr Spot kIncomeC4{340, 179};                        // LR C4
constexpr Spot kBalanceC5{335, 204}, kBalanceD5{465, 204}, kBalanceC6{335, 229};
constexpr Spot kPeriodArrow{72, 41};                        // the period button's menu arrow
constexpr int kMenuFirstItem = 24, kMenuAppendRow = 139;    // below the spot that opened the menu
constexpr Spot kFormGroup{80, 41}, kFormSecondCompany{100, 79};  // in the unit and period form


TEST_F(DesktopRoadTest, APersonLogsInTypesCalculatesAuditsAndSubmits) {
  setenv("TALLYWEIR_ROOT", (root() + "/monday").c_str(), 1);
  if (const char* home = std::getenv("HOME")) savedHome_ = home;
  home_ = root() + "/home";
  fs::create_directories(home_);
  setenv("HOME", home_.c_str(), 1);
  host_ = std::make_unique<XProgram>(
      std::vector<std::string>{TW_TALLYWEIR, "--desktop", "--start", "server=" + server_->url() + ";account=u1;bbq=202501--"},
      xvfb_.Display());
  ASSERT_TRUE(host_->Started());

  // The start form: with the server and the account given, the cursor waits in the password.
  const std::string login = Window("^登录报表服务器$");
  ASSERT_FALSE(login.empty()) << "the start form: " << (host_->Finished() ? host_->Output() : "still running");
  Type("s3cret");
  Keys({"Return"});
  // The tasks the server lists for the account: the sample is the second.
  ASSERT_FALSE(Window("^选择任务$").empty()) << "the task list";
  Keys({"Down", "Return"});
  // The account's units as a tree, the group above its companies, and the periods from the
  // latest down: the first company and the month before the latest are picked with the keys.
  const std::string unitForm = Window("单位和报表期");
  ASSERT_FALSE(unitForm.empty()) << "the unit and period form: " << (host_->Finished() ? host_->Output() : "still running");
  FindMainWindow(unitForm);
  EXPECT_TRUE(WaitFor([&] { return DarkAround(kFormGroup, 100) > 40 && DarkAround(kFormSecondCompany, 100) > 40; }))
      << "the group and its companies";
  Keys({"Down", "Tab", "Down"});
  Shot("road_start_unit");
  Keys({"Return"});
  // The window's title names the task, the unit and the period.
  const std::string main = Window("^企业月报 - 东方机械有限公司（U1） - 2024年12月");
  ASSERT_FALSE(main.empty()) << Run({"xdotool", "search", "--name", "."});
  FindReportWindow(main);

  // The unit's details: a click, then values with Tab between the cells.
  Click(kTabXxb);
  Click(kXxbCode);
  TypeWithTabs({"91110105MA01K3LD2X", "Wang Min", "010-66881234", "86"});
  // The balance sheet row by row: opening and closing columns, Tab between them. The tab, the
  // first cell and the figures come while the program is busy (leaving the unit's details audits
  // them under a progress window): each key lands in the cell it was typed into (checked in the
  // exported workbook below, cell by cell).
  ClickAndTypeWhileBusy({kTabBalance, kBalanceC4},
                        WithTabs({"150000", "230000", "80000", "95000", "120000", "110000", "450000", "440000",
                                  "100000", "100000", "90000", "70000", "500000", "500000", "110000"}));
  // Calculate: the totals appear; the closing side does not balance yet (no profit), so the audit
  // that follows asks in a real box whether to show the results.
  Click(kCalculate);
  EXPECT_TRUE(WaitFor([&] { return DarkAround(kBalanceD8) > 20; })) << "the closing total shows";
  Shot("road_calculated");
  const std::string question = Window("^请确定$");
  EXPECT_FALSE(question.empty()) << "the audit asks";
  Keys({"Return"});
  // The audit window opens below the report (it moves the tabs up) with the failed rule. From
  // another report, a click on its line goes back to the balance sheet, where the rule's cells
  // (the closing total among them) are marked red.
  EXPECT_TRUE(WaitFor([&] { return DarkAround(kAuditFirstLine, 150) > 40; })) << "the failed rule is listed";
  Shot("road_audit");
  Click({kTabXxb.x, kTabXxb.y - 200});
  EXPECT_TRUE(WaitFor([&] { return DarkAround(kBalanceD8) == 0; })) << "the unit's details show";
  // A double click: the rule's details in a box, the report behind it at the rule's cells.
  Click(kAuditFirstLine, 2);
  EXPECT_FALSE(Window("^审核详细信息$").empty()) << "the rule's details";
  Keys({"Escape"});
  EXPECT_TRUE(Gone("^审核详细信息$")) << "the details box closes";
  EXPECT_TRUE(WaitFor([&] { return DarkAround(kBalanceD8) > 20 && RedAround(kBalanceD8) > 300; }))
      << "the double click went to the closing total";
  const std::string eighty = TextMask(kBalanceC5);  // "80,000.00", December's opening receivables
  Click(kAuditClose);

  // Submitting data that failed the audit asks over the progress window: Escape declines, and
  // so does a click on "否"; nothing reaches the server.
  const int unsent = Received();
  for (int byMouse = 0; byMouse < 2; ++byMouse) {
    Click(kSubmit);
    const std::string ask = Window("^请确定$");
    ASSERT_FALSE(ask.empty()) << "the submission asks";
    const std::string work = Window("^请稍等");
    EXPECT_FALSE(work.empty()) << "over the progress window";
    EXPECT_TRUE(StackedAbove(ask, work)) << "the box shows above the progress window";
    if (byMouse) ClickBoxButton(ask, 1, 2);
    else Keys({"Escape"});
    EXPECT_TRUE(Gone("^请确定$")) << (byMouse ? "the mouse" : "Escape") << " answers the box";
    EXPECT_TRUE(Gone("^请稍等")) << "the submission ends";
  }
  EXPECT_EQ(Received(), unsent);

  // The income statement: the profit carries into the balance sheet, which then balances.
  Click(kTabIncome);
  Click(kIncomeC4);
  TypeWithTabs({"580000", "410000", "12000", "63000"});
  Click(kCalculate);
  Click(kAudit);
  // Everything passes now: the audit says so in a box.
  EXPECT_FALSE(Window("^信息$").empty()) << "the audit's answer";
  Shot("road_balanced");
  Keys({"Return"});

  // Shift with the arrows, and Shift with a click, select a block that copies as one.
  Click(kTabBalance);
  const std::string block = "150,000.00\t230,000.00\n80,000.00\t95,000.00";
  Click(kBalanceC4);
  Keys({"shift+Right", "shift+Down", "ctrl+c"});
  EXPECT_EQ(Clipboard(), block) << "Shift and the arrows";
  Click(kTabIncome);  // away and back: the next copy starts afresh
  Click(kTabBalance);
  Click(kBalanceC4);
  Run({"xdotool", "keydown", "shift", "mousemove", std::to_string(origin_.x + kBalanceD5.x),
       std::to_string(origin_.y + kBalanceD5.y), "click", "1", "keyup", "shift"});
  Keys({"ctrl+c"});
  EXPECT_EQ(Clipboard(), block) << "Shift and a click";
  // Pasted over the next two rows and undone with Ctrl+Z: every cell is as it was (the exported
  // workbook below has them all).
  const std::string stock = TextMask(kBalanceC6);
  Click(kBalanceC6);
  Keys({"ctrl+v"});
  EXPECT_TRUE(WaitFor([&] { return TextMask(kBalanceC6) == TextMask(kBalanceC4); })) << "the paste";
  Keys({"ctrl+z"});
  EXPECT_TRUE(WaitFor([&] { return TextMask(kBalanceC6) == stock; })) << "the paste is undone";

  // The sales list: a product typed in, a row added from the context menu ("增加一行"), a
  // second product typed there; the total row adds up the quantities and the amounts.
  Click(kTabSales);
  EXPECT_TRUE(WaitFor([&] { return DarkAround(kSalesTotalAmount) > 5; })) << "the total row";
  const int zero = DarkAround(kSalesTotalAmount);  // the amount's total reads 0.00 before any sale
  const std::string none = TextMask(kSalesTotalAmount);
  Click(kSalesCode);
  TypeWithTabs({"0101", "3", "250"});
  Type("lathe");
  Keys({"Return"});
  std::string first;  // the total after the first product
  EXPECT_TRUE(WaitFor([&] { return TextMask(kSalesTotalAmount) != none && DarkAround(kSalesTotalAmount) > zero; }))
      << "the first sale is summed";
  first = TextMask(kSalesTotalAmount);
  const int windows = ShownWindows();
  Click(kSalesCode, 1, 3);
  ASSERT_TRUE(WaitFor([&] { return ShownWindows() > windows; })) << "the context menu";
  Shot("road_context_menu");
  Click({kSalesCode.x + 40, kSalesCode.y + kMenuAppendRow});
  TypeWithTabs({"0201", "2", "100", "drill"});  // Tab from the last field stores the row
  EXPECT_TRUE(WaitFor([&] { return TextMask(kSalesTotalAmount) != first && DarkAround(kSalesTotalAmount) > zero; }))
      << "the second sale is summed";
  Shot("road_sales");

  // Preview the balance sheet and print it from there into a PDF file; the figures are in it.
  Click(kTabBalance);
  Click(kPreview);
  const std::string preview = Window("^打印预览$");
  ASSERT_FALSE(preview.empty()) << "the preview";
  const Spot mainOrigin = origin_;
  origin_ = ClientOrigin(preview);
  // The page is taller than the window: the vertical scroll bar shows its arrows from the start,
  // and a click on it below its thumb scrolls the page up.
  const Box previewBox = WindowBox(preview);
  const Spot bar{previewBox.w - 12, (kPreviewPageTop + previewBox.h - 20) / 2};
  const int barHalfHeight = (previewBox.h - 20 - kPreviewPageTop) / 2 - 2;
  auto barInk = [&] {
    return PixelsAround(bar, 5, barHalfHeight, [](unsigned r, unsigned g, unsigned b) { return r + g + b < 200; });
  };
  EXPECT_TRUE(WaitFor([&] { return barInk() > 8; })) << "the preview's scroll bar shows when it opens";
  // What the page shows where its title is, once it stands still; a click on the bar below its
  // thumb moves it.
  auto stillPage = [&] {
    std::string shown;
    WaitFor([&] {
      shown = TextMask(kPreviewTitle);
      usleep(300 * 1000);
      return shown == TextMask(kPreviewTitle);
    });
    return shown;
  };
  const std::string title = stillPage();
  EXPECT_NE(title.find('#'), std::string::npos) << "the page's title";
  EXPECT_TRUE(WaitFor([&] { return DarkAround(kPreviewLists) > 20; })) << "the report list";
  Shot("road_preview");
  Click({bar.x, previewBox.h - 20 - 30});
  EXPECT_TRUE(WaitFor([&] { return TextMask(kPreviewTitle) != title; })) << "the bar scrolls the page";
  Click(kPreviewPrint);
  ASSERT_FALSE(Window("^打印$").empty()) << "the print form";
  Keys({"Return"});  // the PDF file printer is chosen (the only printer here, or the default)
  ASSERT_FALSE(Window("^打印到PDF文件$").empty()) << "the save dialog";
  Keys({"Return"});  // the report's name in the home folder
  const std::string pdf = home_ + "/" + text::GbkToUtf8("资产负债表") + ".pdf";
  ASSERT_TRUE(Appears(pdf)) << pdf;
  const std::string printed = tw::testing::PdfText(pdf);
  for (const char* figure : {"150,000.00", "875,000.00", "230,000.00"})
    EXPECT_NE(printed.find(figure), std::string::npos) << figure << "\n" << printed;
  ASSERT_TRUE(Gone("^打印到PDF文件$"));
  // After printing the report list still shows, and the bar shows and works.
  EXPECT_TRUE(WaitFor([&] { return DarkAround(kPreviewLists) > 20; })) << "the report list after printing";
  EXPECT_TRUE(WaitFor([&] { return barInk() > 8; })) << "the scroll bar after printing";
  const std::string below = stillPage();  // scrolled down: no title there
  Click({bar.x, kPreviewPageTop + 30});   // above the thumb, which stands lower now
  EXPECT_TRUE(WaitFor([&] { return TextMask(kPreviewTitle) != below; })) << "the bar scrolls the page after printing";
  Shot("road_printed");
  Click(kPreviewClose);
  EXPECT_TRUE(Gone("^打印预览$")) << "the preview closes";
  origin_ = mainOrigin;

  // Export the task to a workbook through the tool bar and its save dialog; read it back.
  Click(kExport);
  ASSERT_FALSE(Window("^另存为$").empty()) << "the export's save dialog";
  Keys({"Return"});  // in the folder the PDF went to, named for the format the export writes
  const std::string workbook =
      home_ + "/QYYB_" + text::GbkToUtf8("2024年12月") + "_" + text::GbkToUtf8("东方机械有限公司") + ".xlsx";
  ASSERT_TRUE(Appears(workbook)) << workbook;
  EXPECT_FALSE(Window("^请确定$").empty()) << "the export says where it went";
  Keys({"Tab", "Return"});  // without opening it
  for (const char* row : {"货币资金|1|150000|230000", "应收账款|2|80000|95000", "存货|3|120000|110000",
                          "固定资产|4|450000|440000", "资产总计|5|800000|875000", "短期借款|6|100000|100000",
                          "应付账款|7|90000|70000", "实收资本|8|500000|500000", "未分配利润|9|110000|205000",
                          "负债和所有者权益总计|10|800000|875000"}) {
    const std::string caption = std::string(row).substr(0, std::string(row).find('|'));
    EXPECT_EQ(SheetRow(workbook, caption), row);
  }

  // Submit from the tool bar: the server keeps one more package.
  const int before = Received();
  Click(kSubmit);
  EXPECT_TRUE(WaitFor([&] { return Received() == before + 1; })) << "the submission reached the server";
  EXPECT_FALSE(Window("^信息$").empty()) << "the submission says it went";
  Shot("road_submitted");
  Keys({"Return"});
  EXPECT_TRUE(Gone("^信息$"));

  // The month before, from the period button's menu: the server's November figures of the same
  // unit show, and the title follows.
  const int shown = ShownWindows();
  Click(kPeriodArrow);
  ASSERT_TRUE(WaitFor([&] { return ShownWindows() > shown; })) << "the period menu";
  Shot("road_period_menu");
  Click({kPeriodArrow.x, kPeriodArrow.y + kMenuFirstItem});
  EXPECT_FALSE(Window("^企业月报 - 东方机械有限公司（U1） - 2024年11月").empty()) << "the title names November";
  Click(kTabBalance);
  // November's closing receivables are December's opening ones, written where they belong.
  EXPECT_NE(eighty.find('#'), std::string::npos);
  EXPECT_TRUE(WaitFor([&] { return TextMask(kBalanceD5) == eighty; })) << "November's figures";
  Shot("road_november");

  // A change to the unit's details, then closing (the window moved to the screen's corner, so
  // that all of it shows): the report area's close button asks whether to submit first (Escape
  // keeps the window), and so does Alt+F4, whose "否" closes it without submitting.
  const std::string november = Window("^企业月报");
  Run({"xdotool", "windowmove", november, "0", "0"});
  EXPECT_TRUE(WaitFor([&] {
    FindMainWindow(november);
    return origin_.x <= 10 && origin_.y <= 40;  // a window manager keeps its frame on the screen
  }));
  Click(kTabXxb);
  Click(kXxbPhone);
  TypeWithTabs({"010-66881235"});
  Shot("road_changed");
  Click(kReportClose);
  EXPECT_FALSE(Window("^请确定$").empty()) << "the close button asks";
  Keys({"Escape"});
  EXPECT_TRUE(Gone("^请确定$"));
  EXPECT_FALSE(host_->Finished()) << "the window stays";
  Keys({"alt+F4"});
  const std::string closing = Window("^请确定$");
  ASSERT_FALSE(closing.empty()) << "Alt+F4 asks";
  Shot("road_closing");
  ClickBoxButton(closing, 1, 3);
  EXPECT_TRUE(WaitFor([&] { return host_->Finished(); })) << "the window closes";
  EXPECT_NE(host_->Output().find("close: page"), std::string::npos) << host_->Output();
  EXPECT_EQ(Received(), before + 1) << "nothing more was submitted";
  host_.reset();

  // Another machine downloads the unit's figures.
  setenv("TALLYWEIR_ROOT", (root() + "/tuesday").c_str(), 1);
  const std::string file = root() + "/second.txt";
  std::ofstream(file) << "setprogress null\nSetServerUrl serverurl=" << server_->url()
                      << "\nLoginTask taskid=" << kSampleTaskId << ";userid=u1;password=s3cret;btype=0\nInitPlugIn serverurl="
                      << server_->url() << ";taskid=" << kSampleTaskId
                      << ";taskpublishdate=2026-12-13;bbq=202412--;userid=U1;btype=0;username=Dongfang;upid=;"
                         "loginInfo=\"id=u1;pw=s3cret\"\nloadData bbq=202412--;userid=U1;btype=0\n"
                         "GetCellValue rpt=ZCFZ;cell=C4\nGetCellValue rpt=ZCFZ;cell=D13\nGetCellValue rpt=LR;cell=C8\n"
                         "GetCellValue rpt=XXB;cell=B3\nGotoReport SRMX\n"
                         "FindPlanarRowByCellValues rpt=SRMX;A3=0101;B3=3;C3=250\n"
                         "FindPlanarRowByCellValues rpt=SRMX;A3=0201;B3=2;C3=100\n";
  const std::string output = Run({TW_TALLYWEIR, "--commands", file});
  for (const char* expected : {"result: 150000.00", "result: 875000.00", "result: 95000.00", "result: 91110105MA01K3LD2X"})
    EXPECT_NE(output.find(expected), std::string::npos) << expected << "\n" << output;
  // Both products, each in a record of its own.
  std::vector<int> records;
  for (size_t at = output.find("command: FindPlanarRowByCellValues"); at != std::string::npos;
       at = output.find("command: FindPlanarRowByCellValues", at + 1))
    records.push_back(std::atoi(output.c_str() + output.find("result: ", at) + 8));
  ASSERT_EQ(records.size(), 2u) << output;
  EXPECT_GT(records[0], 0) << output;
  EXPECT_GT(records[1], 0) << output;
  EXPECT_NE(records[0], records[1]);
}

// A figure as the balance sheet shows it: thousands apart, two decimals.
std::string Shown(int figure) {
  std::string digits = std::to_string(figure), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out + ".00";
}

// The program logged in as the demo is, with the unit's details filled in (so that leaving them
// audits them under a progress window, and passes).
class DesktopWorkTest : public DesktopRoadTest {
 protected:
  void OpenWithUnitDetails() {
    StartLoggedIn();
    const std::string main = Window("^企业月报 - 东方机械有限公司（U1） - 2024年12月");
    ASSERT_FALSE(main.empty()) << (host_->Finished() ? host_->Output() : Run({"xdotool", "search", "--name", "."}));
    FindReportWindow(main);
    Click(kTabXxb);
    Click(kXxbCode);
    TypeWithTabs({"91110105MA01K3LD2X", "Wang Min", "010-66881234", "86"});
  }
  // The balance sheet does not balance: an audit of it asks whether to show why; No.
  void DeclineAuditAnswer() {
    const std::string box = "^" + text::GbkToUtf8("请确定") + "$";
    if (WaitFor([&] { return !Run({"xdotool", "search", "--onlyvisible", "--name", box}).empty(); }, 2))
      Keys({"Escape"});
  }
};

// Under a window manager the progress window of that audit takes no keyboard: five times one
// click on a tab and one on a cell, then figures at 20 ms a key while the program is held busy,
// and every figure lands in its cell; the progress window is gone at once after the work.
TEST_F(DesktopWorkTest, FiguresTypedAfterATabAndACellLandInTheirCellsEveryTime) {
  OpenWithUnitDetails();
  for (int run = 0; run < 5; ++run) {
    if (run > 0) {
      Click(kTabXxb);
      DeclineAuditAnswer();
    }
    std::vector<std::string> typed;
    std::string block;  // C4:D6 as copied
    for (int i = 0; i < 6; ++i) {
      const int figure = 100000 + run * 1000 + i * 11111;
      typed.push_back(std::to_string(figure));
      block += Shown(figure) + (i == 5 ? "" : i % 2 ? "\n" : "\t");
    }
    ClickAndTypeWhileBusy({kTabBalance, kBalanceC4}, WithTabs(typed));
    DeclineAuditAnswer();
    Click(kBalanceC4);
    Keys({"shift+Right", "shift+Down", "shift+Down", "ctrl+c"});
    EXPECT_TRUE(WaitFor([&] { return Clipboard() == block; }, 5)) << "run " << run << ": " << Clipboard();
    EXPECT_TRUE(NoWorkWindowWithin(2)) << "run " << run;
  }
  Shot("work_typed");
}

// Alt+F4 after a change asks whether to submit, above any progress window; 取消 keeps the
// window, and the keys reach the report at once.
TEST_F(DesktopWorkTest, AfterAltF4AndCancelTheKeysReachTheReport) {
  OpenWithUnitDetails();
  // Away and back: leaving the details audits them under a progress window.
  Click(kTabBalance);
  Click(kTabXxb);
  Click(kXxbPhone);
  Keys({"alt+F4"});
  const std::string ask = Window("^请确定$");
  ASSERT_FALSE(ask.empty()) << "Alt+F4 asks";
  if (const std::string work = WorkWindow(); !work.empty()) {
    EXPECT_TRUE(StackedAbove(ask, work)) << "the question shows above the progress window";
  }
  Shot("work_closing");
  ClickBoxButton(ask, 2, 3);
  EXPECT_TRUE(Gone("^请确定$"));
  EXPECT_TRUE(NoWorkWindowWithin(2));
  EXPECT_FALSE(host_->Finished()) << "the window stays";
  // The phone number's cell has the keyboard: down, up and a new number there.
  const Spot number{kXxbPhone.x - 104, kXxbPhone.y};  // where its text is
  const std::string before = TextMask(number);
  EXPECT_NE(before.find('#'), std::string::npos) << "the number shows";
  Keys({"Down", "Up"});
  TypeWithTabs({"010-12345678"});
  EXPECT_TRUE(WaitFor([&] { return TextMask(number) != before; }, 5)) << "the new number shows";
  Shot("work_after_closing");
}

}  // namespace
