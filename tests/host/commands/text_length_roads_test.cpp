// A text cell keeps its length in GBK bytes on every road in (JB's D1 is C(20): ten Chinese
// characters): typing stops at what the cell keeps, the commands refuse what it cannot keep, a
// paste drops such a field, and what was typed goes through a data package and back byte for
// byte. The commands that read the unit's data post the values set just before them.
#include <gtest/gtest.h>

#include <string>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/plugin_folder.h"
#include "host/commands/edit_task_fixture.h"
#include "platform/win/messages.h"
#include "platform/win/win.h"
#include "view/report/inplace_editor.h"

namespace tw::host::testing {
namespace {

std::string Repeated(const std::string& piece, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += piece;
  return text;
}

class TextLengthRoadsTest : public EditTaskTest {
 protected:
  void SetUp() override {
    EditTaskTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(core::ForceDir("C:\\pkgs"));
    ASSERT_EQ(Cell("JB", "D1").GetDataLen(), 20);
  }
  // The bytes typed into D1's empty editor, one WM_CHAR each as the keyboard sends them; the
  // editor's text afterwards (the edit ends and the view posts).
  std::string TypeIntoD1(const std::string& typed) {
    EXPECT_EQ(Run("SetCellValue rpt=JB;cell=D1;value="), "");  // the editor starts empty
    Focus("D1");
    View().BeginEdit(&DrawnCell("D1"));
    EXPECT_TRUE(View().IsEditing());
    view::IInplaceEditor* editor = View().InplaceEditor();
    if (!editor) return "<no editor>";
    const win::HWND box = editor->GetHandle();
    for (char ch : typed) win::SendMessage(box, win::WM_CHAR, static_cast<unsigned char>(ch), 0);
    char shown[128] = {};
    win::GetWindowText(box, shown, sizeof shown);
    View().EndEdit(false);
    EXPECT_EQ(Run("Post JB"), "");
    return shown;
  }
};

TEST_F(TextLengthRoadsTest, TypingStopsAtTheBytesTheCellKeeps) {
  struct Case {
    std::string typed, kept;
  };
  const Case cases[] = {
      {Repeated("汉", 10), Repeated("汉", 10)},
      {Repeated("汉", 11), Repeated("汉", 10)},
      {Repeated("字", 20), Repeated("字", 10)},
      {Repeated("字", 21), Repeated("字", 10)},
      {"ab" + Repeated("汉", 10), "ab" + Repeated("汉", 9)},
      // A letter still fits after the character that did not.
      {"abc" + Repeated("汉", 9) + "d", "abc" + Repeated("汉", 8) + "d"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(TypeIntoD1(k.typed), k.kept) << k.typed.size();
    EXPECT_EQ(Stored("JB", "D1"), k.kept) << k.typed.size();
  }
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Typed, packed, loaded back and packed again: the same value and the same package bytes.
TEST_F(TextLengthRoadsTest, ATypedTextGoesThroughAPackageByteForByte) {
  const std::string text = "a" + Repeated("汉", 9) + "b";  // 20 bytes, at the limit
  EXPECT_EQ(TypeIntoD1(text + "汉"), text);
  const std::string first = "C:\\pkgs\\first.NDT", second = "C:\\pkgs\\second.NDT";
  ASSERT_EQ(Run("makeDataPackage fn=" + first + ";submitAllReport=true;needzip=false"), "");
  ASSERT_EQ(Run("SetCellValue rpt=JB;cell=D1;value=x"), "");
  ASSERT_EQ(Run("LoadDataPackage fn=" + first + ";lockload=false"), "");
  EXPECT_EQ(Stored("JB", "D1"), text);
  ASSERT_EQ(Run("makeDataPackage fn=" + second + ";submitAllReport=true;needzip=false"), "");
  const std::string packed = core::file2str(first);
  EXPECT_NE(packed.find(text), std::string::npos);
  EXPECT_EQ(core::file2str(second), packed);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// A package whose text is longer than the cell keeps (made where the cell was longer) loads
// what fits, cut on a whole character, and says so in a box and in the log.
TEST_F(TextLengthRoadsTest, APackagesTooLongTextLoadsCutOnAWholeCharacterAndIsTold) {
  const std::string file = "C:\\pkgs\\long.NDT";
  ASSERT_EQ(Run("SetCellValue rpt=JB;cell=D1;value=short"), "");
  ASSERT_EQ(Run("makeDataPackage fn=" + file + ";submitAllReport=true;needzip=false"), "");
  std::string text = core::file2str(file);
  const std::string sent = "a" + Repeated("字", 10);  // 21 bytes
  const size_t at = text.find(",short,");
  ASSERT_NE(at, std::string::npos);
  text.replace(at + 1, 5, sent);
  core::str2file(text, file);
  ASSERT_EQ(Run("SetCellValue rpt=JB;cell=D1;value=x"), "");
  boxes.clear();
  ASSERT_EQ(Run("LoadDataPackage fn=" + file + ";lockload=false"), "");
  const std::string kept = "a" + Repeated("字", 9);
  EXPECT_EQ(Stored("JB", "D1"), kept);
  const std::string note = "单位U1:表元:JB->D1的值:" + sent + "不合法,超过表元定义的长度!只保存了:" + kept;
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "数据包中以下数据没有装入或被截断(已记入日志文件" + core::GetPluginFolder() + "log.txt" + "):\r\n" + note +
                          "\r\n请核对以上各项：没有装入的值需要时请在报表中相应的表元里重新录入。");
  EXPECT_NE(core::file2str(core::GetPluginFolder() + "log.txt").find(note), std::string::npos);
}

// The value commands: what the cell keeps is stored whole, anything longer is refused by name
// and the cell keeps its value. A paste drops such a field as it drops any the cell refuses.
TEST_F(TextLengthRoadsTest, CommandsAndPasteRefuseWhatTheCellCannotKeep) {
  struct Case {
    std::string value;
    bool kept;
  };
  const Case cases[] = {
      {Repeated("汉", 10), true},
      {Repeated("汉", 11), false},
      {Repeated("字", 20), false},
      {Repeated("字", 21), false},
      {"ab" + Repeated("汉", 9), true},
      {"abc" + Repeated("汉", 9), false},
      {Repeated("a", 19) + "汉", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value.size());
    const std::string refusal = "表元:D1的值:" + k.value + "不合法,超过表元定义的长度!";
    ASSERT_EQ(Run("SetCellValue rpt=JB;cell=D1;value=old"), "");
    EXPECT_EQ(Run("SetCellValue rpt=JB;cell=D1;value=" + k.value), k.kept ? "" : "EXCEPTION " + refusal);
    EXPECT_EQ(Shown("D1"), k.kept ? k.value : "old");

    ASSERT_EQ(Run("SetCellValue rpt=JB;cell=D1;value=old"), "");
    EXPECT_EQ(Run("SetReportCellValues rpt=JB;A1=5;D1=" + k.value),
              k.kept ? "" : "EXCEPTION 以下表元的值没有写入:D1=" + k.value);
    EXPECT_EQ(Shown("D1"), k.kept ? k.value : "old");
    EXPECT_EQ(Shown("A1"), "5");

    ASSERT_EQ(Run("SetCellValue rpt=JB;cell=D1;value=old"), "");
    Focus("A1");
    EXPECT_EQ(Run("Paste 7\t\t\t" + k.value), "");
    EXPECT_EQ(Shown("A1"), "7");
    EXPECT_EQ(Shown("D1"), k.kept ? k.value : "old");
  }
}

// A package made right after the values were set holds them: the command posts first.
TEST_F(TextLengthRoadsTest, APackageMadeRightAfterSettingValuesHoldsThem) {
  const std::string file = "C:\\pkgs\\now.NDT";
  ASSERT_EQ(Run("SetReportCellValues rpt=JB;A1=41;D1=" + Repeated("汉", 10)), "");
  ASSERT_EQ(Run("makeDataPackage fn=" + file + ";submitAllReport=true"), "");
  ASSERT_EQ(Run("SetReportCellValues rpt=JB;A1=1;D1=x"), "");
  ws->PostChanges(false, false);
  ASSERT_EQ(Run("LoadDataPackage fn=" + file + ";lockload=false"), "");
  EXPECT_EQ(Stored("JB", "A1"), "41");
  EXPECT_EQ(Stored("JB", "D1"), Repeated("汉", 10));
}

// Every command that reads the unit's data finds the values a command set just before it
// posted: the view holds no pending edit once the command has run.
TEST_F(TextLengthRoadsTest, EveryCommandThatReadsTheUnitsDataPostsFirst) {
  const char* commands[] = {
      "makeDataPackage fn=C:\\pkgs\\m.NDT;submitAllReport=true",
      "Export way=excel;fn=C:\\pkgs\\m.xlsx",
      "SilentPrint JB",
      "CalculateAll",
      "AuditAllReport",
      "AuditCurrentReport",
  };
  int value = 50;
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    ASSERT_EQ(Run("SetReportCellValues rpt=JB;A1=" + std::to_string(++value)), "");
    ASSERT_TRUE(View().GetModified());
    Run(command);
    EXPECT_FALSE(View().GetModified());
    EXPECT_EQ(Stored("JB", "A1"), std::to_string(value));
  }
}

}  // namespace
}  // namespace tw::host::testing
