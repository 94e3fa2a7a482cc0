/*
 * Evaluates formulas for logic, for conversion between kinds and for check characters, comparing
 * the shown text and sometimes the kind. Cells of any type let a test hand a function an argument
 * of a kind it does not expect, which the formula compiler would otherwise know in advance.
 */
#include "function_cases.h"

namespace tw::engine {
namespace {

using testing::kError;

class LogicalFunctionsTest : public testing::FunctionTest {
 protected:
  void SetUp() override { AddAnyTypeCells(); }
};

// A false first argument settles AND, so the text after it does no harm, while after true it is an
// error. OR instead counts anything not logical as false: -3 and 2.5 together give F.
TEST_F(LogicalFunctionsTest, LogicalFunctions) {
  Check({{"AND(false, VT)", "F"},
         {"AND(true, VT)", kError},
         {"AND(true, VE)", "F"},
         {"AND(true, true)", "T"},
         {"OR(VI, true)", "T"},
         {"OR(VI, VN)", "F"},
         {"BLANK(VE)", "T"},
         {"BLANK(VT)", "F"},
         // beside a conditional aggregate IF is the eager routine
         {"IF(VB, 1, 2) + COUNTIF(\"r\", true)", "1"}});
}

TEST_F(LogicalFunctionsTest, Conversions) {
  provider.SetText("VX", "12.5");
  provider.SetText("VZ", "");
  provider.SetText("VF", "f");
  provider.SetText("VY", "yes");
  SetDataRecDate(&provider.cells["VD"], "20240102");
  SetDataRecDate(&provider.cells["VH"], "2024-01-02");
  SetDataRecFloat(&provider.cells["VR"], 20240102.4L);
  provider.SetBool("VL", false);
  Check({{"ASNUM(true)", "1", dkInteger},
         {"ASNUM(VX)", "12.5", dkNumber},
         {"ASNUM(VZ)", "0", dkNumber},
         {"ASNUM(VT)", kError},
         {"ASNUM(VD)", "20240102"},
         {"ASNUM(VH)", kError},
         {"ASNUM(VE)", "", dkEmpty},
         {"ASINT(true)", "1", dkInteger},
         {"ASINT(VN)", "3"},
         {"ASINT(-2.5)", "-3"},
         {"ASINT(VX)", "13"},
         {"ASINT(VH)", "20240102"},
         {"ASDATE(\"2024/1/2\")", "2024-01-02", dkDate},
         {"ASDATE(VR)", "2024-01-02", dkDate},
         {"ASDATE(VD)", "20240102", dkDate},
         {"ASBOOL(VN)", "T"},
         {"ASBOOL(VZ)", "F"},
         {"ASBOOL(VF)", "F"},
         {"ASBOOL(\"FALSE\")", "F"},
         {"ASBOOL(\"0\")", "F"},
         {"ASBOOL(VY)", "T"},
         {"ASBOOL(VD)", "T"},
         {"ASBOOL(VI)", kError},
         {"ASBOOL(VE)", "", dkEmpty},
         {"ASSTR(VL)", "FALSE", dkText},
         {"ASSTR(VN)", "2.5", dkText},
         {"ASSTR(ASNUM(VT))", "\x03", dkText}});
}

// IDCARD completes 17 digits with the check character and replaces a wrong 18th, so a final 1
// becomes X; 15 digits come back unchanged. Lower case is accepted by IDC but gives a blank from
// PDY, and the method name given to IDCHECK may be in either case.
TEST_F(LogicalFunctionsTest, CheckCharacters) {
  // Published examples: organisation code D2143569-X, identity numbers 11010519491231002X and
  // 440524188001010014.
  Check({{"IDC(\"D2143569-X\")", "T"},
         {"IDC(\"D2143569X\")", "T"},
         {"IDC(\"D2143569-1\")", "F"},
         {"IDC(\"d2143569X\")", "T"},
         {"IDC(\"D2143569-XABC\")", "F"},
         {"IDC(\"1234567$ \")", "F"},
         {"GENIDC(\"D2143569\", 1)", "D2143569-X"},
         {"GENIDC(\"D2143569\", 0)", "D2143569X"},
         {"GENIDC(\"D214356\", 1)", "", dkEmpty},
         {"PDY(\"D2143569\")", "X"},
         {"PDY(\"d2143569\")", " "},
         {"IDCARD(\"110105194912310021\")", "11010519491231002X"},
         {"IDCARD(\"44052418800101001\")", "440524188001010014"},
         {"IDCARD(\"123456789012345\")", "123456789012345"},
         {"IDCARD(\"1234\")", ""},
         {"IDCHECK(\"pid\", \"11010519491231002\")", "X"},
         {"IDCHECK(\"PID\", \"1101051949123100A\")", kError},
         {"IDCHECK(\"idc\", \"D2143569\")", "X"},
         {"IDCHECK(\"PDY\", \"D2143569\")", "X"},
         {"IDCHECK(\"xyz\", \"D2143569\")", " "}});
}

}  // namespace
}  // namespace tw::engine
