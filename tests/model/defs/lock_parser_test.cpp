/*
 * Feeds XML text to the lock parser and checks the operators and per-report locks it yields, which
 * input gives an empty result and which raises an exception. Parsing happens in the constructor,
 * so a parser that exists can be queried at once by position or by id.
 */
#include "model/defs/lock_parser.h"

#include <gtest/gtest.h>

#include "core/exception.h"
#include "support/gbk_print.h"

namespace tw::model {
namespace {

TEST(LockParserTest, OperatorsWithTheirReports) {
  const TLockInfoTextParser parser(
      "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n"
      "<lockinfo>\r\n"
      "  <operator id=\"7\" name=\"张三\" lockall=\"0\">\r\n"
      "    <R1 locked=\"1\" lcells=\"A1,B2\" unlcells=\"C3\"/>\r\n"
      "    <资产表 locked=\"0\"/>\r\n"
      "  </operator>\r\n"
      "  <operator id=\"8\"/>\r\n"
      "  <other id=\"9\" name=\"x\"/>\r\n"
      "  <operator id=\"10\" name=\"李四\"/>\r\n"
      "</lockinfo>");
  // Four elements sit under the root but two count: operator 8 has no name and the last-but-one
  // element is not an operator. Operator 10 therefore follows 7 at index 1, and index 2 is already
  // past the end.
  ASSERT_EQ(parser.OperatorCount(), 2);
  const TLockOperator* op = parser.OperatorAt(0);
  EXPECT_EQ(op->id, "7");
  EXPECT_GBK_EQ(op->name, "张三");
  EXPECT_EQ(op->lockall, "0");
  ASSERT_EQ(op->taskLockInfo.Count(), 2);
  const auto* r1 = op->taskLockInfo.Item(0);
  EXPECT_EQ(r1->reportName, "R1");
  EXPECT_EQ(r1->locked, "1");
  EXPECT_EQ(r1->lcells, "A1,B2");
  EXPECT_EQ(r1->unlcells, "C3");
  EXPECT_GBK_EQ(op->taskLockInfo.Item(1)->reportName, "资产表");
  // An attribute left out of the report element reads as empty text.
  EXPECT_EQ(op->taskLockInfo.Item(1)->lcells, "");
  EXPECT_EQ(op->taskLockInfo.Item(2), nullptr);
  EXPECT_EQ(parser.FindOperator("10")->taskLockInfo.Count(), 0);
  EXPECT_EQ(parser.OperatorAt(2), nullptr);
}

TEST(LockParserTest, EmptyTextOrOtherRootGivesNoOperators) {
  EXPECT_EQ(TLockInfoTextParser("").OperatorCount(), 0);
  EXPECT_EQ(TLockInfoTextParser(" \r\n").OperatorCount(), 0);
  // The operator here is complete, so only the root's name can account for the zero.
  EXPECT_EQ(TLockInfoTextParser("<locks><operator id=\"1\" name=\"a\"/></locks>").OperatorCount(), 0);
}

TEST(LockParserTest, MalformedAndHostileDocumentsAreRefused) {
  std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
  bomb += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n";
  // Each level refers ten times to the one below, so lol9 would expand to 10^9 copies of "lol",
  // about 3 GB.
  for (int i = 2; i <= 9; ++i) {
    bomb += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) bomb += "&lol" + std::to_string(i - 1) + ";";
    bomb += "\">\n";
  }
  bomb += "]>\n<lockinfo><operator id=\"1\" name=\"&lol9;\"/></lockinfo>";
  const std::string external =
      "<!DOCTYPE lockinfo [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
      "<lockinfo><operator id=\"1\" name=\"&x;\"/></lockinfo>";
  for (const std::string& text : {bomb, external, std::string("<lockinfo><operator>"),
                                  std::string("not xml")}) {
    try {
      TLockInfoTextParser parser(text);
      // Reached only when the constructor did not throw; the failure is non-fatal, so the
      // remaining texts are still tried.
      ADD_FAILURE() << "accepted: " << text.substr(0, 40);
    } catch (const core::Exception& e) {
      EXPECT_GBK_EQ(e.what(), "无法生成xml文档对象！");
    }
  }
  // An undeclared entity is never expanded.
  const TLockInfoTextParser plain("<lockinfo><operator id=\"1\" name=\"&lol9;\"/></lockinfo>");
  ASSERT_EQ(plain.OperatorCount(), 1);
  EXPECT_EQ(plain.OperatorAt(0)->name, "&lol9;");
}

}  // namespace
}  // namespace tw::model
