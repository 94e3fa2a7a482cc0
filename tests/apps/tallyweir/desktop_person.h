#pragma once
// A person at the desktop: a private X server, the loopback report server with the sample task
// published and the other units' figures preloaded, and the person's hands and eyes (windows
// found by name, clicks and keys through xdotool, pixels of the screen). The road test and the
// menu tests drive the real host program through it.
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
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/text/encoding.h"
#include "platform/text/win_path.h"
#include "platform/xls/workbook_reader.h"
#include "apps/tallyweir/sample_server.h"
#include "support/report_server_process.h"
#include "support/temp_root.h"
#include "support/test_paths.h"
#include "support/x_session.h"

// Last: Xlib's macros would break the headers above.
#include "support/x_screen.h"

namespace tw::testing {

// A place inside the main window's client area.
struct Spot {
  int x, y;
};
constexpr Spot kReportClose{1001, 67};  // the report area's close button
constexpr Spot kTabStrip{60, 680};      // the report's tab strip: its buttons and its first tab
constexpr Spot kBalanceTab{199, 680}, kClosingCash{465, 179};  // the balance sheet's tab, its ZCFZ D4

// How she stops a wait: by its keys (Escape, the Alt and letter of its 取消), or by 取消 with the
// mouse (no keys); every way, for the tests that take them as their parameter.
struct StopKey {
  const char* name;
  std::vector<std::string> keys;
};
inline std::vector<StopKey> StopKeys() {
  return {StopKey{"escape", {"Escape"}}, StopKey{"alt_c", {"alt+c"}}, StopKey{"mouse", {}}};
}
inline std::string StopKeyName(const ::testing::TestParamInfo<StopKey>& info) { return info.param.name; }

class DesktopRoadTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    std::string reason;
    if (!xvfb_.Start(&reason, 24, screenSize_)) GTEST_SKIP() << "no X server: " << reason;
    probe_ = XOpenDisplay(xvfb_.Display().c_str());
    ASSERT_NE(probe_, nullptr);
    // A look at a window that went meanwhile, or at a place off the screen, finds nothing; the
    // default handler would end the test program.
    XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    serverRoot_ = root() + "/server";
    tw::testing::PublishSample(serverRoot_);
    if (sampleOnly_) {
      server_ = std::make_unique<tw::testing::ReportServerProcess>(serverRoot_);
      return;
    }
    // A second task, so that the person picks the sample from the account's tasks.
    auto added = tw::testing::ReportServerProcess::Run({"--root", serverRoot_, "--add-task", std::string(TW_FIXTURES_DIR) + "/road"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    // The server lists an account only the tasks it has a unit in.
    const std::string published = added.out.substr(0, added.out.find(" published"));
    ASSERT_EQ(published.rfind("task ", 0), 0u) << added.out;
    tw::testing::ReportServerProcess::GrantUnits(serverRoot_, published.substr(5), "u1", {"U1"});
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

  // The program as the demo starts it, with the window and its cool bar.
  void StartLoggedIn() {
    setenv("TALLYWEIR_ROOT", (root() + "/client").c_str(), 1);
    const std::string url = server_->url();
    const std::string file = root() + "/start.txt";
    std::ofstream(file) << "@showCoolbar true\nSetServerUrl serverurl=" << url << "\nLoginTask taskid="
                        << kSampleTaskId << ";userid=u1;password=s3cret;btype=0\nInitPlugIn serverurl="
                        << url << ";taskid=" << kSampleTaskId
                        << ";taskpublishdate=" << SamplePublishDate(serverRoot_)
                        << ";bbq=202412--;userid=U1;btype=0;username=" << text::GbkToUtf8("东方机械有限公司")
                        << ";upid=G01;reginfo=\"userid=G01;btype=9;username=" << text::GbkToUtf8("东方机械集团")
                        << "\"\n"
                        << startAfter_;
    host_ = std::make_unique<XProgram>(
        std::vector<std::string>{TW_TALLYWEIR, "--desktop", "--commands", file}, xvfb_.Display());
    ASSERT_TRUE(host_->Started());
  }
  // The program started by commands that name the unit's group but not the registered unit (as
  // a host page may).
  void StartWithoutRegisteredUnit() {
    setenv("TALLYWEIR_ROOT", (root() + "/client").c_str(), 1);
    const std::string file = root() + "/start.txt";
    std::ofstream(file) << "@showCoolbar true\nSetServerUrl serverurl=" << server_->url() << "\nLoginTask taskid="
                        << kSampleTaskId << ";userid=u1;password=s3cret;btype=0\nInitPlugIn serverurl=" << server_->url()
                        << ";taskid=" << kSampleTaskId << ";taskpublishdate=" << SamplePublishDate(serverRoot_)
                        << ";bbq=202412--;userid=U1;btype=0;upid=G01;username=" << text::GbkToUtf8("东方机械有限公司")
                        << "\n";
    host_ = std::make_unique<XProgram>(std::vector<std::string>{TW_TALLYWEIR, "--desktop", "--commands", file},
                                       xvfb_.Display());
  }
  // The program logged in, the company's details shown.
  void OpenTheCompany() {
    StartLoggedIn();
    const std::string main = Window("^企业月报 - 东方机械有限公司（U1） - 2024年12月");
    ASSERT_FALSE(main.empty()) << (host_->Finished() ? host_->Output() : "no main window");
    FindReportWindow(main);
  }
  // Whether a window of the title (a GBK pattern) shows, waiting for it.
  bool Shows(const std::string& title, int seconds = 30) {
    return WaitFor([&] { return !Run({"xdotool", "search", "--onlyvisible", "--name", text::GbkToUtf8(title)}).empty(); },
                   seconds);
  }
  // She types the closing cash of the open month (the balance sheet's D4) and Enter.
  void TypeClosingCash(const std::string& figure) {
    Click(kBalanceTab);
    Click(kClosingCash);
    Type(figure);
    Keys({"Return"});
  }
  // A home folder of the test's own: the save and open dialogs start there.
  void UseOwnHome() {
    if (const char* home = std::getenv("HOME")) savedHome_ = home;
    home_ = root() + "/home";
    std::filesystem::create_directories(home_);
    setenv("HOME", home_.c_str(), 1);
  }
  // What a program that downloads U1's December answers to the commands, one result each ("?" for
  // one that answered nothing).
  std::vector<std::string> ServerAnswers(const std::vector<std::string>& commands) {
    std::vector<std::string> lines = SampleLogin(server_->url());
    lines.push_back("InitPlugIn serverurl=" + server_->url() + ";taskid=" + kSampleTaskId + ";taskpublishdate=" +
                    SamplePublishDate(serverRoot_) + ";bbq=202412--;userid=U1;btype=0;upid=G01;loaddata=true;username=" +
                    text::GbkToUtf8("东方机械有限公司"));
    lines.insert(lines.end(), commands.begin(), commands.end());
    const std::vector<std::string> output = RunHostProgram(root() + "/reader-" + std::to_string(++readers_), lines);
    std::vector<std::string> answers;
    for (const std::string& command : commands) {
      auto at = std::find(output.begin(), output.end(), "command: " + command);
      at = std::find_if(at, output.end(), [](const std::string& line) { return line.rfind("result: ", 0) == 0; });
      answers.push_back(at == output.end() ? "?" : at->substr(8));
    }
    return answers;
  }
  // What a program that downloads U1's December reads of the cells of a report: "cell=value;" each.
  std::string ServerHolds(const std::string& report, const std::vector<std::string>& cells) {
    std::vector<std::string> commands;
    for (const std::string& cell : cells) commands.push_back("GetCellValue rpt=" + report + ";cell=" + cell);
    const std::vector<std::string> answers = ServerAnswers(commands);
    std::string values;
    for (size_t i = 0; i < cells.size(); ++i) values += cells[i] + "=" + answers[i] + ";";
    return values;
  }
  // The text of the message box of the title that shows (its Ctrl+C), the box then closed by Enter.
  std::string ReadBox(const std::string& title, const std::string& shot) {
    const std::string box = Window(title);
    if (box.empty()) return "(no box " + title + ")";
    EXPECT_TRUE(WaitFor([&] { return DarkIn(box) > 10; }, 10)) << "the box is drawn";
    Shot(shot);
    Run({"xclip", "-selection", "clipboard", "/dev/null"});
    Keys({"ctrl+c"});
    std::string said;
    WaitFor([&] { return !(said = Clipboard()).empty(); }, 5);
    Keys({"Return"});
    EXPECT_TRUE(Gone(title));
    return said;
  }
  // Runs a program on the display to its end (bounded); answers its output.
  std::string Run(const std::vector<std::string>& argv) {
    const std::optional<std::string> output = RunToEnd(argv, xvfb_.Display());
    EXPECT_TRUE(output) << argv[0] << " did not run to its end";
    return output.value_or("");
  }
  // The tests call it as the fixture's own.
  static bool WaitFor(const std::function<bool()>& done, int seconds = 30) { return tw::testing::WaitFor(done, seconds); }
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
  // Clicks the spots and types the text while the program is held busy (stopped) for the first
  // 0.3 s: the clicks and the keys wait at the display, as they do on a loaded machine.
  void ClickAndTypeWhileBusy(const std::vector<Spot>& spots, const std::string& text) {
    ASSERT_EQ(kill(host_->Pid(), SIGSTOP), 0);
    for (Spot s : spots)
      Run({"xdotool", "mousemove", std::to_string(origin_.x + s.x), std::to_string(origin_.y + s.y), "click", "1"});
    XProgram typing({"xdotool", "type", "--delay", "20", text}, xvfb_.Display());
    usleep(300 * 1000);
    kill(host_->Pid(), SIGCONT);
    EXPECT_TRUE(WaitFor([&] { return typing.Finished(); }));
  }
  // Clicks a button of a message box by the mouse: the buttons (75 by 23, 8 apart) sit centred at
  // the bottom of its client area, 12 from the edge.
  void ClickBoxButton(const std::string& box, int index, int count) {
    const Box b = WindowBox(box);
    const int row = count * 75 + (count - 1) * 8;
    const int x = b.x + (b.w - row) / 2 + index * 83 + 37;
    const int y = b.y + b.h - 12 - 11;
    Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
  }
  // Clicks the 取消 button of a progress window: its template puts the button's middle at 208 of
  // 239 dialog units across and 66 of 82 down the client area, a unit a third higher than wide,
  // below the caption when there is one.
  // Stops the work the progress window shows, the way given.
  void StopWork(const StopKey& how, const std::string& window) {
    if (how.keys.empty()) ClickProgressCancel(window);
    else Keys(how.keys);
  }
  void ClickProgressCancel(const std::string& window) {
    const Box b = WindowBox(window);
    const double across = b.w / 239.0, down = across * 4 / 3;
    const int caption = std::max(0, b.h - static_cast<int>(82 * down));
    const int x = b.x + static_cast<int>(208 * across), y = b.y + caption + static_cast<int>(66 * down);
    Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
  }
  // Where a window (an id xdotool printed) shows on the screen and its size. Asked of the
  // display itself: xdotool counts a window that a window manager framed from the frame twice.
  struct Box {
    int x = 0, y = 0, w = 0, h = 0;
  };
  Box WindowBox(const std::string& id) {
    const ::Window xid = std::strtoul(id.c_str(), nullptr, 10);
    XWindowAttributes a;
    if (!xid || !XGetWindowAttributes(probe_, xid, &a)) return {};
    int x = 0, y = 0;
    ::Window child;
    XTranslateCoordinates(probe_, xid, DefaultRootWindow(probe_), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
  }
  // Whether the first window (an id xdotool printed) shows above the second: their frames when
  // a window manager framed them, in the root window's stacking order.
  bool StackedAbove(const std::string& upper, const std::string& lower) {
    auto frameOf = [&](::Window w) -> ::Window {
      for (int depth = 0; w && depth < 8; ++depth) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(probe_, w, &root, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        if (parent == root) return w;
        w = parent;
      }
      return 0;
    };
    const ::Window a = frameOf(std::strtoul(upper.c_str(), nullptr, 10));
    const ::Window b = frameOf(std::strtoul(lower.c_str(), nullptr, 10));
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!a || !b || !XQueryTree(probe_, DefaultRootWindow(probe_), &root, &parent, &children, &count)) return false;
    int ia = -1, ib = -1;  // bottom first
    for (unsigned i = 0; i < count; ++i) {
      if (children[i] == a) ia = static_cast<int>(i);
      if (children[i] == b) ib = static_cast<int>(i);
    }
    if (children) XFree(children);
    return ib >= 0 && ia > ib;
  }
  // The first window that shows the program at work (a progress window); '' when none shows.
  std::string WorkWindow() {
    const std::string ids = Run({"xdotool", "search", "--onlyvisible", "--name", text::GbkToUtf8("^(正在|请稍等)")});
    return ids.substr(0, ids.find('\n'));
  }
  // Whether every progress window has gone within the seconds.
  bool NoWorkWindowWithin(int seconds) {
    return WaitFor([&] { return WorkWindow().empty(); }, seconds);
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
  // The main window with the report in it as the person sees it: its tab strip drawn, no
  // window of the opening over it, and the page's start-up commands returned (it prints each
  // one's result). The title names the task while it is still being opened, and until the
  // start-up returns a click on the report reaches the window around it.
  void FindReportWindow(const std::string& id) {
    FindMainWindow(id);
    EXPECT_TRUE(WaitFor([&] { return DarkAround(kTabStrip, 40) > 20 && ShownWindows() == 1 && StartUpReturned(); }))
        << "the report shows";
  }
  // Whether every command the page gave has returned.
  bool StartUpReturned() {
    host_->Finished();  // reads what it printed so far
    const std::string& out = host_->Output();
    size_t given = 0, returned = 0;
    for (size_t at = 0; at < out.size(); at = out.find('\n', at) + 1) {
      given += out.compare(at, 9, "command: ") == 0;
      returned += out.compare(at, 8, "result: ") == 0;
      if (out.find('\n', at) == std::string::npos) break;
    }
    return given > 0 && given == returned;
  }
  Spot ClientOrigin(const std::string& id) {
    const Box b = WindowBox(id);
    return {b.x + 1, b.y + 1};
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
  // Where the text of the cell around the spot is with a caret blinking in it: the masks seen
  // over more than a blink's length, at either phase of the caret.
  std::set<std::string> TextMasks(Spot s) {
    std::set<std::string> masks;
    for (int i = 0; i < 12; ++i, usleep(100 * 1000)) masks.insert(TextMask(s));
    return masks;
  }
  // Whether the cell around the spot shows as one of the masks, waiting for it.
  bool ShowsAsOneOf(Spot s, const std::set<std::string>& masks, int seconds = 5) {
    return WaitFor([&] { return masks.count(TextMask(s)) > 0; }, seconds);
  }
  // Dark pixels (its text) in the top strip of a window.
  int DarkInTopStrip(const std::string& window) { return DarkIn(window, 8); }
  // Dark pixels in the middle of a window: its middle half across, a part of its height.
  int DarkIn(const std::string& window, int part = 2) {
    const Box b = WindowBox(window);
    const Spot saved = origin_;
    origin_ = {0, 0};
    const int dark = PixelsAround({b.x + b.w / 2, b.y + b.h / part}, b.w / 2 - 2, b.h / part - 1,
                                  [](unsigned r, unsigned g, unsigned bl) { return r < 0x60 && g < 0x60 && bl < 0x60; });
    origin_ = saved;
    return dark;
  }
  // Red pixels (the audit's mark) inside the cell around the spot.
  int RedAround(Spot s) {
    return PixelsAround(s, 55, 9, [](unsigned r, unsigned g, unsigned b) { return r > 0xC0 && g < 0x40 && b < 0x40; });
  }
  // A file appearing (a local path), waited for.
  static bool Appears(const std::string& file) { return WaitFor([&] { return std::filesystem::exists(file) && std::filesystem::file_size(file) > 0; }); }

  void Shot(const std::string& name) { tw::testing::SaveDisplayShot(probe_, name); }
  int Received() {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(serverRoot_ + "/received"), std::filesystem::directory_iterator()));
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
  std::string screenSize_;  // set before SetUp for a screen other than the usual one
  bool sampleOnly_ = false;  // set before SetUp: the sample task alone on the server, no unit's figures
  std::string startAfter_;   // set before StartLoggedIn: command lines the page gives after the opening
  Display* probe_ = nullptr;
  std::string home_;
  std::optional<std::string> savedHome_;
  std::string serverRoot_;
  std::unique_ptr<tw::testing::ReportServerProcess> server_;
  std::unique_ptr<XProgram> host_;
  Spot origin_{0, 0};
  int readers_ = 0;  // the programs that read the server back
};


}  // namespace tw::testing
