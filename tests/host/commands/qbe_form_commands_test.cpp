// Query by example on one report: JB (D1 carries BB's code A2 as free text, B1 BB's amount B2,
// A1 a field BB does not have) is the query form of the list BB.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/commands/planar_list_fixture.h"
#include "host/commands/query_form_state.h"

namespace tw::host::testing {
namespace {

class QbeFormTest : public PlanarListTest {
 protected:
  void SetUp() override {
    PlanarListTest::SetUp();
    LinkFormFields(*c->Task(), "A2", "B2");
  }
  void Type(const std::string& code, const std::string& amount, const std::string& a1 = "") {
    Cell("JB", "D1").SetValue(code);
    Cell("JB", "B1").SetValue(amount);
    Cell("JB", "A1").SetValue(a1);
  }
};

TEST_F(QbeFormTest, CollectJoinsTheTypedConditionsInNameOrder) {
  struct Case {
    std::string code, amount, a1, sep, condition;
  };
  const std::vector<Case> cases = {
      {"1", ">5", "", "", "(FIND(\"1\",A2)>=0) & (B2>5)"},
      {"", "5", "", "|", "(B2=5)"},
      {"1", "<>7", "", "|", "(FIND(\"1\",A2)>=0) | (B2<>7)"},
      {"", ">=", "", "", ""},                      // an operator alone is no condition
      {"1", "5", "3", "", "(FIND(\"1\",A2)>=0)"},  // A1 has no counterpart: collection stops
      // Typed texts stay literals: they never change the formula around them.
      {"", "5) | (1=1", "", "", "(B2=\"5) | (1=1\")"},
      {"x\"),1)>=0 | (1", "", "", "", "(FIND(\"x),1)>=0 | (1\",A2)>=0)"},
  };
  for (const Case& k : cases) {
    Type(k.code, k.amount, k.a1);
    std::string params = "rpt=JB;planar=BB";
    if (!k.sep.empty()) params += ";sep=" + k.sep;
    EXPECT_EQ(Run("CollectQbeResult " + params), k.condition) << k.code << "|" << k.amount;
  }
  EXPECT_EQ(Run("CollectQbeResult rpt=JB;planar=JB"), "");  // no planar report
  EXPECT_EQ(Run("CollectQbeResult planar=BB"), "");
  EXPECT_EQ(Run("CollectQbeResult rpt=JB;planar=BB;sep=) | (1").rfind("EXCEPTION ", 0), 0u);
}

TEST_F(QbeFormTest, StartTypeExecuteFiltersTheListAndEndsTheQuery) {
  Type("12", "9");
  EXPECT_EQ(Run("StartQbe rpt=JB"), "");
  EXPECT_EQ(QueryFormReport(*c->Task()), "JB");
  EXPECT_EQ(Stored("JB", "D1"), "");  // the form was emptied
  EXPECT_EQ(Stored("JB", "B1"), "");
  Type("", "5");
  EXPECT_EQ(Run("ExeQbe planar=BB;qbesrc=JB"), "");
  EXPECT_EQ(QueryFormReport(*c->Task()), "");
  EXPECT_EQ(Amounts(), (std::vector<std::string>{"5", "5"}));
  editor->Grid().RefreshRows();
  Paint();
  EXPECT_EQ(editor->Grid().RowCount(), 2);

  // A condition that is no logical formula shows every row again.
  EXPECT_EQ(Run("ShowPlanarData BB=B2+"), "");
  EXPECT_EQ(Amounts(), (std::vector<std::string>{"5", "7", "5"}));
  EXPECT_EQ(Run("SetPlanarDisPlayCondition BB=B2>6"), "");
  EXPECT_EQ(Amounts(), (std::vector<std::string>{"7"}));
}

TEST_F(QbeFormTest, TheFormTakesConditionsAsTypedAlsoInADateCell) {
  model::TDataCell& a1 = Cell("JB", "A1");
  a1.SetDataType('D');
  a1.FixFieldName("C2");  // BB's C2 is the field the date condition is for
  EXPECT_EQ(Run("StartQbe rpt=JB"), "");
  a1.SetValue("<=20240101");
  EXPECT_EQ(Stored("JB", "A1"), "<=20240101");
  EXPECT_EQ(Run("CollectQbeResult rpt=JB;planar=BB"), "(C2<=asdate(\"20240101\"))");
  EXPECT_EQ(Run("EndQbe"), "");
}

// A query left open in one control is nothing to another control over the same task.
TEST_F(QbeFormTest, TheQueryFormBelongsToItsControl) {
  TVostrelPlugin second;
  second.doCommand2("setprogress null");
  second.doCommand2("InitPluginTaskDir taskdir=" + std::string(kRoadNrp) + "\\;" +
                    "bbq=202405--;userid=U1;btype=0;username=一号单位;upid=");
  model::TTask* other = second.Commander()->Workspace()->Task();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(Run("StartQbe rpt=JB"), "");
  EXPECT_TRUE(IsUnderQueryInput(c->Task(), "jb"));
  EXPECT_FALSE(IsUnderQueryInput(other, "JB"));
  EXPECT_EQ(QueryFormReport(*other), "");
  EXPECT_EQ(Run("EndQbe"), "");
  second.Commander()->Workspace()->CloseTask();
}

}  // namespace
}  // namespace tw::host::testing
