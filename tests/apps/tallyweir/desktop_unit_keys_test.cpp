// The unit tree by the keys, the real host program on a private X server against the loopback
// report server: the arrows move through the units without opening any (the server is asked
// nothing), Enter opens the one chosen, Escape leaves the open one shown, and a click opens the
// unit clicked. A unit opened after figures were typed for the company shows its own figures
// (the server's, or the ones it starts from), never the company's, and the server keeps its
// own. Keys typed at once behind the input that gives the tree the keys all go to the tree, none
// to the report. Screenshots go to $TW_DESKTOP_SHOTS.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "apps/tallyweir/sample_server.h"
#include "platform/text/encoding.h"

// Last: Xlib's macros would break the headers above.
#include "apps/tallyweir/desktop_person.h"

namespace tw::testing::unit_keys {
namespace {

// The unit tree's rows (client coordinates) and, right of the tree, the report's tabs.
constexpr Spot kTreeGroup{110, 65}, kTreeFirst{123, 85}, kTreeSecond{123, 105};
constexpr int kShift = 178;
constexpr Spot kTabXxb{120 + kShift, 680}, kTabBalance{199 + kShift, 680};
constexpr Spot kBalanceTotal{55 + kShift, 279};  // "资产总计" on the balance sheet, blank below the details
// The unit's details (XXB) where their texts are, right of the tree: code, contact, phone (left
// aligned) and staff (right aligned).
constexpr Spot kCode{230 + kShift, 151}, kContact{230 + kShift, 177}, kPhone{230 + kShift, 203}, kStaff{432 + kShift, 228};
constexpr Spot kContactAlone{230, 177};  // the contact before the tree shows

const char* const kCompanyTitle = "^企业月报 - 东方机械有限公司（U1） - 2024年12月";
const char* const kOtherTitle = "^企业月报 - 东方精工有限公司（U2） - 2024年12月";
const char* const kGroupTitle = "^企业月报 - 东方机械集团（G01） - 2024年12月";

class DesktopUnitKeysTest : public DesktopRoadTest {
 protected:
  void Open() {
    StartLoggedIn();
    const std::string main = Window(kCompanyTitle);
    ASSERT_FALSE(main.empty()) << (host_->Finished() ? host_->Output() : Run({"xdotool", "search", "--name", "."}));
    FindReportWindow(main);
  }
  bool Shows(const std::string& title) {
    return !Run({"xdotool", "search", "--onlyvisible", "--name", text::GbkToUtf8(title)}).empty();
  }
  // 打开单位 from the 文件 menu: the tree shows the group and both companies.
  void ShowTree() {
    Keys({"alt+f", "o"});
    ASSERT_TRUE(WaitFor([&] { return DarkAround(kTreeGroup, 60) > 40 && DarkAround(kTreeSecond, 60) > 40; })) << "the tree";
  }
  // Whether the row shows chosen in the tree that has the keys (white on blue).
  bool Chosen(Spot row) {
    return PixelsAround(row, 40, 6, [](unsigned r, unsigned, unsigned b) { return b > 0xC0 && r < 0x80; }) > 200;
  }
  // The requests the server took since the log had the size (its test switches left out).
  int RequestsSince(size_t logSize) {
    const std::string log = server_->Log().substr(logSize);
    int n = 0;
    for (size_t at = 0; (at = log.find(" /client/", at)) != std::string::npos; ++at) ++n;
    return n;
  }
  // Opens the window of the title, answering 是 when the download first asks about the figures
  // typed.
  bool Opens(const std::string& title) {
    if (!WaitFor([&] { return Shows(title) || Shows("^请确定$"); })) return false;
    if (!Shows(title)) {
      Keys({"y"});
      if (!Gone("^请确定$")) return false;
    }
    return !Window(title).empty();
  }
  // Whether the report's cursor (its blue frame) stands on the cell around the spot.
  bool CursorOn(Spot cell) {
    return PixelsAround(cell, 55, 13, [](unsigned r, unsigned g, unsigned b) { return b > 0xC0 && r < 0x40 && g < 0x40; }) > 100;
  }
  // The unit's details as they show: code, contact, phone.
  std::vector<std::string> Details() { return {TextMask(kCode), TextMask(kContact), TextMask(kPhone)}; }
  // What the server holds of the unit's details for December: contact, phone, staff, as a
  // second control downloads them.
  std::string ServerDetails(const std::string& unit) {
    std::vector<std::string> lines = SampleLogin(server_->url());
    lines.push_back("InitPlugIn serverurl=" + server_->url() + ";taskid=" + kSampleTaskId + ";taskpublishdate=" +
                    SamplePublishDate(serverRoot_) + ";bbq=202412--;userid=" + unit + ";btype=0;upid=G01;username=" + unit);
    lines.push_back("loadData bbq=202412--;userid=" + unit + ";btype=0");
    for (const char* cell : {"B4", "B5", "B6"}) lines.push_back(std::string("GetCellValue rpt=XXB;cell=") + cell);
    std::string details;
    for (const std::string& line : RunHostProgram(root() + "/second-control-" + unit, lines))
      if (line.rfind("result: ", 0) == 0 && line.size() > 8) details += line.substr(8) + "|";
    return details;
  }
};

// Down over every unit and back up to the group: nothing opens and the server hears nothing;
// Enter opens the unit the keys stopped at. Escape after the arrows keeps the open unit, and a
// click on the unit the keys chose opens it.
TEST_F(DesktopUnitKeysTest, TheArrowsOpenNoUnitAndEnterOpensTheOneChosen) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(ShowTree());
  const size_t logSize = server_->Log().size();
  const std::vector<std::string> company = Details();

  Keys({"Down", "Down", "Up", "Up", "Down", "Down"});
  ASSERT_TRUE(WaitFor([&] { return Chosen(kTreeSecond); }, 10)) << "the keys stopped at U2";
  Shot("unit_keys_arrows");
  EXPECT_TRUE(Shows(kCompanyTitle)) << "U1 stays open";
  EXPECT_EQ(Details(), company) << "U1's details stay";
  EXPECT_EQ(RequestsSince(logSize), 0) << server_->Log().substr(logSize);

  Keys({"Return"});
  ASSERT_TRUE(Opens(kOtherTitle)) << "Enter opens U2";
  EXPECT_TRUE(WaitFor([&] { return Details() != company; }, 10)) << "U2's details";
  Shot("unit_keys_enter");
  const std::vector<std::string> other = Details();
  const int opened = RequestsSince(logSize);
  EXPECT_GT(opened, 0) << "U2's figures came from the server";

  // Up to the company, then Escape: U2 stays open and shown in the tree.
  Keys({"alt+f", "o"});
  Keys({"Up"});
  ASSERT_TRUE(WaitFor([&] { return Chosen(kTreeFirst); }, 10)) << "the keys chose U1";
  Keys({"Escape"});
  EXPECT_TRUE(WaitFor([&] { return !Chosen(kTreeFirst); }, 10)) << "Escape hands the keys back";
  Keys({"alt+f", "o"});
  EXPECT_TRUE(WaitFor([&] { return Chosen(kTreeSecond); }, 10)) << "the tree shows the open unit again";
  EXPECT_TRUE(Shows(kOtherTitle));
  EXPECT_EQ(Details(), other);

  // Up to the company again, and a click on it: it opens from what the program holds.
  Keys({"Up"});
  ASSERT_TRUE(WaitFor([&] { return Chosen(kTreeFirst); }, 10)) << "the keys chose U1";
  Click(kTreeFirst);
  EXPECT_FALSE(Window(kCompanyTitle).empty()) << "the click opens U1";
  EXPECT_TRUE(WaitFor([&] { return Details() == company; }, 10)) << "U1's details";
  EXPECT_EQ(RequestsSince(logSize), opened) << server_->Log().substr(logSize);
  Shot("unit_keys_click");
}

// Keys typed at once behind the input that gives the tree the keys: that input (keys of a menu,
// or a click on the tool button), xdotool's pause between the keys, whether the tree showed
// already (the keys handed back to the report), and how the server answers the first question
// about the other company's figures.
struct Burst {
  const char* name;
  std::vector<std::string> show;  // keys; none: the tool button 打开单位
  int delay;                      // ms
  bool shown = false;
  const char* fields = "";  // the switch of the download path
};

class DesktopTreeKeysTest : public DesktopUnitKeysTest, public ::testing::WithParamInterface<Burst> {};

constexpr Spot kTreeButton{13, 41};  // the tool bar's 打开单位

// The cursor on the company's contact; then, at once behind the input that gives the tree the
// keys, a letter no unit begins with, Down and Enter. The tree takes them all, in order: the other
// company opens with its own details, the cursor where it stood. None reached the report: the
// company's figures are as they were (leaving it asks nothing, and back in it its contact shows
// as before) and the server holds both companies' details as they were. A download that fails
// first leaves the company open as it was and the keys in the tree, where Enter opens the other
// company once the server answers.
TEST_P(DesktopTreeKeysTest, KeysTypedAtOnceAfterTheTreeShowsGoToTheTree) {
  const Burst& burst = GetParam();
  const std::string companyHeld = ServerDetails("U1"), otherHeld = ServerDetails("U2");
  ASSERT_NO_FATAL_FAILURE(Open());
  Click({kContactAlone.x + 50, kContactAlone.y});
  const std::string contact = TextMask(kContactAlone);
  if (burst.shown) {
    ASSERT_NO_FATAL_FAILURE(ShowTree());
    Keys({"Escape"});
    ASSERT_TRUE(WaitFor([&] { return !Chosen(kTreeFirst); }, 10)) << "Escape hands the keys back";
  }
  if (*burst.fields) server_->SetSwitch("client/downloaddata.do", burst.fields);

  std::vector<std::string> argv{"xdotool"};
  if (burst.show.empty())
    argv.insert(argv.end(), {"mousemove", std::to_string(origin_.x + kTreeButton.x), std::to_string(origin_.y + kTreeButton.y), "click", "1"});
  argv.insert(argv.end(), {"key", "--delay", std::to_string(burst.delay)});
  argv.insert(argv.end(), burst.show.begin(), burst.show.end());
  argv.insert(argv.end(), {"x", "Down", "Return"});
  Run(argv);
  if (*burst.fields) {
    const std::string box = Window("^信息$");
    ASSERT_FALSE(box.empty()) << "the person reads why the unit did not open";
    Keys({"alt+o"});
    ASSERT_TRUE(Gone("^信息$"));
    EXPECT_TRUE(Shows(kCompanyTitle)) << "the company stays open";
    EXPECT_TRUE(WaitFor([&] { return TextMask(kContact) == contact; }, 10)) << "the company's contact";
    EXPECT_TRUE(CursorOn(kContact)) << "the cursor stays";
    server_->SetSwitch("client/downloaddata.do", "clear=1");
    Keys({"Down", "Return"});
  }
  const bool arrived = WaitFor([&] { return Shows(kOtherTitle) || Shows("^请确定$"); });
  Shot(std::string("tree_keys_") + burst.name);
  ASSERT_TRUE(arrived) << "the other company opens";
  EXPECT_FALSE(Shows("^请确定$")) << "a key reached the company's figures";
  ASSERT_TRUE(Opens(kOtherTitle));
  ASSERT_TRUE(WaitFor([&] { return DarkAround(kCode) > 20 && DarkAround(kStaff, 30) > 5; }, 10)) << "the details show";
  const std::vector<std::string> other = Details();
  EXPECT_TRUE(CursorOn(kContact)) << "the cursor stays on the contact";
  EXPECT_FALSE(CursorOn(kPhone));

  Click(kTreeFirst);
  ASSERT_TRUE(WaitFor([&] { return Shows(kCompanyTitle) || Shows("^请确定$"); })) << "the company opens again";
  EXPECT_FALSE(Shows("^请确定$")) << "a key reached the other company's figures";
  ASSERT_TRUE(Opens(kCompanyTitle));
  EXPECT_TRUE(WaitFor([&] { return TextMask(kContact) == contact; }, 10)) << "the company's contact as it was";
  EXPECT_NE(Details(), other) << "the other company showed the company's details";
  EXPECT_EQ(ServerDetails("U1"), companyHeld);
  EXPECT_EQ(ServerDetails("U2"), otherHeld);
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, DesktopTreeKeysTest,
    ::testing::Values(Burst{"file_menu_0ms", {"alt+f", "o"}, 0}, Burst{"file_menu_2ms", {"alt+f", "o"}, 2},
                      Burst{"file_menu_5ms", {"alt+f", "o"}, 5}, Burst{"view_menu_0ms", {"alt+v", "u", "t"}, 0},
                      Burst{"tool_button_0ms", {}, 0}, Burst{"file_menu_tree_shown_0ms", {"alt+f", "o"}, 0, true},
                      Burst{"file_menu_server_busy", {"alt+f", "o"}, 0, false, "busy=true"}),
    [](const ::testing::TestParamInfo<Burst>& info) { return std::string(info.param.name); });

// A road to another unit from the company, in the tree: keys typed there, or (none) a click.
struct Road {
  const char* name;
  std::vector<std::string> keys;
  Spot row;
  const char* title;
};

class DesktopUnitRoadTest : public DesktopUnitKeysTest, public ::testing::WithParamInterface<Road> {};

// Figures typed for the company, the last one still in its editor, then another unit opened:
// by the keys the other company (the server holds its December figures) or the group (the
// server holds none: it starts from its November details), or the group by a click. The unit
// shows its own details, also when they are drawn again; the company keeps its own; nothing
// reaches the server, which keeps the other company's details as they were.
TEST_P(DesktopUnitRoadTest, AUnitOpenedAfterFiguresWereTypedShowsItsOwnFigures) {
  const Road& road = GetParam();
  const int received = Received();
  ASSERT_NO_FATAL_FAILURE(Open());
  Click({kContactAlone.x + 50, kContactAlone.y});
  const std::string before = TextMask(kContactAlone);
  Type("Zhao Yi\t010-11112222\t92");
  ASSERT_TRUE(WaitFor([&] { return TextMask(kContactAlone) != before; }, 10)) << "the contact typed";
  ASSERT_NO_FATAL_FAILURE(ShowTree());
  const std::vector<std::string> company = Details();

  if (road.keys.empty()) Click(road.row);
  else Keys(road.keys);
  ASSERT_TRUE(Opens(road.title));
  ASSERT_TRUE(WaitFor([&] { return DarkAround(kCode) > 20 && DarkAround(kStaff, 30) > 5; }, 10)) << "the details show";
  Shot(std::string("unit_road_") + road.name);
  const std::vector<std::string> shown = Details();
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_NE(shown[i], company[i]) << "detail " << i << " is the company's";
  const std::string staff = TextMask(kStaff);
  // Drawn again after another report: the same.
  Click(kTabBalance);
  ASSERT_TRUE(WaitFor([&] { return DarkAround(kBalanceTotal, 30) > 20; }, 10)) << "the balance sheet";
  Click(kTabXxb);
  ASSERT_TRUE(WaitFor([&] { return DarkAround(kBalanceTotal, 30) == 0 && DarkAround(kCode) > 20; }, 10)) << "the details again";
  EXPECT_EQ(Details(), shown) << "the details drawn again differ from those first shown";
  EXPECT_EQ(TextMask(kStaff), staff);

  // Back to the company: its typed figures, the staff typed last among them (drawn as a cell
  // now, in its editor before) other than the unit's.
  Click(kTreeFirst);
  ASSERT_TRUE(Opens(kCompanyTitle));
  EXPECT_TRUE(WaitFor([&] { return Details() == company; }, 10)) << "the company's details";
  Shot(std::string("unit_road_back_") + road.name);
  EXPECT_TRUE(DarkAround(kStaff, 30) > 5 && TextMask(kStaff) != staff) << "the company's staff";
  EXPECT_EQ(Received(), received) << "nothing was submitted";
  EXPECT_EQ(ServerDetails("U2"), text::GbkToUtf8("李强|010-82605678|43|"));
}

INSTANTIATE_TEST_SUITE_P(Roads, DesktopUnitRoadTest,
                         ::testing::Values(Road{"other_by_keys", {"Down", "Return"}, kTreeSecond, kOtherTitle},
                                           Road{"group_by_keys", {"Up", "Return"}, kTreeGroup, kGroupTitle},
                                           Road{"group_by_click", {}, kTreeGroup, kGroupTitle}),
                         [](const ::testing::TestParamInfo<Road>& info) { return std::string(info.param.name); });

// How the server fails the question whether it holds the other company's December figures.
struct Failure {
  const char* name;
  const char* fields;  // the switch of the download path
};

class DesktopUnitFailureTest : public DesktopUnitKeysTest, public ::testing::WithParamInterface<Failure> {};

// The server fails while the other company is being opened by the keys: it stays closed (not
// opened empty over the figures the server holds), the person reads why, and the company stays
// open with its own details. Once the server answers again Enter opens the other company, and
// the server still holds its details as they were.
TEST_P(DesktopUnitFailureTest, AUnitTheServerCannotTellAboutStaysClosed) {
  const int received = Received();
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(ShowTree());
  const std::vector<std::string> company = Details();

  server_->SetSwitch("client/downloaddata.do", GetParam().fields);
  Keys({"Down", "Return"});
  const std::string box = Window("^信息$");
  Shot(std::string("unit_failure_") + GetParam().name);
  EXPECT_FALSE(box.empty()) << "the person reads why the unit did not open";
  EXPECT_TRUE(Shows(kCompanyTitle)) << "the company stays open";
  EXPECT_FALSE(Shows(kOtherTitle));
  if (!box.empty()) {
    Keys({"alt+o"});  // its 确定: the keys are in the message's text
    ASSERT_TRUE(Gone("^信息$"));
  }
  EXPECT_TRUE(WaitFor([&] { return Details() == company; }, 10)) << "the company's details";
  EXPECT_TRUE(WaitFor([&] { return Chosen(kTreeFirst); }, 10)) << "the tree shows the open unit";

  server_->SetSwitch("client/downloaddata.do", "clear=1");
  Keys({"Down", "Return"});
  ASSERT_TRUE(Opens(kOtherTitle)) << "Enter opens the other company";
  EXPECT_TRUE(WaitFor([&] { return DarkAround(kCode) > 20 && Details() != company; }, 10)) << "its own details";
  Shot(std::string("unit_failure_then_") + GetParam().name);
  EXPECT_EQ(Received(), received) << "nothing was submitted";
  EXPECT_EQ(ServerDetails("U2"), text::GbkToUtf8("李强|010-82605678|43|"));
}

INSTANTIATE_TEST_SUITE_P(Failures, DesktopUnitFailureTest,
                         ::testing::Values(Failure{"busy", "busy=true"}, Failure{"status_500", "status=500"}),
                         [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw::testing::unit_keys
