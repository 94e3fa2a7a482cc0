// The reference-counted audit window: it forwards to its list, binds the workspace's current
// task on every clear, and goes with its last reference.
#include "view/audit/audit_info_form.h"

#include <gtest/gtest.h>

#include "core/file_funcs.h"
#include "core/ref.h"
#include "platform/win/controls/view_controls.h"
#include "platform/win/win.h"
#include "ui/window_panel.h"
#include "view/audit/audit_fixture.h"
#include "view/audit/audit_tool_win.h"

namespace tw::view::testing {
namespace {

// The forms under test are created on the fixture's host, each with a list of its own beside the
// fixture's.
class AuditInfoFormTest : public AuditViewTest {
 protected:
  // Asks the list control itself for the width, where 0 means that the column is hidden.
  int DetailColumnWidth(TAuditInfoForm& form) {
    return static_cast<int>(win::SendMessage(form.List().Handle(), win::LVM_GETCOLUMNWIDTH,
                                             kColReportDetail, 0));
  }
};

TEST_F(AuditInfoFormTest, TheAdapterForwardsToItsList) {
  core::Ref<TAuditInfoForm> form(new TAuditInfoForm(&host));
  // Clear binds the host's task, so it comes before the audit, which then writes its results
  // through the form as it would into a list.
  form->Clear();
  engine::AuditAllReports(*task_, form.get(), nullptr, true, true, false);
  EXPECT_EQ(form->GetItemCount(), 3);
  EXPECT_EQ(form->getErrorAuditInfo(1)->tag, "HL01");
  EXPECT_EQ(form->getSelectAuditInfo(), "");
  form->List().SetItemSelected(1, true);
  EXPECT_NE(form->getSelectAuditInfo().find("auditexp=B1<=A1"), std::string::npos);
  form->saveAuditReslut("C:\\tasks\\form.txt");
  EXPECT_NE(core::file2str("C:\\tasks\\form.txt").find("●JB("), std::string::npos);

  form->Float();
  EXPECT_EQ(form->GetWindow(), form->List().ToolWindow()->Handle());
  auto panel = ui::TWindow::Make<ui::TWindowPanel>(form->List().ToolWindow()->Handle());
  host.panel = panel->Handle();
  form->DockInto(nullptr);
  EXPECT_EQ(form->GetWindow(), form->List().Frame()->Handle());
  EXPECT_FALSE(form->List().ToolWindow()->GetVisible());
  // The panel is declared after the form and is therefore destroyed first, and destroying a window
  // destroys its children. The frame has to leave the panel before that happens.
  form->List().DockInto(form->List().ToolWindow()->Handle());  // back before the panel goes
}

TEST_F(AuditInfoFormTest, ClearBindsTheWorkspacesCurrentTask) {
  core::Ref<TAuditInfoForm> form(new TAuditInfoForm(&host));
  form->Clear();
  EXPECT_EQ(DetailColumnWidth(*form), 0);  // the task keeps the report detail column hidden

  host.task = nullptr;  // a workspace without a task
  form->Clear();
  EXPECT_EQ(DetailColumnWidth(*form), 250);
  // Without a task the result must still make a line. The value map is empty, so D1 is listed with
  // nothing after the equals sign.
  form->AddNotNullResult("JB", {"D1"}, core::TStringMap(";", "="));
  EXPECT_EQ(form->List().GetItemText(0, kColCells), "D1=; ");
}

TEST_F(AuditInfoFormTest, TheLastReferenceFreesTheWindow) {
  win::HWND toolWin = nullptr;
  {
    core::Ref<TAuditInfoForm> form(new TAuditInfoForm(&host));
    // The handle is copied out because the form cannot be asked once the block has ended. The
    // block's Ref holds the only reference, so leaving it must destroy the window.
    toolWin = form->List().ToolWindow()->Handle();
    EXPECT_TRUE(win::IsWindow(toolWin));
  }
  EXPECT_FALSE(win::IsWindow(toolWin));
}

}  // namespace
}  // namespace tw::view::testing
