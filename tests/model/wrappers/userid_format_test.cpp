// The unit-code format: segments, the three checks with real formulas, the literal
// substitution of unit values, and use after the task is gone.
#include "model/wrappers/userid_format.h"

#include <gtest/gtest.h>

#include "core/exception.h"
#include "core/key_value.h"
#include "formula/calc_exp.h"
#include "formula/zz2hz.h"
#include "model/defs/task_vocabulary.h"
#include "model/report/data_report.h"
#include "model/report/report_host.h"

namespace tw::model {
namespace {

// Compiles and evaluates with the formula engine alone; text results come back quoted, as
// the task's evaluation gives them.
class FormulaHost : public IReportHost {
 public:
  std::string CompileExp(TReport&, const std::string& infix) override {
    try {
      return engine::TZz2Hz().Convert(infix);
    } catch (const core::Exception&) {
      return {};
    }
  }
  std::string EvaluateCompiled(TReport&, const std::string& compiled) override {
    Last = compiled;
    const std::string result = engine::TCalcExp().Evaluate(compiled);
    return engine::FirstChar(compiled) == 'C' ? core::QuoteText(result, '"') : result;
  }
  std::string Last;
};

std::string Compile(const std::string& infix) { return engine::TZz2Hz().Convert(infix); }

class UseridFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xxb.SetHost(&host);
    format.count = 3;
    format.sections.resize(3);
    format.sections[0] = {kSegmentCodeGroup, false, "DQ", "", "", 2, "", "", "地区"};
    format.sections[1] = {kSegmentExpression, false, "", "\"@UpId\"", "", 4,
                          Compile("STRCAT(\"@Btype\",\"-\",\"@UpId\")"), "", "顺序号"};
    format.sections[2] = {kSegmentExpression, true, "", "", "IDC", 1, "", "", "校验位"};
  }
  core::Ref<IUseridFormat> Make() {
    return core::Ref<IUseridFormat>(new TRpUseridFormat(format, &xxb, life.Watch()));
  }

  FormulaHost host;
  TDataReport xxb;
  TIDFormat format;
  TLifeToken life;
};

TEST_F(UseridFormatTest, SegmentsAnswerTheirFields) {
  auto f = Make();
  EXPECT_EQ(f->count(), 3);
  EXPECT_EQ(f->getLength(1), 4);
  EXPECT_EQ(f->getCode(0), "DQ");
  EXPECT_TRUE(f->isIDc(2));
  EXPECT_EQ(f->GetSegmentName(0), "地区");
  EXPECT_TRUE(f->IsFormatDefined());
  // Type 2 is never reported for a negative index or the last segment.
  EXPECT_FALSE(f->IsSegmentType2(-1));
  EXPECT_FALSE(f->IsSegmentType2(0));
  EXPECT_TRUE(f->IsSegmentType2(1));
  EXPECT_FALSE(f->IsSegmentType2(2));
  EXPECT_THROW(f->getLength(3), core::Exception);
}

TEST_F(UseridFormatTest, SegmentTextAndCheck) {
  auto f = Make();
  EXPECT_EQ(f->GetSegmentText("9", "1100", 1), "\"9-1100\"");
  EXPECT_EQ(f->GetSegmentText("9", "1100", 0), "");
  // A quoted result with a doubled quote inside gives the content with one quote.
  EXPECT_EQ(f->CheckSegment("0", "a\"b", 1), "a\"b");
  EXPECT_EQ(f->CheckSegment("0", "", 0), "");
  // A formula that does not compile gives an empty text; an unquoted result as well.
  format.sections[1].exp = "LEN(";
  EXPECT_EQ(f->CheckSegment("0", "", 1), "");
  format.sections[1].exp = "1+2";
  EXPECT_EQ(f->CheckSegment("0", "", 1), "");
}

TEST_F(UseridFormatTest, UnitCodeCheck) {
  auto f = Make();
  std::string msg = "old";
  EXPECT_TRUE(f->checkUseridValid("110101", "0", "name", "", &msg));
  EXPECT_EQ(msg, "");  // no formula
  format.useridAuditZz = "LEN(\"@Id\")=6";
  format.useridAuditHz = Compile(format.useridAuditZz);
  EXPECT_TRUE(f->checkUseridValid("110101", "0", "name", "", &msg));
  EXPECT_EQ(msg, "OK");
  EXPECT_FALSE(f->checkUseridValid("1101", "0", "name", "", &msg));
  EXPECT_EQ(msg, "单位代码不符合公式:LEN(\"@Id\")=6");
  format.useridAuditNote = "代码须为6位";
  EXPECT_FALSE(f->checkUseridValid("1101", "0", "name", "", &msg));
  EXPECT_EQ(msg, "代码须为6位");
  EXPECT_EQ(f->getUseridNote(), "代码须为6位");
  // The placeholder is found in any letter case.
  format.useridAuditHz = Compile("\"@ID\"=\"@upid\"");
  EXPECT_TRUE(f->checkUseridValid("11", "0", "", "11", &msg));
}

TEST_F(UseridFormatTest, ParentCodeCheckAppendsItsMessage) {
  auto f = Make();
  std::string msg = "first";
  EXPECT_TRUE(f->checkUpidValid("1101", "0", "", "11", &msg));
  format.upidAuditZz = "LEFT(\"@Id\",2)=\"@UpId\"";
  format.upidAuditHz = Compile(format.upidAuditZz);
  EXPECT_TRUE(f->checkUpidValid("1101", "0", "", "11", &msg));
  EXPECT_EQ(msg, "first");
  EXPECT_FALSE(f->checkUpidValid("1101", "0", "", "12", &msg));
  EXPECT_EQ(msg, "first\r\n上级单位代码不符合公式:LEFT(\"@Id\",2)=\"@UpId\"");
  format.upidAuditNote = "上级不对";
  msg.clear();
  EXPECT_FALSE(f->checkUpidValid("1101", "0", "", "12", &msg));
  EXPECT_EQ(msg, "\r\n上级不对");
}

TEST_F(UseridFormatTest, BaseUnitCondition) {
  auto f = Make();
  bool b = true;
  f->isBaseUser("1101", &b);
  EXPECT_TRUE(b);  // no condition: left as set
  format.baseConditionHz = Compile("LEN(\"@Id\")>4");
  f->isBaseUser("1101", &b);
  EXPECT_FALSE(b);
  f->isBaseUser("110101", &b);
  EXPECT_TRUE(b);
}

TEST_F(UseridFormatTest, UnitValuesCannotChangeTheFormula) {
  auto f = Make();
  format.useridAuditHz = Compile("LEN(\"@Id\")=6");
  std::string msg;
  // A code that closes the literal and adds items of its own stays one literal of 9 bytes.
  const std::string forged = std::string("1\"") + '\x01' + "T" + '\x01' + "\"";
  EXPECT_FALSE(f->checkUseridValid(forged, "0", "", "", &msg));
  // A code holding another placeholder is not replaced again.
  format.useridAuditHz = Compile("LEN(\"@Id\")=7");
  EXPECT_TRUE(f->checkUseridValid("x@Btype", "0123456789", "", "", &msg));
}

struct SubstCase {
  std::string compiled, id, expected;
};

TEST(SubstituteUnitValues, LiteralsAndWholeItems) {
  const std::string s(1, '\x01');
  const SubstCase cases[] = {
      {"C" + s + "\"@Id-@btype\"", "11", "C" + s + "\"11-9\""},
      {"C" + s + "@ID", "A1", "C" + s + "\"A1\""},        // a bare name becomes a literal
      {"L" + s + "@Idx" + s + "=", "11", "L" + s + "@Idx" + s + "="},  // other names stay
      {"C" + s + "\"\xB0@Id\"", "11", "C" + s + "\"\xB0@Id\""},  // '@' as a trail byte
      {"C" + s + "\"@Id\"", "a" + s + "b", "C" + s + "\"ab\""},
  };
  for (const SubstCase& c : cases)
    EXPECT_EQ(SubstituteUnitValues(c.compiled, c.id, "", "9"), c.expected) << c.compiled;
}

TEST_F(UseridFormatTest, UseAfterTheTaskIsGoneRaises) {
  auto f = Make();
  life.End();
  try {
    f->count();
    FAIL();
  } catch (const core::Exception& e) {
    EXPECT_EQ(e.message(), "任务已关闭，接口不能再使用");
  }
  bool b = false;
  EXPECT_THROW(f->isBaseUser("1", &b), core::Exception);
}

}  // namespace
}  // namespace tw::model
