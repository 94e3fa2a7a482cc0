/*
 * Runs text commands through a commander and checks the result text, the message boxes, the error
 * log and the visible, enabled and checked states. A command is one string, a name followed by its
 * parameters, and a failure comes back as a result starting with "EXCEPTION " instead of being
 * thrown. TTestCommander supplies the commands and the view flags, while TBoxRecorder collects the
 * boxes shown during its lifetime. The clock and the short date format lie outside the commander,
 * so tests that change them scope the change or undo it.
 */
#include "host/commander/base_commander.h"

#include <gtest/gtest.h>

#include <string>

#include "core/datetime.h"
#include "core/file_funcs.h"
#include "host/commander/error_log.h"
#include "host/commander/test_commander.h"
#include "support/temp_root.h"
#include "ui/dialogs/res_progress.h"

namespace tw::host {
namespace {

using testing::TBoxRecorder;
using testing::TTestCommander;

class BaseCommanderTest : public tw::testing::TempRootTest {};

TEST_F(BaseCommanderTest, DispatchFindsMethodsInAnyCaseMostDerivedFirst) {
  TTestCommander c;
  struct Case {
    const char* command;
    const char* result;
  } cases[] = {
      {"Echo a=1;b=2", "a=1;b=2"},
      {"ECHO   spaced out  ", "spaced out"},
      {"eChO", ""},
      {"refreshcmdctrls", "derived"},  // the derived table hides the base method
      {"echo \t x\r\n", "x"},
  };
  for (const Case& k : cases) EXPECT_EQ(c.Run(k.command), k.result) << k.command;
  // The name stays readable after the command has returned; this is the one from the last case.
  EXPECT_EQ(c.CommandName(), "echo");
}

TEST_F(BaseCommanderTest, BaseTableAnswersWithoutDerivedTable) {
  // Derives straight from the base and adds no command table, so the name has to be found in the
  // base table, which then reaches the override.
  struct Plain : TRpBaseCommander {
    Plain() : TRpBaseCommander(nullptr) {}
    bool refreshed = false;
    void RefreshCmdCtrls() override { refreshed = true; }
  } c;
  // Starts non-empty to prove that Execute clears the result of a command that returns nothing.
  std::string result = "x";
  c.Execute(nullptr, "RefreshCmdCtrls", result);
  EXPECT_EQ(result, "");
  EXPECT_TRUE(c.refreshed);
}

TEST_F(BaseCommanderTest, FailuresBecomeExceptionResults) {
  // A leading space makes the name empty, so " echo x" is unknown. Silent drops the box but keeps
  // the result. A failure with no text or with exactly "cancel" leaves neither; "Cancel" is an
  // ordinary message, as this comparison minds case.
  struct Case {
    const char* command;
    bool silent;
    const char* result;
    int boxes;
  } cases[] = {
      {"nosuch x", false, "EXCEPTION 不能识别的命令: \"nosuch\".", 1},
      {" echo x", false, "EXCEPTION 不能识别的命令: \"\".", 1},
      {"fail 出错了", false, "EXCEPTION 出错了", 1},
      {"fail 出错了", true, "EXCEPTION 出错了", 0},
      {"fail cancel", false, "", 0},
      {"fail", false, "", 0},
      {"fail Cancel", false, "EXCEPTION Cancel", 1},
  };
  for (const Case& k : cases) {
    TTestCommander c;
    c.Silent = k.silent;
    TBoxRecorder boxes;
    EXPECT_EQ(c.Run(k.command), k.result) << k.command;
    // Fatal on a mismatch, because texts[0] is read next.
    ASSERT_EQ(static_cast<int>(boxes.texts.size()), k.boxes) << k.command;
    if (k.boxes) {
      EXPECT_EQ("EXCEPTION " + boxes.texts[0], k.result);
    }
  }
}

TEST_F(BaseCommanderTest, LongMessageIsLoggedToTheDatedFileAndShownOnce) {
  core::FixedClock clock(core::EncodeDate(2026, 12, 13) + core::EncodeTime(7, 8, 9, 0));
  core::ScopedClock scoped(clock);
  // One character over the limit, the shortest message that goes to the log.
  std::string message(kLongErrorLength + 1, 'x');
  std::string file = ErrorLogFileName();
  EXPECT_EQ(file, "c:\\vstl2026-12-13.log");
  {
    TTestCommander c;
    c.Silent = true;
    TBoxRecorder boxes;
    EXPECT_EQ(c.Run("fail " + message), "EXCEPTION " + message);
    EXPECT_TRUE(boxes.texts.empty());
    // A silent commander writes no log entry either, so the file still reads as empty.
    EXPECT_EQ(core::file2str(file), "");
  }
  TTestCommander c;
  TBoxRecorder boxes;
  EXPECT_EQ(c.Run("fail " + message), "EXCEPTION " + message);
  // The second failure is logged again but shows no second box: one box, two entries.
  EXPECT_EQ(c.Run("fail " + message), "EXCEPTION " + message);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], "出现错误，见日志文件：" + file);
  std::string logged = core::file2str(file);
  std::string entry = std::string(58, ' ') + "\r\nstart:2026-12-13 07:08:09" + std::string(60, '-') +
                      "\r\n" + message + "\r\nend:2026-12-13 07:08:09" + std::string(63, '-') + "\r\n";
  EXPECT_EQ(logged, entry + entry);
  // An exact 5120 characters is an ordinary message.
  EXPECT_EQ(c.Run("fail " + std::string(kLongErrorLength, 'y')).size(), 10 + kLongErrorLength);
  EXPECT_EQ(boxes.texts.size(), 2u);
}

TEST_F(BaseCommanderTest, DateFormatsThatCannotNameFilesAreMadeSafe) {
  core::FixedClock clock(core::EncodeDate(2026, 3, 4));
  core::ScopedClock scoped(clock);
  // Slashes and colons turn into dashes while dots stay: "yyyy/m/d" gives 2026-3-4 and "dd.mm.yy"
  // gives 04.03.26.
  struct Case {
    const char* format;
    const char* file;
  } cases[] = {{"yyyy/m/d", "c:\\vstl2026-3-4.log"},
               {"dd.mm.yy", "c:\\vstl04.03.26.log"},
               {"yyyy:mm:dd", "c:\\vstl2026-03-04.log"}};
  for (const Case& k : cases) {
    SetShortDateFormat(k.format);
    EXPECT_EQ(ErrorLogFileName(), k.file);
    // Writing an entry proves that the name can really be used for a file.
    EXPECT_TRUE(AppendErrorLog(ErrorLogFileName(), "m"));
  }
  // The format outlives this test, and the log test above expects a name with dashes.
  SetShortDateFormat("yyyy-mm-dd");
}

TEST_F(BaseCommanderTest, HiddenAndDisabledListsCompareWholeTextsWithoutCase) {
  TTestCommander c;
  c.HideCommand("Print");
  c.DisableCommand("Echo x");
  // Hiding "Print" leaves "Print x" visible, and disabling "Echo x" stops "ECHO X" but not "echo
  // y". forinvisible differs: it is hidden with parameters as well.
  struct Case {
    const char* command;
    bool visible, enabled;
  } cases[] = {
      {"Print", false, false},  // no method: never enabled
      {"print", false, false},
      {"Print x", true, false},
      {"echo x", true, false},
      {"ECHO X", true, false},
      {"echo y", true, true},
      {"forinvisible", false, true},  // always hidden, yet it may run
      {"ForInvisible x", false, true},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(c.IsCommandVisible(nullptr, k.command), k.visible) << k.command;
    EXPECT_EQ(c.GetCommandState(nullptr, k.command), k.enabled) << k.command;
  }
  c.ShowCommand("PRINT");
  EXPECT_TRUE(c.IsCommandVisible(nullptr, "print"));
}

TEST_F(BaseCommanderTest, CategoriesDecideEnabledStates) {
  // Each row sets the five view flags and asks for one command. Here cut needs cells or a planar
  // row, audit a unit, zoom in a task view and appendrow a planar view, whatever else is set;
  // plain needs none.
  struct Case {
    const char* command;
    bool taskView, unit, cells, planar, planarRow, enabled;
  } cases[] = {
      {"cut", true, true, false, false, false, false},
      {"cut", false, false, true, false, false, true},
      {"cut", false, false, false, false, true, true},
      {"audit", true, false, false, false, false, false},  // unit comes before task view
      {"audit", false, true, false, false, false, true},
      {"zoom in", true, false, false, false, false, true},
      {"zoom in", false, false, false, false, false, false},
      {"appendrow", false, false, false, true, false, true},
      {"appendrow", true, true, true, false, true, false},
      {"deleteplanarrow", false, false, false, false, true, true},
      {"plain", false, false, false, false, false, true},
      {"cop", true, true, true, true, true, false},  // a piece of "copy" without a method
      {"clear", true, true, false, false, false, false},  // its enb method decides
      {"clear", true, true, true, false, false, true},
      {"inforpanelswitch", true, false, false, false, false, true},
      {"INFORPANELSWITCH", false, false, false, false, false, false},
  };
  for (const Case& k : cases) {
    // A new commander for each row, so no flag is left over from the row before.
    TTestCommander c;
    c.taskView = k.taskView, c.unit = k.unit, c.cells = k.cells, c.planar = k.planar,
    c.planarRow = k.planarRow;
    EXPECT_EQ(c.GetCommandState(nullptr, k.command), k.enabled) << k.command;
  }
}

TEST_F(BaseCommanderTest, EverythingIsDisabledWhileTheProgressWindowShows) {
  TTestCommander c;
  EXPECT_TRUE(c.GetCommandState(nullptr, "plain"));
  // Uses a command that needs no view, so the window alone can account for the change; hiding it
  // brings the state back.
  c.ProgressWindow().Show();
  EXPECT_FALSE(c.GetCommandState(nullptr, "plain"));
  c.ProgressWindow().Hide();
  EXPECT_TRUE(c.GetCommandState(nullptr, "plain"));
}

TEST_F(BaseCommanderTest, StateQueriesInsideACommandKeepItsNameAndParameters) {
  TTestCommander c;
  // A state query handles a command text of its own, so it must put back the name and parameters
  // of the command that is running.
  EXPECT_EQ(c.Run("AskInside mine"), "AskInside|mine");
}

TEST_F(BaseCommanderTest, ACommandRunInsideAnotherLeavesTheOuterOneAsItWas) {
  TTestCommander c;
  c.Silent = true;
  // The inner command fails, yet its failure comes back as a result and the outer one goes on with
  // its own name and parameter.
  EXPECT_EQ(c.Run("nest inner"), "outer|nest|inner|EXCEPTION inner");
}

TEST_F(BaseCommanderTest, DataParametersKeepTheirShape) {
  TTestCommander c;
  // Only the one space after the name is removed. Tabs and line ends are data here, whereas echo
  // trims them.
  EXPECT_EQ(c.Run("raw \t1\t\t\r\n"), "\t1\t\t\r\n");
  EXPECT_EQ(c.Run("raw"), "");
}

TEST_F(BaseCommanderTest, PlaceholdersDisappearWithoutAFocusedView) {
  TTestCommander c;
  // Placeholders match in any case and become empty text. $CellValue has to be taken whole:
  // replacing $cell inside it would leave "Value" behind.
  EXPECT_EQ(c.Run("echo r=$RPT;c=$cell;v=$CellValue;x"), "r=;c=;v=;x");
}

// Unknown and empty commands answer false, so a caller can ask about any text without guarding the
// call.
TEST_F(BaseCommanderTest, CheckedAnswersNeverRaise) {
  TTestCommander c;
  EXPECT_FALSE(c.IsCommandChecked(nullptr, "showbandswitch menu"));
  EXPECT_FALSE(c.IsCommandChecked(nullptr, "nosuch"));
  EXPECT_FALSE(c.IsCommandChecked(nullptr, ""));
}

}  // namespace
}  // namespace tw::host
