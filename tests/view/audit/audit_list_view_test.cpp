// The audit list over the road's audited task: its lines and columns, the jump into the report
// views, marking, the saved text file and the commands it passes on.
#include "view/audit/audit_list_view.h"

#include <gtest/gtest.h>

#include "core/file_funcs.h"
#include "core/string_map.h"
#include "model/cell.h"
#include "platform/win/win.h"
#include "support/recording_commander.h"
#include "platform/vcl/file_utils.h"
#include "ui/my_button.h"
#include "ui/window_panel.h"
#include "view/audit/audit_fixture.h"
#include "view/audit/audit_tool_win.h"

namespace tw::view::testing {
namespace {

TEST_F(AuditViewTest, ResultsOfEveryKindAreListedWithTheirColumns) {
  AuditAll();  // D1 is left empty: a not-null line too
  ASSERT_EQ(list->GetItemCount(), 3);

  const int exp = LineOf("HL01");
  ASSERT_GE(exp, 0);
  struct Case {
    int column;
    std::string text;
  };
  // Serial numbers start at 1, so line index 0 shows 1. B1 = 30 breaks B1<=A1 with A1 = 10, which
  // gives the difference 20.00.
  const Case expCases[] = {{kColSerial, std::to_string(exp + 1)},
                           {kColReport, "JB"},
                           {kColReportDetail, "基本表"},
                           {kColMessage, "B1为30.00,大于A1"},
                           {kColLeft, "30"},
                           {kColRight, "10"},
                           {kColDifference, "20.00"},
                           {kColFormula, "B1<=A1"},
                           {kColCells, "B1=30; A1=10; "},
                           {kColKind, "合理性审核"},
                           {kColNotNull, "0"}};
  for (const Case& c : expCases) EXPECT_EQ(Column(exp, c.column), c.text) << c.column;
  const engine::TCheckResultItem& expLine = *list->getErrorAuditInfo(exp);
  // Cells are kept with their report, and each entry ends in a comma, the last one too.
  EXPECT_EQ(expLine.cells, "JB->B1,JB->A1,");
  EXPECT_EQ(expLine.kind, 1);
  EXPECT_TRUE(expLine.canEditNote);
  EXPECT_EQ(expLine.summary, "左边：30 右边：10 左右差额：20.00\r\n★相关表元：B1=30; A1=10; ");

  const int rows = LineOf("PLANARAUIDT");
  ASSERT_GE(rows, 0);
  // rfind with position 0 can match only at the start, so this checks a prefix without searching
  // the rest of the text.
  EXPECT_EQ(Column(rows, kColMessage).rfind("报表BB,", 0), 0u);
  EXPECT_NE(Column(rows, kColMessage).find("中有1行未通过逻辑性审核！01"), std::string::npos);
  EXPECT_EQ(list->getErrorAuditInfo(rows)->infoDetail.rfind("请选中被标注横杠数据行", 0), 0u);
  EXPECT_EQ(Column(rows, kColFormula), "");
  // The key of the failing row, the same 01 that ends the message above.
  EXPECT_EQ(list->PlanarKeys(), "01");

  const int notNull = LineOf("NOTNULL");
  EXPECT_EQ(Column(notNull, kColMessage), "JB中至少有一个不允许空的表元为空！");
  EXPECT_EQ(Column(notNull, kColFormula), "D1,不允许为空！");
  EXPECT_EQ(Column(notNull, kColCells), "D1=; ");
  EXPECT_EQ(Column(notNull, kColNotNull), "1");
  EXPECT_EQ(list->ToolWindow()->GetText(), "审核结果：共有3条审核没有通过！");

  // The selected line's text is empty until a line is selected, even though the list has three.
  EXPECT_EQ(list->getSelectAuditInfo(), "");
  list->SetItemSelected(notNull, true);
  EXPECT_EQ(list->getSelectAuditInfo(),
            "auditexp=NOTNULLCELLD1=; \r\nauditinfo=JB中至少有一个不允许空的表元为空！");
  // Index 3 is one past the last of three lines and gives null, so callers can test the result.
  EXPECT_EQ(list->getErrorAuditInfo(3), nullptr);

  list->Clear();
  EXPECT_EQ(list->GetItemCount(), 0);
  EXPECT_EQ(list->getSelectAuditInfo(), "");
}

TEST_F(AuditViewTest, ACellOfAnotherReportIsReadInThatReport) {
  // The result is reported for XXB but names a cell of JB, so name and value must come from JB.
  // The formula column puts the cell's name before its address, the cells column puts it behind.
  model::TDataCell& b1 = *task_->FindReport("JB")->FindDataCell("B1");
  b1.SetPropText("DetailName=乙数");
  b1.SetValue("30");
  list->AddNotNullResult("XXB", {"JB->B1"}, core::TStringMap(";", "="));
  EXPECT_EQ(Column(0, kColFormula), "乙数(JB->B1),不允许为空！");
  EXPECT_EQ(Column(0, kColCells), "JB->B1(乙数)=30; ");
  EXPECT_EQ(list->getErrorAuditInfo(0)->cells, "JB->B1,");
}

TEST_F(AuditViewTest, ARowResultWithoutKeysStillAddsItsLine) {
  engine::TPlanarAuditAllResultList none;
  // With no keys to list, the 2 passed in is what appears as the row count in the message.
  list->AddRowResult("BB", 2, 3, none, core::TStringMap(";", "="));
  ASSERT_EQ(list->GetItemCount(), 1);
  EXPECT_NE(Column(0, kColMessage).find("中有2行未通过审核！"), std::string::npos);
}

TEST_F(AuditViewTest, SelectingALineJumpsToItsReportRowAndCells) {
  AuditAll();
  // The jump shows the report, repaints both cells of the formula, then focuses the first of them.
  // The book starts at XXB, so a switch to JB is needed.
  list->SetItemSelected(LineOf("HL01"), true);
  EXPECT_EQ(host.book.calls,
            (std::vector<std::string>{"show JB", "repaint JB B1 A1", "focus JB B1"}));
  // The lower-case name finds the mark of B1, so letter case does not matter. The report does: B1
  // of BB stays unmarked.
  EXPECT_EQ(host.book.Bits("JB", "b1"), kAuditReasonMark);
  EXPECT_EQ(host.book.Bits("JB", "C1"), 0u);
  EXPECT_EQ(host.book.Bits("BB", "B1"), 0u);

  // The next line first repaints the cells marked before, so their marks disappear from JB, and
  // only then moves on to BB. The row result names no cells, which leaves its own repaint call
  // without any.
  host.book.calls.clear();
  list->SetItemSelected(LineOf("PLANARAUIDT"), true);
  const int rec = list->getErrorAuditInfo(LineOf("PLANARAUIDT"))->recNo;
  EXPECT_EQ(host.book.calls,
            (std::vector<std::string>{"repaint JB B1 A1", "show BB",
                                      "row BB " + std::to_string(rec) + " 0", "repaint BB"}));
  EXPECT_EQ(host.book.Bits("JB", "B1"), 0u);
}

TEST_F(AuditViewTest, MarkingSwitchesOffAndOn) {
  AuditAll();
  const int line = LineOf("HL01");
  list->SetMarking(false);
  host.book.calls.clear();
  list->SetItemSelected(line, true);
  EXPECT_TRUE(host.book.calls.empty());  // nothing changes in the views
  EXPECT_EQ(host.book.Bits("JB", "B1"), 0u);

  // Switching back on marks the line that was selected while marking was off, with no new
  // selection.
  list->SetMarking(true);
  EXPECT_EQ(host.book.Bits("JB", "B1"), kAuditReasonMark);
  host.book.calls.clear();
  // Switching off removes the callback, clears the row marks and repaints the old cells, which
  // would otherwise keep showing their marks.
  list->SetMarking(false);
  EXPECT_FALSE(host.book.drawState);
  EXPECT_EQ(host.book.calls, (std::vector<std::string>{"clear rows", "repaint JB B1 A1"}));
}

TEST_F(AuditViewTest, TheResultsAreSavedAsText) {
  const std::string file = "C:\\tasks\\audit.txt";
  // An empty list still writes a file, with nothing in it.
  list->saveAuditReslut(file);
  EXPECT_TRUE(vcl::FileExists(file));
  EXPECT_EQ(core::file2str(file), "");

  AuditAll();
  list->saveAuditReslut(file);
  const std::string text = core::file2str(file);
  // One line per result, ended by CR LF. The sign in front depends on the result: the not-null
  // line and the HL01 line carry different ones, the row result none. The row result also has no
  // formula part.
  EXPECT_EQ(text,
            "▲JB(基本表):JB中至少有一个不允许空的表元为空！\t审核公式:NOTNULL\r\n"
            "●JB(基本表):B1为30.00,大于A1\t审核公式:B1<=A1\r\n"
            "BB(变长表):报表BB,变长表中有1行未通过逻辑性审核！01\r\n");

  // A write that cannot be made keeps the older file untouched.
  EXPECT_ANY_THROW(list->saveAuditReslut("C:\\tasks\\missing\\audit.txt"));
  EXPECT_EQ(core::file2str(file), text);
}

TEST_F(AuditViewTest, ListCommandsReachTheAttachedCommander) {
  std::string result;
  // The call must return normally without a commander, and the command's state is then false.
  list->Execute(nullptr, "reaudit", result);  // none attached: nothing happens
  EXPECT_FALSE(list->GetCommandState(nullptr, "reaudit"));

  tw::testing::TRecordingCommander commander;
  list->setCommander(&commander);
  // The buttons act on the mouse press itself, so no release is sent. The list is floating, which
  // makes the third button ask for docking.
  for (int i = 0; i < 3; ++i) win::SendMessage(list->Button(i)->Handle(), win::WM_LBUTTONDOWN, 0, 0);
  EXPECT_TRUE(list->RunPublished("cmdreAudit"));
  EXPECT_TRUE(list->RunPublished("cmdauditDock"));
  EXPECT_TRUE(list->RunPublished("cmdauditUndock"));
  EXPECT_FALSE(list->RunPublished("cmdnothing"));
  // The first three entries come from the buttons, the last three from the published commands. The
  // unknown command returned false and left no entry.
  EXPECT_EQ(commander.Commands(),
            (std::vector<std::string>{"ShowAuditForm false", "reaudit", "DockAuditForm true",
                                      "reaudit", "DockAuditForm true", "DockAuditForm false"}));
  EXPECT_TRUE(list->GetCommandState(nullptr, "reaudit"));
  EXPECT_TRUE(list->IsCommandVisible(nullptr, "x"));
  EXPECT_FALSE(list->IsCommandChecked(nullptr, "x"));
}

TEST_F(AuditViewTest, ANewListFloatsWithTheDockButtonAndAnEmptyListKeepsThePlainCaption) {
  EXPECT_FALSE(list->Docked());
  EXPECT_EQ(list->Button(2)->GetText(), "停靠");
  // Float writes the caption again from the current number of lines; with none it carries no
  // count.
  list->Float();
  EXPECT_EQ(list->ToolWindow()->GetText(), "审核结果");
  AuditAll();
  list->Float();
  EXPECT_EQ(list->ToolWindow()->GetText(), "审核结果：共有3条审核没有通过！");
}

TEST_F(AuditViewTest, TheThirdButtonFollowsDockingAndFloating) {
  tw::testing::TRecordingCommander commander;
  list->setCommander(&commander);
  auto panel = ui::TWindow::Make<ui::TWindowPanel>(list->ToolWindow()->Handle());
  host.panel = panel->Handle();

  // With no window given, the list docks into the panel its host names, as the frame's parent
  // shows below.
  list->DockInto(nullptr);
  EXPECT_TRUE(list->Docked());
  EXPECT_EQ(list->GetWindow(), list->Frame()->Handle());
  EXPECT_EQ(list->Frame()->ParentHandle(), host.panel);
  EXPECT_EQ(list->Button(2)->GetText(), "浮起");
  // Docked, the list fills the panel right of the button column.
  panel->SetBounds(0, 0, 500, 150);
  list->refreshPosition(true);
  EXPECT_EQ(list->Frame()->Width(), panel->ClientWidth());
  // The list starts one pixel right of the buttons and takes the rest of the panel's width.
  EXPECT_EQ(list->Left(), list->Button(0)->Width() + 1);
  EXPECT_EQ(list->Left() + list->Width(), panel->ClientWidth());
  // Every caption, either name of the third button's too, shows whole on its button's face
  // (3 pixels in from each edge), and the buttons stand one under the other.
  for (int i = 0; i < 3; ++i) {
    const win::HWND button = list->Button(i)->Handle();
    const win::HDC dc = win::GetDC(button);
    // A fresh device context carries the system font, not the button's. Without selecting the
    // button's own font the measured sizes would say nothing about the drawn caption. The old font
    // is put back before the context is released.
    const win::HGDIOBJ old = win::SelectObject(dc, reinterpret_cast<win::HGDIOBJ>(win::SendMessage(button, win::WM_GETFONT, 0, 0)));
    const std::string shown = list->Button(i)->GetText();
    // The third button changes its caption when docking changes, so both names must fit. For the
    // other two the second entry is empty and adds no demand.
    for (const char* caption : {shown.c_str(), i == 2 ? "停靠" : ""}) {
      win::SIZE size{};
      win::GetTextExtentPoint32(dc, caption, -1, &size);
      EXPECT_LE(size.cx + 6, list->Button(i)->Width()) << caption;
      EXPECT_LE(size.cy + 6, list->Button(i)->Height()) << caption;
    }
    win::SelectObject(dc, old);
    win::ReleaseDC(button, dc);
    EXPECT_LE(list->Button(i)->Width(), list->Left());
    if (i > 0) { EXPECT_GT(list->Button(i)->Top(), list->Button(i - 1)->Top() + list->Button(i - 1)->Height()); }
  }
  EXPECT_EQ(list->Height(), panel->ClientHeight());
  // The press only sends a command, and the recording commander does not act on it. The test
  // therefore calls Float itself, and the same button then asks for the opposite.
  win::SendMessage(list->Button(2)->Handle(), win::WM_LBUTTONDOWN, 0, 0);

  list->Float();
  EXPECT_FALSE(list->Docked());
  EXPECT_EQ(list->GetWindow(), list->ToolWindow()->Handle());
  EXPECT_TRUE(list->ToolWindow()->GetVisible());
  EXPECT_EQ(list->Button(2)->GetText(), "停靠");
  win::SendMessage(list->Button(2)->Handle(), win::WM_LBUTTONDOWN, 0, 0);
  EXPECT_EQ(commander.Commands(),
            (std::vector<std::string>{"DockAuditForm false", "DockAuditForm true"}));
  // Floating spans the workspace's width at its bottom edge.
  EXPECT_EQ(list->ToolWindow()->Width(), 800);
  EXPECT_EQ(list->ToolWindow()->Top() + list->ToolWindow()->Height(), 600);
}

// Docked into a panel that is still closed, the list follows when the panel opens and sizes
// the frame it holds: it does not stay as small as the closed panel was.
TEST_F(AuditViewTest, ADockedListFollowsTheFrameThePanelSizes) {
  auto panel = ui::TWindow::Make<ui::TWindowPanel>(list->ToolWindow()->Handle());
  host.panel = panel->Handle();
  panel->SetBounds(0, 0, 0, 0);
  list->DockInto(nullptr);
  // Only the frame is sized here, through Windows, and refreshPosition is not called. The list has
  // to lay itself out from the frame's size change alone, filling 500 pixels together with the
  // button column and the one-pixel gap.
  win::MoveWindow(list->Frame()->Handle(), 0, 0, 500, 150, win::TRUE);
  EXPECT_EQ(list->Left(), list->Button(0)->Width() + 1);
  EXPECT_EQ(list->Left() + list->Width(), 500);
  EXPECT_EQ(list->Height(), 150);
}

TEST_F(AuditViewTest, TheToolWindowsCloseBoxHidesItAndKeepsTheResults) {
  AuditAll();
  list->Float();
  list->SetItemSelected(LineOf("HL01"), true);
  win::SendMessage(list->ToolWindow()->Handle(), win::WM_SYSCOMMAND, 0xF060, 0);
  // Closing hides the window instead of destroying it, stops the marking and tells the host to
  // hide its panel. The lines stay, so a later Float shows the same three results.
  EXPECT_FALSE(list->ToolWindow()->GetVisible());
  EXPECT_FALSE(list->Marking());
  EXPECT_EQ(host.notices.back(), "hide panel");
  EXPECT_EQ(list->GetItemCount(), 3);
  list->Float();
  EXPECT_TRUE(list->ToolWindow()->GetVisible());
  EXPECT_EQ(list->GetItemCount(), 3);
}

TEST_F(AuditViewTest, ReadOnlyDetailsShowTheTextOfTheSelectedLine) {
  AuditAll();
  // Without a selected line there is nothing to describe, so the text is empty.
  EXPECT_EQ(list->DetailsText(), "");
  list->SetItemSelected(LineOf("HL01"), true);
  const std::string text = list->DetailsText();
  EXPECT_EQ(text.rfind("报表:  JB\r\n出错信息:  B1为30.00,大于A1\r\n审核公式:  B1<=A1\r\n"
                       "审核类型:  合理性审核\r\n\r\n审核详细信息:\r\n左边:  30\r\n",
                       0),
            0u);
  EXPECT_NE(text.find("相关表元:  B1=30; A1=10; \r\n"), std::string::npos);
  std::vector<std::string> shown;
  // The provider answers in place of the user and keeps the text of each question, so the command
  // can run without anyone at the screen.
  win::SetAnswerProvider([&](win::Question& q) {
    shown.push_back(q.text);
    return 0;
  });
  // Set after the audit and read from the host when the command runs. A read-only workspace must
  // still get its details displayed.
  host.readOnly = true;
  list->RunPublished("cmddetails");
  EXPECT_FALSE(shown.empty());
}

}  // namespace
}  // namespace tw::view::testing
