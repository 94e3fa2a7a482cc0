// The interfaces over the fixture task: everything reached from ITask, field access and unit
// walks through the data wrappers, cells and the data area through the drawing wrappers, the
// registration written back by an explicit save, and use after the task is closed.
#include "model/wrappers/task_wraper.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/exception.h"
#include "platform/vcl/file_utils.h"
#include "core/string_map.h"
#include "model/defs/task_reg_info.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_folder.h"
#include "model/wrappers/report_wraper.h"
#include "support/temp_root.h"

namespace tw::model {
namespace {

using namespace tw::model::testing;

// The task sits on the heap so that a test can close it while interfaces to it are still held.
class TaskWraperTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    WriteTaskFolder();
    task = std::make_unique<TTask>();
    task->LoadFromFolder(kTaskDir, nullptr, true, true);
    intf = task->GetITask(false);
    ASSERT_TRUE(intf);
  }
  // Adds a unit to the information table and makes it current.
  void AddUnit(const std::string& id, const std::string& name, const std::string& upid) {
    // Period and type are fixed, so a second call with the same id repeats a key and raises.
    intf->addBbh("20240100", id, "0", name, upid);
  }

  // Declared before intf, so in a normal teardown the interface is released first, while its task
  // can still be saved.
  std::unique_ptr<TTask> task;
  core::Ref<ITask> intf;
};

TEST_F(TaskWraperTest, IdentityAndReportsFromTheTask) {
  EXPECT_EQ(intf->getGuid(), "{5D1F0B7A-0000-4000-8000-000000000029}");
  EXPECT_EQ(intf->getCaption(), "测试任务");
  EXPECT_EQ(intf->getBbqtype(), 1);
  EXPECT_EQ(intf->GetTaskObject(), task.get());
  EXPECT_EQ(task->GetITask(false), intf);  // one wrapper per task
  EXPECT_EQ(intf->getReportCount(), 3);
  EXPECT_EQ(intf->getAnalysisReportCount(), 1);
  EXPECT_EQ(intf->GetAnalysisReportName(0), "CAL");
  // An index past the single analysis report gives an empty name instead of raising.
  EXPECT_EQ(intf->GetAnalysisReportName(1), "");
  core::Ref<IReport> jb = intf->getReportByName("jb");
  ASSERT_TRUE(jb);
  EXPECT_EQ(intf->getReportByName("JB"), jb);  // the entry keeps its wrapper
  // Access by index and by name, in either letter case, leads to the same wrapper, so callers may
  // compare references.
  EXPECT_EQ(intf->getReportbyIndex(1), jb);
  // An unknown name gives an empty reference, which callers have to test before use.
  EXPECT_FALSE(intf->getReportByName("none"));
  EXPECT_EQ(jb->getName(), "JB");
  EXPECT_EQ(jb->getAlias(), "jb");
  EXPECT_EQ(jb->GetGroup(), "年报");
  EXPECT_TRUE(jb->isDataReport());
  EXPECT_FALSE(jb->isReport2());
  EXPECT_EQ(jb->getTask(), intf);
  EXPECT_TRUE(intf->getXxb()->isXxb());
  EXPECT_EQ(intf->getPropertyint("USERIDLEN"), 10);
  EXPECT_EQ(intf->getProperty("updateTime"), "2024-05-06");
  EXPECT_EQ(intf->GetUserNameCell(), "A1");
  EXPECT_TRUE(intf->HasRelationTask());
  // Starts at a value other than the expected 0, so the check below proves that the call wrote the
  // result.
  TBbqType kind = 7;
  EXPECT_TRUE(intf->GetRelationTaskBbqType("last", &kind));
  EXPECT_EQ(kind, 0);
  EXPECT_FALSE(intf->GetRelationTaskBbqType("other", &kind));
  EXPECT_EQ(jb->getDataCellCount(), 2);
  TRpDataCellInfo info;
  EXPECT_TRUE(jb->getDataCellInfoByName("B1", &info));
  EXPECT_EQ(info.dataType, 'C');
  EXPECT_FALSE(jb->getDataCellInfoByName("C1", &info));  // a caption
  // Every call makes a new format object. Both temporaries live until the end of the expression,
  // so they cannot share an address by reuse.
  EXPECT_EQ(intf->getUseridFormat() == intf->getUseridFormat(), false);
}

TEST_F(TaskWraperTest, UnitsAreAddedWalkedAndSought) {
  intf->setCurrentBbq("20240100");
  EXPECT_FALSE(intf->nextBbh());  // no walk yet
  // The table has no unit yet, so even the start of a walk fails.
  EXPECT_FALSE(intf->firstBbh());
  AddUnit("110000", "北京", "");
  AddUnit("120000", "天津", "");
  // The different name does not help: period, id and type already exist together.
  EXPECT_THROW(AddUnit("110000", "again", ""), core::Exception);
  try {
    // An empty period is refused by an exception as well, and the catch below makes sure that it
    // carries a message.
    intf->addBbh("", "130000", "0", "", "");
    FAIL();
  } catch (const core::Exception& e) {
    EXPECT_FALSE(e.message().empty());
  }
  EXPECT_TRUE(intf->seekBbh("20240100", "120000", "0"));
  EXPECT_FALSE(intf->seekBbh("20240100", "130000", "0"));
  ASSERT_TRUE(intf->firstBbh());
  // Starts at one because firstBbh already stands on the first unit.
  int units = 1;
  while (intf->nextBbh()) ++units;
  EXPECT_EQ(units, 2);
  // Another period: the walk is made again for it.
  intf->addBbh("20240200", "110000", "0", "北京", "");
  intf->setCurrentBbq("20240200");
  // The finished walk belonged to the earlier period. After the change nextBbh stays false until
  // firstBbh starts a new one.
  EXPECT_FALSE(intf->nextBbh());
  ASSERT_TRUE(intf->firstBbh());
  EXPECT_FALSE(intf->nextBbh());
}

TEST_F(TaskWraperTest, DataAndDrawingThroughTheReports) {
  AddUnit("110000", "北京", "");
  core::Ref<IReport> xxb = intf->getXxb();
  core::Ref<IReportData> data = xxb->getData();
  ASSERT_TRUE(data->seekBbh("20240100", "110000", "0"));
  EXPECT_EQ(data->getStringByName("a1"), "北京");  // the unit-name cell reads USERNAME
  data->setStringByName("B1", "12.5");
  data->post(true);
  EXPECT_DOUBLE_EQ(data->GetFloatByName("B1"), 12.5);

  core::Ref<IReport> bb = intf->getReportByName("BB");
  ASSERT_TRUE(bb->isReport2());
  core::Ref<IReportData2> rows = bb->getData2();
  ASSERT_TRUE(rows);
  // For a variable-length report getData and getData2 give the same object, so a position set
  // through one is seen through the other.
  EXPECT_EQ(core::RefQuery<IReportData2>(bb->getData()), rows);
  for (const char* code : {"01", "02"}) {
    rows->AppendRow("20240100", "110000", "0");
    rows->setStringByName("A2", code);
    // Each row is posted before the next append starts.
    rows->post(true);
  }
  // Adds a total row so that the count below shows it being left out when the seek passes false.
  rows->SeekHjRow("20240100", "110000", "0", true);
  ASSERT_TRUE(rows->seekBbh("20240100", "110000", "0", false));
  ASSERT_TRUE(rows->First());
  int count = 1;
  while (rows->next()) ++count;
  EXPECT_EQ(count, 2);

  core::Ref<IReportDraw> draw = bb->getDraw();
  EXPECT_EQ(bb->getDraw(), draw);
  core::Ref<IReportDraw2> draw2 = bb->getDraw2();
  ASSERT_TRUE(draw2);
  EXPECT_EQ(draw2->getDataRow(), 1);
  const view::TRect area = draw2->getDataRowRect();
  EXPECT_EQ(area.Left, draw->GetTopLeftPt().X);
  // The area is one data row high, although two detail rows are stored for the unit.
  EXPECT_EQ(area.Bottom - area.Top, draw2->getDataRowHeight());
  // A basic report has no data row area and gives an empty reference.
  EXPECT_FALSE(intf->getReportByName("JB")->getDraw2());
  core::Ref<IContextCell> cell = bb->getICellByName("A2");
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->getReport(), bb);
  EXPECT_EQ(cell->getReportDraw(), draw);
  // Row and column count from zero, so A2 is (1, 0). The three ways to reach the cell must give
  // one wrapper.
  EXPECT_EQ(bb->getICellByRowCol(1, 0), cell);
  EXPECT_EQ(bb->getDataICell(0), cell);
  // While the walk stands on a row, the data row's cells show that row's values.
  ASSERT_TRUE(rows->First());
  EXPECT_EQ(cell->getDisplayText(), rows->getStringByName("A2"));
  EXPECT_EQ(cell->getDisplayText().substr(0, 2), "01");
  ASSERT_TRUE(rows->next());
  // The same cell wrapper follows the walk: after next it shows "02" with no refresh call between.
  EXPECT_EQ(cell->getDisplayText().substr(0, 2), "02");
}

// Walks over a unit's rows while the unit is current: the record-set wrapper reaches every row
// (the total row too when asked), the row-view wrapper the rows of its view.
TEST_F(TaskWraperTest, PlanarWalksReachEveryRowOfTheUnit) {
  AddUnit("110000", "北京", "");
  core::Ref<IReport> bb = intf->getReportByName("BB");
  core::Ref<IReportData2> rows = bb->getData2();
  for (const char* code : {"01", "02"}) {
    rows->AppendRow("20240100", "110000", "0");
    rows->setStringByName("A2", code);
    rows->post(true);
  }
  rows->SeekHjRow("20240100", "110000", "0", true);
  // Makes the unit current in the task, which the row view read at the end of this test depends
  // on.
  task->SelectBbh("20240100", "110000", "0");
  ASSERT_TRUE(rows->seekBbh("20240100", "110000", "0", true));
  ASSERT_TRUE(rows->First());
  // Each entry joins the code and the total tag, as in "01/0", so order, content and kind of row
  // are checked at once.
  std::vector<std::string> seen{rows->getStringByName("A2") + "/" + rows->getHjTag()};
  // The limit of ten keeps a walk that never ends from hanging the test.
  while (rows->next() && seen.size() < 10)
    seen.push_back(rows->getStringByName("A2") + "/" + rows->getHjTag());
  // The total row comes last, with no code of its own and the tag "1".
  EXPECT_EQ(seen, (std::vector<std::string>{"01/0", "02/0", "/1"}));
  ASSERT_TRUE(rows->seekBbh("20240100", "110000", "0", false));
  ASSERT_TRUE(rows->First());
  seen = {rows->getStringByName("A2")};
  while (rows->next() && seen.size() < 10) seen.push_back(rows->getStringByName("A2"));
  EXPECT_EQ(seen.size(), 2u);
  // Asking with true gives the interface whose rows come from the view instead of the record set.
  core::Ref<IReportData2> view = task->GetITask(true)->getReportByName("BB")->getData2();
  ASSERT_TRUE(view->seekBbh("20240100", "110000", "0", true));
  ASSERT_TRUE(view->First());
  seen = {view->getStringByName("A2") + "/" + view->getHjTag()};
  while (view->next() && seen.size() < 10)
    seen.push_back(view->getStringByName("A2") + "/" + view->getHjTag());
  // The total row is missing although the seek asked for it, because the view does not hold it.
  EXPECT_EQ(seen, (std::vector<std::string>{"01/0", "02/0"}));
}

// A planar cell whose definition names its own record-set field shows that field's value
// while a walk stands on a row.
class TaskWraperFieldsTest : public tw::testing::TempRootTest {};

TEST_F(TaskWraperFieldsTest, ADataRowCellShowsItsOwnField) {
  WriteTaskFolder();
  // The definition is changed on disk, so this has to happen before the task is loaded. That is
  // why this test does not use the loading fixture.
  const std::string file = std::string(kTaskDir) + "\\_Reports\\BB.rpf";
  std::string text = core::file2str(file);
  const size_t at = text.find(">\r\nid=6\r\n");
  // Without this stop, adding 9 to npos would wrap round to 8 and the text would go in near the
  // start of the file.
  ASSERT_NE(at, std::string::npos);
  // The searched text is 9 bytes long: one for the bracket, four for "id=6" and two for each of
  // the two line ends. The new line therefore follows the id line directly.
  text.insert(at + 9, "DBFieldName=JE\r\n");
  core::str2file(text, file);
  TTask task;
  task.LoadFromFolder(kTaskDir, nullptr, true, true);
  core::Ref<ITask> intf = task.GetITask(false);
  intf->addBbh("20240100", "110000", "0", "北京", "");
  core::Ref<IReport> bb = intf->getReportByName("BB");
  core::Ref<IReportData2> rows = bb->getData2();
  rows->AppendRow("20240100", "110000", "0");
  rows->setStringByName("A2", "01");
  // The value is written under the field's own name and never under the cell name B2, so B2 can
  // show it only through the definition.
  rows->setStringByName("JE", "42");
  rows->post(true);
  ASSERT_TRUE(rows->seekBbh("20240100", "110000", "0", false));
  ASSERT_TRUE(rows->First());
  // A search instead of an equality check leaves room for number formatting around the digits.
  EXPECT_NE(bb->getICellByName("B2")->getDisplayText().find("42"), std::string::npos);
}

TEST_F(TaskWraperTest, RegistrationIsSavedWhenChanged) {
  const std::string regFile = std::string(kTaskDir) + "\\task.reginfo";
  // Any existing file is removed first, so that its presence later proves a write.
  vcl::DeleteFile(regFile);
  auto* wraper = static_cast<TRpTaskWraper*>(intf->GetImplementingObject());
  wraper->SaveChanges();  // nothing changed: nothing written
  EXPECT_FALSE(vcl::FileExists(regFile));
  // A copy is needed, because the calls below change the stored name.
  const std::string first = task->RegInfo().userName;
  intf->setRegName("甲");
  intf->setRegName(first);
  // The state is found by comparing values, not by noting that a setter ran, so a change that is
  // undone needs no save.
  EXPECT_FALSE(wraper->RegistrationChanged());  // back to its first value
  intf->setRegType(TTaskRegType::stHz);
  EXPECT_EQ(task->RegInfo().GetRegTypeCode(), "9");
  intf->setRegType(TTaskRegType::rtBase);
  EXPECT_EQ(intf->getRegType(), TTaskRegType::rtBase);
  // The name is back to its first value, so the type is what still differs.
  EXPECT_TRUE(wraper->RegistrationChanged());
  wraper->SaveChanges();
  EXPECT_TRUE(vcl::FileExists(regFile));
  // A save makes the written values the new basis for comparison.
  EXPECT_FALSE(wraper->RegistrationChanged());
  // The protection flag goes into the task file only (its old copy becomes the backup).
  const std::string backup = std::string(kTaskDir) + "\\Task.TSK~.bak";
  // Removed again so that its absence at the end shows that the flag alone did not rewrite it.
  vcl::DeleteFile(regFile);
  intf->setPasswordProtected(true);
  wraper->SaveChanges();
  EXPECT_TRUE(vcl::FileExists(backup));
  EXPECT_FALSE(vcl::FileExists(regFile));
}

TEST_F(TaskWraperTest, AdministratorNeedsAPassword) {
  intf->setTaskAdmin("admin");
  // The name matches and the given password equals the empty stored one, yet access is refused: an
  // unset password must not let anyone in.
  EXPECT_FALSE(intf->isTaskAdmin("admin", ""));  // no administrator password set
  task->RegInfo().AdminPassword = "pw";
  EXPECT_TRUE(intf->isTaskAdmin("admin", "pw"));
  // Unlike report names, the administrator name is compared with its letter case, and so is the
  // password.
  EXPECT_FALSE(intf->isTaskAdmin("ADMIN", "pw"));
  EXPECT_FALSE(intf->isTaskAdmin("admin", "PW"));
}

TEST_F(TaskWraperTest, UseAfterCloseIsRefused) {
  core::Ref<IReport> jb = intf->getReportByName("JB");
  core::Ref<IContextCell> cell = jb->getICellByName("A1");
  core::Ref<IUseridFormat> format = intf->getUseridFormat();
  intf->setRegName("late");  // the save on release cannot happen any more: no crash
  // Closes the task while the four interfaces are still held. From here each call must raise
  // instead of reaching into destroyed objects.
  task.reset();
  EXPECT_THROW(intf->getCaption(), core::Exception);
  EXPECT_THROW(jb->getName(), core::Exception);
  EXPECT_THROW(cell->getname(), core::Exception);
  // The format was obtained separately from the task interface, so it needs its own check that the
  // task still exists.
  EXPECT_THROW(format->count(), core::Exception);
}

}  // namespace
}  // namespace tw::model
