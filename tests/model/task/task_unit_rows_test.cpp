// A task's unit rows: the second option flag and the submission date in the information
// table, the query parameters of the current unit, new unit ids, clearing all data and the
// task's named record sets.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "core/iterator.h"
#include "core/string_map.h"
#include "model/defs/dataset.h"
#include "model/task/data/define_task_dataset.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/loaded_task.h"
#include "model/task/data/xxb.h"

namespace tw::model {
namespace {

using namespace tw::model::testing;

// The base SetUp has to run first, because U2 is added to the task it loads. The tests also use a
// unit U1 that is not added here, so it must already be there when the base SetUp returns.
class TaskUnitRowsTest : public LoadedTaskTest {
 protected:
  void SetUp() override {
    LoadedTaskTest::SetUp();
    task_.AddBbhFields(kBbq, "U2", "0", "二号单位", "");
  }
  // The value is read from the dataset's current row, so LocateBbh has to move there first. Its
  // result is not checked: call this only with ids that exist.
  std::string Option(const char* id) {
    task_.LocateBbh(kBbq, id, "0");
    return task_.XxbProxy()->Dataset()->GetStringByName("OPTION");
  }
  void SetOption(const char* id, const char* value) {
    // Locating comes before writing, since SetStringByName names a column but no row. The call
    // also moves the information table, so a test that cares about the record number must locate
    // again afterwards.
    task_.LocateBbh(kBbq, id, "0");
    IDataset& dataset = *task_.XxbProxy()->Dataset();
    dataset.SetStringByName("OPTION", value);
    dataset.Post(true);
  }
};

TEST_F(TaskUnitRowsTest, UnitKeyPadsAndCutsEachPart) {
  task_.Options().setValue("useridLen", "6");
  // The three parts have fixed widths: the period is filled to 8 with '-', the unit id to
  // useridLen (6 here) with blanks, and the type takes one character.
  EXPECT_EQ(task_.MakeBbhKey("2024", "AB", "0"), "2024----AB    0");
  // Parts that are too long are cut to the same widths: "2024010199" to "20240101", "ABCDEFGH" to
  // "ABCDEF" and "09" to "0".
  EXPECT_EQ(task_.MakeBbhKey("2024010199", "ABCDEFGH", "09"), "20240101ABCDEF0");
}

TEST_F(TaskUnitRowsTest, SecondOptionFlagKeepsTheFirstAndDropsTheRest) {
  // The flag is the second character of OPTION. A missing first character becomes '0', so "" with
  // true gives "01"; "1X9" with false keeps the '1', replaces the 'X' and loses the '9', giving
  // "10". Only a text that really differs counts as a change.
  struct Case {
    const char* before;
    bool flag;
    const char* after;
    bool changed;
  } cases[] = {{"", true, "01", true},   {"", false, "00", true}, {"1X9", false, "10", true},
               {"10", false, "10", false}, {"0", true, "01", true}};
  for (const Case& c : cases) {
    SetOption("U1", c.before);
    // SetOption has just posted a row, so the mark is cleared to make the check below speak of
    // SetBbhOptionFlag2 alone.
    task_.Xxb()->SetModified(false);
    EXPECT_EQ(task_.SetBbhOptionFlag2(kBbq, "U1", "0", c.flag), c.changed) << c.before;
    EXPECT_EQ(Option("U1"), c.after) << c.before;
    EXPECT_EQ(task_.Xxb()->Modified(), c.changed) << c.before;
  }
  EXPECT_FALSE(task_.SetBbhOptionFlag2(kBbq, "NONE", "0", true));
}

TEST_F(TaskUnitRowsTest, SecondOptionFlagReadsAndKeepsTheRecordNumber) {
  SetOption("U1", "11");
  SetOption("U2", "0");
  // The table is left standing on U2, so that the reads of U1 and of the unknown unit have a
  // position to disturb. Both must bring the record number back.
  task_.LocateBbh(kBbq, "U2", "0");
  const int recNo = task_.XxbProxy()->Dataset()->GetRecNo();
  EXPECT_EQ(task_.GetBbhOptionFlag2(kBbq, "U1", "0"), "1");
  // "0" has no second character, which reads as an empty text and not as "0".
  EXPECT_EQ(task_.GetBbhOptionFlag2(kBbq, "U2", "0"), "");
  EXPECT_EQ(task_.GetBbhOptionFlag2(kBbq, "NONE", "0"), "");
  EXPECT_EQ(task_.XxbProxy()->Dataset()->GetRecNo(), recNo);
  task_.SelectBbh(kBbq, "U1", "0");
  EXPECT_EQ(task_.GetCurrentBbhOptionFlag2(), "1");
}

TEST_F(TaskUnitRowsTest, SubmitDateIsWrittenOnlyToAnExistingRow) {
  task_.SetBbhSubmitDate(kBbq, "U2", "0", "2024-02-03 10:00");
  task_.SetBbhSubmitDate(kBbq, "NONE", "0", "x");
  EXPECT_EQ(task_.GetBbhSubmitDate(kBbq, "U2", "0"), "2024-02-03 10:00");
  EXPECT_EQ(task_.GetBbhSubmitDate(kBbq, "U1", "0"), "");
  EXPECT_EQ(task_.GetBbhSubmitDate(kBbq, "NONE", "0"), "");
}

TEST_F(TaskUnitRowsTest, QueryParamsTakeTheCurrentUnit) {
  task_.SelectBbh(kBbq, "U1", "0");
  // The first getter holds this local by reference while the task outlives the test body, so the
  // getter has to be replaced before the test ends.
  std::string asked;
  task_.SetHostValueGetter([&](const std::string& name) {
    asked = name;
    return std::string("DS1");
  });
  // Names are matched whole, which is why @bbqx stays as it is although it begins with @bbq. The
  // host getter is asked for dataset, by its name without the '@'.
  EXPECT_EQ(task_.ExpandQueryParams("@BBQ,@bbqx,@userid,@id,@bbh,@btype,@dataset,@taskid", false),
            std::string(kBbq) + ",@bbqx,U1,U1,U1,0,DS1,{5D1F0B7A-0000-4000-8000-000000000029}.2");
  EXPECT_EQ(asked, "dataset");
  // With true as the second argument each value is put in quotes. The underscore and digit belong
  // to the name, so @bbq_1 is not taken for @bbq.
  EXPECT_EQ(task_.ExpandQueryParams("bbq=@bbq and x=@bbq_1", true),
            "bbq=\"202401--\" and x=@bbq_1");
  // A quote inside a value cannot end the quoted text.
  task_.SetHostValueGetter([](const std::string&) { return std::string("a\")+(\"b"); });
  EXPECT_EQ(task_.ExpandQueryParams("@dataset", true), "\"a)+(b\"");
  task_.SetHostValueGetter(nullptr);
  EXPECT_EQ(task_.GetHostValue("dataset"), "");
}

TEST_F(TaskUnitRowsTest, NewUserIdsAreFreshLowerCaseDigests) {
  const std::string a = MakeNewUserId(), b = MakeNewUserId();
  ASSERT_EQ(a.size(), 32u);
  // The cast is needed because std::isdigit is undefined for negative char values.
  for (char c : a) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'));
  EXPECT_NE(a, b);
  EXPECT_FALSE(task_.IsAutoUserid());
  task_.Options().setValue("autoUserid", "true");
  EXPECT_TRUE(task_.IsAutoUserid());
}

TEST_F(TaskUnitRowsTest, ClearAllDataEmptiesRowsAndForgetsTheUnit) {
  // A unit is selected first, so that the empty name afterwards shows the selection was reset
  // along with the rows.
  task_.SelectBbh(kBbq, "U1", "0");
  task_.ClearAllData();
  EXPECT_TRUE(task_.IsBbhEmpty());
  EXPECT_EQ(task_.CurrentBbh.name, "");
  EXPECT_FALSE(task_.LocateBbh(kBbq, "U1", "0"));
}

TEST_F(TaskUnitRowsTest, CurrentUnitIteratorGivesOneUnit) {
  task_.SelectBbh(kBbq, "U2", "0");
  core::Ref<core::IIterator> it = task_.GetCurrentBbhIterator();
  ASSERT_TRUE(it->HasNext());
  EXPECT_EQ(static_cast<TBbh*>(it->Next())->id, "U2");
  EXPECT_FALSE(it->HasNext());
}

TEST_F(TaskUnitRowsTest, TaskDataSetFindsByNameAnyCase) {
  TTaskDataSet sets(task_, true);
  ASSERT_EQ(sets.Count(), task_.GetDataReportCount());
  EXPECT_TRUE(sets.FindDataset("jb"));
  EXPECT_FALSE(sets.FindDataset("nope"));
  EXPECT_TRUE(sets.GetDataset(0));
  // Valid indexes end at Count() - 1; the one after that gives an empty reference.
  EXPECT_FALSE(sets.GetDataset(sets.Count()));
  // The same dataset is entered under a second name, so the lookup in another letter case must
  // return the very same object, not an equal one.
  sets.Add("Extra", sets.GetDataset(0));
  EXPECT_EQ(sets.FindDataset("EXTRA").get(), sets.GetDataset(0).get());
  sets.Clear();
  EXPECT_EQ(sets.Count(), 0);
}

}  // namespace
}  // namespace tw::model
