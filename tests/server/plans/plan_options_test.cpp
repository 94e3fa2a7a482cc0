// Option texts of the plan kinds, the kind registry and the occasion iterator.
#include <gtest/gtest.h>

#include <string>

#include "core/interfaced_object.h"
#include "core/memo_grid.h"
#include "platform/vcl/string_list.h"
#include "server/plans/codegroup_plan.h"
#include "server/plans/fixrows_plan.h"
#include "server/plans/init_data_plan.h"
#include "server/plans/init_data_plans.h"
#include "server/plans/plan_classes.h"
#include "support/gbk_print.h"
#include "support/raised_message.h"

namespace tw::server {
namespace {

using tw::testing::RaisedMessage;

class PlanOptionsTest : public ::testing::Test {
 protected:
  // Runs before each test although the registry is shared by all of them; registering again adds
  // nothing.
  void SetUp() override { RegisterInitDataPlans(); }
  TinitplaDataPlans plans;
};

TEST_F(PlanOptionsTest, EachKindWritesAndReadsBackTheSamePlan) {
  // Each text must have its options in the order GetText writes them, as the comparison below is
  // on the whole string.
  const char* texts[] = {
      "type=_codegroup\r\nwhen=,wNewUser,WManual\r\nwhenbbh=whenBasic\r\n"
      "rptchangedataexists=true\r\ncellid=5\r\nsltbyexp=false\r\nfilter.zzexp=\r\n"
      "leafonly=true\r\ncodes=11,1101,12",
      "type=_codegroup\r\nwhen=,wrptChange\r\nwhenbbh=whenAll\r\n"
      "rptchangedataexists=false\r\ncellid=7\r\nsltbyexp=true\r\n"
      "filter.zzexp=\"LEFT(%code%,2)=\"\"11\"\"\"\r\nleafonly=false\r\ncodes=",
      "type=_fixrows\r\nwhen=,WManual\r\nwhenbbh=whenHuizong\r\nrptchangedataexists=false\r\n"
      "cells=*A2,B2>C2\r\ndatas=\"r1=0101,10\r\nr2=0102,calc 1+1\"",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    TinitplaDataPlan* plan = plans.AddFromText(text);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->GetText(), text);
    // Reading the written text back adds a second plan, so text i fills items 2i and 2i+1. That is
    // why the checks after the loop look at items 0, 2 and 4.
    TinitplaDataPlan* again = plans.AddFromText(plan->GetText());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetText(), text);
  }
  auto& group = static_cast<TinitplaDataPlan_CODEGROUP&>(*plans.GetItem(0));
  EXPECT_EQ(group.CellId, 5);
  EXPECT_EQ(group.Codes, (std::vector<std::string>{"11", "1101", "12"}));
  EXPECT_TRUE(group.LeafOnly && group.RptChangeDataExists);
  EXPECT_EQ(group.WhenBbh, kWhenBbhBasic);
  // A formula holding "=" is stored quoted and read back as written.
  EXPECT_EQ(static_cast<TinitplaDataPlan_CODEGROUP&>(*plans.GetItem(2)).FilterExp,
            "LEFT(%code%,2)=\"11\"");
  auto& rows = static_cast<TinitplaDataPlan_FixRows&>(*plans.GetItem(4));
  EXPECT_EQ(rows.Cells, (std::vector<std::string>{"*A2", "B2>C2"}));
  ASSERT_EQ(rows.PresetRows().RowCount(), 2);
  EXPECT_EQ(rows.PresetRows().GetRowName(1), "r2");
  // The row "r2=0102,calc 1+1" is split at its comma into two fields, one for each of the two
  // cells; the part before the first "=" is the row's name.
  EXPECT_EQ(rows.PresetRows().GetRow(1)->Fields().Count(), 2);
  EXPECT_EQ(rows.WhenBbh, kWhenBbhHuizong);
}

TEST_F(PlanOptionsTest, ReadingFailsWithThePlansMessage) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"type=_fixrows\r\nwhenbbh=whenAll", "TinitplaDataPlan_FixRows has no whentype!"},
      {"type=_CODEGROUP\r\nwhen=,nothing", "TinitplaDataPlan_CODEGROUP has no whentype!"},
  };
  // Both texts name a registered kind, the second in other letter case, so the class is found and
  // its own reading fails. An unknown occasion word such as "nothing" counts as no occasion at
  // all.
  for (const Case& c : cases) {
    EXPECT_EQ(RaisedMessage([&] { plans.AddFromText(c.text); }), c.message);
  }
  // A plan whose text could not be read is not left in the list.
  EXPECT_EQ(plans.Count(), 0);
  TinitplaDataPlan_FixRows rows;
  // AddFromText picks the class by the type word, but SetText works on a plan that already has a
  // class, so a type word of another kind raises.
  EXPECT_EQ(RaisedMessage([&] { rows.SetText("type=_codegroup\r\nwhen=,WManual"); }),
            "TinitplaDataPlan_FixRowscan not load type!");
  // A kind nobody registered makes no plan.
  EXPECT_EQ(plans.AddFromText("type=URLX\r\nwhen=,WManual"), nullptr);
}

TEST_F(PlanOptionsTest, TypeWordsAndUnitTypeWordsIgnoreCase) {
  TinitplaDataPlan* plan = plans.AddFromText("type=_FixRows\r\nwhen=,wmanual\r\nwhenbbh=WHENHUIZONG");
  ASSERT_NE(plan, nullptr);
  EXPECT_EQ(plan->ClassName(), "TinitplaDataPlan_FixRows");
  // whenHuizong serves unit type 9 and not 0, whenBasic the reverse, and an empty value serves
  // both.
  EXPECT_TRUE(plan->ServesUnitType("9"));
  EXPECT_FALSE(plan->ServesUnitType("0"));
  // The same plan is read again, so an empty whenbbh must replace the limit set by the text before
  // it.
  plan->SetText("type=_fixrows\r\nwhen=,WManual\r\nwhenbbh=");
  EXPECT_TRUE(plan->ServesUnitType("0") && plan->ServesUnitType("9"));
  plan->SetText("type=_fixrows\r\nwhen=,WManual\r\nwhenbbh=whenBasic");
  EXPECT_TRUE(plan->ServesUnitType("0"));
  EXPECT_FALSE(plan->ServesUnitType("9"));
}

TEST_F(PlanOptionsTest, RegistryHoldsTheKindsInOrderAndRefusesAKnownWord) {
  TinitplaDataPlanClasses& classes = TinitplaDataPlanClasses::Instance();
  ASSERT_EQ(classes.Count(), 5);
  const char* words[] = {"_codegroup", "_fixrows", "outtable", "URL", "basicurl"};
  // The order matters to the rest of this test, which takes kinds by position: Item(0) is
  // _codegroup and Item(1) is _fixrows.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(classes.Item(i).TypeWord, words[i]);
  EXPECT_EQ(classes.FindClass("_FIXROWS"), &classes.Item(1));
  EXPECT_EQ(classes.FindClass("nosuchkind"), nullptr);
  // The type word is the key and is compared without case, so "_FIXrows" clashes with "_fixrows"
  // even though the class name is new. The message names the class being refused, not the one
  // already held.
  EXPECT_EQ(RaisedMessage([&] {
              classes.Register({"TMyRows", "_FIXrows", [] {
                                  return std::make_unique<TinitplaDataPlan_FixRows>();
                                }});
            }),
            "TMyRows already exists!");
  RegisterInitDataPlans();  // a second start-up adds nothing
  EXPECT_EQ(classes.FindClass("_codegroup"), &classes.Item(0));
  // A plan made without text has its kind's own occasions.
  EXPECT_EQ(classes.Item(0).Create()->When, WhenBit(kWhenNewUser) | WhenBit(kWhenManual));
  // When is a set of bits, one for each occasion; 0 means none, a state that a plan can have when
  // created but that reading a text refuses.
  EXPECT_EQ(classes.Item(1).Create()->When, 0);
}

TEST_F(PlanOptionsTest, IteratorYieldsThePlansOfOneOccasionInOrder) {
  plans.AddFromText("type=_fixrows\r\nwhen=,wNewUser,WManual");
  plans.AddFromText("type=_codegroup\r\nwhen=,wrptChange");
  plans.AddFromText("type=_codegroup\r\nwhen=,WManual,wrptChange");
  struct Case {
    int occasion;
    std::vector<int> items;
  } cases[] = {{kWhenNewUser, {0}}, {kWhenRptChange, {1, 2}}, {kWhenManual, {0, 2}}};
  // A plan is yielded for each occasion it lists: plan 2 has WManual and wrptChange, so it appears
  // for both, after plan 1 for kWhenRptChange and after plan 0 for kWhenManual.
  for (const Case& c : cases) {
    core::Ref<core::IIterator> it = plans.GetIterator(c.occasion);
    // Handed out counted, so the last reference frees it.
    auto* object = dynamic_cast<core::TMyInterfacedObject*>(it.get());
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->Counted());
    EXPECT_EQ(object->RefCount(), 1);
    std::vector<int> items;
    while (it->HasNext()) {
      // Next gives the plan itself, so comparing addresses with the list's items turns it back
      // into its index.
      auto* plan = static_cast<TinitplaDataPlan*>(it->Next());
      for (int i = 0; i < plans.Count(); ++i)
        if (plans.GetItem(i) == plan) items.push_back(i);
    }
    EXPECT_EQ(items, c.items) << c.occasion;
    // Past the last plan Next gives null and does not raise.
    EXPECT_EQ(it->Next(), nullptr);
  }
  TinitplaDataPlanIterator it(plans, kWhenManual);
  // The iterator only reads: Remove raises, so plans cannot be taken out of the list through it.
  EXPECT_EQ(RaisedMessage([&] { it.Remove(); }), "Can not do this operation!");
}

TEST_F(PlanOptionsTest, AssignToCopiesTheSettingsOfTheSameKindOnly) {
  TinitplaDataPlan_FixRows from, to;
  from.SetText("type=_fixrows\r\nwhen=,WManual\r\ncells=A2\r\ndatas=r1=x");
  from.AssignTo(to);
  EXPECT_EQ(to.GetText(), from.GetText());
  TinitplaDataPlan_CODEGROUP other;
  // The target's class is checked when assigning, and the message names the target, not the
  // source.
  EXPECT_EQ(RaisedMessage([&] { from.AssignTo(other); }),
            "can not assign to TinitplaDataPlan_CODEGROUP");
}

TEST_F(PlanOptionsTest, DescriptionsSummariseTheSettings) {
  TinitplaDataPlan_FixRows rows;
  EXPECT_GBK_EQ(rows.Description(), "没有指定导入哪些列!");
  rows.SetText("type=_fixrows\r\nwhen=,WManual\r\ncells=A2,B2\r\ndatas=\"r1=a\r\nr2=b\"");
  // The text names only the first column, A2 of "A2,B2", and counts the preset rows, here r1 and
  // r2.
  EXPECT_GBK_EQ(rows.Description(), "添加由A2等指定的2行数据!");
  TinitplaDataPlan_CODEGROUP group;  // no report: no code cell
  EXPECT_GBK_EQ(group.Description(), "没有指定代码组表元,或者代码组表元不合法");
  EXPECT_GBK_EQ(group.DisplayName(), "代码组初始化数据行");
}

}  // namespace
}  // namespace tw::server
