// In-place editing in the grid through a recording editor: opening, keeping, cancelling and
// refusing values, the first row of an empty table, and a picture of an open editor.
#include <gtest/gtest.h>

#include "grid_fixture.h"
#include "recording_editor.h"

namespace tw::view {
namespace {

using namespace win;
using testing::GridHost;
using Texts = std::vector<std::string>;

using RpGridEdit = ui::UiTest;

// Message boxes answered and kept.
struct Boxes {
  Texts texts;
  // The provider holds a pointer to this object and answers at once, so no box waits for a user.
  // Each box is kept as "caption:text" in the order shown.
  Boxes() {
    SetAnswerProvider([this](Question& q) {
      texts.push_back(q.caption + ":" + q.text);
      return 0;
    });
  }
  // Without this the provider would go on writing into a destroyed object.
  ~Boxes() { SetAnswerProvider(nullptr); }
};

TEST_F(RpGridEdit, F2OpensTheEditorOverTheCellAndEscapeCancelsIt) {
  GridHost h(5);
  h.grid->SetCurrentCell(1, 1);
  // VK_F1 + 1 is F2.
  h.Key(VK_F1 + 1);
  ASSERT_TRUE(h.grid->IsEditing());
  auto& editor = *h.grid->LastEditor;
  const RECT r = h.grid->CellRect(1, 1);
  // The editor starts one pixel inside the cell's left and top edges. It is placed and filled
  // before it is shown; "2.1" is column 1 of record 2, which grid row 1 shows.
  EXPECT_EQ(editor.Calls, (Texts{"SetBounds " + std::to_string(r.left + 1) + "," + std::to_string(r.top + 1) + "," +
                                     std::to_string(r.right) + "," + std::to_string(r.bottom),
                                 "SetValue 2.1", "Show"}));
  editor.Value = "新";
  h.Key(VK_ESCAPE);
  EXPECT_FALSE(h.grid->IsEditing());
  EXPECT_EQ(editor.Calls.back(), "Hide");
  EXPECT_EQ(h.grid->GetCellText(1, 1), "2.1");
  EXPECT_FALSE(h.grid->IsModified());
}

TEST_F(RpGridEdit, AKeptValueGoesIntoTheRowAndMovingDownStoresIt) {
  GridHost h(5);
  h.grid->SetCurrentCell(1, 1);
  // Typing opens the editor too, and the character that opened it is handed over as the last call.
  h.Type("7");
  ASSERT_TRUE(h.grid->IsEditing());
  auto& editor = *h.grid->LastEditor;
  EXPECT_EQ(editor.Calls.back(), "SendFirstChar 7");
  editor.Value = "77";
  // Drops the calls made while opening, so that the list below holds only those of keeping the
  // value.
  h.grid->Calls.clear();
  // One key does two things: the editor's value goes into the row, and leaving the modified row
  // stores it in record 2.
  h.Key(VK_DOWN);
  EXPECT_FALSE(h.grid->IsEditing());
  EXPECT_EQ(h.grid->Calls, (Texts{"begin access", "end access 7", "edited 1,1 77"}));
  EXPECT_EQ(h.rows.ValueOf(2, 1), "77");
  EXPECT_EQ(h.Current(), (std::pair<int, int>{2, 1}));
  EXPECT_FALSE(h.grid->IsModified());
}

TEST_F(RpGridEdit, TypingIntoAnEmptyTableMakesTheFirstRowWithItsSerial) {
  GridHost h(0);
  h.Type("x");
  ASSERT_TRUE(h.grid->IsEditing());
  h.grid->LastEditor->Value = "甲";
  h.Key(VK_RETURN);  // the last row: moves right and keeps the value
  // The plus sign marks a row that has no record yet; the table itself is still empty.
  EXPECT_EQ(h.Window(), Texts{"+甲"});
  EXPECT_NE(std::find(h.grid->Calls.begin(), h.grid->Calls.end(), "serial 0 0000000000200000"), h.grid->Calls.end());
  EXPECT_TRUE(h.grid->IsModified());
  h.Key(VK_DOWN);
  EXPECT_EQ(h.rows.FirstFields(), Texts{"甲"});
  // The record is appended only when the row is stored. An existing row logs ForwardOp33 and a
  // post in place of the AppendRow and first post seen here.
  EXPECT_EQ(h.rows.Log, (Texts{"AppendRow", "Post 1", "ForwardOp34", "Post 1"}));
}

// The refusal comes from the grid's validator, from a validator that gives no message, so that the
// grid shows its general text, or from the editor itself. Each case must show exactly one box and
// write nothing.
TEST_F(RpGridEdit, ARefusedValueKeepsTheEditorOpenAndTheDataAsItWas) {
  struct Case {
    const char* what;
    const char* box;
  } cases[] = {{"validator", "信息:不接受"}, {"empty message", "信息:无效的表元值！"}, {"editor", "信息:代码不在代码组中"}};
  for (const Case& c : cases) {
    GridHost h(5);
    Boxes boxes;
    const std::string what = c.what;
    h.grid->Refusal = what == "validator" ? "不接受" : "";
    h.grid->RefuseAll = what == "empty message";
    h.grid->SetCurrentCell(1, 1);
    h.Key(VK_F1 + 1);
    auto& editor = *h.grid->LastEditor;
    editor.Value = "bad";
    // Set only now because the editor does not exist until F2 has opened it.
    if (what == "editor") editor.Refusal = "代码不在代码组中";
    h.Key(VK_DOWN);
    EXPECT_EQ(boxes.texts, Texts{c.box}) << what;
    EXPECT_TRUE(h.grid->IsEditing()) << what;
    EXPECT_NE(editor.Calls.back(), "Hide") << what;
    EXPECT_EQ(h.grid->GetCellText(1, 1), "2.1") << what;
    EXPECT_EQ(h.rows.ValueOf(2, 1), "2.1") << what;
    EXPECT_EQ(h.rows.Log, Texts{}) << what;
  }
}

TEST_F(RpGridEdit, ACellThatRefusesEditingSaysWhyOnF2AndIgnoresTyping) {
  GridHost h(5);
  Boxes boxes;
  h.grid->EditRefusal = "锁定状态不能编辑！";
  // Typing is refused silently; only the explicit F2 brings up the reason.
  h.Type("5");
  EXPECT_EQ(boxes.texts, Texts{});
  h.Key(VK_F1 + 1);
  EXPECT_EQ(boxes.texts, Texts{"信息:锁定状态不能编辑！"});
  EXPECT_FALSE(h.grid->IsEditing());
}

TEST_F(RpGridEdit, ARowWhoseRecordVanishedKeepsItsValueAndIsWrittenNowhere) {
  GridHost h(5);
  Boxes boxes;
  h.grid->SetCurrentCell(2, 1);
  h.Key(VK_F1 + 1);
  h.grid->LastEditor->Value = "mine";
  // Grid row 2 shows record 3. Once r3 is deleted, record number 3 belongs to r4, so a post that
  // trusted the number alone would overwrite the wrong record.
  h.rows.SetRecNo(3);
  h.rows.Delete();
  // Clears the deletion from the log, so that an empty log below means the grid wrote nothing.
  h.rows.ResetCounts();
  h.Key(VK_DOWN);
  EXPECT_EQ(boxes.texts, Texts{"信息:error:1111"});
  EXPECT_EQ(h.rows.Log, Texts{});
  EXPECT_EQ(h.rows.FirstFields(), (Texts{"r1", "r2", "r4", "r5"}));
  EXPECT_EQ(h.grid->GetCellText(2, 1), "mine");
  EXPECT_TRUE(h.grid->IsModified());
  h.Key(VK_ESCAPE);  // giving up reads the window again
  EXPECT_FALSE(h.grid->IsModified());
  EXPECT_EQ(h.Window(), (Texts{"r1", "r2", "r4", "r5"}));
}

TEST_F(RpGridEdit, PictureOfACurrentCellASelectedRowAndAnOpenEditor) {
  SetFixedFontMetrics(true);
  GridHost h(6, 8);
  h.grid->EditorWindows = true;
  h.grid->SelectRow(1, true);
  h.grid->InvalidateRow(1);
  h.grid->SetCurrentCell(3, 1);
  h.Paint();
  const RECT selected = h.grid->CellRect(1, 2), current = h.grid->CellRect(3, 1);
  using ui::testing::WindowPixel;
  // The points near the right edge keep clear of the text, so they show the cell's ground.
  EXPECT_EQ(WindowPixel(h.Handle(), selected.right - 3, selected.top + 2), testing::kSelectedGround);
  EXPECT_EQ(WindowPixel(h.Handle(), current.left + 10, current.top + 1), RGB(0, 0, 0));  // focus frame
  EXPECT_EQ(WindowPixel(h.Handle(), current.right - 3, current.top + 8), RGB(255, 255, 255));
  h.Key(VK_F1 + 1);
  ASSERT_TRUE(h.grid->IsEditing());
  h.Paint();
  // The same point was white before F2, so the editor now covers the cell.
  EXPECT_EQ(WindowPixel(h.Handle(), current.right - 3, current.top + 8), testing::kEditorGround);
  EXPECT_NE(WindowPixel(h.Handle(), current.left + 10, current.top + 1), RGB(0, 0, 0));  // no frame
  HBITMAP shot = CaptureWindow(h.Handle());
  const BitmapPixels px = GetBitmapPixels(shot);
  int dark = 0;  // the editor's text "4.1"
  // The stride counts pixels here, not bytes. The lowest byte is blue, and a value under 0x60
  // counts as ink.
  for (int y = current.top + 1; y < current.bottom; ++y)
    for (int x = current.left + 1; x < current.right; ++x) dark += (px.data[y * px.stride + x] & 0xFF) < 0x60;
  DeleteObject(shot);
  EXPECT_GT(dark, 10);
  ui::SaveWindowPicture(h.form->Handle(), "tw_rp_grid_editor.png");  // to look at
}

TEST_F(RpGridEdit, ADoubleClickOpensTheEditorAndDropDownColumnsOpenOnDown) {
  GridHost h(5);
  const RECT cell = h.grid->CellRect(1, 1);
  POINT p{cell.left + 20, cell.top + 10};
  ClientToScreen(h.Handle(), &p);
  // Two clicks at one point without a pause make the double click; the point is in screen
  // coordinates.
  InjectClick(MouseButton::Left, p.x, p.y);
  InjectClick(MouseButton::Left, p.x, p.y);
  h.Paint();
  EXPECT_NE(std::find(h.grid->Calls.begin(), h.grid->Calls.end(), "dblclicked 1,1"), h.grid->Calls.end());
  ASSERT_TRUE(h.grid->IsEditing());
  EXPECT_EQ(h.grid->LastEditor->Calls.back(), "Show");
  // Closes the first editor, as otherwise IsEditing would already hold before Down is pressed.
  h.Key(VK_ESCAPE);
  h.grid->DropDownColumn = 2;
  h.grid->SetCurrentCell(1, 2);
  // In a drop-down column Down opens the editor instead of moving, so the current cell stays at
  // (1, 2).
  h.Key(VK_DOWN);
  EXPECT_TRUE(h.grid->IsEditing());
  EXPECT_EQ(h.Current(), (std::pair<int, int>{1, 2}));
}

}  // namespace
}  // namespace tw::view
