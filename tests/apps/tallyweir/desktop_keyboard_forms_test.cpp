// The file dialogs, the print settings, the print preview and the print form by the keyboard
// alone: the real host program on a private X server, no mouse event at all. A name typed in a
// file dialog is the name taken; the settings' pages turn and their fields take letters; the
// preview scrolls, closes and presses its buttons by keys; the arrows choose among radio
// buttons. Screenshots go to $TW_DESKTOP_SHOTS.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/text/encoding.h"

// Last: Xlib's macros would break the headers above.
#include "apps/tallyweir/desktop_person.h"

namespace tw::testing::keyboard_forms {
namespace {

namespace fs = std::filesystem;

class DesktopKeyboardFormsTest : public DesktopRoadTest {
 protected:
  // The program logged in, its files in a home of the test's own; answers its main window.
  std::string StartAtHome() {
    if (const char* home = std::getenv("HOME")) savedHome_ = home;
    home_ = root() + "/home";
    fs::create_directories(home_);
    setenv("HOME", home_.c_str(), 1);
    StartLoggedIn();
    const std::string main = Window("^企业月报 - 东方机械有限公司（U1） - 2024年12月");
    if (!main.empty()) FindReportWindow(main);
    return main;
  }
  bool Shows(const std::string& title, int seconds = 30) {
    return WaitFor([&] { return !Run({"xdotool", "search", "--onlyvisible", "--name", text::GbkToUtf8(title)}).empty(); },
                   seconds);
  }
  // The audit's question before printing, when the figures do not pass: no results wanted.
  void NoAuditResults() {
    if (Shows("^请确定$", 3)) {
      Keys({"Escape"});
      EXPECT_TRUE(Gone("^请确定$"));
    }
  }
  // Whether the screen pixel is the paper's white.
  bool White(int x, int y) {
    XImage* image = XGetImage(probe_, DefaultRootWindow(probe_), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return false;
    const bool white = (XGetPixel(image, 0, 0) & 0xFFFFFF) == 0xFFFFFF;
    XDestroyImage(image);
    return white;
  }
  // How many pixels of the window's column are white: more as the paper scrolls up over the
  // grey above it.
  int WhiteInColumn(const Box& b, int x) {
    XImage* image = XGetImage(probe_, DefaultRootWindow(probe_), b.x + x, b.y, 1, b.h, AllPlanes, ZPixmap);
    if (!image) return 0;
    int white = 0;
    for (int y = 0; y < b.h; ++y) white += (XGetPixel(image, 0, y) & 0xFFFFFF) == 0xFFFFFF ? 1 : 0;
    XDestroyImage(image);
    return white;
  }
};

// The same on a wider screen.
class DesktopKeyboardFormsWideTest : public DesktopKeyboardFormsTest {
 protected:
  DesktopKeyboardFormsWideTest() { screenSize_ = "1280x800"; }
};

// 导出到Excel's 另存为 starts in the file name with the proposed name selected: "mybook" and
// Enter write mybook.xlsx. 从Excel导入's 打开 starts there too: the path typed opens that
// workbook. At 1280x800, where the labels once were cut.
TEST_F(DesktopKeyboardFormsWideTest, AFileDialogTakesTheNameTypedAtOnce) {
  ASSERT_FALSE(StartAtHome().empty()) << (host_->Finished() ? host_->Output() : "no main window");
  Keys({"alt+f", "e"});
  ASSERT_TRUE(Shows("^另存为$")) << "the export's save dialog";
  Shot("forms_save_dialog_1280");
  Type("mybook");
  Keys({"Return"});
  const std::string book = home_ + "/mybook.xlsx";
  ASSERT_TRUE(Appears(book)) << Run({"ls", home_});
  ASSERT_TRUE(Shows("^请确定$")) << "the export says where it went";
  Keys({"alt+n"});
  EXPECT_TRUE(Gone("^请确定$"));

  Keys({"alt+f", "i"});
  ASSERT_TRUE(Shows("^打开$")) << "the import's open dialog";
  Shot("forms_open_dialog_1280");
  Type(book);
  Keys({"Return"});
  // The workbook's figures come in: the import says so.
  ASSERT_TRUE(Shows("^信息$")) << "the workbook typed was opened: " << Run({"xdotool", "search", "--onlyvisible", "--name", "."});
  Shot("forms_imported_1280");
  Keys({"Return"});
  EXPECT_TRUE(Gone("^信息$"));
}

// 打印设置's fields by letters, its pages by Ctrl+Tab and Ctrl+Page Down; the preview scrolls
// by Page Down, goes round its lists by Tab, opens the settings by Alt+S and closes by Escape.
TEST_F(DesktopKeyboardFormsTest, ThePrintSettingsAndThePreviewByTheKeys) {
  const std::string main = StartAtHome();
  ASSERT_FALSE(main.empty()) << (host_->Finished() ? host_->Output() : "no main window");

  // The preview: a portrait page taller than the window, scrolled a page down.
  Keys({"alt+f", "v"});
  const std::string preview = Window("^打印预览$");
  ASSERT_FALSE(preview.empty()) << "the preview";
  const Box b = WindowBox(preview);
  const int column = b.w / 2 + 300;  // on the paper, right of the tool bar's buttons
  // The portrait paper on the grey, once it stands still: grey right of it.
  int white = 0;
  ASSERT_TRUE(WaitFor([&] {
    const int before = WhiteInColumn(b, column);
    usleep(300 * 1000);
    white = WhiteInColumn(b, column);
    return white == before && white > b.h / 3 && !White(b.x + b.w - 40, b.y + b.h / 2);
  })) << "a portrait page with grey right of it";
  Shot("forms_preview");
  Keys({"Next"});
  EXPECT_TRUE(WaitFor([&] { return WhiteInColumn(b, column) > white + 20; }, 10)) << "Page Down scrolls the page up";
  Keys({"Tab"});
  Shot("forms_preview_tab");
  Keys({"Tab", "Tab"});

  // 设置 by its letter: 横向 by the arrow in 方向's group, then the margins' page by Ctrl+Tab,
  // its first field's text selected and typed over.
  Keys({"alt+s"});
  ASSERT_TRUE(Shows("^打印设置$")) << "the settings from the preview";
  Keys({"alt+o", "Down"});
  Shot("forms_print_set_page");
  Keys({"ctrl+Tab"});
  Type("60");
  Shot("forms_print_set_margins");
  Keys({"Return"});
  EXPECT_TRUE(Gone("^打印设置$"));
  EXPECT_TRUE(WaitFor([&] { return White(b.x + b.w - 40, b.y + b.h / 2); }, 10)) << "the page turned to landscape";
  Shot("forms_preview_landscape");
  Keys({"Escape"});
  EXPECT_TRUE(Gone("^打印预览$")) << "Escape closes the preview";

  // The settings from the menu: Ctrl+Page Down turns to the margins, whose first field holds
  // the figure typed, selected.
  Keys({"alt+f", "t"});
  ASSERT_TRUE(Shows("^打印设置$")) << "the settings from the menu";
  Keys({"ctrl+Next", "ctrl+c"});
  EXPECT_TRUE(WaitFor([&] { return Clipboard() == "60"; }, 10)) << Clipboard();
  Keys({"Escape"});
  EXPECT_TRUE(Gone("^打印设置$"));
}

// In 打印, the arrows choose within 页码范围's group: Alt+A, Down, Down chooses 页码范围, whose
// field then asks to be filled and takes the page typed.
TEST_F(DesktopKeyboardFormsTest, TheArrowsChooseAmongThePrintFormsRadioButtons) {
  ASSERT_FALSE(StartAtHome().empty()) << (host_->Finished() ? host_->Output() : "no main window");
  Keys({"alt+f", "p"});
  NoAuditResults();
  ASSERT_TRUE(Shows("^打印$")) << "the print form";
  Keys({"alt+a", "Down", "Down"});
  Shot("forms_print_range_chosen");
  Keys({"Return"});
  ASSERT_TRUE(Shows("^信息$", 10)) << "an empty range is asked for; the form printed instead: "
                                    << Run({"xdotool", "search", "--onlyvisible", "--name", "."});
  Keys({"Return"});
  EXPECT_TRUE(Gone("^信息$"));
  Keys({"Tab"});
  Type("1");
  Shot("forms_print_range_typed");
  Keys({"Return"});
  ASSERT_TRUE(Shows("^打印到PDF文件$")) << "the save dialog";
  Keys({"Return"});
  EXPECT_TRUE(Gone("^打印到PDF文件$"));
  EXPECT_TRUE(WaitFor([&] {
    for (const auto& entry : fs::directory_iterator(home_))
      if (entry.path().extension() == ".pdf" && fs::file_size(entry.path()) > 0) return true;
    return false;
  })) << Run({"ls", home_});
}

}  // namespace
}  // namespace tw::testing::keyboard_forms
