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
#include "support/x_screen.h"

namespace {

namespace fs = std::filesystem;
using tw::testing::XProgram;

using tw::testing::kSampleTaskId;

// Places inside the main window's client area (the sample task's layout under the skin's bars).
struct Spot {
  int x, y;
};
constexpr Spot kCalculate{114, 41}, kAudit{174, 41}, kPreview{322, 41}, kExport{359, 41}, kSubmit{719, 41};
constexpr Spot kTabXxb{120, 680}, kTabBalance{199, 680}, kTabIncome{261, 680}, kTabSales{325, 681};
constexpr Spot kAuditClose{15, 503}, kAuditFirstLine{235, 526};  // the audit window, docked below
constexpr Spot kPreviewPrint{16, 43}, kPreviewClose{81, 43};     // in the preview window
constexpr Spot kSalesCode{95, 113}, kSalesTotalAmount{440, 638};
constexpr Spot kXxbCode{324, 151}, kXxbPhone{324, 203};    // XXB B3, B5
constexpr Spot kBalanceC4{335, 179}, kBalanceD8{465, 279};  // ZCFZ C4, D8 (a total)
constexpr Spot kIncomeC4{340, 179};                        // LR C4
constexpr Spot kBalanceC5{335, 204}, kBalanceD5{465, 204}, kBalanceC6{335, 229};
constexpr Spot kReportClose{1001, 67};                      // the report area's close button
constexpr Spot kPeriodArrow{72, 41};                        // the period button's menu arrow
constexpr int kMenuFirstItem = 24, kMenuAppendRow = 139;    // below the spot that opened the menu
constexpr Spot kFormGroup{80, 41}, kFormSecondCompany{100, 79};  // in the unit and period form

class DesktopRoadTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    std::string reason;
    if (!xvfb_.Start(&reason)) GTEST_SKIP() << "no X server: " << reason;
    probe_ = XOpenDisplay(xvfb_.Display().c_str());
    ASSERT_NE(probe_, nullptr);
    serverRoot_ = root() + "/server";
    tw::testing::PublishSample(serverRoot_);
    // A second task, so that the person picks the sample from the account's tasks.
    auto added = tw::testing::ReportServerProcess::Run({"--root", serverRoot_, "--add-task", std::string(TW_FIXTURES_DIR) + "/road"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    server_ = std::make_unique<tw::testing::ReportServerProcess>(serverRoot_);
    const std::vector<std::string> preloaded = tw::testing::PreloadSample(serverRoot_, server_->url(), root() + "/preload");
    ASSERT_EQ(Received(), 4) << ::testing::PrintToString(preloaded);
  }
  void TearDown() override {
    host_.reset();
    if (savedHome_) setenv("HOME", savedHome_->c_str(), 1);
    if (probe_) XCloseDisplay(probe_);
    server_.reset();
    TempRootTest::TearDown();
  }

  // Runs a program on the display to its end (bounded); answers its output.
  std::string Run(const std::vector<std::string>& argv) {
    XProgram program(argv, xvfb_.Display());
    EXPECT_TRUE(program.Started()) << argv[0];
    EXPECT_TRUE(WaitFor([&] { return program.Finished(); })) << argv[0];
    return program.Output();
  }
  static bool WaitFor(const std::function<bool()>& done, int seconds = 30) {
    const time_t end = time(nullptr) + seconds;
    while (!done()) {
      if (time(nullptr) > end) return false;
      usleep(100 * 1000);
    }
    return true;
  }
  // The id of the first shown window whose name matches (a GBK pattern: this file's texts are
  // GBK, the display's names UTF-8), waiting for it; '' when none came.
  std::string Window(const std::string& name) {
    std::string id;
    WaitFor([&] {
      id = Run({"xdotool", "search", "--onlyvisible", "--name", text::GbkToUtf8(name)});
      return !id.empty();
    });
    return id.substr(0, id.find('\n'));
  }
  // Whether no window of that name shows any more, waiting for it to go.
  bool Gone(const std::string& name) {
    return WaitFor([&] { return Run({"xdotool", "search", "--onlyvisible", "--name", text::GbkToUtf8(name)}).empty(); });
  }
  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> argv{"xdotool", "key", "--delay", "40"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    Run(argv);
  }
  // Types at a typist's pace (and a barcode scanner's): 20 ms a key.
  void Type(const std::string& text) { Run({"xdotool", "type", "--delay", "20", text}); }
  static std::string WithTabs(const std::vector<std::string>& values) {
    std::string text;
    for (const std::string& v : values) text += v + "\t";
    return text;
  }
  // Types the values into cells one after another, Tab after each.
  void TypeWithTabs(const std::vector<std::string>& values) { Type(WithTabs(values)); }
  // Clicks the spot and types the text while the program is held busy (stopped) for the first
  // 0.3 s: the click and the keys wait at the display, as they do on a loaded machine.
  void ClickAndTypeWhileBusy(Spot s, const std::string& text) {
    ASSERT_EQ(kill(host_->Pid(), SIGSTOP), 0);
    Run({"xdotool", "mousemove", std::to_string(origin_.x + s.x), std::to_string(origin_.y + s.y), "click", "1"});
    XProgram typing({"xdotool", "type", "--delay", "20", text}, xvfb_.Display());
    usleep(300 * 1000);
    kill(host_->Pid(), SIGCONT);
    EXPECT_TRUE(WaitFor([&] { return typing.Finished(); }));
  }
  // Clicks a button of a message box by the mouse: the buttons (75 by 23, 8 apart) sit centred at
  // the bottom of its client area, 12 from the edge.
  void ClickBoxButton(const std::string& box, int index, int count) {
    const std::string shell = Run({"xdotool", "getwindowgeometry", "--shell", box});
    auto value = [&](const char* key) {
      const size_t at = shell.find(std::string(key) + "=");
      return at == std::string::npos ? 0 : std::atoi(shell.c_str() + at + std::string(key).size() + 1);
    };
    const int row = count * 75 + (count - 1) * 8;
    const int x = value("X") + (value("WIDTH") - row) / 2 + index * 83 + 37;
    const int y = value("Y") + value("HEIGHT") - 12 - 11;
    Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
  }
  // The text on the clipboard (UTF-8, LF line ends).
  std::string Clipboard() { return Run({"xclip", "-selection", "clipboard", "-o"}); }
  void Click(Spot s, int clicks = 1, int button = 1) {
    Run({"xdotool", "mousemove", std::to_string(origin_.x + s.x), std::to_string(origin_.y + s.y), "click",
         "--repeat", std::to_string(clicks), std::to_string(button)});
    usleep(400 * 1000);  // the program takes the click before the keys that follow it
  }
  // How many of the program's windows show (menus count).
  int ShownWindows() {
    const std::string ids = Run({"xdotool", "search", "--onlyvisible", "--class", "tallyweir"});
    return static_cast<int>(std::count(ids.begin(), ids.end(), '\n'));
  }
  // The client area's top-left on the screen: the main window's X window holds its frame.
  void FindMainWindow(const std::string& id) { origin_ = ClientOrigin(id); }
  Spot ClientOrigin(const std::string& id) {
    const std::string shell = Run({"xdotool", "getwindowgeometry", "--shell", id});
    auto value = [&](const char* key) {
      const size_t at = shell.find(std::string(key) + "=");
      return at == std::string::npos ? 0 : std::atoi(shell.c_str() + at + std::string(key).size() + 1);
    };
    return {value("X") + 1, value("Y") + 1};
  }
  // How many pixels of the cell around the spot (its frame included) pass the test.
  template <class Accept>
  int PixelsAround(Spot s, int halfWidth, int halfHeight, Accept accept) {
    XImage* image = XGetImage(probe_, DefaultRootWindow(probe_), origin_.x + s.x - halfWidth, origin_.y + s.y - halfHeight,
                              2 * halfWidth, 2 * halfHeight, AllPlanes, ZPixmap);
    if (!image) return -1;
    int dark = 0;
    for (int y = 0; y < 2 * halfHeight; ++y)
      for (int x = 0; x < 2 * halfWidth; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        dark += accept((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF) ? 1 : 0;
      }
    XDestroyImage(image);
    return dark;
  }
  // Dark pixels (text) inside the cell around the spot.
  int DarkAround(Spot s, int halfWidth = 55) {
    return PixelsAround(s, halfWidth, 9, [](unsigned r, unsigned g, unsigned b) { return r < 0x60 && g < 0x60 && b < 0x60; });
  }
  // Where the text of the cell around the spot is: one mark a pixel, dark or not.
  std::string TextMask(Spot s) {
    std::string mask;
    PixelsAround(s, 55, 9, [&](unsigned r, unsigned g, unsigned b) {
      mask += r < 0x60 && g < 0x60 && b < 0x60 ? '#' : '.';
      return false;
    });
    return mask;
  }
  // Red pixels (the audit's mark) inside the cell around the spot.
  int RedAround(Spot s) {
    return PixelsAround(s, 55, 9, [](unsigned r, unsigned g, unsigned b) { return r > 0xC0 && g < 0x40 && b < 0x40; });
  }
  // A file appearing (a local path), waited for.
  static bool Appears(const std::string& file) { return WaitFor([&] { return fs::exists(file) && fs::file_size(file) > 0; }); }

  void Shot(const std::string& name) { tw::testing::SaveDisplayShot(probe_, name); }
  int Received() {
    return static_cast<int>(std::distance(fs::directory_iterator(serverRoot_ + "/received"), fs::directory_iterator()));
  }

  // The texts of the first row of any sheet whose first cell is the caption (GBK), joined by
  // '|'; numbers written out in full.
  static std::string SheetRow(const std::string& file, const std::string& caption) {
    const xls::Workbook book = xls::ReadWorkbook(text::SystemPath(file));
    for (int i = 0; i < book.SheetCount(); ++i) {
      const xls::Sheet& sheet = book.GetSheet(i);
      for (int row = 0; row < sheet.RowCount(); ++row) {
        std::string first = sheet.TextAt(row, 0);
        while (!first.empty() && first.front() == ' ') first.erase(0, 1);
        if (first != caption) continue;
        std::string joined = first;
        for (int col = 1; col < sheet.ColCount(); ++col) {
          const xls::Cell* cell = sheet.At(row, col);
          if (!cell || cell->kind == xls::Cell::Kind::kEmpty) continue;
          char number[32];
          std::snprintf(number, sizeof number, "%.15g", cell->number);
          joined += "|" + (cell->kind == xls::Cell::Kind::kNumber ? std::string(number) : cell->text);
        }
        return joined;
      }
    }
    return "(no row " + caption + ")";
  }

  tw::testing::XvfbServer xvfb_;
  Display* probe_ = nullptr;
  std::string home_;
  std::optional<std::string> savedHome_;
  std::string serverRoot_;
  std::unique_ptr<tw::testing::ReportServerProcess> server_;
  std::unique_ptr<XProgram> host_;
  Spot origin_{0, 0};
};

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
  FindMainWindow(main);

  // The unit's details: a click, then values with Tab between the cells.
  Click(kTabXxb);
  Click(kXxbCode);
  TypeWithTabs({"91110105MA01K3LD2X", "Wang Min", "010-66881234", "86"});
  // The balance sheet row by row: opening and closing columns, Tab between them.
  Click(kTabBalance);
  Click(kBalanceC4);
  Click(kBalanceC4);
  EXPECT_TRUE(WaitFor([&] { return DarkAround(kBalanceD8) == 0; })) << "no total before the calculation";
  // Typed while the program is busy: each key lands in the cell it was typed into (checked in
  // the exported workbook below, cell by cell).
  ClickAndTypeWhileBusy(kBalanceC4, WithTabs({"150000", "230000", "80000", "95000", "120000", "110000", "450000",
                                              "440000", "100000", "100000", "90000", "70000", "500000", "500000",
                                              "110000"}));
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
    EXPECT_FALSE(Window("^请稍等").empty()) << "over the progress window";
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
  const int zero = DarkAround(kSalesTotalAmount);  // the amount's total reads 0 before any sale
  Click(kSalesCode);
  TypeWithTabs({"0101", "3", "250"});
  Type("lathe");
  Keys({"Return"});
  std::string first;  // the total after the first product
  EXPECT_TRUE(WaitFor([&] { return DarkAround(kSalesTotalAmount) > 2 * zero; })) << "the first sale is summed";
  first = TextMask(kSalesTotalAmount);
  const int windows = ShownWindows();
  Click(kSalesCode, 1, 3);
  ASSERT_TRUE(WaitFor([&] { return ShownWindows() > windows; })) << "the context menu";
  Shot("road_context_menu");
  Click({kSalesCode.x + 40, kSalesCode.y + kMenuAppendRow});
  TypeWithTabs({"0201", "2", "100", "drill"});  // Tab from the last field stores the row
  EXPECT_TRUE(WaitFor([&] { return TextMask(kSalesTotalAmount) != first && DarkAround(kSalesTotalAmount) > 2 * zero; }))
      << "the second sale is summed";
  Shot("road_sales");

  // Preview the balance sheet and print it from there into a PDF file; the figures are in it.
  Click(kTabBalance);
  Click(kPreview);
  const std::string preview = Window("^打印预览$");
  ASSERT_FALSE(preview.empty()) << "the preview";
  const Spot mainOrigin = origin_;
  origin_ = ClientOrigin(preview);
  Shot("road_preview");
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
  Click(kPreviewClose);
  EXPECT_TRUE(Gone("^打印预览$")) << "the preview closes";
  origin_ = mainOrigin;

  // Export the task to a workbook through the tool bar and its save dialog; read it back.
  Click(kExport);
  ASSERT_FALSE(Window("^另存为$").empty()) << "the export's save dialog";
  Keys({"Return"});
  const std::string workbook =
      root() + "/monday/c/QYYB_" + text::GbkToUtf8("2024年12月") + "_" + text::GbkToUtf8("东方机械有限公司") + ".XLS";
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
    return origin_.x <= 1 && origin_.y <= 1;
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
                         "FindPlanarRowByCellValues rpt=SRMX;A2=0101;B2=3;C2=250\n"
                         "FindPlanarRowByCellValues rpt=SRMX;A2=0201;B2=2;C2=100\n";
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

}  // namespace
