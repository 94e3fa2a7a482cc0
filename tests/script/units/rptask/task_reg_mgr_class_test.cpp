// TTaskRegMgr over the installed-task list in the sandbox registry.
#include <gtest/gtest.h>

#include "model/defs/task_reg_mgr.h"
#include "script/units/rptask/rptask_fixture.h"

namespace tw::script::testing {
namespace {

// Exercises the script's view of the installed-task list. Put writes entries into the registry
// through the model, and RunList then gives a script the manager as m and checks how it counts,
// finds and reads them. Entries have to be written before the script runs.
class TaskRegMgrClassTest : public RpTaskTest {
 protected:
  static void Put(const std::string& key, const std::string& guid, const std::string& version) {
    // The last two values are the major and minor version, here always minor "3"; the key doubles
    // as part of the caption and the file name.
    model::TTaskRegMgr::WriteEntry({"任务" + key, "c:\\t\\" + key + ".tsk", guid, version, "3"},
                                   std::string(model::TTaskRegMgr::kListKey) + "\\" + key);
  }
  std::vector<std::string> RunList(const std::string& body) {
    return Run("m := taskRegMgr;\r\n" + body, "var m :TTaskRegMgr; e :TTaskEntry;\r\n");
  }
};

TEST_F(TaskRegMgrClassTest, WithoutInstalledTasks) {
  EXPECT_EQ(RunList("Note(IntToStr(m.Count) + ' ' + IntToStr(m.Find('{A}', '1')));"),
            (std::vector<std::string>{"0 -1"}));
}

TEST_F(TaskRegMgrClassTest, CountFindAndEntries) {
  // Find needs the exact GUID and major version: '{a}' misses by case and '{B}' with '1' by
  // version, both giving -1. '{B}' with '2' leads to the second entry, shown as 2.3. GetTaskEntry
  // raises for the count itself and for -1, so a failed Find must not be passed on unchecked.
  Put("20240101000000001", "{A}", "1");
  Put("20240101000000002", "{B}", "2");
  const std::vector<std::string> notes = RunList(
      "Note(IntToStr(m.Count) + ' ' + IntToStr(m.Find('{a}', '1')) + ' ' + IntToStr(m.Find('{B}', '1')));\r\n"
      "e := m.GetTaskEntry(m.Find('{B}', '2'));\r\n"
      "Note(e.Caption + ' ' + e.FileName + ' ' + e.Guid + ' ' + e.majorVersion + '.' + e.minorVersion);\r\n"
      "try m.GetTaskEntry(m.Count); except on E: Exception do Note(E.Message); end;\r\n"
      "try m.GetTaskEntry(-1); except on E: Exception do Note(E.Message); end;");
  EXPECT_EQ(notes, (std::vector<std::string>{"2 -1 -1", "任务20240101000000002 c:\\t\\20240101000000002.tsk {B} 2.3",
                                             "任务列表中没有序号为2的任务", "任务列表中没有序号为-1的任务"}));
}

}  // namespace
}  // namespace tw::script::testing
