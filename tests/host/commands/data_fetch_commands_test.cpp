// QSData against the loopback report server (a simple fetch and a fetch by the server's
// configuration, the tag field stamped and asked about) and the cell-permission commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "host/commands/open_task_fixture.h"
#include "host/commands/server_fixture.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/task/rights/bbh_permission.h"
#include "platform/text/encoding.h"
#include "platform/win/constants.h"

namespace tw::host::testing {
namespace {

// Puts two packages on the loopback server, main with A1 = 10 and B1 = 5 and extra with A1 = 10
// and B1 = 30, and then sets both cells to 0. The tests fetch with QSData and judge by three
// things: the cell values, the request count in the server's log and the tag field. Building a
// package overwrites the cells, so the zeros must come last.
class DataFetchTest : public TaskOnServerTest {
 protected:
  void SetUp() override {
    TaskOnServerTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone; without this check the
    // lines below would use a control that may not be set up.
    if (HasFatalFailure()) return;
    // QSData fetches nothing unless this flag is set, as the last fetch test shows by turning it
    // off.
    c->Loading = true;
    // The path is kept in UTF-8 for std::filesystem and converted to GBK wherever it is handed to
    // the core file functions.
    folder = serverRoot + "/qsdata/" + kRoadId + "/";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(core::ForceDir("C:\\qs"));
    Package("main", "10", "5");
    Package("extra", "10", "30");
    Set("0", "0");
    tagField = c->Task()->FindReport("XXB")->FindDataCell("A1")->GetDbFieldName();
    boxes.clear();
  }
  std::string Run(const std::string& command) { return control->doCommand2(command); }
  void Set(const std::string& a1, const std::string& b1) {
    Run("SetCellValue rpt=JB;cell=A1;value=" + a1);
    Run("SetCellValue rpt=JB;cell=B1;value=" + b1);
    c->Workspace()->PostChanges(false, false);
  }
  // The server's package of a data set of the fetches "serverqsdata" and "fetch".
  void Package(const std::string& dataset, const std::string& a1, const std::string& b1) {
    // The package is made from the open unit's own cells, so they take the wanted values first.
    // One file is then stored under both fetch names, for example serverqsdata.extra.NDT and
    // fetch.extra.NDT.
    Set(a1, b1);
    const std::string file = "C:\\qs\\" + dataset + ".NDT";
    ASSERT_EQ(Run("makeDataPackage fn=" + file + ";submitAllReport=true"), "");
    for (const char* fetch : {"serverqsdata.", "fetch."})
      core::str2file(core::file2str(file), text::Utf8ToGbk(folder + fetch + dataset + ".NDT"));
  }
  // Entry a names no data set, b names extra, and c has the false filter 1>2, so its missing
  // package "none" is not requested. Since main holds B1 = 5, a B1 of 30 proves that b's value
  // arrived.
  void Configure() {
    core::str2file("a.filter=\r\na.cells=X->A1\r\nb.filter=\r\nb.dataset=extra\r\nb.cells=Y->B1\r\n"
                   "c.filter=1>2\r\nc.dataset=none\r\nc.cells=Z->C1\r\n",
                   text::Utf8ToGbk(folder + "serverqsdataconfig.txt"));
  }
  // The field is read from the data set's current row, so U1's row of the period is located anew
  // before every read.
  std::string Tag() {
    c->Task()->LocateBbh("202405--", "U1", "0");
    return c->Task()->XxbProxy()->Dataset()->GetStringByName(tagField);
  }
  // The count covers the whole server log, not the last command, so the tests compare running
  // totals.
  int Fetches() {
    const std::string log = server->Log();
    int n = 0;
    for (size_t p = log.find("qsdata.do"); p != std::string::npos; p = log.find("qsdata.do", p + 1)) ++n;
    return n;
  }

  std::string folder, tagField;
};

TEST_F(DataFetchTest, TheConfiguredFetchLoadsEachDataSetAndStampsTheTag) {
  Configure();
  const std::string before = Tag();
  EXPECT_EQ(Run("QSData qsname=serverqsdata;ReadTagField=" + tagField + ";info=取数完成"), "");
  EXPECT_EQ(Fetches(), 3);  // the configuration and two data sets: the third one's filter fails
  EXPECT_EQ(Value("A1"), "10");
  EXPECT_EQ(Value("B1"), "30");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "取数完成");
  EXPECT_NE(Tag(), before);
  EXPECT_FALSE(Tag().empty());

  // "preinfo" asks while the tag holds a value: No fetches nothing.
  answers = {win::IDNO};
  // The changed case of the name must still reach the same fetch and its question.
  EXPECT_EQ(Run("QSData qsname=ServerQsData;ReadTagField=" + tagField + ";preinfo=再取一次?"), "");
  EXPECT_EQ(boxes.back(), "再取一次?");
  EXPECT_EQ(Fetches(), 3);
  // Yes fetches again.
  Set("0", "0");
  answers = {win::IDYES};
  EXPECT_EQ(Run("QSData qsname=serverqsdata;ReadTagField=" + tagField + ";preinfo=再取一次?"), "");
  // The second fetch adds three requests to the first three, so the configuration is read again
  // and not kept from the first time.
  EXPECT_EQ(Fetches(), 6);
  EXPECT_EQ(Value("A1"), "10");
  EXPECT_EQ(Value("B1"), "30");
  EXPECT_EQ(boxes.back(), "成功读入数据!");
}

TEST_F(DataFetchTest, TheSimpleFetchLoadsOnePackage) {
  // An empty tag field fetches without asking.
  EXPECT_EQ(Run("QSData qsname=fetch;dataset=extra;ReadTagField=nosuchfield;preinfo=再取一次?"), "");
  EXPECT_EQ(Value("B1"), "30");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "成功读入数据!");
  // A package the server does not have is reported as an exception, unlike the missing
  // configuration, which gives a box and an empty result.
  EXPECT_EQ(Run("QSData qsname=fetch;dataset=none").rfind("EXCEPTION ", 0), 0u);
}

TEST_F(DataFetchTest, WithoutConfigurationLoadingOrWritingNothingIsFetched) {
  EXPECT_EQ(Run("QSData qsname=serverqsdata"), "");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "无法获取配置文件!");
  // Taken after the failed configuration request, so that the total covers just the two refused
  // fetches below.
  const int fetches = Fetches();
  c->Workspace()->SetReadOnly(true);
  EXPECT_EQ(Run("QSData qsname=fetch;dataset=extra"), "EXCEPTION 数据只读!不能读入数据");
  c->Workspace()->SetReadOnly(false);
  c->Loading = false;
  // With Loading off the command answers an empty text like a successful fetch; the unchanged
  // count and the 0 in B1 show that nothing happened.
  EXPECT_EQ(Run("QSData qsname=fetch;dataset=extra"), "");
  EXPECT_EQ(Fetches(), fetches);
  EXPECT_EQ(Value("B1"), "0");
}

using CellPermissionTest = OpenTaskTest;

TEST_F(CellPermissionTest, EditingStartsAndEndsAndThePermissionsAreSetCollectedAndApplied) {
  model::TTask& task = *c->Task();
  Run("CellPerM start");
  EXPECT_TRUE(model::CellPermissionEditMode);
  // The double space here and the capitals in INIT below are deliberate: neither may matter.
  // "login" fills the task's own permission and leaves the unit's empty.
  Run("CellPerM init login  *");
  EXPECT_FALSE(task.Permission().IsEmpty());
  EXPECT_TRUE(task.UnitPermission().IsEmpty());
  Run("CellPerM INIT unit *");
  EXPECT_FALSE(task.UnitPermission().IsEmpty());
  EXPECT_EQ(Run("CellPerM collect"), task.UnitPermission().GetPermissionText());
  EXPECT_FALSE(Run("CellPerM collect").empty());
  EXPECT_EQ(Run("CellPerM set report W JB"), "true");
  EXPECT_EQ(Run("CellPerM set nothing"), "false");
  // Ending drops both permission sets and resets the edit mode, which is a global and would
  // otherwise carry over into later tests.
  Run("CellPerM end");
  EXPECT_FALSE(model::CellPermissionEditMode);
  EXPECT_TRUE(task.Permission().IsEmpty());
  EXPECT_TRUE(task.UnitPermission().IsEmpty());
  // The reference taken at the top belongs to the open task, so it must not be used after this
  // line.
  ws->CloseTask();
  EXPECT_EQ(Run("CellPerM collect"), "EXCEPTION 请先打开任务!");
}

}  // namespace
}  // namespace tw::host::testing
