/*
 * Runs a TXXb against a small in-memory table to check how units are walked, sought and listed by
 * period. The fixture puts the table into a fake task, and the report fetches it from there by
 * name, so browsers, iterators and the tests' own checks share one record set and its one current
 * row. That is why tests can read the table directly to see where a walk stopped, and why a
 * browser has to be positioned again once something else has moved the row. The period list and
 * the user name cell are tested without reading any rows.
 */
#include "model/task/data/xxb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/interfaced_object.h"
#include "model/cell.h"
#include "model/defs/mem_table.h"
#include "model/defs/task_options.h"
#include "model/report/sample_report.h"
#include "model/task/bbh_browser.h"
#include "support/raised_message.h"

namespace tw::model {
namespace {

using tw::testing::RaisedMessage;

// Hands out the record set only for the name XXB, which SetUp also gives to the report. A null
// Dataset is passed on as it is, and that is how a test takes the record set away.
class FakeXxbTask : public IXxbTask {
 public:
  core::Ref<IDataset> Dataset;
  std::string CurrentBbq;
  core::Ref<IDataset> GetReportDataset(const std::string& name) override {
    return name == "XXB" ? Dataset : nullptr;
  }
  std::string GetCurrentBbq() override { return CurrentBbq; }
  // Has to equal the width of the USERID field declared in SetUp, which is also the 6 passed to
  // MakeBbhKeyText.
  int GetUseridLen() override { return 6; }
};

struct UnitRow {
  const char* bbq;
  const char* id;
  const char* type;
  const char* upid;
  const char* name;
};

class XxbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = core::Ref<IDataset>(new TMemTabDataSet());
    table_->AddField("BBQ", 'C', 8, 0, 0);
    table_->AddField("USERID", 'C', 6, 0, 0);
    table_->AddField("BTYPE", 'C', 1, 0, 0);
    table_->AddField("OPTION", 'C', 10, 0, 0);
    table_->AddField("SHTAG", 'C', 10, 0, 0);
    table_->AddField("UPID", 'C', 6, 0, 0);
    table_->AddField("USERNAME", 'C', 20, 0, 0);
    table_->AddField("SUBMITDATE", 'C', 8, 0, 0);
    // With BBQ leading both keys, the rows of one period lie next to each other, so a walk can
    // stop at the first row of another period. TREEINDEX then groups the units of a period by
    // parent.
    table_->AddIndexTag("MAININDEX", "BBQ+USERID+BTYPE", true, false);
    table_->AddIndexTag("TREEINDEX", "BBQ+UPID+USERID", false, false);
    table_->setTag("MAININDEX");
    // Appended out of key order on purpose: the order A, B, C can only come from the index, while
    // record number 1 stays with D. Periods 2025 and 2026 follow 2024, so running past its end
    // meets real rows.
    const std::vector<UnitRow> rows = {
        {"2025----", "D", "0", "", "丁"},  {"2024----", "C", "9", "A", "丙"},
        {"2024----", "A", "9", "", "甲"},  {"2024----", "B", "0", "A", "乙"},
        {"2026----", "E", "0", "", "戊"},
    };
    for (const UnitRow& r : rows) {
      table_->Append();
      table_->SetStringByName("BBQ", r.bbq);
      table_->SetStringByName("USERID", r.id);
      table_->SetStringByName("BTYPE", r.type);
      table_->SetStringByName("UPID", r.upid);
      table_->SetStringByName("USERNAME", r.name);
      table_->Post(true);
    }
    task_.Dataset = table_;
    xxb_.Name = "XXB";
    xxb_.Task = &task_;
  }

  // Unit codes a browser walks forward from First.
  std::vector<std::string> WalkForward(IBbhBrowser& browser) {
    std::vector<std::string> ids;
    for (browser.First(); !browser.Eof(); browser.Next()) ids.push_back(browser.GetBbh().id);
    return ids;
  }

  core::Ref<IDataset> table_;
  FakeXxbTask task_;
  TXXb xxb_;
};

// The short period 2024 selects rows stored as 2024----; other tests pass the padded form and
// reach the same units.
TEST_F(XxbTest, BrowserWalksTheUnitsOfOnePeriodInKeyOrder) {
  auto browser = xxb_.GetBbhBrowser("2024");
  EXPECT_EQ(WalkForward(*browser), (std::vector<std::string>{"A", "B", "C"}));
  // The step that left the period stands on the next period's row.
  EXPECT_EQ(table_->GetStringByName("USERID"), "D");

  browser->First();
  const TBbh& a = browser->GetBbh();
  EXPECT_EQ(a.id, "A");
  EXPECT_EQ(a.name, "甲");
  EXPECT_EQ(a.type_, "9");
  EXPECT_EQ(a.upid, "");
  EXPECT_EQ(a.bm, 3);
  EXPECT_FALSE(browser->Bof());
}

// 2023 sorts before every stored period, so there are later rows a walk could wrongly land on.
// Both ends must be reported whichever end is asked for.
TEST_F(XxbTest, BrowserOnAPeriodWithoutUnitsIsAtBothEnds) {
  auto browser = xxb_.GetBbhBrowser("2023");
  browser->First();
  EXPECT_TRUE(browser->Bof());
  EXPECT_TRUE(browser->Eof());
  browser->Last();
  EXPECT_TRUE(browser->Bof());
  EXPECT_TRUE(browser->Eof());
}

// After Last, Eof is already true although the browser stands on a valid unit, so a backward loop
// must test Bof instead.
TEST_F(XxbTest, LastStandsOnTheLastUnitWithEofAndPriorWalksBack) {
  auto browser = xxb_.GetBbhBrowser("2024----");
  browser->Last();
  EXPECT_TRUE(browser->Eof());
  EXPECT_FALSE(browser->Bof());
  EXPECT_EQ(browser->GetBbh().id, "C");
  std::vector<std::string> ids;
  while (!browser->Bof()) {
    ids.push_back(browser->GetBbh().id);
    browser->Prior();
    // Eof has to clear with the first step back from C; it may be true again only together with
    // Bof, when nothing is left.
    EXPECT_FALSE(browser->Eof() && !browser->Bof());
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"C", "B", "A"}));
}

// From A, MoveBy(3) steps to B and C and then out of the period; the last step moves the row but
// is not counted, giving 2. From C, MoveBy(-5) counts B and A, giving -2.
TEST_F(XxbTest, MoveByCountsOnlyStepsInsideThePeriod) {
  auto browser = xxb_.GetBbhBrowser("2024");
  browser->First();
  EXPECT_EQ(browser->MoveBy(0), 0);
  EXPECT_EQ(browser->MoveBy(3), 2);
  EXPECT_TRUE(browser->Eof());
  EXPECT_EQ(table_->GetStringByName("BBQ"), "2025----");
  // Brings the shared row back into 2024, since the move before left it in 2025.
  browser->Seek("C", "9");
  EXPECT_EQ(browser->MoveBy(-5), -2);
  EXPECT_TRUE(browser->Bof());
  EXPECT_FALSE(browser->Eof());
}

// The unit type is part of the key, so B with type 9 is not found though B with type 0 exists. D
// exists, but only in 2025.
TEST_F(XxbTest, SeekFindsAUnitOfTheBrowsersPeriodOnly) {
  auto browser = xxb_.GetBbhBrowser("2024");
  EXPECT_TRUE(browser->Seek("B", "0"));
  EXPECT_EQ(browser->GetBbh().name, "乙");
  EXPECT_FALSE(browser->Seek("B", "9"));
  EXPECT_FALSE(browser->Seek("D", "0"));
  // Record numbers ignore the period: 1 is the first row appended, D of 2025, and the 2024 browser
  // reads it all the same.
  EXPECT_TRUE(browser->SetRecNo(1));
  EXPECT_EQ(browser->GetRecNo(), 1);
  EXPECT_EQ(browser->GetBbh().id, "D");
}

TEST_F(XxbTest, ChildrenIteratorWalksTheChildrenAndLeavesTheMainTag) {
  auto children = xxb_.GetChildrenIterator("2024", "A");
  std::vector<std::string> ids;
  while (children->HasNext()) ids.push_back(static_cast<TBbh*>(children->Next())->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"B", "C"}));

  auto none = xxb_.GetChildrenIterator("2024", "B");
  EXPECT_FALSE(none->HasNext());
  // Still on the main tag: a unit key seek works.
  EXPECT_TRUE(table_->Seek(MakeBbhKeyText("2025", "D", "0", 8, 6, 1)));
}

TEST_F(XxbTest, CurrentUnitIteratorGivesTheUnitOnce) {
  const TBbh unit = MakeBbh("A", "甲", "9", "");
  core::Ref<core::IIterator> once(new TCurrentBbhIterator(unit));
  ASSERT_TRUE(once->HasNext());
  EXPECT_EQ(static_cast<TBbh*>(once->Next())->name, "甲");
  EXPECT_FALSE(once->HasNext());

  core::Ref<core::IIterator> skipped(new TCurrentBbhIterator(unit));
  // Uses up the single unit without returning it.
  skipped->ReservedOp5();
  EXPECT_FALSE(skipped->HasNext());
}

// Both a task that answers null and a report without a task must end in the same message.
TEST_F(XxbTest, WalksWithoutARecordSetRaise) {
  task_.Dataset = nullptr;
  EXPECT_EQ(RaisedMessage([&] { xxb_.GetBbhBrowser("2024"); }), "can not get the xxb's IDataset");
  EXPECT_EQ(RaisedMessage([&] { xxb_.GetChildrenIterator("2024", "A"); }),
            "can not get the xxb's IDataset");
  xxb_.Task = nullptr;
  EXPECT_EQ(RaisedMessage([&] { xxb_.GetBbhBrowser("2024"); }), "can not get the xxb's IDataset");
}

// AddBbq returns the position taken: 2023 goes in at 0 and pushes 2025 to 1, then 2024 goes in
// between them at 1. A position outside the list reads as an empty text, and HasBbq wants the
// whole padded period.
TEST_F(XxbTest, PeriodListStaysSortedAndRefusesDuplicates) {
  EXPECT_EQ(xxb_.AddBbq("2025----"), 0);
  EXPECT_EQ(xxb_.AddBbq("2023----"), 0);
  EXPECT_EQ(xxb_.AddBbq("2024----"), 1);
  EXPECT_EQ(xxb_.GetBbqCount(), 3);
  EXPECT_EQ(xxb_.GetBbq(2), "2025----");
  EXPECT_EQ(xxb_.GetBbq(3), "");
  EXPECT_EQ(xxb_.GetBbq(-1), "");
  EXPECT_TRUE(xxb_.HasBbq("2024----"));
  EXPECT_FALSE(xxb_.HasBbq("2024"));
  EXPECT_EQ(RaisedMessage([&] { xxb_.AddBbq("2024----"); }), "报表期已经存在！");
  EXPECT_EQ(xxb_.GetBbqCount(), 3);
}

TEST_F(XxbTest, ResetBbqListTakesTheOptionsPeriodElseTheCurrentOne) {
  struct Case {
    std::string current, options;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"2024----", "bbq=2022----", {"2022----"}},
      {"2024----", "x=1", {"2024----"}},
      {"", "", {}},
      {"", "a=1;bbq=2021----", {"2021----"}},
  };
  for (const Case& c : cases) {
    // A leftover that the reset has to drop, as no expected list contains it.
    xxb_.AddBbq("2000----");
    task_.CurrentBbq = c.current;
    xxb_.ResetBbqList(true, c.options);
    std::vector<std::string> got;
    for (int i = 0; i < xxb_.GetBbqCount(); ++i) got.push_back(xxb_.GetBbq(i));
    EXPECT_EQ(got, c.expected) << c.options;
  }
}

TEST_F(XxbTest, UserNameCellMustBeADataCell) {
  xxb_.SetRowCount(1);
  xxb_.SetColCount(2);
  testing::Caption(xxb_, 0, 0, "名称");
  testing::Data(xxb_, 0, 1, 'C', "B1");
  xxb_.RebuildIndexes();
  // A fixed cell and a place outside the grid are refused alike.
  EXPECT_EQ(RaisedMessage([&] { xxb_.SetUserNameCell("A1"); }), "can not find data cell :A1");
  EXPECT_EQ(RaisedMessage([&] { xxb_.SetUserNameCell("Z9"); }), "can not find data cell :Z9");
  // A refused name must leave the stored one untouched.
  EXPECT_EQ(xxb_.UserNameCell, "");
  xxb_.SetUserNameCell("B1");
  EXPECT_EQ(xxb_.UserNameCell, "B1");
  // Accepting the cell also ties it to the USERNAME field, so a lookup by field name now finds it.
  ASSERT_NE(xxb_.FindCellByDbFieldName("USERNAME"), nullptr);
  EXPECT_EQ(xxb_.FindCellByDbFieldName("USERNAME")->GetName(), "B1");
}

}  // namespace
}  // namespace tw::model
