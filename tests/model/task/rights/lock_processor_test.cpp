// The lock processor: lock modes, the lock tree of a document and per-report lock states.
#include "model/task/rights/lock_processor.h"

#include <gtest/gtest.h>

#include "model/defs/lock_parser.h"
#include "model/task/task_fixture.h"

namespace tw::model {
namespace {

using testing::ReportsTask;

// Checks what the lock processor answers for the small in-memory ReportsTask against tables of
// expected results. The constructor of Processor sets the mode, the task and the parsed lock
// document, then calls EnsureLockInfo and Rebuild so that the tree stands before a test asks
// anything. The table tests build a fresh Processor for each case, so no lock state passes from
// one to the next. The last test leaves this helper out to see a processor that was given nothing.
struct Processor {
  Processor(const std::string& mode, const std::string& document)
      : parser(document) {
    processor.SetMode(mode, "op9", "管理员");
    processor.SetTask(&task);
    processor.SetOperators(&parser);
    processor.EnsureLockInfo();
    processor.Rebuild();
  }
  // The processor is handed the addresses of task and parser, so both are declared before it:
  // members are destroyed in reverse order, and the processor goes first.
  ReportsTask task;
  TLockInfoTextParser parser;
  TRpLockProcessor processor;
};

const char* const kOneOperator =
    "<lockinfo><operator id=\"7\" name=\"张三\" lockall=\"true\">"
    "<A lcells=\"1, 2\" unlcells=\"3\"/></operator></lockinfo>";

// Mode "1" locks every cell asked here under the name given to SetMode, "0" locks none whatever
// the document says, and an empty mode leaves the decision to the document. There a cell's own
// entry outranks the report's flag: with locked="false" and lcells="2", cell 2 is locked and cell
// 1 is not.
TEST(LockProcessor, CellsAndReportsByModeAndDocument) {
  struct Case {
    const char* mode;
    const char* document;
    const char* report;
    const char* id;
    bool locked;
    const char* operatorName;
  } cases[] = {
      {"1", "", "A", "1", true, "管理员"},
      {"1", kOneOperator, "B", "4", true, "管理员"},
      {"0", kOneOperator, "A", "1", false, ""},
      {"", kOneOperator, "A", "1", true, "张三"},
      {"", kOneOperator, "A", "3", false, ""},
      {"", kOneOperator, "A", "9", true, "张三"},   // the report's flag from lockall
      {"", kOneOperator, "B", "4", true, "张三"},   // no report entry: the unit's flag
      {"", "<lockinfo><operator id=\"7\" name=\"z\"><A locked=\"false\" lcells=\"2\"/>"
           "</operator></lockinfo>",
       "A", "2", true, "z"},
      {"", "<lockinfo><operator id=\"7\" name=\"z\"><A locked=\"false\" lcells=\"2\"/>"
           "</operator></lockinfo>",
       "A", "1", false, ""},
      {"", "", "A", "1", false, ""},
  };
  for (const Case& c : cases) {
    Processor p(c.mode, c.document);
    const TLockStatus status = p.processor.GetLockStatus(c.report, c.id);
    EXPECT_EQ(status.Locked, c.locked) << c.mode << " " << c.document << " " << c.id;
    EXPECT_EQ(status.OperatorName, c.operatorName) << c.document << " " << c.id;
    EXPECT_EQ(p.processor.IsCellLocked(c.report, c.id), c.locked);
  }
}

// The states read as 0 for all data cells locked, 1 for some and 2 for none. With kOneOperator,
// report A has cells 1 and 2 locked and 3 open, which gives 1, while B has no entry, takes the
// unit's flag for both its cells and gives 0.
TEST(LockProcessor, ReportStates) {
  struct Case {
    const char* mode;
    const char* document;
    const char* report;
    int state;
  } cases[] = {
      {"1", "", "A", 0},
      {"0", kOneOperator, "A", 2},
      {"", kOneOperator, "A", 1},
      {"", kOneOperator, "B", 0},
      {"", kOneOperator, "C", 2},  // no data cells
      {"", kOneOperator, "Z", 2},  // no such report
      {"", "<lockinfo><operator id=\"7\" name=\"z\"><A locked=\"false\" lcells=\"2\"/>"
           "</operator></lockinfo>",
       "A", 1},
      {"", "", "A", 2},
  };
  for (const Case& c : cases) {
    Processor p(c.mode, c.document);
    EXPECT_EQ(p.processor.GetReportLockState(c.report), c.state)
        << c.mode << " " << c.document << " " << c.report;
  }
}

// The second operator spells the report "a" and tries to unlock cell 1. Names match without regard
// to case, so both entries fall into one report; cell 1 keeps the lock of operator "a", and cell
// 2, first met in the second entry, becomes unlocked.
TEST(LockProcessor, TreeKeepsTheFirstEntryOfACell) {
  Processor p("", "<lockinfo><operator id=\"1\" name=\"a\"><A lcells=\"1\"/></operator>"
                  "<operator id=\"2\" name=\"b\"><a unlcells=\"1,2\"/></operator></lockinfo>");
  TBbhLockInfo2* unit = p.processor.LockInfo();
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->ReportCount(), 1);
  TRpLockInfo* report = unit->FindReport("a");
  ASSERT_NE(report, nullptr);
  EXPECT_TRUE(report->FindCell("1")->Locked);
  EXPECT_EQ(report->FindCell("1")->OperatorName, "a");
  EXPECT_FALSE(report->FindCell("2")->Locked);
  // An index past the end and an unlisted cell id both give null, so callers have to test the
  // result.
  EXPECT_EQ(unit->GetReport(5), nullptr);
  EXPECT_EQ(report->FindCell("7"), nullptr);
}

// Without a task and operators no tree is built, and the queries still answer: not locked, and
// state 2.
TEST(LockProcessor, NothingWithoutTaskOrOperators) {
  TRpLockProcessor processor;
  processor.EnsureLockInfo();
  processor.Rebuild();
  EXPECT_EQ(processor.LockInfo(), nullptr);
  EXPECT_FALSE(processor.IsCellLocked("A", "1"));
  EXPECT_EQ(processor.GetReportLockState("A"), 2);
}

}  // namespace
}  // namespace tw::model
