/*
 * Checks how the values pool feeds report formulas from the server, judging it by the calculated
 * cells and by the number of requests in the server's log. The fixture seeds the server's answers
 * and opens one task; a test then makes a pool on it, usually preprocesses, and calculates. The
 * engine's hooks lead into the pool, whose commands reach the server through the host. Requests
 * can also come from a worker thread, so counts are read once the log has settled.
 */
#include "server/values/cell_values_pool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "core/file_funcs.h"
#include "core/iterator.h"
#include "model/api/task_interfaces.h"
#include "core/number_text.h"
#include "core/string_map.h"
#include "engine/calc/task_calc_engine.h"
#include "engine/calc/task_exp_provider.h"
#include "formula/data_rec.h"
#include "model/defs/dataset.h"
#include "model/report/report.h"
#include "model/report/report_managers.h"
#include "model/task/calc/task_engine.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/vcl/file_utils.h"
#include "server/packages/data_package_maker.h"
#include "server/rp_server.h"
#include "server/server_fixture.h"
#include "server/values/pool_task.h"
#include "server/values/pool_test_host.h"
#include "server/values/value_commands.h"
#include "server/values/value_keys.h"

namespace tw::server {
namespace {

using testing::PoolTestHost;

constexpr const char* kPoolDir = "C:\\tasks\\pool";
constexpr const char* kPoolPeriod = "202402--";
constexpr const char* kPoolPrevious = "202401--";

class CellValuesPoolTest : public testing::ServerTest {
 protected:
  // The order matters: the engine is registered before a task is opened, the task supplies the id
  // that names the seed files, and the login comes before the upload of the previous rows.
  void SetUp() override {
    ServerTest::SetUp();
    engine::RegisterCalcEngine();
    testing::WriteAskingTaskFolder(kPoolDir);
    LoginU1();
    task = OpenTask();
    taskId = task->GetTaskId();
    const std::string values = "server/cellvalues/" + taskId + ".txt";
    // Key, tab, value: the same cell JB->A1 gets a different answer per unit, period and task, so
    // a mixed-up key shows in the result. U1's previous month gives 41, U2's current month 7, and
    // U2 in the related task 9.
    WriteLocal(values,
               "cl=JB->A1;userid=U1;btype=0;bbq=202401--\t41\r\n"
               "cl=jb->a1;bbq=202401--\t41\r\n"
               "cl=JB->A1;userid=U2;btype=0;bbq=202402--\t7\r\n"
               "cl=JB->A1;taskid={R}.1;userid=U2;btype=0;dataset=;bbq=202402--\t9\r\n");
    WriteLocal("server/sumchild/" + taskId + ".txt", SumChildKey("JB", "A1", "") + "\t100\r\n");
    WriteLocal("server/logininfs/u1.txt", "dept\t财务部\r\n");
    WriteLocal("server/servervalues/" + taskId + ".txt", WexistRequest() + "\t存在\r\n");
    SubmitPreviousPlanarRows();
    host = std::make_unique<PoolTestHost>(*client);
    host->taskId = taskId;
    host->task = task.get();
  }
  // The pool goes before the host and the task it was built on. The creators are process-wide and
  // not owned by the fixture, so they are cleared once the task is gone.
  void TearDown() override {
    pool.reset();
    host.reset();
    task.reset();
    model::SetReportManagerCreators(nullptr, nullptr);
    model::SetTaskEngineCreator(nullptr);
    ServerTest::TearDown();
  }

  // Opens the folder at U1, 202402--, and stores 5 in A1 of JB; that 5 is what a question for the
  // task's own unit and period must give.
  std::unique_ptr<model::TTask> OpenTask() {
    auto opened = std::make_unique<model::TTask>();
    opened->LoadFromFolder(kPoolDir, nullptr, true, true);
    opened->PrepareCalcSequence();
    opened->AddBbhFields(kPoolPeriod, "U1", "0", "一号单位", "");
    opened->SelectBbh(kPoolPeriod, "U1", "0");
    opened->FindReport("JB")->FindDataCell("A1")->SetValue("5");
    opened->FindReportProxy("JB")->SaveCurrentData();
    return opened;
  }

  engine::TTaskExpProvider& Provider(model::TTask& t) {
    return dynamic_cast<engine::TTaskCalcEngine&>(t.Engine()).Provider();
  }

  // The text W's WEXIST sends: read once from the engine with a recording hook.
  std::string WexistRequest() {
    std::string asked;
    Provider(*task).OnServerRequest = [&asked](const std::string& request, std::string&) {
      if (request != "getdataset") asked = request;
    };
    task->CalcAll(nullptr, false);
    // The hook holds a reference to the local string and must be gone before this method returns.
    Provider(*task).OnServerRequest = nullptr;
    return asked;
  }

  // A row of BB for U1 in the previous period (B2 = 88) as a package the server keeps.
  void SubmitPreviousPlanarRows() {
    // A separate task holds the row, so the open task starts without it and the first test can
    // tell that the download brought it. The row is posted before the package is made, and the
    // maker takes the unit from the current selection, here U1 in 202401--.
    model::TTask source;
    source.LoadFromFolder(kPoolDir, nullptr, true, true);
    source.AddBbhFields(kPoolPrevious, "U1", "0", "一号单位", "");
    source.SelectBbh(kPoolPrevious, "U1", "0");
    model::IDataset& rows = *source.FindReportProxy("BB")->Dataset();
    source.AppendBbhRow(rows, kPoolPrevious, "U1", "0", false, false);
    rows.SetStringByName("B2", "88");
    rows.Post(false);
    TRpMakeDataPackage maker;
    maker.Task = source.GetITask(false);
    maker.Units = source.GetCurrentBbhIterator();
    const std::string file = "C:\\tasks\\u1.NDT";
    maker.SaveToFile(file);
    client->UploadData("t1", "", "plugin", "", file);
  }

  // Makes the pool with the commander's two hooks a host installs (W and TC/TASK_CELL).
  void MakePool(model::TTask& t) {
    // The OnTaskCell hook stays in the provider and goes through the pool member, so after
    // pool.reset() the task must not calculate until MakePool has run again.
    pool = std::make_unique<TPACellValuesPool>(*host, t);
    engine::TTaskExpProvider& provider = Provider(t);
    RouteServerRequests(*pool, provider, [] { return std::string("MAIN"); });
    // With a source, the pool fills the typed result itself; without one, it gives text, which is
    // turned into a number here. An empty period stands for the task's current one, so TC for U2
    // without a period asks for 202402-- and finds 7.
    provider.OnTaskCell = [this, &t](const std::string& source, const std::string& report,
                                     bool&, engine::TDataRec* result, const std::string& unit,
                                     const std::string& period, const std::string& cell) {
      const std::string at = period.empty() ? t.CurrentBbq : period;
      if (!source.empty()) {
        pool->GetFieldValue(&t, source, report, "", cell, at, unit, "0", result);
        return;
      }
      std::string value;
      pool->GetCellValue(at, report, unit, "0", cell, value);
      engine::TypedTextToValue('N', value, -1, result);
    };
  }

  // The request log once it stops growing: the worker thread's downloads may still be asking.
  std::string SettledLog() const {
    std::string log = server->Log();
    for (int i = 0; i < 50; ++i) {
      usleep(20000);
      std::string again = server->Log();
      if (again == log) break;
      log = std::move(again);
    }
    return log;
  }
  static int CountIn(const std::string& log, const std::string& path) {
    int n = 0;
    // The blanks on both sides keep a path from being counted inside a longer one.
    for (size_t at = log.find(" " + path + " "); at != std::string::npos;
         at = log.find(" " + path + " ", at + 1))
      ++n;
    return n;
  }
  int Asked(const std::string& path) const { return CountIn(SettledLog(), path); }
  static std::string CountsIn(const std::string& log) {
    // One number per path, in the order of the list: cell values, login information, server
    // values, child sums, unit download. So 22221 means two requests for each of the first four
    // and one download.
    std::string text;
    for (const char* path : {"/client/listcellvalue.jsp", "/client/querylogininfs.do",
                             "/client/queryserverinfo.do", "/querysumchild.do",
                             "/client/downloaddata.jsp"})
      text += std::to_string(CountIn(log, path));
    return text;
  }
  // Under load a worker thread's request can come later than the log settles, so the counts are
  // read again (up to 5 s) until they are the expected.
  std::string Counts(const std::string& expected) const {
    std::string text = CountsIn(SettledLog());
    for (int i = 0; i < 100 && text != expected; ++i) {
      usleep(50000);
      text = CountsIn(server->Log());
    }
    return text;
  }
  std::string Value(const std::string& cell) {
    return task->FindReport("JB")->FindDataCell(cell)->GetValue();
  }

  std::unique_ptr<model::TTask> task;
  std::string taskId;
  std::unique_ptr<PoolTestHost> host;
  std::unique_ptr<TPACellValuesPool> pool;
};

TEST_F(CellValuesPoolTest, TheFirstCalculationAsksOncePerKindAndTheSecondNothing) {
  MakePool(*task);
  pool->PreprocessOnce();
  task->CalcAll(nullptr, false);
  // Four formulas, C1 to F1, need cell values from the server, yet the first digit is 1: their
  // questions travel together in one request.
  EXPECT_EQ(Counts("11111"), "11111");
  EXPECT_EQ(Value("C1"), "41");
  EXPECT_EQ(Value("D1"), "42");
  EXPECT_EQ(Value("E1"), "7");
  EXPECT_EQ(Value("F1"), "9");
  EXPECT_EQ(Value("G1"), "财务部");
  EXPECT_EQ(Value("H1"), "100");
  EXPECT_EQ(Value("I1"), "存在");
  // The unit download brought the previous period's rows of BB into the open task.
  model::TReportProxy& bb = *task->FindReportProxy("BB");
  EXPECT_TRUE(bb.LocateBbh(kPoolPrevious, "U1", "0")) << server->Log();

  task->CalcAll(nullptr, false);
  EXPECT_EQ(Counts("11111"), "11111");
  EXPECT_EQ(Value("C1"), "41");

  // After Clear the gathered formulas replay: every kind is asked once more, the unit download
  // is not repeated (the rows are there).
  const size_t gathered = pool->GatheredFormulas().size();
  pool->Clear(false);
  task->CalcAll(nullptr, false);
  EXPECT_EQ(Counts("22221"), "22221");
  EXPECT_EQ(pool->GatheredFormulas().size(), gathered);
  EXPECT_EQ(Value("F1"), "9");
}

TEST_F(CellValuesPoolTest, ANewPoolReplaysTheFormulaFileWithoutScanning) {
  MakePool(*task);
  pool->PreprocessOnce();
  const std::string file = pool->FormulaFileName();
  const std::string saved = core::file2str(file);
  // The literal is split because a hex escape takes in as many hex digits as follow; joined, the
  // digits 149 would become part of the escape.
  EXPECT_NE(saved.find("\x01" "149\x01"), std::string::npos) << saved;
  EXPECT_NE(saved.find("JB:@-1A1+1"), std::string::npos) << saved;
  pool.reset();
  // Only the login question stays in the file: a scan would ask for cells as well.
  std::string kept;
  for (size_t pos = 0; pos < saved.size();) {
    size_t end = std::min(saved.find("\r\n", pos), saved.size());
    const std::string line = saved.substr(pos, end - pos);
    if (line.find("\x01" "149\x01") != std::string::npos) kept = line;
    pos = end + 2;
  }
  ASSERT_FALSE(kept.empty());
  core::str2file(kept, file);
  const int cells = Asked("/client/listcellvalue.jsp");
  const int logins = Asked("/client/querylogininfs.do");
  const int values = Asked("/client/queryserverinfo.do");

  auto reopened = OpenTask();
  host->task = reopened.get();
  MakePool(*reopened);
  pool->PreprocessOnce();
  EXPECT_EQ(Asked("/client/listcellvalue.jsp"), cells);
  EXPECT_EQ(Asked("/client/querylogininfs.do"), logins + 1);
  EXPECT_EQ(Asked("/client/queryserverinfo.do"), values);
  ASSERT_EQ(pool->GatheredReports().size(), 1u);
  // The reopened task is local and dies at the end of this body, before TearDown, so the pool
  // built on it has to go now.
  pool.reset();
}

TEST_F(CellValuesPoolTest, NothingIsAskedBeforeTheLoadingFlagIsSet) {
  host->loading = false;
  MakePool(*task);
  task->CalcAll(nullptr, false);
  EXPECT_EQ(Counts("00000"), "00000");
  EXPECT_FALSE(pool->Preprocessed());
  std::string value = "before";
  bool handled = false;
  pool->GetPeriodCellValue(kPoolPrevious, "JB", "A1", value, handled);
  EXPECT_EQ(value, "before");
  EXPECT_FALSE(handled);
  EXPECT_FALSE(vcl::FileExists(pool->FormulaFileName()));
}

TEST_F(CellValuesPoolTest, AFailedRelatedTaskIsNotAskedAgainAndAnUnknownAliasAsksNothing) {
  MakePool(*task);
  pool->PreprocessOnce();
  const int asked = Asked("/client/listcellvalue.jsp");
  server->SetSwitch("client/listcellvalue.jsp", "status=500");
  engine::TDataRec result;
  // JB's own formulas ask last@ for A1 alone, so B1 and then C1 are cells with no gathered answer.
  // The first failure costs one request; the second cell costs none, because the failure counts
  // for the related task and not just for one cell.
  pool->GetFieldValue(task.get(), "last@", "JB", "", "B1", kPoolPeriod, "U2", "0", &result);
  EXPECT_EQ(Asked("/client/listcellvalue.jsp"), asked + 1);
  EXPECT_TRUE(engine::IsEmptyRec(&result));
  pool->GetFieldValue(task.get(), "last@", "JB", "", "C1", kPoolPeriod, "U2", "0", &result);
  EXPECT_EQ(Asked("/client/listcellvalue.jsp"), asked + 1);
  pool->GetFieldValue(task.get(), "nosuch@", "JB", "", "A1", kPoolPeriod, "U2", "0", &result);
  EXPECT_EQ(Asked("/client/listcellvalue.jsp"), asked + 1);
  // The open task's own data set is still asked.
  pool->GetFieldValue(task.get(), "@other", "JB", "", "A1", kPoolPeriod, "U2", "0", &result);
  // The 500 switch is still on, so this request fails too; what matters is that it was sent,
  // making two since the baseline.
  EXPECT_EQ(Asked("/client/listcellvalue.jsp"), asked + 2);
}

TEST_F(CellValuesPoolTest, ExpressionsOverSeveralCellsAskEachCellAndSumTheirValues) {
  MakePool(*task);
  pool->PreprocessOnce();
  WriteLocal("server/cellvalues/" + taskId + ".txt",
             "cl=JB->A1;userid=U3;btype=0;bbq=202402--\t2.5\r\n");
  std::string value;
  pool->GetCellValue(kPoolPeriod, "JB", "U3", "0", "A1+B1*2", value);
  // 2.5 + 0*2 = 2.5. The default of -1 makes a text that is no number fail instead of passing as a
  // value.
  EXPECT_EQ(core::ParseFloatDef(value, -1), 2.5L);  // B1 has no value: 0
  // Own unit and period: read from the open task, nothing cached, nothing asked.
  const std::string counts = CountsIn(SettledLog());
  pool->GetCellValue(kPoolPeriod, "JB", "U1", "0", "A1", value);
  EXPECT_EQ(value, "5");
  EXPECT_EQ(CountsIn(SettledLog()), counts);
}

}  // namespace
}  // namespace tw::server
