// TUseridFormat over the road task with a three-segment unit-code format and real check
// formulas evaluated in the information table.
#include <gtest/gtest.h>

#include "formula/zz2hz.h"
#include "model/defs/task_vocabulary.h"
#include "script/units/rptask/rptask_fixture.h"

namespace tw::script::testing {
namespace {

// Tests the unit-code format that scripts get from the task. SetUp replaces the task's format with
// two segments and two check formulas, which Compile turns from infix text into the form the
// checks evaluate. RunFormat then gives each script the format as f, with msg and base as
// variables for the methods that write back to their arguments. The format belongs to the task, so
// a test can alter it before its script runs.
std::string Compile(const std::string& infix) { return engine::TZz2Hz().Convert(infix); }

class UseridFormatClassTest : public RpTaskTest {
 protected:
  void SetUp() override {
    // Has to come first, since it creates the task whose options are changed below.
    RpTaskTest::SetUp();
    model::TIDFormat& format = task->TaskOptions;
    // Kept equal to the number of sections below. Their lengths, 2 and 4, add up to the six
    // characters that the code formula demands.
    format.count = 2;
    format.sections = {{model::kSegmentCodeGroup, false, "DQ", "", "", 2, "", "", "地区"},
                       {model::kSegmentExpression, true, "", "", "IDC", 4, "", "", "顺序号"}};
    format.useridAuditZz = "LEN(\"@Id\")=6";
    // Derived from the infix text, which is kept as well because the parent-code failure message
    // quotes it.
    format.useridAuditHz = Compile(format.useridAuditZz);
    format.useridAuditNote = "代码须为6位";
    format.upidAuditZz = "LEFT(\"@Id\",2)=\"@UpId\"";
    format.upidAuditHz = Compile(format.upidAuditZz);
    format.upidAllowEdit = true;
  }
  std::vector<std::string> RunFormat(const std::string& body) {
    return Run("f := getCurrentTask.getUseridFormat;\r\n" + body,
               "var f :TUseridFormat; msg :string; base :boolean;\r\n");
  }
};

TEST_F(UseridFormatClassTest, SegmentsAndTheirRange) {
  // Valid segment numbers are 0 and 1. The count itself and -1 raise, with the refused number in
  // the message.
  EXPECT_EQ(RunFormat("Note(IntToStr(f.count) + ' ' + f.getCode(0) + ' ' + IntToStr(f.getLength(1)) + B(f.isIDc(0)) +"
                      " B(f.isIDc(1)) + B(f.allowEditUpid));\r\n"
                      "try f.getCode(2); except on E: Exception do Note(E.Message); end;\r\n"
                      "try f.getLength(-1); except on E: Exception do Note(E.Message); end;"),
            (std::vector<std::string>{"2 DQ 4FTT", "单位代码段号超出范围:2", "单位代码段号超出范围:-1"}));
}

TEST_F(UseridFormatClassTest, ChecksPassAndFailWithTheirMessages) {
  // checkUseridValid overwrites msg with OK or the format's note. checkUpidValid leaves it alone
  // on success and appends a line on failure, so 'a' collects two lines after two failures.
  // '010101' passes under parent '01' because its first two characters are '01'; '020101' and
  // '030101' do not. isBaseUser leaves base as it was passed, true or false.
  EXPECT_EQ(RunFormat("msg := 'x'; Note(B(f.checkUseridValid('010101', '0', 'n', '01', msg)) + ' ' + msg);\r\n"
                      "msg := 'x'; Note(B(f.checkUseridValid('0101', '0', 'n', '01', msg)) + ' ' + msg);\r\n"
                      "msg := 'a'; Note(B(f.checkUpidValid('010101', '0', 'n', '01', msg)) + ' ' + msg);\r\n"
                      "msg := 'a'; f.checkUpidValid('020101', '0', 'n', '01', msg);"
                      " Note(B(f.checkUpidValid('030101', '0', 'n', '01', msg)) + ' ' + msg);\r\n"
                      "base := true; f.isBaseUser('010101', base); Note(B(base));\r\n"
                      "base := false; f.isBaseUser('010101', base); Note(B(base));"),
            (std::vector<std::string>{"T OK", "F 代码须为6位", "T a",
                                      "F a\r\n上级单位代码不符合公式:LEFT(\"@Id\",2)=\"@UpId\"\r\n"
                                      "上级单位代码不符合公式:LEFT(\"@Id\",2)=\"@UpId\"",
                                      "T", "F"}));
}

TEST_F(UseridFormatClassTest, UnitValuesEnterTheFormulaAsLiterals) {
  // A unit code holding the parent-code placeholder is not filled in a second time.
  EXPECT_EQ(RunFormat("msg := ''; Note(B(f.checkUpidValid('@UpId', '0', 'n', '@U', msg)));"),
            (std::vector<std::string>{"T"}));
}

TEST_F(UseridFormatClassTest, WithoutAUnitCodeFormulaTheCheckPassesSilently) {
  // Clearing the compiled form alone switches the check off, although the infix text is still set.
  // '1' would fail the length rule but passes, and msg is emptied instead of being set to OK.
  task->TaskOptions.useridAuditHz.clear();
  EXPECT_EQ(RunFormat("msg := 'x'; Note(B(f.checkUseridValid('1', '0', 'n', '', msg)) + '[' + msg + ']');"),
            (std::vector<std::string>{"T[]"}));
}

}  // namespace
}  // namespace tw::script::testing
