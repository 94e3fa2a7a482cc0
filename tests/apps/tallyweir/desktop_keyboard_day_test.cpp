// A day at the desktop by the keyboard alone: no mouse event at all, only keys and typing. The
// real host program on a private X server opens the other company from the unit tree, types
// figures, calculates, audits, submits, downloads, prints to a PDF file, exports, imports and
// finds and replaces, every command from the menus by Alt and the items' letters. After each
// box, dialog and menu the keys go back to the report: a figure typed then lands in its cell.
// Screenshots go to $TW_DESKTOP_SHOTS.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/text/encoding.h"
#include "support/pdf_tools.h"

// Last: Xlib's macros would break the headers above.
#include "apps/tallyweir/desktop_person.h"

namespace tw::testing::keyboard_day {
namespace {

namespace fs = std::filesystem;

// With the unit tree shown the report sits right of it (client coordinates).
constexpr int kShift = 178;
constexpr Spot kTreeGroup{110, 65}, kTreeSecond{123, 105};
constexpr Spot kBalanceCaption{55 + kShift, 279};  // "资产总计"

// A cell of the balance sheet by its column (C: opening, D: closing) and row (4 to 13).
Spot Cell(char column, int row) { return {(column == 'C' ? 335 : 465) + kShift, 179 + 25 * (row - 4)}; }

class DesktopKeyboardDayTest : public DesktopRoadTest {
 protected:
  // Whether a box of that title shows; waits for it.
  bool Shows(const std::string& title, int seconds = 30) {
    return WaitFor([&] { return !Run({"xdotool", "search", "--onlyvisible", "--name", text::GbkToUtf8(title)}).empty(); },
                   seconds);
  }
  // The audit's question after a calculation or before a submission, when the figures do not
  // pass: answered by the key.
  void AnswerAuditQuestion(const std::string& key) {
    if (Shows("^请确定$", 3)) {
      Keys({key});
      EXPECT_TRUE(Gone("^请确定$"));
    }
  }
  // The keys are the report's again: a figure typed into the cell the cursor stands on (and
  // Tab) shows there.
  void ExpectTypingLands(char column, int row, const std::string& shot) {
    const std::string before = TextMask(Cell(column, row));
    Type(std::to_string(row * 1000 + (column - 'A')) + "\t");
    EXPECT_TRUE(WaitFor([&] { return TextMask(Cell(column, row)) != before; }, 10)) << "typed into " << column << row << " (" << shot << ")";
    Shot(shot);
  }
  // The program started and the balance sheet opened from the menu by the keys, the unit tree
  // not shown; typing starts in its first cell, C4.
  void OpenTheBalanceSheet() {
    StartLoggedIn();
    const std::string main = Window("^企业月报 - 东方机械有限公司（U1） - 2024年12月");
    ASSERT_FALSE(main.empty()) << (host_->Finished() ? host_->Output() : Run({"xdotool", "search", "--name", "."}));
    FindReportWindow(main);
    Keys({"alt+v", "r"});
    Keys({"Down", "Return"});
    ASSERT_TRUE(WaitFor([&] { return DarkAround(WithoutTree(kBalanceCaption), 30) > 20; })) << "the balance sheet";
  }
  // Where a spot of the report is when the unit tree does not show.
  static Spot WithoutTree(Spot s) { return {s.x - kShift, s.y}; }
};

TEST_F(DesktopKeyboardDayTest, APersonWorksTheDayByTheKeysAlone) {
  if (const char* home = std::getenv("HOME")) savedHome_ = home;
  home_ = root() + "/home";
  fs::create_directories(home_);
  setenv("HOME", home_.c_str(), 1);
  StartLoggedIn();
  const std::string main = Window("^企业月报 - 东方机械有限公司（U1） - 2024年12月");
  ASSERT_FALSE(main.empty()) << (host_->Finished() ? host_->Output() : Run({"xdotool", "search", "--name", "."}));
  FindReportWindow(main);
  Shot("day_start");

  // 打开单位: the tree takes the keys; Down from the open company chooses the other one and
  // Enter opens it, handing the keys back to the report.
  Keys({"alt+f", "o"});
  EXPECT_TRUE(WaitFor([&] { return DarkAround(kTreeGroup, 60) > 40 && DarkAround(kTreeSecond, 60) > 40; })) << "the tree";
  Shot("day_tree");
  Keys({"Down", "Return"});
  EXPECT_FALSE(Window("^企业月报 - 东方精工有限公司（U2） - 2024年12月").empty()) << "the title names U2";
  Shot("day_second_unit");

  // The balance sheet from the menu: figures typed with Tab between the cells land there.
  Keys({"alt+v", "r"});
  Shot("day_report_menu");
  Keys({"Down", "Return"});
  ASSERT_TRUE(WaitFor([&] { return DarkAround(kBalanceCaption, 30) > 20; })) << "the balance sheet";
  const std::string c4 = TextMask(Cell('C', 4)), c8 = TextMask(Cell('C', 8));
  TypeWithTabs({"100000", "120000"});
  EXPECT_TRUE(WaitFor([&] { return TextMask(Cell('C', 4)) != c4; }, 10)) << "typed into C4";
  Shot("day_typed");
  // 计算: the opening total follows.
  Keys({"alt+d", "c"});
  AnswerAuditQuestion("Escape");
  EXPECT_TRUE(WaitFor([&] { return TextMask(Cell('C', 8)) != c8; }, 10)) << "the total after 计算";
  ExpectTypingLands('C', 5, "day_after_calculate");

  // 审核: the figures do not balance; the audit window lists the failed rule and closes from
  // the menu again.
  Keys({"alt+d", "a"});
  if (Shows("^请确定$", 5)) Keys({"Return"});  // show the results
  Shot("day_audit");
  if (Shows("^信息$", 2)) Keys({"Return"});
  ExpectTypingLands('D', 5, "day_after_audit");
  Keys({"alt+d", "w"});
  ExpectTypingLands('C', 6, "day_after_audit_window");

  // 上报: the server keeps one more package; the box says so.
  const int before = Received();
  Keys({"alt+f", "s"});
  AnswerAuditQuestion("Return");
  EXPECT_TRUE(WaitFor([&] { return Received() == before + 1; })) << "the submission reached the server";
  ASSERT_TRUE(Shows("^信息$")) << "the submission says it went";
  Keys({"Return"});
  EXPECT_TRUE(Gone("^信息$"));
  const std::string submitted = TextMask(Cell('D', 6));
  ExpectTypingLands('D', 6, "day_after_submit");

  // 下载: the question defaults to 否; 是 by its letter brings back what the server holds.
  Keys({"alt+f", "d"});
  ASSERT_TRUE(Shows("^请确定$")) << "the download asks about the typed figure";
  Keys({"y"});
  if (Shows("^信息$", 10)) Keys({"Return"});
  EXPECT_TRUE(WaitFor([&] { return TextMask(Cell('D', 6)) == submitted; }, 10)) << "the server's figure is back";
  Shot("day_downloaded");
  ExpectTypingLands('C', 7, "day_after_download");

  // 打印: Escape closes the print form; then into a PDF file in the home folder.
  Keys({"alt+f", "p"});
  AnswerAuditQuestion("Escape");  // printing audits first: no results wanted
  const bool printForm = Shows("^打印$");
  Shot("day_print_form");
  ASSERT_TRUE(printForm) << "the print form: " << Run({"xdotool", "search", "--onlyvisible", "--name", "."});
  Keys({"Escape"});
  EXPECT_TRUE(Gone("^打印$"));
  ExpectTypingLands('D', 7, "day_after_print_escape");
  Keys({"alt+f", "p"});
  AnswerAuditQuestion("Escape");
  ASSERT_TRUE(Shows("^打印$")) << "the print form";
  Keys({"Return"});
  ASSERT_TRUE(Shows("^打印到PDF文件$")) << "the save dialog";
  Keys({"Return"});
  const std::string pdf = home_ + "/" + text::GbkToUtf8("资产负债表") + ".pdf";
  ASSERT_TRUE(Appears(pdf)) << pdf;
  EXPECT_TRUE(Gone("^打印到PDF文件$"));
  const std::string printed = tw::testing::PdfText(pdf);
  for (const char* figure : {"100,000.00", "120,000.00", "7,003.00"}) EXPECT_NE(printed.find(figure), std::string::npos) << figure << "\n" << printed;
  ExpectTypingLands('C', 9, "day_after_print");

  // 导出: the workbook under the name proposed, not opened.
  Keys({"alt+f", "e"});
  ASSERT_TRUE(Shows("^另存为$")) << "the export's save dialog";
  Keys({"Return"});
  const std::string workbook =
      home_ + "/QYYB_" + text::GbkToUtf8("2024年12月") + "_" + text::GbkToUtf8("东方精工有限公司") + ".xlsx";
  ASSERT_TRUE(Appears(workbook)) << workbook;
  ASSERT_TRUE(Shows("^请确定$")) << "the export says where it went";
  Keys({"alt+n"});
  EXPECT_TRUE(Gone("^请确定$"));
  EXPECT_EQ(SheetRow(workbook, "短期借款"), "短期借款|6|9002|50000");
  const std::string exported = TextMask(Cell('D', 9));
  ExpectTypingLands('D', 9, "day_after_export");

  // 导入: the workbook's figures come back over the one typed since (from a name xdotool types).
  const std::string book = root() + "/202412.xlsx";
  fs::copy_file(workbook, book);
  Keys({"alt+f", "i"});
  ASSERT_TRUE(Shows("^打开$")) << "the import's open dialog";
  Keys({"alt+n"});
  Type(book);  // typed over the name proposed
  Keys({"Return"});
  // The workbook names the logged-in company: taken for this one all the same.
  ASSERT_TRUE(Shows("^请确定$")) << "the import asks about the unit";
  Keys({"y"});
  const bool imported = Shows("^信息$");
  Shot("day_imported");
  ASSERT_TRUE(imported) << "the import's information box";
  Keys({"Return"});
  EXPECT_TRUE(Gone("^信息$"));
  EXPECT_TRUE(WaitFor([&] { return TextMask(Cell('D', 9)) == exported; }, 10)) << "the workbook's figure is back";
  ExpectTypingLands('C', 10, "day_after_import");

  // 查找和替换: Alt+P moves to the replace field; 替换 by its letter.
  const std::string c4now = TextMask(Cell('C', 4));
  Keys({"ctrl+f"});
  ASSERT_TRUE(Shows("^查找")) << "the find form";
  Type("100,000");
  Keys({"Return"});
  // From the cursor on nothing matches: 是 searches again from the start.
  ASSERT_TRUE(Shows("^请确定$")) << "the search asks to start again";
  Keys({"y"});
  EXPECT_TRUE(Gone("^请确定$"));
  Keys({"alt+p"});
  Type("101,000");
  Shot("day_find_form");
  Keys({"alt+r"});
  EXPECT_TRUE(WaitFor([&] { return TextMask(Cell('C', 4)) != c4now; }, 10)) << "C4 was replaced";
  // 替换 goes on to the next match: there is none, and the search is not started again.
  if (Shows("^请确定$", 5)) Keys({"n"});
  EXPECT_TRUE(Gone("^请确定$"));
  Keys({"Escape"});
  EXPECT_TRUE(Gone("^查找"));
  ExpectTypingLands('C', 4, "day_after_find");  // the cursor stands on the cell found
}

// Keys typed at once, as a fast typist or a type-ahead does, across a box that opens and
// closes: the about box from the help menu, Escape, a figure and Enter. Each key goes, in order,
// to the window that has the keys when it is handled: the box takes the Escape and closes, the
// figure lands whole in the cell beneath. Several rounds, the keys reaching the program at
// another moment of the box's showing each time.
TEST_F(DesktopKeyboardDayTest, KeysTypedAtOnceAcrossABoxGoInOrder) {
  ASSERT_NO_FATAL_FAILURE(OpenTheBalanceSheet());
  const Spot c4 = WithoutTree(Cell('C', 4)), c8 = WithoutTree(Cell('C', 8));
  // Enter moves along the line: Left goes back to C4.
  const auto toC4 = [&] { Keys({"Left"}); };
  // The figure and a nought as they show typed at a typist's pace (the total follows each);
  // typing starts in the first cell.
  const std::string empty = TextMask(c4), noTotal = TextMask(c8);
  Type("7000");
  Keys({"Return"});
  ASSERT_TRUE(WaitFor([&] { return TextMask(c8) != noTotal; }, 10)) << "7000 typed slowly";
  const std::string typed = TextMask(c4), total = TextMask(c8);
  const auto clear = [&] {
    toC4();
    Type("0");
    Keys({"Return"});
    return WaitFor([&] { return TextMask(c8) != total && TextMask(c4) != typed; }, 10);
  };
  ASSERT_TRUE(clear()) << "a nought typed slowly";
  Shot("keys_at_once_before");
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    toC4();
    Run({"xdotool", "key", "--delay", "0", "alt+h", "a", "Escape", "7", "0", "0", "0", "Return"});
    EXPECT_TRUE(WaitFor([&] { return TextMask(c4) == typed && TextMask(c8) == total; }, 10)) << "7000 in C4";
    EXPECT_TRUE(Gone("^信息$")) << "Escape closed the box";
    if (round == 0) Shot("keys_at_once_across_a_box");
    ASSERT_TRUE(clear());
  }
}

// After 全部审核 the audit list is a pane one key away: F6 and Ctrl+Tab take the keys to its
// lines (the line shows chosen) and back, Escape hands them back to the report, Enter on a line
// goes to its cell with the keys; a figure typed then lands in the report.
TEST_F(DesktopKeyboardDayTest, TheAuditListIsAPaneOneKeyAway) {
  ASSERT_NO_FATAL_FAILURE(OpenTheBalanceSheet());
  const Spot c7 = WithoutTree(Cell('C', 7));
  const Spot line{223, 526};  // the audit list's first line, under the sheet's tabs
  // The line shows chosen, in the list that has the keys.
  const auto chosen = [&] {
    return PixelsAround(line, 100, 6, [](unsigned r, unsigned, unsigned b) { return b > 0xC0 && r < 0x80; }) > 400;
  };
  TypeWithTabs({"100000"});  // the sheet no longer balances
  Keys({"alt+d", "a"});
  if (Shows("^请确定$", 5)) Keys({"Return"});  // show the results
  ASSERT_TRUE(WaitFor([&] { return DarkAround(line, 100) > 40; })) << "the audit list shows its line";
  Shot("audit_pane");
  EXPECT_FALSE(chosen());

  Keys({"F6"});
  EXPECT_TRUE(WaitFor(chosen, 10)) << "F6 takes the keys to the list";
  Shot("audit_pane_f6");
  // The chosen line took the report to its cell, the opening total C8; C7 is above it.
  Keys({"Escape"});
  EXPECT_TRUE(WaitFor([&] { return !chosen(); }, 10)) << "Escape hands the keys back";
  const std::string empty = TextMask(c7);
  Keys({"Up"});
  Type("7000\t");
  EXPECT_TRUE(WaitFor([&] { return TextMask(c7) != empty; }, 10)) << "typed into C7";
  const std::string typed = TextMask(c7);

  Keys({"ctrl+Tab"});
  EXPECT_TRUE(WaitFor(chosen, 10)) << "Ctrl+Tab takes the keys to the list";
  Keys({"F6"});
  EXPECT_TRUE(WaitFor([&] { return !chosen(); }, 10)) << "F6 takes them back";

  // Enter on the line goes to its cell with the keys.
  Keys({"F6"});
  ASSERT_TRUE(WaitFor(chosen, 10));
  Keys({"Return"});
  EXPECT_TRUE(WaitFor([&] { return !chosen(); }, 10)) << "Enter goes to the cell";
  Keys({"Up"});
  Type("5000\t");
  EXPECT_TRUE(WaitFor([&] { return TextMask(c7) != typed; }, 10)) << "typed into C7, above the line's cell";
  Shot("audit_pane_typed");
}

}  // namespace
}  // namespace tw::testing::keyboard_day
