// A planar audit over all rows checks each row with the rules it read once for the pass and the
// report's row programs; auditing each row on its own by the general path must agree with it
// row for row: the same rows pass, the same rows are listed as failed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/string_map.h"
#include "engine/audit/audit_results.h"
#include "engine/audit/planar_audit_mgr.h"
#include "engine/audit/task_audit.h"
#include "engine/planar_road_test.h"
#include "model/report/audit_item.h"
#include "road/road_task.h"

namespace tw::engine {
namespace {

constexpr const char* kRulesDir = "C:\\tasks\\rowrules";

class Collector : public IOutputAuditInfo {
 public:
  int AddRef() override { return 1; }
  int Release() override { return 1; }
  void AddExpResult(model::TAuditItem*, int, const std::string&, const std::string& left,
                    const std::string& right, const std::string& diff,
                    const std::vector<std::string>&, const core::TStringMap&) override {
    messages.push_back(left + "|" + right + "|" + diff);
  }
  void AddNotNullResult(const std::string&, const std::vector<std::string>&,
                        const core::TStringMap&) override {}
  void AddPlanarResult(const std::string&, int, TAuditKindSet, const core::TStringMap&) override {}
  void AddRowResult(const std::string& report, int failed, TAuditKindSet,
                    const TPlanarAuditAllResultList& list, const core::TStringMap&) override {
    rows = report + ":" + std::to_string(failed) + ":" + JoinRowResultTexts(list, ";");
  }
  std::vector<std::string> messages;
  std::string rows;
};

// Condition, left and right side: numbers, texts, empty cells, a zero divisor, rounding, IF,
// comparisons and the tolerance of decimals.
struct TRule {
  const char* condition;
  const char* left;
  const char* right;
};
const TRule kRules[] = {
    {"C2>=0", "C2", "0"},
    {"B2*2=C2", "B2*2", "C2"},
    {"B2/C2>=0.5", "B2/C2", "0.5"},
    {"ROUND(B2/3,2)<=0.5", "ROUND(B2/3,2)", "0.5"},
    {"IF(B2>0,C2,B2)>=1", "IF(B2>0,C2,B2)", "1"},
    {"A2<>\"0003\"", "A2", "\"0003\""},
    {"A2^\"-\"<\"0005-\"", "A2^\"-\"", "\"0005-\""},
    {"(B2>0)&(C2<5)", "B2", "C2"},
    {"(B2=0)|(C2<0)", "B2", "C2"},
    {"!(C2>0)", "C2", "0"},
    {"B2+0.004=B2", "B2+0.004", "B2"},
    {"C2-B2*2<>0.0001", "C2-B2*2", "0.0001"},
    {"-B2<=C2", "-B2", "C2"},
};

class PlanarRowRulesTest : public testing::PlanarRoadTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    // Beside the road's row "01": positives, negatives, zeros, empty cells, a number field
    // holding a non-number, numbers off by less than their decimals show.
    OpenWithRows(kRulesDir, {{"0001", "1", "2"},
                             {"0002", "-1", "-2"},
                             {"0003", "0", "0"},
                             {"0004", "", ""},
                             {"0005", "2.5", "5.004"},
                             {"0006", "0.333", "0"},
                             {"0007", "3", "x"},
                             {"0008", "1234567.891", "2469135.78"}});
  }
};

TEST_F(PlanarRowRulesTest, TheAuditOfAllRowsAgreesWithEachRowAuditedOnItsOwn) {
  model::TReport& report = Report();
  auto& mgr = dynamic_cast<TReportAuditMgr2&>(*report.GetAuditMgr());
  model::IRpData2& rows = Rows();
  int passedSeen = 0, failedSeen = 0;
  for (const TRule& rule : kRules) {
    SCOPED_TRACE(rule.condition);
    report.AuditItems().Clear();
    road::AddAuditItem(report, "R1", 0, rule.condition, rule.left, rule.right, "%A2%");
    Collector all;
    const bool allPassed = AuditReport(*task_, "BB", kAllAuditKinds, &all, nullptr);
    std::vector<bool> marks;
    for (rows.First(); !rows.Eof(); rows.Next()) marks.push_back(rows.GetShTag());

    Collector each;
    std::vector<bool> results;
    std::vector<std::string> failedKeys;
    for (rows.First(); !rows.Eof(); rows.Next()) {
      const bool passed = mgr.AuditCurrentRowByKinds(kAllAuditKinds, &each);
      results.push_back(passed);
      if (!passed) failedKeys.push_back(mgr.RowKeyText(true, ","));
      (passed ? passedSeen : failedSeen)++;
    }
    EXPECT_EQ(marks, results);
    EXPECT_EQ(allPassed, failedKeys.empty());
    std::string listed;
    for (const std::string& key : failedKeys) listed += (listed.empty() ? "" : ";") + key;
    const std::string failed = std::to_string(failedKeys.size());
    EXPECT_EQ(all.rows, failedKeys.empty() ? "" : "BB:" + failed + ":" + listed);
    // Each failing row alone tells its sides; the audit of all rows lists the rows only.
    EXPECT_EQ(each.messages.size(), failedKeys.size());
    EXPECT_TRUE(all.messages.empty());
  }
  // The table passes and fails rows both.
  EXPECT_GT(passedSeen, 20);
  EXPECT_GT(failedSeen, 20);
}

// A walk reads a field's number in one call: empty where its text is empty, else the number
// read apart, on every row and for each kind of field.
TEST_F(PlanarRowRulesTest, AFieldsNumberIsReadInOneCallAsItsTextAndNumberApart) {
  model::IRpData2& rows = Rows();
  int empty = 0, numbers = 0;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    for (const char* name : {"A2", "B2", "C2"}) {
      const std::optional<int> index = rows.FieldIndexOf(name);
      ASSERT_TRUE(index);
      SCOPED_TRACE(std::string(name) + "=" + rows.GetStringByIndex(*index));
      long double number = -99;
      const bool any = rows.GetFloatIfAnyByIndex(*index, &number);
      EXPECT_EQ(any, !rows.GetStringByIndex(*index).empty());
      EXPECT_EQ(number, any ? rows.GetFloatByIndex(*index) : -99);
      (any ? numbers : empty)++;
    }
  }
  EXPECT_GT(empty, 1);
  EXPECT_GT(numbers, 20);
}

// A walk marking every row sets the mark and learns the one before in one call.
TEST_F(PlanarRowRulesTest, ARowsMarkIsExchangedForTheOneItHeld) {
  model::IRpData2& rows = Rows();
  for (bool mark : {false, true, true, false}) {
    for (rows.First(); !rows.Eof(); rows.Next()) {
      const bool before = rows.GetShTag();
      EXPECT_EQ(rows.ExchangeShTag(mark), before);
      EXPECT_EQ(rows.GetShTag(), mark);
      EXPECT_EQ(rows.GetStringByName("SHTAG"), mark ? "1" : "0");
    }
  }
}

}  // namespace
}  // namespace tw::engine
