// Whether the workspace lets a report be edited: each read-only reason, no unit, an unknown
// report, a summed variable-length report of a summary unit, missing write rights; the
// read-only check; permissions applied by level.
#include <gtest/gtest.h>

#include <string>

#include "core/exception.h"
#include "core/string_map.h"
#include "model/task/rights/bbh_permission.h"
#include "view/workspace/workspace_fixture.h"

namespace tw::view::testing {
namespace {

class EditTest : public WorkspaceTest {
 protected:
  // The answer and the reason, as "true" or "false: reason".
  std::string Ask(const std::string& report, bool quiet = false) {
    std::string reason;
    const bool can = ws->CanEditReport(report, quiet, reason);
    return can ? "true" : "false: " + reason;
  }
};

TEST_F(EditTest, EachReadOnlyTypeHasItsReason) {
  struct Case {
    int type;
    const char* start;
  };
  const Case cases[] = {{0, "只读数据，无法编辑！"},      {1, "数据被锁定，无法编辑"},
                        {2, "任务设置为不允许在线填报！"}, {4, "展示任务无法编辑！"},
                        {8, "任务设置为不允许填写最佳"},   {11, "只读数据，无法编辑，原因是：登录用户"},
                        {12, "只读数据，无法编辑！"},      {-1, "只读数据，无法编辑！"}};
  for (const Case& c : cases) {
    ws->SetReadOnlyType(c.type);
    EXPECT_EQ(ws->ReadOnlyReason().rfind(c.start, 0), 0u) << c.type << " " << ws->ReadOnlyReason();
  }
  ws->SetReadOnlyType(7);
  EXPECT_EQ(ws->ReadOnlyReason(),
            "只读数据，无法编辑，原因是：\r\n1：数据被锁定，无法编辑\r\n2：任务设置为不允许在线填报\r\n3：展示任务无法编辑");
}

TEST_F(EditTest, ReadOnlyRefusesWithTheReasonUnlessQuietOrSilent) {
  OpenWithUnits();
  ws->ChangeBbh("U1", "0");
  EXPECT_EQ(Ask("JB"), "true");
  ws->SetReadOnly(true);
  ws->SetReadOnlyType(2);
  EXPECT_EQ(Ask("JB"), "false: 任务设置为不允许在线填报！");
  EXPECT_EQ(Ask("JB", true), "false: ");
  ws->SetReadOnlySilent(true);
  EXPECT_EQ(Ask("JB"), "false: ");
  try {
    ws->CheckNotReadOnly();
    FAIL() << "no exception";
  } catch (const core::Exception& e) {
    EXPECT_STREQ(e.what(), "只读状态下无法进行此操作！");
  }
  ws->SetSilentMode(true);
  try {
    ws->CheckNotReadOnly();
    FAIL() << "no exception";
  } catch (const core::Exception& e) {
    EXPECT_STREQ(e.what(), "");
  }
  ws->SetSilentMode(false);
  ws->SetReadOnly(false);
  EXPECT_NO_THROW(ws->CheckNotReadOnly());
}

TEST_F(EditTest, NoUnitUnknownReportAndSummedRowsRefuse) {
  ASSERT_TRUE(ws->OpenTask(kRoadDir, std::string("bbq=") + kRoadBbq, nullptr));
  EXPECT_EQ(Ask("JB"), "false: 请先增加一户");
  EXPECT_EQ(Ask("JB", true), "false: ");
  ws->ClearBbh();
  OpenWithUnits();
  ws->ChangeBbh("H1", "9");
  try {
    Ask("NOSUCH");
    FAIL() << "no exception";
  } catch (const core::Exception& e) {
    EXPECT_STREQ(e.what(), "NOSUCH 没有争取获得报表TReportProxy对象!");
  }
  EXPECT_EQ(Ask("BB"), "false: 汇总报表，不允许编辑!");
  EXPECT_EQ(Ask("JB"), "true");
  ws->Task()->Options().setbool("canUpdateHzUserData", true);
  EXPECT_EQ(Ask("BB"), "true");
}

TEST_F(EditTest, PermissionsApplyByLevelAndRefuseWithoutWriteRights) {
  OpenWithUnits();
  ws->ChangeBbh("U1", "0");
  model::TTask::SetAllRights(false);
  model::TBbhPermission& permission = ws->Task()->Permission();
  permission.SetPermissionText("*");  // every report held, writable
  ws->Task()->ReportRights.clear();   // the rights come from the permission set
  EXPECT_TRUE(ws->ApplyPermission("task R"));
  EXPECT_FALSE(permission.IsReportWritable("JB"));
  EXPECT_EQ(Ask("JB"), "false: 只读状态无法编辑!该用户对此表没有编辑权限!");
  EXPECT_TRUE(ws->ApplyPermission("  REPORT w JB,BB "));
  EXPECT_TRUE(permission.IsReportWritable("JB"));
  EXPECT_EQ(Ask("JB"), "true");
  // Any other letter means write; a cell level without a target or selection sets nothing.
  EXPECT_TRUE(ws->ApplyPermission("task x"));
  EXPECT_TRUE(permission.IsReportWritable("BB"));
  EXPECT_FALSE(ws->ApplyPermission("cell R"));
  EXPECT_FALSE(ws->ApplyPermission("unit R"));
}

}  // namespace
}  // namespace tw::view::testing
