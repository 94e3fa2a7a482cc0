/*
 * Runs ValidateExcelScript on whole import scripts and compares its verdict, its message and the
 * line it blames. Lines splits a script, and the task of the shared fixture supplies the reports
 * JB and BB that section headers and cell ranges are judged against. Two kinds of failure are kept
 * apart: a script with a wrong structure returns false and sets the two output parameters, while
 * an expression that does not compile leaves the function as an exception.
 */
#include "output/excel/excel_script_check.h"

#include <gtest/gtest.h>


#include "model/api/task_interfaces.h"
#include "output/excel/road_task_test.h"

namespace tw::output {
namespace {

using testing::Lines;

using ExcelScriptCheckTest = testing::ScriptTaskTest;

constexpr const char* kHead = "[task]\nbbq=\"202405\"\nuserid=\"U1\"\nbtype=\"0\"\n";

TEST_F(ExcelScriptCheckTest, ScriptsAreJudgedWithTheirMessageAndLine) {
  // Ranges must agree in shape, not just in cell count: A1:B2 and C1:C4 both hold four cells but
  // are refused. With horz=true the sides are compared turned, so A1:A3 (three rows) fits B1:D1
  // (three columns).
  struct Case {
    std::string script;
    bool valid;
    const char* message;
    // Counted from 0 where a line after kHead is blamed, though a message that names the line
    // counts from 1: the oversized range says 第7行 and expects 6. It is -1 for valid scripts, and
    // also for the empty script and a missing [id].
    int line;
  } cases[] = {
      {std::string(kHead) + "[id]\n[JB=Sheet1]\nA1=B2\n", true, "", -1},
      {std::string("{ a comment }\n") + kHead + "\n\n[ID]\n\n[JB=0]\nA1:B1=C3:D3\n", true, "", -1},
      {"{ open\nstill\n", false, "第1行缺少注释语的结束字符 } ", 1},
      {"", false, "", -1},
      {"[tasks]\nbbq=1\n", false, "缺少关键字 [task]", 0},
      {"[task]\nbbq=\"202405\"\n", false, "bbq,userid,btype都必须定义", 2},
      {"[task]\nbbq=\"202405\";period=1\nuserid=\"U1\"\nbtype=\"0\"\n[id]\n[JB=0]\nA1=B1\n", false,
       "非法定义方式：bbq=\"202405\";period=1", 1},
      {"[task]\nbbq=$fn;userid=$excel[Sheet1][B2]\nusername=\"单位\"\nbtype=\"0\"\n[id]\n[JB=0]\nA1=B1\n", true, "", -1},
      {std::string(kHead) + "overwrite=false\n[JB=0]\nA1=B1\n", false, "缺少关键字 [id]", -1},
      {std::string(kHead) + "overwrite=false\nacceptinvis=true\n[id]\n", false,
       "请定义本任务的报表与Excel的Sheet的对应关系！", -1},
      {std::string(kHead) + "[id]\nU1=\n[JB=0]\nA1=B1\n", false,
       "请对应本任务的单位代码与从Excel导入的单位代码的对应关系！\r\n(本任务的单位代码在前)", 5},
      {std::string(kHead) + "[id]\nU1=X1\n[JB=0]\n", false, "报表对应非法：[JB=0]", 6},
      {std::string(kHead) + "[id]\n[JB=0]\n", false, "请定义本任务的报表与Excel的Sheet的对应关系！", 5},
      {std::string(kHead) + "[id]\n[JB=0]\nA1=B1\n[BB=1]\n", false,
       "请定义本任务的报表与Excel的Sheet的对应关系！", 7},
      {std::string(kHead) + "[id]\nJB=0\nA1=B1\n", false, "报表对应非法：A1=B1", 6},
      {std::string(kHead) + "[id]\nU1=X1\nJB=0\n[JB=0]\nA1=B1\n", true, "", -1},
      {std::string(kHead) + "[id]\n[JB=]\nA1=B1\n", false, "请定义与报表 JB 对应的Excel的Sheet", 5},
      {std::string(kHead) + "[id]\n[XX=0]\nA1=B1\n", false, "本任务中不存在报表：XX", 5},
      {std::string(kHead) + "[id]\n[JB=0]\nline=-1\nline=\nline=3\nA1=B1\n", true, "", -1},
      {std::string(kHead) + "[id]\n[JB=0]\nline=+1\n", false, "无效的整数值：+1", 6},
      {std::string(kHead) + "[id]\n[JB=0]\nLINE=1.5\n", false, "无效的整数值：1.5", 6},
      {std::string(kHead) + "[id]\n[JB=0]\nA1:B2=C1:C4\n", false, "表元区间大小不一致：A1:B2=C1:C4", 6},
      {std::string(kHead) + "[id]\n[BB=0]\nhorz=true\nA1:A3=B1:D1\n", true, "", -1},
      {std::string(kHead) + "[id]\n[BB=0]\nA1:A3=B1:B3\nHorz=TRUE\n", false, "表元区间大小不一致：A1:A3=B1:B3", 6},
      // Each section is checked with its own horz= line, also where an earlier section has the same
      // header (and another layout).
      {std::string(kHead) + "[id]\n[BB=0]\nA1:A3=B1:B3\n[BB=0]\nhorz=true\nA1:A3=B1:D1\n", true, "", -1},
      {std::string(kHead) + "[id]\n[BB=0]\nhorz=true\nA1:A3=B1:D1\n[BB=0]\nA1:A3=B1:D1\n", false,
       "表元区间大小不一致：A1:A3=B1:D1", 9},
      {std::string(kHead) + "[id]\n[JB=0]\nA1=B1=C1\n", false, "表元对应非法：A1=B1=C1", 6},
      {std::string(kHead) + "[id]\n[JB=0]\nA1=\n", false, "表元对应非法：A1=", 6},
      {std::string(kHead) + "[id]\n$id=LEFT($userid,2)\n[JB=0]\nA1=B1\n", true, "", -1},
      // Ranges within the largest workbook only, refused by their line (from 1).
      {std::string(kHead) + "[id]\n[JB=0]\nA1048576:XFD1048576=A1:XFD1\n", true, "", -1},
      {std::string(kHead) + "[id]\n[JB=0]\nA1:A2000000000=B1:B2000000000\n", false,
       "第7行的表元超出工作簿的范围（最多1048576行、16384列）：A1:A2000000000=B1:B2000000000", 6},
      {std::string(kHead) + "[id]\n[JB=0]\nA1=JB->XFE1\n", false,
       "第7行的表元超出工作簿的范围（最多1048576行、16384列）：A1=JB->XFE1", 6},
  };
  for (const Case& c : cases) {
    // Start values that no case expects, so the comparisons below fail if the call leaves an
    // output untouched, also for a valid script.
    std::string message = "unset";
    int line = -2;
    EXPECT_EQ(ValidateExcelScript(*task_.GetITask(false), Lines(c.script), &message, &line), c.valid) << c.script;
    EXPECT_EQ(message, c.message) << c.script;
    EXPECT_EQ(line, c.line) << c.script;
  }
}

TEST_F(ExcelScriptCheckTest, ExpressionsThatDoNotCompileRaise) {
  std::string message;
  int line = 0;
  // Apart from the userid line this has the form of scripts accepted above, so the throw is due to
  // the reference to Z99.
  const std::string script = "[task]\nbbq=\"202405\"\nuserid=JB->Z99\nbtype=\"0\"\n[id]\n[JB=0]\nA1=B1\n";
  EXPECT_THROW(ValidateExcelScript(*task_.GetITask(false), Lines(script), &message, &line), std::exception);
}

}  // namespace
}  // namespace tw::output
