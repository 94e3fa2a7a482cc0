// Master/detail inside the task book: the form JB shows one row of the list BB (JB's B1 and D1
// carry BB's fields B2 and A2), both as in-place editors inside the information table's view.
#include <gtest/gtest.h>

#include "model/defs/dataset.h"
#include "model/report/data_report.h"
#include "model/task/task.h"
#include "support/recording_commander.h"
#include "view/book/book_fixture.h"
#include "view/planar/report_editor2.h"
#include "view/planar/rp_db_grid.h"

namespace tw::view::testing {
namespace {

// src names the report used as the form and dest the list. The saving code sends the same string
// on at the end of its commands.
constexpr const char* kLink = "src=JB;dest=BB";

class MasterDetailTest : public BookTest {
 protected:
  void SetUp() override {
    BookTest::SetUp();
    model::TTask& task = road->task;
    task.PrepareCalcSequence();
    // SelectBbh picks the unit by the three keys added here, so the adding comes first.
    task.AddBbhFields("202405--", "U1", "0", "一号单位", "");
    task.SelectBbh("202405--", "U1", "0");
    LayOut("BB", 2, 3);
    form = task.FindReportProxy("JB")->GetReport();
    list = dynamic_cast<model::TReport2*>(task.FindReportProxy("BB")->GetReport());
    rows = task.FindReportProxy("BB")->GetPlanarData();
    ASSERT_TRUE(form && list && rows);
    // The field names tie the two reports together: B1 follows the list's B2 and D1 its A2. A1 is
    // left unlinked.
    form->FindDataCell("B1")->SetFieldName("B2");
    form->FindDataCell("D1")->SetFieldName("A2");
    AddRow("11", "5");
    AddRow("12", "7");
    ASSERT_TRUE(book->ShowReport("XXB"));
    // Both editors open inside cells of XXB, A1 for the form and B1 for the list, so XXB has to be
    // the current view by now.
    TAbstractReportEditor& host = *Current();
    formView = book->GetInplaceEditor(host, "A1", "JB");
    listView = dynamic_cast<TReportEditor2*>(book->GetInplaceEditor(host, "B1", "BB"));
    ASSERT_TRUE(formView && listView);
    formView->SetBounds(0, 0, 300, 60);
    listView->SetBounds(0, 80, 300, 150);
    formView->SetVisible(true);
    listView->SetVisible(true);
    listView->RefreshViews();
    Pump();
  }
  // Appends one BB row and posts it. The calls in SetUp make 11/5 grid row 0 and 12/7 grid row 1.
  void AddRow(const std::string& code, const std::string& amount) {
    rows->AppendRow();
    rows->SetStringByName("A2", code);
    rows->SetStringByName("B2", amount);
    rows->Post();
  }
  TRpDBGrid& Grid() { return listView->Grid(); }
  // The list moves to a row as a click moves it: the grid's current row, the report's record.
  void ClickRow(int row) {
    Grid().SetCurrentRow(row);
    // The grid's row and the report's record number are separate values, so both are set. The
    // empty line after the last row gives -1.
    list->MasterRecNo = Grid().GetRowRecNo(row);
  }
  std::string FormValue(const char* cell) { return form->FindDataCell(cell)->GetValue(); }

  // The JB report. It hides the host form of the same name in BookTest, which the base class's own
  // methods go on using.
  model::TReport* form = nullptr;
  model::TReport2* list = nullptr;
  model::IRpData2* rows = nullptr;
  TAbstractReportEditor* formView = nullptr;
  TReportEditor2* listView = nullptr;
  tw::testing::TRecordingCommander commander;
};

TEST_F(MasterDetailTest, TheFormFollowsTheList) {
  ClickRow(0);
  ClickRow(1);
  book->ShowPlanarRowInForm(kLink);
  // The lower-case name shows that reports are looked up whatever the case.
  EXPECT_EQ(book->FormRow("jb"), Grid().GetRowRecNo(1));
  EXPECT_GT(book->FormRow("JB"), 0);
  EXPECT_EQ(FormValue("D1").substr(0, 2), "12");
  EXPECT_EQ(FormValue("B1"), "7");
  form->FindDataCell("A1")->SetValue("10");  // no such field in the list: left alone

  // The empty new-row line after a filled row: form row 0, never the previous record.
  ClickRow(Grid().RowCount());
  // RowCount() as an index is one past the last filled row, a line with no record behind it yet.
  ASSERT_EQ(Grid().GetRowRecNo(Grid().GetCurRow()), -1);
  book->ShowPlanarRowInForm(kLink);
  EXPECT_EQ(book->FormRow("JB"), 0);
  // Only the linked cells are emptied for a new row: A1 keeps the 10 set above.
  EXPECT_EQ(FormValue("A1"), "10");
  EXPECT_EQ(FormValue("D1"), "");
  EXPECT_EQ(FormValue("B1"), "");
}

// A link whose dest is no list and an empty link both leave the form without a row. That is -1, as
// opposed to 0 for a new row. Saving with an empty link counts as success and sends no command.
TEST_F(MasterDetailTest, NothingWithoutAListInTheCurrentView) {
  ClickRow(1);
  book->ShowPlanarRowInForm("src=JB;dest=XXB");
  book->ShowPlanarRowInForm("");
  EXPECT_EQ(book->FormRow("JB"), -1);
  EXPECT_TRUE(book->SaveMasterDetailRow(&commander, ""));
  EXPECT_TRUE(commander.executed.empty());
}

// One save: the edit, the user's answer and the command's reply go in; the question, the command
// and the result are checked.
struct SaveCase {
  const char* edit;      // typed into the form's B1 before the list moves ('' none)
  int answer;            // to the question
  // Text after EXCEPTION is the message that the user gets to see.
  const char* reply;     // of the command
  bool asked;
  const char* command;   // '' none
  bool result;
};

class SaveRowTest : public MasterDetailTest, public ::testing::WithParamInterface<SaveCase> {};

// The form shows row 1 and is edited, then the list moves to row 0 before the save, so the edit
// belongs to the row just left. With 9 typed and IDYES, the command sent is "UpdatePlanarRow
// masterdetail=true;src=JB;dest=BB".
TEST_P(SaveRowTest, TheFormsEditsGoIntoItsRow) {
  const SaveCase& c = GetParam();
  ClickRow(0);
  ClickRow(1);
  book->ShowPlanarRowInForm(kLink);
  if (*c.edit) form->FindDataCell("B1")->SetValue(c.edit);
  answer = c.answer;
  commander.reply = c.reply;
  listView->Grid().SetFocus();
  ClickRow(0);
  EXPECT_EQ(book->SaveMasterDetailRow(&commander, kLink), c.result);
  // The local asked hides the list of recorded questions, hence this->.
  const bool asked = std::find(this->asked.begin(), this->asked.end(), "数据没有保存,是否需要保存？") != this->asked.end();
  EXPECT_EQ(asked, c.asked);
  if (*c.command)
    EXPECT_EQ(commander.Commands(), (std::vector<std::string>{std::string(c.command) + kLink}));
  else
    EXPECT_TRUE(commander.executed.empty());
  // The failed command's message comes after the save question and without its EXCEPTION prefix.
  if (!c.result) { EXPECT_EQ(this->asked.back(), "代码重复"); }
  EXPECT_EQ(list->MasterRecNo, Grid().GetRowRecNo(0));  // put back after the checks
}

// In order: nothing typed, so no question; an edit the user drops, which still returns true; an
// edit saved; an edit whose command fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveRowTest,
    ::testing::Values(SaveCase{"", win::IDYES, "OK", false, "", true},
                      SaveCase{"9", win::IDNO, "OK", true, "", true},
                      SaveCase{"9", win::IDYES, "OK", true, "UpdatePlanarRow masterdetail=true;", true},
                      SaveCase{"9", win::IDYES, "EXCEPTION 代码重复", true, "UpdatePlanarRow masterdetail=true;", false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The form stands at row 0, the new row, so the save sends appendrow where an existing row would
// get UpdatePlanarRow. answer is still IDYES, which lets the save go ahead.
TEST_F(MasterDetailTest, ANewRowFilledInTheFormIsAppended) {
  ClickRow(1);
  ClickRow(Grid().RowCount());
  book->ShowPlanarRowInForm(kLink);
  ASSERT_EQ(book->FormRow("JB"), 0);
  form->FindDataCell("D1")->SetValue("13");
  listView->Grid().SetFocus();
  ClickRow(0);
  EXPECT_TRUE(book->SaveMasterDetailRow(&commander, kLink));
  EXPECT_EQ(commander.Commands(), (std::vector<std::string>{std::string("appendrow masterdetail=true;") + kLink}));
}

}  // namespace
}  // namespace tw::view::testing
