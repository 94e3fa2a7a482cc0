/*
 * Checks how QS formulas fetch values from a server through a cache held by the task. Calculation
 * first gathers the keys that the formulas ask for, sends them in one command, and then hands out
 * the reply's lines in the order the keys were queued. The tests count the commands at a fake
 * server to tell a cache hit from a new fetch, for fixed reports and for the rows of a planar one.
 */
#include "engine/calc/task_qs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/calc/loaded_calc_task.h"
#include "model/defs/dataset.h"
#include "model/report/audit_item.h"
#include "model/report/data_report.h"
#include "model/task/calc/qs_cache.h"

namespace tw::engine {
namespace {

using testing::Compiled;

class TaskQsTest : public testing::LoadedCalcTaskTest {
 protected:
  std::string Qs(const char* report, const std::string& zz) {
    model::TReport& target = *task_->FindReport(report);
    return target.GetExpMgr()->CalcExp(Compiled(target, zz));
  }
  // The keys one command asks for (joined by an escaped CR LF).
  static int Lines(const std::string& command) {
    // Separators stand between keys, so the count starts at 1: three separators mean four keys.
    int lines = 1;
    for (size_t at = command.find("\\r\\n"); at != std::string::npos;
         at = command.find("\\r\\n", at + 1))
      ++lines;
    return lines;
  }
};

TEST_F(TaskQsTest, TheFirstFetchSendsTheFetchesOfAllFixedReportsAtOnce) {
  SetFormula("XXB", "B1", "QS(\"人数\",\"202312--\",\"U9\",\"\",\"\")");
  SetFormula("JB", "A1", "QS(\"销售额\",\"\",\"\",\"g\",\"h\")");
  SetFormula("JB", "B1", "QS(\"名称\",\"\",\"\",\"\",\"\")");
  auto item = std::make_unique<model::TAuditItem>();
  model::TReport& jb = *task_->FindReport("JB");
  item->zz = "QS(\"审核\",\"\",\"\",\"\",\"\")=\"1\"";
  // The item is built by hand, so its compiled form must be set next to its source text.
  item->hz = Compiled(jb, item->zz);
  jb.AuditItems().Add(std::move(item));
  RebuildOrder();
  // Queued in report order (XXB, JB), cells before audit items.
  server_.reply = "25\r\n100\r\n甲\r\n1";
  task_->CalcAll(nullptr, false);
  ASSERT_EQ(server_.executed.size(), 1u);
  EXPECT_EQ(Lines(server_.Commands()[0]), 4);
  EXPECT_EQ(server_.executed[0].first, &task_->GetQsCache());
  EXPECT_TRUE(QsCallSeen());
  EXPECT_EQ(Value("XXB", "B1"), "25");
  EXPECT_EQ(Value("JB", "A1"), "100");
  EXPECT_EQ(Value("JB", "B1"), "甲");
  // Later calls find the cache; a new key is fetched on its own.
  EXPECT_EQ(Qs("JB", "QS(\"销售额\",\"202401--\",\"U1\",\"g\",\"h\")"), "100");
  // No second command was sent, so the blank period and unit in A1's formula gave the same key as
  // 202401-- and U1 written out.
  EXPECT_EQ(server_.executed.size(), 1u);
  server_.reply = "7";
  EXPECT_EQ(Qs("JB", "QS(\"其他\",\"\",\"\",\"\",\"\")"), "7");
  EXPECT_EQ(server_.executed.size(), 2u);
  // Clearing the formula cache prefetches again on next use.
  task_->ClearExpCache();
  EXPECT_FALSE(task_->QsPrefetched());
  server_.reply = "26\r\n101\r\n乙\r\n0";
  task_->CalcAll(nullptr, false);
  // The three commands are the first batch, the single fetch of 7 and the batch after clearing.
  EXPECT_EQ(server_.executed.size(), 3u);
  EXPECT_EQ(Value("JB", "A1"), "101");
}

TEST_F(TaskQsTest, APendingFetchReadsAsZeroAndATaskWithoutFetchesSendsNothing) {
  RebuildOrder();
  task_->CalcAll(nullptr, false);
  task_->PrefetchQsData();
  // The flag is set even when there was nothing to fetch.
  EXPECT_TRUE(task_->QsPrefetched());
  EXPECT_TRUE(server_.executed.empty());
  // While collecting, a call queues its key and returns a placeholder instead of asking the
  // server.
  task_->GetQsCache().SetCollecting(true);
  EXPECT_EQ(Qs("JB", "QS(\"x\",\"\",\"\",\"\",\"\")"), "0");
  EXPECT_EQ(task_->GetQsCache().PendingCount(), 1);
}

TEST_F(TaskQsTest, PlanarRowsBatchTheirFetchesInOneRequest) {
  // A2 is an argument, so each row makes its own key: 01, 02 and 03 receive 10, 20 and 30.
  SetFormula("BB", "B2", "QS(\"金额\",\"\",\"\",A2,\"\")");
  RebuildOrder();
  model::TReport& bb = *task_->FindReport("BB");
  model::IRpData2& rows = *static_cast<model::TReport2&>(bb).PlanarData();
  for (const char* code : {"01", "02", "03"}) {
    rows.AppendRow();
    rows.SetStringByName("A2", code);
    rows.Post();
  }
  server_.reply = "10\r\n20\r\n30";
  bb.GetExpMgr()->CalcAll(nullptr);
  ASSERT_EQ(server_.executed.size(), 1u);
  EXPECT_EQ(Lines(server_.Commands()[0]), 3);
  std::string values;
  for (rows.First(); !rows.Eof(); rows.Next()) values += rows.GetStringByName("B2") + ",";
  EXPECT_EQ(values, "10,20,30,");
  // Collecting must be off again afterwards, or later calls would go on reading 0.
  EXPECT_FALSE(task_->GetQsCache().Collecting());
  // Calculated again, the rows find their values in the cache.
  bb.GetExpMgr()->CalcAll(nullptr);
  EXPECT_EQ(server_.executed.size(), 1u);
}

TEST(QsCall, TheCompiledCallIsFound) {
  // The literal is split because a hex escape swallows every hex digit after it. The digits must
  // match up to the closing separator, so 1321 fails.
  EXPECT_TRUE(HasQsCall("C\x01" "132\x01"));
  EXPECT_FALSE(HasQsCall("C\x01" "1321\x01"));
  EXPECT_FALSE(HasQsCall(""));
}

}  // namespace
}  // namespace tw::engine
