/*
 * Seeds a task list in the registry, builds a TTaskRegMgr over it and compares what the manager
 * holds with the key names left behind. The constructor does both the reading and the renaming of
 * keys, so entries have to be put before the manager is declared. Names() asks the registry
 * directly, which lets a test tell a moved key from a merely reordered list.
 */
#include "model/defs/task_reg_mgr.h"

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "core/reg_functions.h"
#include "platform/registry/registry.h"
#include "support/temp_root.h"

namespace tw::model {
namespace {

using reg::HKEY_LOCAL_MACHINE;

class TaskRegMgrTest : public tw::testing::TempRootTest {
 protected:
  // Counts open handles before the base teardown; managers local to the test body are already
  // destroyed by then, so a key left open shows up here.
  void TearDown() override {
    EXPECT_EQ(reg::OpenHandleCount(), 0);
    TempRootTest::TearDown();
  }
  static std::string Key(const std::string& name) {
    return std::string(TTaskRegMgr::kListKey) + "\\" + name;
  }
  // The braces follow the entry's field order (caption, file, guid, version), not the parameter
  // order. The caption repeats the key name, so an entry can still be recognised after its key is
  // renamed.
  static void Put(const std::string& name, const std::string& guid, const std::string& version,
                  const std::string& file) {
    TTaskRegMgr::WriteEntry({"caption " + name, file, guid, version, "0"}, Key(name));
  }
  static std::vector<std::string> Names() {
    return core::RegGetKeyNames(HKEY_LOCAL_MACHINE, TTaskRegMgr::kListKey);
  }
};

TEST_F(TaskRegMgrTest, ReadingAnEmptyRegistryWritesNoEntry) {
  TTaskRegMgr mgr;
  EXPECT_EQ(mgr.Count(), 0);
  EXPECT_EQ(mgr.GetEntry(0), nullptr);
  EXPECT_EQ(mgr.IndexOf("g", "1", ""), -1);
  // Reading opens the list's key (every registry read makes its key) but writes no entry.
  EXPECT_TRUE(core::RegGetKeyNames(HKEY_LOCAL_MACHINE, "SOFTWARE\\Brelkin\\Tallyweir\\TaskLists").empty());
}

TEST_F(TaskRegMgrTest, OldKeysMoveToTimeNamesOnce) {
  Put("Task1", "g1", "1", "a.tsk");
  Put("Task2", "g2", "2", "b.tsk");
  core::FixedClock clock(core::EncodeDate(2024, 3, 5) + core::EncodeTime(9, 8, 7, 6));
  // Must precede the manager, because the new key names are taken from the time of its
  // construction: Task2 moves first and gets ...006, Task1 finds that taken and gets ...007.
  core::ScopedClock pin(clock);
  TTaskRegMgr mgr;
  EXPECT_EQ(Names(), (std::vector<std::string>{"20240305090807006", "20240305090807007"}));
  ASSERT_EQ(mgr.Count(), 2);
  // Keys are moved from the last to the first; the list reads them back in reverse.
  EXPECT_EQ(mgr.GetEntry(0)->guid, "g1");
  EXPECT_EQ(mgr.GetEntry(1)->fileName, "b.tsk");
  EXPECT_EQ(mgr.GetEntry(1)->caption, "caption Task2");
  EXPECT_EQ(mgr.KeyName(1), "20240305090807006");

  TTaskRegMgr again;
  EXPECT_EQ(Names(), (std::vector<std::string>{"20240305090807006", "20240305090807007"}));
}

// One time name at the front is enough to stop the renaming, so TaskOld keeps its key.
TEST_F(TaskRegMgrTest, TimeNamesFirstLeaveEverythingAsItIs) {
  Put("20200101000000000", "g0", "1", "z.tsk");
  Put("TaskOld", "g1", "1", "a.tsk");
  TTaskRegMgr mgr;
  EXPECT_EQ(Names(), (std::vector<std::string>{"20200101000000000", "TaskOld"}));
  EXPECT_EQ(mgr.Count(), 2);
  EXPECT_EQ(mgr.GetEntry(0)->guid, "g1");
}

TEST_F(TaskRegMgrTest, IndexOfByIdentifierOrFileName) {
  Put("20200101000000001", "g1", "1", "C:\\Tasks\\A.TSK");
  Put("20200101000000002", "g1", "2", "c:\\tasks\\b.tsk");
  TTaskRegMgr mgr;
  struct Row {
    const char* guid;
    const char* version;
    const char* file;
    const char* found;  // file name of the entry, '' for none
  };
  // An identifier that matches wins over a wrong file name, and guids are compared with case. With
  // an empty guid the file name decides, ignoring case.
  for (const Row& r : {Row{"g1", "2", "", "c:\\tasks\\b.tsk"}, Row{"g1", "1", "x", "C:\\Tasks\\A.TSK"},
                       Row{"g1", "3", "", ""}, Row{"G1", "1", "", ""},
                       Row{"", "", "c:\\TASKS\\a.tsk", "C:\\Tasks\\A.TSK"}, Row{"", "1", "none", ""}}) {
    const int i = mgr.IndexOf(r.guid, r.version, r.file);
    TTaskEntry e;
    EXPECT_EQ(mgr.CopyEntry(i, &e) ? e.fileName : "", r.found) << r.guid << r.version << r.file;
  }
  EXPECT_EQ(mgr.IndexOfTask("g1", "2"), mgr.IndexOf("g1", "2", ""));
  EXPECT_EQ(mgr.GetEntry(-1), nullptr);
  EXPECT_EQ(mgr.GetEntry(2), nullptr);
}

}  // namespace
}  // namespace tw::model
