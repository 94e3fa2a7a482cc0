// The data wrappers over in-memory record sets: field access with the unit-name mapping, unit
// seeks, appends and deletes, the planar row walks with their total rows, the view variant,
// and use after the report wrapper is gone.
#include "model/wrappers/report_data_wraper.h"

#include <gtest/gtest.h>

#include "core/exception.h"
#include "model/task/data/report_data2.h"
#include "model/task/report_data_fixture.h"

namespace tw::model {
namespace {

// The report wrapper's part: the report, its task's keys and the notices it gets.
class FakeOwner : public IDataWraperOwner {
 public:
  // The report is held by reference and not owned, so the fixture's task has to outlive this
  // object.
  explicit FakeOwner(TReport& report) : Report(report) {}
  TReport& DataReport() override { return Report; }
  std::string MakeBbhKey(const std::string& bbq, const std::string& id,
                         const std::string& type_) override {
    // The widths follow the test data: 8 for a period such as "20240101", 6 for the unit code as
    // in UseridLen, and 1 for the type. A change to UseridLen has to be made here too.
    return MakeBbhKeyText(bbq, id, type_, 8, 6, 1);
  }
  int UseridLen() override { return 6; }
  std::string UserNameCell() override { return "A1"; }
  std::string CurrentBbq() override { return "20240101"; }
  TBbh CurrentBbh() override { return {"U1", "", "0", "", 0}; }
  void NotifyChange() override { ++Notices; }
  void MarkDataChanged() override { ++Marks; }
  void SetDataRowCurrent(bool current) override { RowCurrent = current; }
  void CheckAlive() override {}
  // Names are kept in call order, so a test can check which field a write by index was resolved
  // to.
  void FieldWritten(IDataset&, const std::string& field) override { Written.push_back(field); }

  TReport& Report;
  int Notices = 0, Marks = 0;
  std::vector<std::string> Written;
  bool RowCurrent = false;
  // Make hands out watches on this token. Ending it makes the wrappers refuse further calls even
  // though this object still exists.
  TLifeToken Life;
};

class DataWraperTest : public ::testing::Test {
 protected:
  template <class W>
  core::Ref<W> Make(int index, FakeOwner& owner) {
    // The index must belong to the same report as the owner: 0 with basic, 1 with plan, 2 with
    // xxb. Nothing here checks the pairing.
    return core::Ref<W>(new W(owner, owner.Life.Watch(), task.Datasets[index]));
  }
  // Declared before the owners because their initializers dereference its reports, and members are
  // built in declaration order.
  testing::DataTask task;
  FakeOwner basic{*task.Reports[0]}, plan{*task.Reports[1]}, xxb{*task.Reports[2]};
};

TEST_F(DataWraperTest, FieldsByNameAndIndex) {
  auto data = Make<TRpReportWraperData>(0, basic);
  EXPECT_EQ(data->getFieldCount(), 3);
  EXPECT_EQ(data->GetDataCellType(1), 'N');
  EXPECT_TRUE(data->addBbh("20240101", "U1", "0", "ignored"));
  EXPECT_EQ(basic.Notices, 1);
  EXPECT_TRUE(data->seekBbh("20240101", "U1", "0"));
  EXPECT_FALSE(data->seekBbh("20240101", "U2", "0"));
  data->setStringByName("A1", "甲");
  data->setStringByIndex(2, "xy");
  // Both ways of writing report the field by name: index 2 arrives as "C1".
  EXPECT_EQ(basic.Written, (std::vector<std::string>{"A1", "C1"}));
  EXPECT_EQ(data->getStringByIndex(0), "甲");
  EXPECT_EQ(data->getStringByName("C1"), "xy");
  EXPECT_EQ(data->getCellValueByIndex(-1), "");
  EXPECT_EQ(data->getCellValueByIndex(999), "");  // a failing read is swallowed
  EXPECT_EQ(data->getCellValueByName(""), "");
  // Comparing the first two characters keeps the check independent of any padding behind the code.
  EXPECT_EQ(data->getUserid().substr(0, 2), "U1");
  data->setOption("1 ");
  // The trailing blank of "1 " is gone when the option is read back.
  EXPECT_EQ(data->getOption(), "1");
  // The information table's operations do nothing on other reports.
  data->setUpid("P");
  EXPECT_EQ(data->getUpid(), "");
  EXPECT_EQ(data->getUsername(), "");
  EXPECT_EQ(data->getAllReportShTag(), "");
  EXPECT_EQ(data->RecordCount(), 1);
  data->delete_();
  EXPECT_EQ(basic.Marks, 1);
  EXPECT_EQ(data->RecordCount(), 0);
}

TEST_F(DataWraperTest, InformationTableMapsTheUnitNameCell) {
  auto data = Make<TRpReportWraperData>(2, xxb);
  data->addBbh("20240101", "U1", "0", "甲单位");
  ASSERT_TRUE(data->seekBbh("20240101", "U1", "0"));
  // The lower-case name still matches the owner's unit-name cell "A1", so the read gives the name
  // passed to addBbh.
  EXPECT_EQ(data->getStringByName("a1"), "甲单位");
  EXPECT_EQ(data->getUsername(), "甲单位");
  data->setUpid("P1");
  data->post(true);
  EXPECT_EQ(data->getUpid().substr(0, 2), "P1");
  data->addBbh("20240101", "U2", "0", "乙");
  data->setUpid("P1");
  data->post(true);
  // Children of P1 in the period on the tree index.
  EXPECT_TRUE(data->useTreeTag());
  // U1 and U2 were both posted with parent P1, so the child walk succeeds twice and fails on the
  // third step.
  EXPECT_TRUE(data->seekChild("20240101", "P1"));
  EXPECT_TRUE(data->seekChildNext("20240101", "P1"));
  EXPECT_FALSE(data->seekChildNext("20240101", "P1"));
  EXPECT_TRUE(data->useMainTag());
  EXPECT_TRUE(data->firstBbh("20240101"));
  EXPECT_TRUE(data->nextBbh("20240101"));
  EXPECT_FALSE(data->nextBbh("20240101"));
  // The raw walk takes no period. It gives the same two records here because the table holds
  // nothing else.
  EXPECT_TRUE(data->rawFirst());
  EXPECT_TRUE(data->rawNext());
  EXPECT_FALSE(data->rawNext());
}

TEST_F(DataWraperTest, PlanarRowsSkipTheTotalRow) {
  auto rows = Make<TRpReportWraperData2>(1, plan);
  EXPECT_FALSE(rows->next());  // not positioned yet
  // The last argument asks for a missing total row to be appended. With false, as at the end of
  // this test, a missing row is just reported.
  EXPECT_TRUE(rows->SeekHjRow("20240101", "U1", "0", true));  // appended
  rows->AppendRow("20240101", "U1", "0");
  rows->setStringByName("A1", "0101");
  rows->post(true);
  rows->AppendRow("20240101", "U1", "0");
  rows->setStringByName("A1", "0102");
  rows->post(true);
  // A row of another unit shows that the walks and the later clear stay within U1.
  rows->addBbh("20240101", "U2", "0", "");
  EXPECT_TRUE(rows->seekBbh("20240101", "U1", "0", false));
  ASSERT_TRUE(rows->First());
  // Standing on a row is passed on to the owner, and running off the end takes it back.
  EXPECT_TRUE(plan.RowCurrent);
  EXPECT_EQ(rows->getHjTag(), "0");
  int count = 1;
  while (rows->next()) ++count;
  EXPECT_EQ(count, 2);
  EXPECT_FALSE(plan.RowCurrent);
  // With total rows the walk takes the total row too.
  rows->seekBbh("20240101", "U1", "0", true);
  count = rows->First() ? 1 : 0;
  while (rows->next()) ++count;
  // Two detail rows plus the total row.
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(rows->SeekHjRow("20240101", "U1", "0", false));
  EXPECT_EQ(rows->getHjTag(), "1");
  rows->clear();
  // Of four records, clear removes the three of the unit last sought, its total row included.
  EXPECT_EQ(rows->RecordCount(), 1);  // only U2's row is left
  EXPECT_FALSE(rows->SeekHjRow("20240101", "U1", "0", false));
}

TEST_F(DataWraperTest, ClearWithoutAUnitDeletesNothing) {
  auto rows = Make<TRpReportWraperData2>(1, plan);
  rows->addBbh("20240101", "U1", "0", "");
  // No seek came before this call. Appending a row does not choose a unit for clear, so the row
  // stays.
  rows->clear();
  EXPECT_EQ(rows->RecordCount(), 1);
}

TEST_F(DataWraperTest, ViewVariantReadsTheRowView) {
  core::Ref<TReportData2Impl> view(
      new TReportData2Impl(task, &task.Plan(), task.Datasets[1]));
  // The unit must be bound before the wrapper is used, because seeks and appends are accepted for
  // the bound unit and refused for U2.
  view->BindUnit("20240101", task.Bbh);
  core::Ref<IReportData2> rows(new TRpReportData2ViewImpl(
      plan, plan.Life.Watch(), task.Datasets[1], core::Ref<IRpData2>(view.get())));
  EXPECT_FALSE(rows->seekBbh("20240101", "U2", "0", false));  // not the current unit
  EXPECT_TRUE(rows->seekBbh("20240101", "U1", "0", false));
  // A seek to another unit answers false, but an append for it raises, so the row cannot be lost
  // silently.
  EXPECT_THROW(rows->addBbh("20240101", "U2", "0", ""), core::Exception);
  EXPECT_TRUE(rows->addBbh("20240101", "U1", "0", ""));
  EXPECT_FALSE(rows->gotoBookmark(-1));
  EXPECT_TRUE(rows->First());
  EXPECT_TRUE(plan.RowCurrent);
  rows->setHjTag("1");  // no effect on the view
  EXPECT_EQ(rows->getHjTag().substr(0, 1), "0");
}

TEST_F(DataWraperTest, UseAfterTheOwnerIsGoneRaises) {
  auto data = Make<TRpReportWraperData>(0, basic);
  basic.Life.End();
  EXPECT_THROW(data->RecordCount(), core::Exception);
  // This read swallows a bad index such as 999 and gives an empty text, yet it must still raise
  // once the owner has ended.
  EXPECT_THROW(data->getCellValueByIndex(0), core::Exception);
}

}  // namespace
}  // namespace tw::model
