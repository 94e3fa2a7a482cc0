// The data package commands over the road task: a package of the current unit loaded back
// gives its values (locked cells kept unless asked), the head lists its keys in order, a cache
// folder's unit file is loaded after the question, ClearData keeps or drops the data, and
// LoadSpecialData fills the unit's list rows with what the loopback server computes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/plugin_folder.h"
#include "host/commands/open_task_fixture.h"
#include "host/commands/server_fixture.h"
#include "server/special_data_rows.h"
#include "model/task/rights/bbh_permission.h"
#include "platform/text/encoding.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "platform/win/constants.h"

namespace tw::host::testing {
namespace {

class DataPackageCommandsTest : public OpenTaskTest {
 protected:
  void SetUp() override {
    OpenTaskTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(core::ForceDir("C:\\pkgs"));
    Run("SetCellValue rpt=JB;cell=A1;value=10");
    Run("SetCellValue rpt=JB;cell=B1;value=30");
    ws->PostChanges(false, false);
    ASSERT_EQ(Stored("JB", "A1"), "10");
  }
  std::string Shown() const { return boxes.empty() ? "" : text::GbkToUtf8(boxes.back()); }
};

TEST_F(DataPackageCommandsTest, APackageOfTheUnitLoadsItsValuesBackAndKeepsLockedCellsUnlessAsked) {
  const std::string file = "C:\\pkgs\\u1.NDT";
  EXPECT_EQ(Run("makeDataPackage fn=" + file + ";submitAllReport=true"), "");
  ASSERT_TRUE(vcl::FileExists(file));
  Run("SetCellValue rpt=JB;cell=A1;value=99");
  c->NeedSubmit.clear();
  c->Changed = false;

  Run("EditLockInfo load 1;OpA;Operator A");  // every cell locked
  EXPECT_EQ(Run("LoadDataPackage fn=" + file), "");
  EXPECT_EQ(Stored("JB", "A1"), "99");
  EXPECT_EQ(Run("LoadDataPackage fn=" + file + ";lockload=false"), "");
  EXPECT_EQ(Stored("JB", "A1"), "10");
  EXPECT_EQ(Stored("JB", "B1"), "30");
  EXPECT_TRUE(c->NeedSubmit.count("JB"));
  EXPECT_TRUE(c->Changed);
  EXPECT_EQ(c->Task()->CurrentBbh.id, "U1");
  EXPECT_TRUE(boxes.empty()) << Shown();

  // A bare file name is the file itself.
  Run("EditLockInfo load 0;OpA;Operator A");
  Run("SetCellValue rpt=JB;cell=A1;value=98");
  EXPECT_EQ(Run("LoadDataPackage " + file), "");
  EXPECT_EQ(Stored("JB", "A1"), "10");
}

TEST_F(DataPackageCommandsTest, CellsTheLockInformationLocksKeepTheirValues) {
  const std::string file = "C:\\pkgs\\u1.NDT";
  ASSERT_EQ(Run("makeDataPackage fn=" + file + ";submitAllReport=true"), "");
  Run("SetCellValue rpt=JB;cell=A1;value=99");
  Run("SetCellValue rpt=JB;cell=B1;value=98");
  Run("SetLockInfo jb.cells=A1");
  EXPECT_EQ(Run("LoadDataPackage fn=" + file), "");
  EXPECT_EQ(Stored("JB", "A1"), "99");
  EXPECT_EQ(Stored("JB", "B1"), "30");
}

TEST_F(DataPackageCommandsTest, WithoutAllReportsOnlyTheReportsStillToSendGoIntoThePackage) {
  const std::string file = "C:\\pkgs\\none.NDT";
  c->NeedSubmit.clear();
  Run("makeDataPackage fn=" + file);
  ASSERT_TRUE(vcl::FileExists(file));
  Run("SetCellValue rpt=JB;cell=A1;value=99");
  EXPECT_EQ(Run("LoadDataPackage fn=" + file + ";lockload=false"), "");
  EXPECT_EQ(Stored("JB", "A1"), "99");

  c->NeedSubmit = {"JB"};
  Run("makeDataPackage fn=" + file);
  Run("SetCellValue rpt=JB;cell=A1;value=5");
  Run("LoadDataPackage fn=" + file);
  EXPECT_EQ(Stored("JB", "A1"), "99");
}

// The file a page names stays under the root: ".." above the drive's root stays at that root.
// Without "fn" nothing is written: the text is no file name.
TEST_F(DataPackageCommandsTest, APackageFileStaysUnderTheRootAndNeedsItsName) {
  ASSERT_TRUE(core::ForceDir("C:\\a"));
  EXPECT_EQ(Run("makeDataPackage fn=C:\\a\\..\\..\\x.NDT;submitAllReport=true"), "");
  EXPECT_FALSE(std::filesystem::exists(text::RootFolder() + "/x.NDT"));
  EXPECT_TRUE(std::filesystem::exists(text::RootFolder() + "/c/x.NDT"));

  const std::string cwd = std::filesystem::current_path();
  for (const char* params : {"submitAllReport=true", "fn=;submitAllReport=true", ""})
    EXPECT_EQ(Run(std::string("makeDataPackage ") + params), "EXCEPTION 没有指定数据包文件名!") << params;
  EXPECT_FALSE(std::filesystem::exists(cwd + "/submitAllReport=true"));
}

TEST_F(DataPackageCommandsTest, TheHeadListsItsKeysInOrder) {
  const std::string file = "C:\\pkgs\\head.NDT";
  Run("makeDataPackage fn=" + file + ";submitAllReport=true;needzip=false");
  const std::string head = Run("GetDataPackageHead " + file);
  const char* keys[] = {"Bbq=202405--", "Caption=", "Guid={5D1F0B7A-0000-4000-8000-000000000029}", "MajorVersion=2",
                        "Upid=", "Userid=U1", "UserName=一号单位"};
  size_t at = 0;
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    const size_t found = head.find(key, at);
    ASSERT_NE(found, std::string::npos) << text::GbkToUtf8(head);
    EXPECT_TRUE(found == 0 || head.compare(found - 2, 2, "\r\n") == 0);
    at = found;
  }
  EXPECT_EQ(Run("GetDataPackageHead C:\\pkgs\\missing.NDT").rfind("EXCEPTION ", 0), 0u);
}

TEST_F(DataPackageCommandsTest, ACacheFoldersUnitFileLoadsAfterTheQuestion) {
  c->TaskId = "{5D1F0B7A-0000-4000-8000-000000000029}.2";
  const std::string params = "fndir=C:\\cache;lockload=false";
  EXPECT_EQ(Run("LoadDataPackage " + params), "EXCEPTION 缓存数据不存在!");
  ASSERT_TRUE(core::ForceDir("C:\\cache\\" + c->TaskId));
  Run("makeDataPackage fn=C:\\cache\\" + c->TaskId + "\\202405--_U1_0.NDT;submitAllReport=true");
  Run("SetCellValue rpt=JB;cell=A1;value=99");
  boxes.clear();
  answers = {win::IDNO};
  EXPECT_EQ(Run("LoadDataPackage " + params), "");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "读入缓存中的数据，将会覆盖当前的数据，确定吗?");
  EXPECT_EQ(Stored("JB", "A1"), "99");
  answers = {win::IDYES};
  EXPECT_EQ(Run("LoadDataPackage " + params), "");
  EXPECT_EQ(Stored("JB", "A1"), "10");

  // A task id that climbs out of the folder names no cache file.
  c->TaskId = "..\\..\\elsewhere";
  EXPECT_EQ(Run("LoadDataPackage " + params), "EXCEPTION 缓存数据不存在!");
}

// The unit's own package with the structure of JB edited as if JB had changed since: A1 and
// B1 swapped places (each keeps its id under the other's name), C1 and D1 were cells since
// removed, and A1 was a text holding "八十六人". The user is asked first; each value then goes to
// the cell of its id: B1's 30 to A1, A1's text to no number cell, and the removed cells' values
// nowhere, each told and logged with what to do, the cells keeping their values.
TEST_F(DataPackageCommandsTest, APackageOfAChangedReportLoadsByDataIdAfterAskingAndTellsWhatItLeftOut) {
  const std::string file = "C:\\pkgs\\changed.NDT";
  Run("SetCellValue rpt=JB;cell=D1;value=old");
  ws->PostChanges(false, false);
  ASSERT_EQ(Run("makeDataPackage fn=" + file + ";submitAllReport=true;needzip=false"), "");
  std::string text = core::file2str(file);
  const size_t structure = text.find("<report name=JB");
  const size_t cellsAt = text.find("cells=", structure) + 6;
  const size_t cellsEnd = text.find("\r\n", cellsAt);
  const std::string cells = text.substr(cellsAt, cellsEnd - cellsAt);
  ASSERT_EQ(cells, "A1/N/12/3,B1/N/12/4,C1/N/12/7,D1/C/20/8");
  text.replace(cellsAt, cells.size(), "A1/C/20/4,B1/N/12/3,C1/N/12/105,D1/C/20/106");
  const size_t row = text.find("\r\n", text.find("<report name=JB", text.find("<data>"))) + 2;
  const std::string values = text.substr(row, text.find("\r\n", row) - row);
  ASSERT_EQ(values, "10,30,40,old,");
  text.replace(row, values.size(), "八十六人,30,40,new,");
  core::str2file(text, file);
  Run("SetReportCellValues rpt=JB;A1=1;B1=2;D1=kept");
  ws->PostChanges(false, false);
  boxes.clear();

  answers = {win::IDCANCEL};
  EXPECT_EQ(Run("LoadDataPackage fn=" + file + ";lockload=false"), "");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].substr(0, boxes[0].find("\r\n")), "数据包中“基本表”的结构与当前任务中的报表不同。");
  EXPECT_EQ(Stored("JB", "A1"), "1");

  boxes.clear();
  answers = {win::IDYES};
  EXPECT_EQ(Run("LoadDataPackage fn=" + file + ";lockload=false"), "");
  EXPECT_EQ(Stored("JB", "A1"), "30");
  EXPECT_EQ(Stored("JB", "B1"), "2");
  EXPECT_EQ(Stored("JB", "D1"), "kept");
  const std::string note = "单位U1:表元:JB->A1的值:八十六人没有装入,表元的类型已由C改为N!\r\n"
                           "单位U1:表元:JB->C1的值:40没有装入,当前报表中没有这个表元!\r\n"
                           "单位U1:表元:JB->D1的值:new没有装入,当前报表中没有这个表元!";
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "数据包中以下数据没有装入或被截断(已记入日志文件" + core::GetPluginFolder() + "log.txt" + "):\r\n" + note +
                          "\r\n请核对以上各项：没有装入的值需要时请在报表中相应的表元里重新录入。") << Shown();
  const std::string log = core::file2str(core::GetPluginFolder() + "log.txt");
  for (const char* cell : {"A1", "C1", "D1"})
    EXPECT_NE(log.find(std::string("单位U1:表元:JB->") + cell + "的值:"), std::string::npos) << cell;
}

TEST_F(DataPackageCommandsTest, ClearDataOfTheCurrentPeriodKeepsTheDataAndClearsTheStates) {
  model::TTask& task = *c->Task();
  ws->CacheStamp = task.GetTaskId();
  task.Permission().SetPermissionText("*");
  ASSERT_FALSE(task.Permission().IsEmpty());
  ws->NoteReportChanged("JB", view::TRpWorkSpace::kChangedList);
  ws->SetDataChanged(true);
  ASSERT_FALSE(c->NeedSubmit.empty());

  EXPECT_EQ(Run("ClearData bbq=202405--"), "");
  EXPECT_EQ(Stored("JB", "A1"), "10");
  EXPECT_EQ(task.CurrentBbq, "");
  EXPECT_TRUE(task.Permission().IsEmpty());
  EXPECT_TRUE(c->NeedSubmit.empty());
  EXPECT_TRUE(ws->GetChangedReports().empty());
  EXPECT_FALSE(ws->DataChanged());
  EXPECT_TRUE(ws->ReportEventsOn());

  // Another period, or a cache of another task, drops the data: the typed 10, never submitted,
  // is asked about first, and "是" lets it go.
  struct Case {
    const char* name;
    std::string stamp, bbq;
  } cases[] = {{"another period", task.GetTaskId(), "202406--"}, {"another task's cache", "{X}.1", "202405--"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Run("AddBbh bbq=202405--;userid=U1;btype=0;username=一号单位;upid=");
    Run("SetCellValue rpt=JB;cell=A1;value=10");
    ASSERT_EQ(Stored("JB", "A1"), "10");
    ws->CacheStamp = k.stamp;
    boxes.clear();
    answers = {win::IDYES};
    Run("ClearData bbq=" + k.bbq);
    EXPECT_EQ(boxes, std::vector<std::string>{"数据已改变尚未上报，继续后这些改变将丢失，是否继续?"});
    EXPECT_FALSE(task.FindBbh("202405--", "U1", "0"));
  }
}

// The list BB of the opened task keyed by its code A2 with two rows of U1; the task copy names
// BB's A2 and B2 for the special data, and the server answers them from its query table.
class SpecialDataCommandTest : public TaskOnServerTest {
 protected:
  void SetUp() override {
    TaskOnServerTest::SetUp();
    if (HasFatalFailure()) return;
    model::TTask& task = *c->Task();
    rows = server::testing::KeyListByCode(task);
    for (const auto& [code, amount] : {std::pair{"0101", "1"}, std::pair{"0102", "2"}})
      server::testing::AddCodeRow(task, *rows, "202405--", "U1", code, amount);
    core::ForceDir(task.TaskDir + "\\_Resource");
    core::str2file("BB=A2,*B2", task.TaskDir + "\\_Resource\\submitloaddata.txt");
    table = serverRoot + "/qset/" + kRoadId + "/$rpt.BB.txt";
    std::filesystem::create_directories(serverRoot + "/qset/" + kRoadId);
    core::str2file("bbq\tbbhid\tbtype\tB2\tA2\r\n"
                   "202405--\tU1\t0\t11\t0101\r\n"
                   "202405--\tU1\t0\t99\t0109\r\n"  // a row the unit does not hold
                   "202405--\tU1\t0\t-3.5\t0102\r\n"
                   "202405--\tU2\t0\t44\t0101\r\n",
                   table);
  }
  // The unit's rows as "code|amount" in index order.
  std::vector<std::string> Rows() { return server::testing::CodeRows(*rows, false); }
  std::string Run(const std::string& command) { return control->doCommand2(command); }

  model::IDataset* rows = nullptr;
  std::string table;
};

TEST_F(SpecialDataCommandTest, TheUnitsRowsTakeTheServersValues) {
  EXPECT_TRUE(c->GetCommandState(nullptr, "LoadSpecialData"));
  EXPECT_EQ(Run("LoadSpecialData"), "");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0101|11", "0102|-3.5"}));

  // A table the server does not have: the reason comes back and the rows stay.
  std::filesystem::remove(table);
  const std::string failed = Run("LoadSpecialData");
  EXPECT_EQ(failed.rfind("EXCEPTION ", 0), 0u) << failed;
  EXPECT_NE(failed.find("找不到数据源"), std::string::npos) << text::GbkToUtf8(failed);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0101|11", "0102|-3.5"}));

  // Without a unit there is nothing to load into.
  c->Task()->ClearCurrentBbh();
  EXPECT_FALSE(c->GetCommandState(nullptr, "LoadSpecialData"));
}

}  // namespace
}  // namespace tw::host::testing
