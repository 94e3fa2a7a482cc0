// The road by mouse and keyboard: the real host program on a private X server against the
// loopback report server with the sample task. A person logs in through the start form, types
// the unit's details and a month's figures with Tab between the cells, calculates from the tool
// bar (the totals appear; the failed audit that follows asks in a real box and opens the audit
// window, whose line a double click follows back to its report), completes the income statement
// so that the balance sheet balances, audits (a box says it passed), types two rows into the
// sales list (its total row adds them up), previews the balance sheet and prints it from the
// preview into a PDF file, exports the task to a workbook and submits from the tool bar; a second
// client then downloads the same figures. The steps are checked on the screen (text where the
// cells are, the boxes and the window's title), in the files written and by the server;
// screenshots go to $TW_DESKTOP_SHOTS.
#include <gtest/gtest.h>

#include <unistd.h>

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

const std::string kSampleTaskId = "{6A3C2E10-5B7D-4C1A-9E2F-000000000098}.1";

// Places inside the main window's client area (the sample task's layout under the skin's bars).
struct Spot {
  int x, y;
};
constexpr Spot kCalculate{114, 41}, kAudit{174, 41}, kPreview{322, 41}, kExport{359, 41}, kSubmit{719, 41};
constexpr Spot kTabXxb{120, 680}, kTabBalance{199, 680}, kTabIncome{261, 680}, kTabSales{325, 681};
constexpr Spot kAuditClose{15, 503}, kAuditFirstLine{235, 526};  // the audit window, docked below
constexpr Spot kPreviewPrint{16, 43}, kPreviewClose{81, 43};     // in the preview window
constexpr Spot kSalesCode{95, 113}, kSalesTotalAmount{440, 638};
constexpr Spot kXxbCode{324, 151};                         // XXB B3
constexpr Spot kBalanceC4{335, 179}, kBalanceD8{465, 279};  // ZCFZ C4, D8 (a total)
constexpr Spot kIncomeC4{340, 179};                        // LR C4

class DesktopRoadTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    std::string reason;
    if (!xvfb_.Start(&reason)) GTEST_SKIP() << "no X server: " << reason;
    probe_ = XOpenDisplay(xvfb_.Display().c_str());
    ASSERT_NE(probe_, nullptr);
    serverRoot_ = root() + "/server";
    auto added = tw::testing::ReportServerProcess::Run(
        {"--root", serverRoot_, "--add-task", std::string(TW_SOURCE_DIR) + "/apps/tallyweir/sample-task/task"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    fs::rename(serverRoot_ + "/tasks/QYYB", serverRoot_ + "/tasks/" + kSampleTaskId);
    tw::testing::ReportServerProcess::AddUser(serverRoot_, "u1", "s3cret", "Alice");
    server_ = std::make_unique<tw::testing::ReportServerProcess>(serverRoot_);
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
  // The id of the first window whose name matches (a GBK pattern: this file's texts are
  // GBK, the display's names UTF-8), waiting for it; '' when none came.
  std::string Window(const std::string& name) {
    std::string id;
    WaitFor([&] {
      id = Run({"xdotool", "search", "--name", text::GbkToUtf8(name)});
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
  void Type(const std::string& text) { Run({"xdotool", "type", "--delay", "30", text}); }
  // Types the values into cells one after another, Tab between them.
  void TypeWithTabs(const std::vector<std::string>& values) {
    for (const std::string& v : values) {
      Type(v);
      Keys({"Tab"});
    }
  }
  void Click(Spot s, int clicks = 1) {
    Run({"xdotool", "mousemove", std::to_string(origin_.x + s.x), std::to_string(origin_.y + s.y), "click",
         "--repeat", std::to_string(clicks), "1"});
    usleep(400 * 1000);  // the program takes the click before the keys that follow it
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
      std::vector<std::string>{TW_TALLYWEIR, "--desktop", "--start",
                               "server=" + server_->url() + ";account=u1;userid=U1;username=Dongfang;bbq=202412--"},
      xvfb_.Display());
  ASSERT_TRUE(host_->Started());

  // The start form: the password field is the third; the unit and period keep their values.
  const std::string login = Window("^登录报表服务器$");
  ASSERT_FALSE(login.empty()) << "the start form: " << (host_->Finished() ? host_->Output() : "still running");
  Keys({"Tab", "Tab"});
  Type("s3cret");
  Keys({"Return"});
  ASSERT_FALSE(Window("单位和报表期").empty()) << "the unit and period form";
  Keys({"Return"});
  // The window's title names the task, the unit and the period.
  const std::string main = Window("^企业月报 - Dongfang（U1） - 2024年12月");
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
  TypeWithTabs({"150000", "230000", "80000", "95000", "120000", "110000", "450000", "440000", "100000", "100000",
                "90000", "70000", "500000", "500000", "110000"});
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
  Click(kAuditFirstLine);
  EXPECT_TRUE(WaitFor([&] { return DarkAround(kBalanceD8) > 20 && RedAround(kBalanceD8) > 300; }))
      << "the click went to the closing total";
  Click(kAuditClose);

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

  // The sales list: two products typed in (the second on the row the first leaves below it);
  // the total row adds up the quantities and the amounts.
  Click(kTabSales);
  int zero = 0;  // the amount's total reads 0 before any sale
  EXPECT_TRUE(WaitFor([&] { return (zero = DarkAround(kSalesTotalAmount)) > 5; })) << "the total row";
  Click(kSalesCode);
  TypeWithTabs({"0101", "3", "250", ""});
  Type("lathe");
  Keys({"Return"});
  TypeWithTabs({"0201", "2", "100"});
  Keys({"Return"});
  EXPECT_TRUE(WaitFor([&] { return DarkAround(kSalesTotalAmount) > 2 * zero; })) << "the sum shows in the total row";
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
  const std::string workbook = root() + "/monday/c/QYYB_" + text::GbkToUtf8("2024年12月") + "_Dongfang.XLS";
  ASSERT_TRUE(Appears(workbook)) << workbook;
  EXPECT_FALSE(Window("^请确定$").empty()) << "the export says where it went";
  Keys({"Tab", "Return"});  // without opening it
  EXPECT_EQ(SheetRow(workbook, "货币资金"), "货币资金|1|150000|230000");
  EXPECT_EQ(SheetRow(workbook, "资产总计"), "资产总计|5|800000|875000");

  // Submit from the tool bar: the server keeps one more package.
  const int before = Received();
  Click(kSubmit);
  EXPECT_TRUE(WaitFor([&] { return Received() == before + 1; })) << "the submission reached the server";
  Shot("road_submitted");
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
                         "GetCellValue rpt=XXB;cell=B3\n";
  const std::string output = Run({TW_TALLYWEIR, "--commands", file});
  for (const char* expected : {"result: 150000.00", "result: 875000.00", "result: 95000.00", "result: 91110105MA01K3LD2X"})
    EXPECT_NE(output.find(expected), std::string::npos) << expected << "\n" << output;
}

}  // namespace
