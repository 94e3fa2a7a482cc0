// A step that did not finish never looks finished: the real host program on a private X server
// against the loopback report server, by keys and mouse. With no unit open the report shows no
// figures and the commands on them do nothing, and a period picked opens the unit again; a
// download's wait shows 取消, which stops the server's job; a calculation she stops after an
// import is said as stopped and done again before her figures go; a wait for another program's
// hold of the local record shows its words and 取消, and stopped, sends nothing; the merge form's
// keyboard starts in its list; the long-text 信息 box closes by the keys of a button. A program that
// downloads reads back what the server holds. Screenshots go to $TW_DESKTOP_SHOTS.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "apps/tallyweir/sample_server.h"
#include "platform/text/encoding.h"
#include "platform/text/win_path.h"
#include "platform/zip/zip_archive.h"

// Last: Xlib's macros would break the headers above.
#include "apps/tallyweir/desktop_person.h"

namespace tw::testing::steps {
namespace {

// The tool bar (client coordinates), the details' name cell (XXB B2, shown first), the balance
// sheet's tab and its closing total (ZCFZ D8).
constexpr Spot kSubmit{719, 41}, kDownload{663, 41}, kImportButton{384, 41}, kExportButton{359, 41};
constexpr Spot kUnitName{324, 125}, kTabBalance{199, 680}, kBalanceD8{465, 279};
const char* const kCompanyTitle = "^企业月报 - 东方机械有限公司（U1） - 2024年12月";
const char* const kDownloadPaths[] = {"client/downloaddata.jsp", "client/downloaddata.do"};

class DesktopStepsTest : public DesktopRoadTest {
 protected:
  // Every window that shows, by its title: what she saw when a window was not the one asked for.
  std::string Titles() {
    std::string titles;
    const std::string ids = Run({"xdotool", "search", "--onlyvisible", "--name", "."});
    for (size_t at = 0, end; (end = ids.find('\n', at)) != std::string::npos; at = end + 1)
      titles += Run({"xdotool", "getwindowname", ids.substr(at, end - at)});
    return titles;
  }
  void RefuseDownloads(bool refuse) {
    for (const char* path : kDownloadPaths) server_->SetSwitch(path, refuse ? "status=500" : "clear=1");
  }
  // Another person of the account submits U1's December with the settings (one
  // SetReportCellValues each) after this program opened it.
  void AnotherPersonSubmits(const std::vector<std::string>& settings) {
    std::vector<std::string> lines = SampleLogin(server_->url());
    lines.push_back("InitPlugIn serverurl=" + server_->url() + ";taskid=" + kSampleTaskId + ";taskpublishdate=" +
                    SamplePublishDate(serverRoot_) + ";bbq=202412--;userid=U1;btype=0;upid=G01;username=" +
                    text::GbkToUtf8("东方机械有限公司"));
    for (const std::string& setting : settings) lines.push_back("SetReportCellValues " + setting);
    lines.push_back("SubmitData silent=true;url=client/uploaddata.jsp");
    const int before = Received();
    const std::vector<std::string> output = RunHostProgram(root() + "/other-person", lines);
    ASSERT_EQ(Received(), before + 1) << ::testing::PrintToString(output);
  }
  // Changes the workbook the export wrote: adds to the closing cash (ZCFZ D4, the one D4 of its
  // sheets) and puts the rows of sales in its sales list (its fourth sheet, from row 3 on, where
  // the export wrote the list's total row): 2 of product Pn at 3 each.
  static void ChangeWorkbook(const std::string& workbook, double added, int sales) {
    std::vector<std::pair<std::string, std::string>> entries;
    {
      zipfile::ZipReader reader(text::SystemPath(workbook));
      for (int i = 0; i < reader.Count(); ++i) entries.emplace_back(reader.Name(i), reader.Read(i));
    }
    const std::regex d4("(<c r=\"D4\"[^>]*>(?:<f>[^<]*</f>)?<v>)([^<]*)(</v>)");
    std::string rows;
    for (int i = 0; i < sales; ++i) {
      const std::string r = std::to_string(3 + i);
      rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"inlineStr\"><is><t>P" + std::to_string(i + 1) +
              "</t></is></c><c r=\"B" + r + "\"><v>2</v></c><c r=\"C" + r + "\"><v>3</v></c></row>";
    }
    int changed = 0;
    for (auto& [name, bytes] : entries) {
      std::smatch m;
      if (name == "xl/worksheets/sheet4.xml") {
        const size_t from = bytes.find("<row r=\"3\""), to = bytes.find("</sheetData>");
        ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << bytes;
        bytes = bytes.substr(0, from) + rows + bytes.substr(to);
        ++changed;
      } else if (name.rfind("xl/worksheets/", 0) == 0 && std::regex_search(bytes, m, d4)) {
        char value[32];
        std::snprintf(value, sizeof value, "%.2f", std::stod(m[2].str()) + added);
        bytes = m.prefix().str() + m[1].str() + value + m[3].str() + m.suffix().str();
        ++changed;
      }
    }
    ASSERT_EQ(changed, 2) << "the balance sheet's D4 and the sales list in " << workbook;
    zipfile::ZipWriter writer(text::SystemPath(workbook + ".new"));
    for (auto& [name, bytes] : entries) writer.AddBytes(name, std::move(bytes));
    writer.Close();
    std::filesystem::rename(workbook + ".new", workbook);
  }
};

// The server refuses the download as she picks 文件 → 报表期 → 2024年11月: she reads which could not
// be opened, the title names no unit and the report shows no figures; 上报 by its button and by
// the menu does nothing and nothing reaches the server. 报表期 → 2024年12月 then opens her company
// again, with its figures.
TEST_F(DesktopStepsTest, WithNoUnitOpenNothingShowsNothingGoesAndAPeriodOpensTheCompanyAgain) {
  ASSERT_NO_FATAL_FAILURE(OpenTheCompany());
  ASSERT_TRUE(WaitFor([&] { return DarkAround(kUnitName) > 20; })) << "the company's name shows";
  const int received = Received();
  RefuseDownloads(true);
  Keys({"alt+f", "r", "1"});
  ASSERT_TRUE(Shows("^信息$")) << Titles();
  Shot("no_unit_told");
  Keys({"Return"});
  ASSERT_TRUE(Gone("^信息$"));
  RefuseDownloads(false);
  EXPECT_FALSE(Window("^企业月报 - 2024年11月").empty()) << "the title names no unit: " << Titles();
  EXPECT_TRUE(WaitFor([&] { return DarkAround(kUnitName) < 3; }, 10)) << "the company's name still shows";
  Click(kSubmit);
  Keys({"alt+f", "s"});
  Keys({"Escape"});  // the menu, should the item be grey and leave it open
  EXPECT_FALSE(Shows("^(请确定|信息|错误|正在)", 3)) << Titles();
  EXPECT_EQ(Received(), received) << "nothing she did not send arrives";
  Shot("no_unit_open");

  Keys({"alt+f", "r", "2"});
  EXPECT_FALSE(Window(kCompanyTitle).empty()) << Titles();
  EXPECT_TRUE(WaitFor([&] { return DarkAround(kUnitName) > 20; })) << "the company's name shows again";
  Shot("no_unit_opened_again");
}


class DesktopDownloadStopTest : public DesktopStepsTest, public ::testing::WithParamInterface<StopKey> {
 protected:
  void TearDown() override {
    // Whatever the test left held goes on, so that the program and the server end.
    if (server_) server_->SetSwitch("client/downloaddata.do", "clear=1");
    DesktopStepsTest::TearDown();
  }
  // The page downloads by the server's job, whose packing keeps answering that it is at work,
  // as she picks 文件 → 报表期 → 2024年11月: the download's wait shows. *logged: where the
  // server's log stood before.
  std::string IntoThePackingWait(size_t* logged) {
    startAfter_ = "SetServerProperty newUploadAndDownload=true\n";
    OpenTheCompany();
    server_->SetSwitch("client/downloaddata.do", "submit=PROCESSING");
    *logged = server_->Log().size();
    Keys({"alt+f", "r", "1"});
    const std::string work = Window("^正在下载数据");
    if (work.empty()) Shot("download_no_wait");
    return work;
  }
  // Her stop reached the server's job, which ended as stopped; no wait is left and no unit open.
  void ExpectTheJobStopped(size_t logged) {
    EXPECT_TRUE(WaitFor([&] { return server_->Log().find("stopped the packing job", logged) != std::string::npos; }, 10))
        << server_->Log().substr(logged);
    server_->SetSwitch("client/downloaddata.do", "clear=1");
    EXPECT_TRUE(NoWorkWindowWithin(10));
    EXPECT_FALSE(Window("^企业月报 - 2024年11月").empty()) << "no unit open: " << Titles();
  }
};

INSTANTIATE_TEST_SUITE_P(Roads, DesktopDownloadStopTest, ::testing::ValuesIn(StopKeys()), StopKeyName);

// She stops the packing job's wait 1.5 s into it: the wait shows its words and 取消, her stop
// reaches the server (its job ends as cancelled) and she reads that November could not be opened
// and why; the title names no unit.
TEST_P(DesktopDownloadStopTest, TheDownloadsWaitShowsCancelAndStopsTheServersJob) {
  size_t logged = 0;
  const std::string work = IntoThePackingWait(&logged);
  ASSERT_FALSE(work.empty()) << "the download's wait shows: " << Titles();
  EXPECT_TRUE(WaitFor([&] { return DarkInTopStrip(work) > 40; }, 5)) << "its words are drawn";
  usleep(1500 * 1000);
  Shot(std::string("download_wait_") + GetParam().name);
  StopWork(GetParam(), work);
  const std::string box = Window("^信息$");
  ASSERT_FALSE(box.empty()) << "she reads that it stopped: " << Titles();
  EXPECT_TRUE(WaitFor([&] { return DarkIn(box) > 10; }, 10)) << "the box is drawn";
  Shot(std::string("download_stopped_") + GetParam().name);
  Keys({"Return"});
  EXPECT_TRUE(Gone("^信息$"));
  ExpectTheJobStopped(logged);
}

// The server then holds the job's next poll: the wait for the server shows with its 取消. She
// stops it once: the poll is dropped and the download ends as stopped, told in the 信息 box while
// the server still holds what it was sent; released, the server hears that she stopped its job.
TEST_P(DesktopDownloadStopTest, OneStopEndsTheDownloadWhileTheServerHoldsAPoll) {
  size_t logged = 0;
  ASSERT_FALSE(IntoThePackingWait(&logged).empty()) << "the download's wait shows: " << Titles();
  server_->SetSwitch("client/downloaddata.do", "hold=true");
  ASSERT_TRUE(Shows("^请稍等", 10)) << "the wait for the held poll shows";
  Shot(std::string("download_poll_held_") + GetParam().name);
  StopWork(GetParam(), Window("^请稍等"));
  const bool told = Shows("^信息$", 10);
  Shot(std::string("download_poll_held_stopped_") + GetParam().name);
  EXPECT_TRUE(told) << "her one stop ends the download while the server holds";
  if (!told) Keys({"Escape"});  // the wait that followed her stop
  ASSERT_TRUE(Shows("^信息$", 10));
  Keys({"Return"});
  EXPECT_TRUE(Gone("^信息$"));
  server_->SetSwitch("client/downloaddata.do", "hold=false");
  ExpectTheJobStopped(logged);
}

// Another program holds the lock of her local record (the test, by flock on its file) as she
// clicks 上报 over a contact she typed: the wait shows its words ("正在等待其他程序释放本地记录...",
// past where the submission's own words end) and its 取消, the main window is drawn again after
// another window covered it, and her stop ends the wait as cancelled: she reads so and where her
// figures are kept, and nothing arrives at the server. Let go, her next 上报 sends her contact.
class DesktopLockWaitTest : public DesktopStepsTest, public ::testing::WithParamInterface<StopKey> {
 protected:
  // Dark pixels in the part of a progress window's state line (3 to 187 dialog units across, 5 to
  // 13 down, a unit a third higher than wide, below the caption when there is one) from the given
  // pixel on, and around its 取消 (183 to 233 across, 59 to 73 down).
  int DarkInProgress(const std::string& window, int fromPixel, bool cancel) {
    const Box b = WindowBox(window);
    const double across = b.w / 239.0, down = across * 4 / 3;
    const int caption = std::max(0, b.h - static_cast<int>(82 * down));
    const int left = cancel ? static_cast<int>(183 * across) : fromPixel, right = static_cast<int>((cancel ? 233 : 187) * across);
    const int top = caption + static_cast<int>((cancel ? 59 : 5) * down), bottom = caption + static_cast<int>((cancel ? 73 : 13) * down);
    if (right <= left) return 0;
    const Spot saved = origin_;
    origin_ = {0, 0};
    const int dark = PixelsAround({b.x + (left + right) / 2, b.y + (top + bottom) / 2}, (right - left) / 2, (bottom - top) / 2,
                                  [](unsigned r, unsigned g, unsigned bl) { return r < 0x60 && g < 0x60 && bl < 0x60; });
    origin_ = saved;
    return dark;
  }
  // Whether a shown wait has words past where the submission's own ("正在上报数据请稍等...") end, 90
  // dialog units in, and its 取消.
  bool LockWaitShows() {
    const std::string ids = Run({"xdotool", "search", "--onlyvisible", "--name", text::GbkToUtf8("^请稍等")});
    for (size_t at = 0, end; (end = ids.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string id = ids.substr(at, end - at);
      const double across = WindowBox(id).w / 239.0;
      if (DarkInProgress(id, static_cast<int>(90 * across), false) > 10 && DarkInProgress(id, 0, true) > 10) return true;
    }
    return false;
  }
  // Covers the main window's cell around the spot with a white window of the test's own, then
  // takes it away: what shows there then is what the program drew again.
  void CoverAndUncover(Spot s) {
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = WhitePixel(probe_, DefaultScreen(probe_));
    const ::Window cover = XCreateWindow(probe_, DefaultRootWindow(probe_), origin_.x + s.x - 150, origin_.y + s.y - 40, 300,
                                         80, 0, CopyFromParent, InputOutput, CopyFromParent,
                                         CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(probe_, cover);
    XSync(probe_, False);
    EXPECT_TRUE(WaitFor([&] { return DarkAround(s) < 3; }, 5)) << "the cover shows";
    XDestroyWindow(probe_, cover);
    XSync(probe_, False);
  }
};

INSTANTIATE_TEST_SUITE_P(Roads, DesktopLockWaitTest,
                         ::testing::ValuesIn(StopKeys()), StopKeyName);

TEST_P(DesktopLockWaitTest, AWaitForAnotherProgramsHoldShowsItsWordsAndCancelAndStoppedSendsNothing) {
  ASSERT_NO_FATAL_FAILURE(OpenTheCompany());
  constexpr Spot kContact{324, 177};  // XXB B4
  Click(kContact);
  TypeWithTabs({"Li Si"});
  const std::string folder = root() + "/client/c/temp/brelkin/plugin/seen";
  std::filesystem::create_directories(folder);
  const int held = open((folder + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const int received = Received();
  Click(kSubmit);
  if (Shows("^请确定$", 3)) Keys({"Return"});  // the details' audit question
  const bool shows = WaitFor([&] { return LockWaitShows(); }, 8);
  Shot(std::string("lock_wait_") + GetParam().name);
  EXPECT_TRUE(shows) << "the wait's words and its 取消: " << Titles();
  CoverAndUncover(kUnitName);
  EXPECT_TRUE(WaitFor([&] { return DarkAround(kUnitName) > 20; }, 5)) << "the main window is drawn again";
  Shot(std::string("lock_wait_behind_") + GetParam().name);
  StopWork(GetParam(), Window("^请稍等"));
  const std::string said = ReadBox("^错误$", std::string("lock_wait_stopped_") + GetParam().name);
  EXPECT_NE(said.find(text::GbkToUtf8("上报已取消")), std::string::npos) << said;
  EXPECT_NE(said.find(text::GbkToUtf8("数据已经保存到本地")), std::string::npos) << said;
  EXPECT_TRUE(NoWorkWindowWithin(10));
  EXPECT_EQ(Received(), received) << "nothing she stopped arrives";

  close(held);
  Click(kSubmit);
  if (Shows("^请确定$", 3)) Keys({"Return"});
  const std::string outcome = ReadBox("^信息$", std::string("lock_wait_then_submitted_") + GetParam().name);
  EXPECT_NE(outcome.find(text::GbkToUtf8("成功上报数据")), std::string::npos) << outcome;
  EXPECT_NE(ServerHolds("XXB", {"B4"}).find("B4=Li Si;"), std::string::npos);
}

// The keys that close the long-text 信息 box, as those of its 确定.
class DesktopInfoBoxKeysTest : public DesktopStepsTest, public ::testing::WithParamInterface<const char*> {};

INSTANTIATE_TEST_SUITE_P(Keys, DesktopInfoBoxKeysTest, ::testing::Values("Return", "KP_Enter", "space"));

// A download the server refuses says why in the long-text 信息 box, which the key closes.
TEST_P(DesktopInfoBoxKeysTest, TheLongTextBoxClosesByTheKeysOfItsButton) {
  ASSERT_NO_FATAL_FAILURE(OpenTheCompany());
  RefuseDownloads(true);
  Click(kDownload);
  const std::string box = Window("^信息$");
  ASSERT_FALSE(box.empty()) << Titles();
  EXPECT_TRUE(WaitFor([&] { return DarkIn(box) > 10; }, 10)) << "the box is drawn";
  Keys({GetParam()});
  EXPECT_TRUE(Gone("^信息$")) << GetParam() << " leaves the box open";
  Shot(std::string("info_box_closed_by_") + GetParam());
  EXPECT_FALSE(Window(kCompanyTitle).empty()) << Titles();
}

// Another person submitted her company with a contact, a telephone number and the number of
// staff; she typed another contact. In the 数据合并 form she presses Home, Down five times, Space
// and Alt+O, meaning to take one of the other person's lines: the keys walk the list from its
// first line and tick that line alone. The server then holds her contact, and the other
// person's figure of that line.
TEST_F(DesktopStepsTest, TheMergeFormsKeysStartOnTheListsFirstLine) {
  ASSERT_NO_FATAL_FAILURE(OpenTheCompany());
  ASSERT_NO_FATAL_FAILURE(AnotherPersonSubmits(
      {"rpt=XXB;B4=Wang Min;B5=010-11112222;B6=91"}));
  constexpr Spot kContact{324, 177};  // XXB B4
  Click(kContact);
  TypeWithTabs({"Li Si"});
  Keys({"alt+f", "s"});
  if (Shows("^请确定$", 3)) Keys({"Return"});  // the details' audit question
  ASSERT_TRUE(Shows("^合并处理$")) << Titles();
  Keys({"m"});
  if (Shows("^信息$", 5)) Keys({"Return"});  // every difference is listed
  const std::string form = Window("^数据合并$");
  ASSERT_FALSE(form.empty()) << Titles();
  ASSERT_TRUE(WaitFor([&] { return DarkIn(form) > 200; }, 10)) << "the form is drawn";
  Shot("merge_form_keys_start");
  Keys({"Home", "Down", "Down", "Down", "Down", "Down", "space"});
  Shot("merge_form_line_ticked");
  Keys({"alt+o"});
  EXPECT_TRUE(Gone("^数据合并$"));
  // The merge ends the submission; she submits the merged figures.
  Keys({"alt+f", "s"});
  if (Shows("^请确定$", 3)) Keys({"Return"});
  EXPECT_TRUE(Shows("^信息$", 30)) << "the submission's outcome: " << Titles();
  Shot("merge_form_submitted");
  Keys({"Return"});
  // The list: XXB, then its B2 to B6, one a line: B6 is the fifth line down from the first.
  const std::string held = ServerHolds("XXB", {"B4", "B5", "B6"});
  EXPECT_NE(held.find("B4=Li Si;"), std::string::npos) << held;
  EXPECT_NE(held.find("B6=91;"), std::string::npos) << "the line ticked: " << held;
  EXPECT_EQ(held.find("B5=010-11112222;"), std::string::npos) << "lines not ticked are hers: " << held;
}

// She types the closing cash of the new month, exports it, adds 1000 to the closing cash in the
// workbook with 5,000 rows of sales and imports it back; Escape stops the calculation that follows
// the import (the sales' amounts). She
// reads that it stopped and that the figures are calculated again before they go; 上报 then
// sends the balance sheet whose closing total holds the 1000.
TEST_F(DesktopStepsTest, ACalculationStoppedAfterAnImportIsSaidAndDoneAgainBeforeTheFiguresGo) {
  UseOwnHome();
  ASSERT_NO_FATAL_FAILURE(OpenTheCompany());
  // December is new: she types the closing cash first.
  TypeClosingCash("5000");
  ASSERT_TRUE(WaitFor([&] { return DarkAround(kBalanceD8) > 20; })) << "the closing total follows";
  const std::string workbook =
      home_ + "/QYYB_" + text::GbkToUtf8("2024年12月") + "_" + text::GbkToUtf8("东方机械有限公司") + ".xlsx";
  Click(kExportButton);
  ASSERT_FALSE(Window("^另存为$").empty()) << "the export's save dialog";
  Keys({"Return"});
  ASSERT_TRUE(Appears(workbook)) << workbook;
  ASSERT_TRUE(Shows("^请确定$")) << "the export says where it went";
  Keys({"Tab", "Return"});  // without opening it
  ASSERT_TRUE(Gone("^请确定$"));
  ASSERT_NO_FATAL_FAILURE(ChangeWorkbook(workbook, 1000, 5000));

  Click(kImportButton);
  const std::string open = Window("^打开$");
  ASSERT_FALSE(open.empty()) << "the import's open dialog";
  // A double click on the workbook, the only file in the folder.
  const Spot mainOrigin = origin_;
  origin_ = ClientOrigin(open);
  Click({100, 80}, 2);
  origin_ = mainOrigin;
  // The import leaves the amounts, which the calculation gives, and asks about its log: 否.
  ASSERT_TRUE(Shows("^请确定$")) << "the import's question about its log: " << Titles();
  Shot("import_done");
  Keys({"alt+n"});
  // The calculation that follows the import shows its 取消; she presses Escape.
  const std::string calculating = Window("^正在");
  ASSERT_FALSE(calculating.empty()) << "the calculation's wait: " << Titles();
  Keys({"Escape"});
  const std::string said = ReadBox("^信息$", "import_calculation_stopped_told");
  EXPECT_NE(said.find(text::GbkToUtf8("计算已停止")), std::string::npos) << said;
  Click(kTabBalance);
  Shot("import_calculation_stopped");

  // 上报 calculates first (a while, on a loaded machine), then the audit asks.
  Click(kSubmit);
  ASSERT_TRUE(Shows("^(请确定|信息)$", 120)) << Titles();
  if (Shows("^请确定$", 1)) Keys({"Return"});
  const std::string outcome = ReadBox("^信息$", "import_then_submitted");
  EXPECT_NE(outcome.find(text::GbkToUtf8("成功上报数据")), std::string::npos) << outcome;
  const std::string held = ServerHolds("ZCFZ", {"D4", "D5", "D6", "D7", "D8"});
  double sum = 0, total = -1;
  for (const char* cell : {"D4", "D5", "D6", "D7"}) {
    const size_t at = held.find(std::string(cell) + "=");
    sum += at == std::string::npos ? 0 : std::atof(held.c_str() + at + 3);
  }
  if (const size_t at = held.find("D8="); at != std::string::npos) total = std::atof(held.c_str() + at + 3);
  EXPECT_DOUBLE_EQ(total, sum) << "the closing total sent is calculated: " << held;
}

}  // namespace
}  // namespace tw::testing::steps
