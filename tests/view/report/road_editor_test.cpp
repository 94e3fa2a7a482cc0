// The road's JB report in the fixed report editor: a value typed into A1 and Enter recalculates
// C1 (= A1 + B1) and repaints it; Ctrl+Z restores both. A lock and a formula refuse editing with
// their messages. Checked by the values and by the pixels of C1 (PNG files in $TW_PICTURE_DIR).
#include <gtest/gtest.h>

#include "model/defs/lock_info.h"
#include "platform/win/back_end.h"
#include "view/report/road_editor_fixture.h"

namespace tw::view::testing {
namespace {

TEST_F(RoadEditor, TypedValueRepaintsTheSumAndCtrlZRestoresIt) {
  const std::string sum = Value("C1");
  ASSERT_NE(sum.find("40"), std::string::npos) << sum;
  const std::vector<uint32_t> before = CellPixels("C1");
  ui::SaveWindowPicture(form->Handle(), "road_edit_before.png");

  const win::POINT a1 = Centre("A1");
  Click(a1.x, a1.y);
  Type("25");
  ASSERT_TRUE(editor->IsEditing());
  win::InjectKey(win::VK_RETURN);
  win::PumpMessages();
  EXPECT_FALSE(editor->IsEditing());
  EXPECT_EQ(Value("A1"), "25");
  EXPECT_NE(Value("C1").find("55"), std::string::npos) << Value("C1");
  const std::vector<uint32_t> typed = CellPixels("C1");
  ui::SaveWindowPicture(form->Handle(), "road_edit_typed.png");
  EXPECT_NE(typed, before);

  win::SetFocus(view->Handle());
  win::InjectKeyDown(win::VK_CONTROL);
  win::PumpMessages();
  win::InjectKey('Z');
  win::PumpMessages();
  win::InjectKeyUp(win::VK_CONTROL);
  win::PumpMessages();
  EXPECT_EQ(Value("A1"), "10");
  EXPECT_EQ(Value("C1"), sum);
  EXPECT_EQ(CellPixels("C1"), before);
  ui::SaveWindowPicture(form->Handle(), "road_edit_undone.png");
}

// The display's keys arrive as the desktop reads them: all of Shift+Tab may be queued before
// the editor hands its Tab on to the view, and Shift's key-up is read before that hand-on.
TEST_F(RoadEditor, ShiftTabQueuedWholeFromAnOpenEditorGoesBack) {
  const win::POINT b1 = Centre("B1");
  Click(b1.x, b1.y);
  Type("7");
  ASSERT_TRUE(editor->IsEditing());
  win::InjectKeyDown(win::VK_SHIFT, win::detail::kKeyStateOnRead);
  win::InjectKeyDown(win::VK_TAB, win::detail::kKeyCharsSent | win::detail::kKeyStateOnRead);
  win::InjectKeyUp(win::VK_TAB, win::detail::kKeyStateOnRead);
  win::InjectKeyUp(win::VK_SHIFT, win::detail::kKeyStateOnRead);
  win::PumpMessages();
  EXPECT_FALSE(editor->IsEditing());
  EXPECT_EQ(Value("B1"), "7");
  EXPECT_EQ(view->FocusName(), "A1");
}

TEST_F(RoadEditor, LockAndFormulaRefuseWithTheirMessages) {
  editor->BeginEdit(&Cell("C1"));
  road_->task.LockInfo().LockCells("JB", "A1");
  editor->BeginEdit(&Cell("A1"));
  EXPECT_FALSE(editor->IsEditing());
  EXPECT_EQ(shown, (std::vector<std::string>{kCellReadOnlyMessage, "锁定状态不能编辑！"}));
  // An unlocked data cell edits.
  editor->BeginEdit(&Cell("B1"));
  EXPECT_TRUE(editor->IsEditing());
  editor->EndEdit(true);
}

}  // namespace
}  // namespace tw::view::testing
