// The task's audit set-up: options, the note condition, closing audits and result texts.
#include <gtest/gtest.h>

#include "core/string_map.h"
#include "model/task/audit/audit_setup.h"
#include "model/task/loaded_task.h"

namespace tw::model {
namespace {

using namespace tw::model::testing;

using TaskAuditSetupTest = LoadedTaskTest;

TEST_F(TaskAuditSetupTest, OptionsAndTheirDefaults) {
  EXPECT_FALSE(task_.GetNeedAuditNote());
  EXPECT_TRUE(task_.GetAutoAudit());
  EXPECT_FALSE(task_.GetIgnoreAuditNoteExp());
  task_.SetIgnoreAuditNoteExp(true);
  EXPECT_TRUE(task_.GetIgnoreAuditNoteExp());
  // Only the option at index 2 is off by default.
  const bool defaults[] = {true, true, false, true, true};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(task_.GetShowAuditOption(i), defaults[i]) << i;
  EXPECT_FALSE(task_.HasAuditDetail());
  task_.Options().setValue("AuditDetailRpt", "jb");
  EXPECT_TRUE(task_.HasAuditDetail());
  task_.Options().setValue("NeedAuditNote", "true");
  EXPECT_TRUE(task_.NeedAuditNoteForUnit());  // no condition: notes are needed
}

TEST_F(TaskAuditSetupTest, NoteConditionsThatAreNotLogicalNeverHold) {
  // This text cannot be compiled. It is asked twice because the second call must also answer
  // false, whatever the first one left behind.
  task_.Options().setValue("NeedAuditNoteExp", "1+");
  EXPECT_FALSE(task_.NeedAuditNoteExpHolds());
  EXPECT_FALSE(task_.NeedAuditNoteExpHolds());
  TTask numeric;
  numeric.LoadFromFolder(kTaskDir, nullptr, true, true);
  // This one does compile but yields the number 3, which is not taken as true. A separately loaded
  // task keeps it apart from the failed condition above.
  numeric.Options().setValue("NeedAuditNoteExp", "1+2");
  EXPECT_FALSE(numeric.NeedAuditNoteExpHolds());
}

TEST_F(TaskAuditSetupTest, ClosingConditionIsCompiledOnce) {
  EXPECT_FALSE(task_.IsAuditClosed());
  task_.Options().setValue("closeAuditExp.zz", "1=1");
  task_.IsAuditClosed();
  // Asking whether the audit is closed has a side effect: the compiled form of the .zz text is
  // stored under .hz in the task's options.
  EXPECT_NE(task_.GetOption("closeAuditExp.hz"), "");
}

TEST_F(TaskAuditSetupTest, InformationTextFollowsTheSwitches) {
  // The fifth value holds two lines, which are switched separately.
  const TAuditLineInfo line{"JB", 1, "A1>0", "太小", "差额 5\r\nA1,B1", ""};
  EXPECT_EQ(task_.FormatAuditInfo(line), "太小");
  task_.InfoShowFlags = {true, true, true, true, true, true};
  // With all switches on, the first four parts are joined by spaces and each line of the detail
  // follows on its own. Kind 1 is shown as 合理性审核.
  EXPECT_EQ(task_.FormatAuditInfo(line), "JB 合理性审核 A1>0 太小\r\n差额 5\r\nA1,B1");
  task_.InfoShowFlags = {false, false, false, false, true, false};
  // Switch 4 alone shows the first detail line without the cell list, and no separator is left
  // over.
  EXPECT_EQ(task_.FormatAuditInfo(line), "差额 5");
  EXPECT_EQ(AuditKindName(0), "逻辑性审核");
  EXPECT_EQ(task_.FindLinkingReport("BB"), nullptr);
}

}  // namespace
}  // namespace tw::model
