// The audit detail dialog over the road's audited task: a typed note and a chosen code are
// stored in the audit-detail table, read back and shown; faulty notes keep the dialog open.
#include "view/audit/audit_detail_dlg.h"

#include <gtest/gtest.h>

#include "core/string_map.h"
#include "model/defs/codes/code.h"
#include "model/defs/codes/code_dictionary.h"
#include "model/report/audit_item.h"
#include "model/task/audit/audit_detail.h"
#include "platform/win/win.h"
#include "ui/trees/tree_combobox.h"
#include "ui/window_utils.h"
#include "view/audit/audit_fixture.h"
#include "view/dialogs/code_tree.h"

namespace tw::view::testing {
namespace {

using namespace win;

// SetUp leaves the HL01 line selected, because the details command works on the selected line.
// Each test then plays the user through OpenDetails: its handler fills the open dialog and returns
// the button that ends the round.
class AuditDetailDlgTest : public AuditViewTest {
 protected:
  void SetUp() override {
    AuditViewTest::SetUp();
    task_->Options().setValue("NeedAuditNote", "true");
    AuditAll();
    list->SetItemSelected(LineOf("HL01"), true);
  }
  // Runs the details; the dialog's rounds go to the handler, message boxes are kept.
  void OpenDetails(const std::function<int(HWND dialog, int round)>& handler) {
    // Counts only the dialog's rounds; a message box in between does not advance it. A round above
    // 0 therefore means that the dialog stayed open after the previous answer.
    int round = 0;
    SetAnswerProvider([&](Question& q) {
      if (q.kind == "MessageBox") {
        messages.push_back(q.text);
        return IDOK;
      }
      return handler(q.dialog, round++);
    });
    list->RunPublished("cmddetails");
    // The provider refers to round and handler, which do not outlive this call, so it is removed
    // before returning.
    SetAnswerProvider(nullptr);
  }
  static HWND Editor(HWND dialog) {
    // GetDlgItem finds direct children only, and the editor is a child of the note box, hence two
    // lookups.
    return GetDlgItem(GetDlgItem(dialog, kAuditNoteBox), kAuditNoteEditor);
  }
  // The stored AUDITNOTE of JB's HL01 failure ('' for no row).
  std::string StoredNote() {
    model::TAuditDetail& detail = *task_->GetAuditDetail();
    if (!detail.Locate(kBbq, "U1", "0", "JB", "HL01", "", "")) return "<none>";
    return task_->FindReportProxy("SHMX")->Dataset()->GetStringByName("AUDITNOTE");
  }

  std::vector<std::string> messages;
};

TEST_F(AuditDetailDlgTest, ATypedNoteIsStoredReadBackAndShown) {
  // Measured while the dialog is open and compared after it has closed. One note needs 17 + 60 + 1
  // + 5 = 83 pixels, and the form loses as much height as the box does.
  int clientHeight = 0;
  OpenDetails([&](HWND dialog, int) {
    RECT r{};
    GetClientRect(dialog, &r);
    clientHeight = r.bottom;
    EXPECT_EQ(ui::GetWindowTextString(GetDlgItem(dialog, kAuditDetailMemo)).rfind("报表:  JB", 0), 0u);
    ui::SetWindowTextString(Editor(dialog), "已核实 原因");
    return IDOK;
  });
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(StoredNote(), "已核实 原因");
  EXPECT_TRUE(list->getErrorAuditInfo(LineOf("HL01"))->noted);
  // Storing a note must also make the host refresh the report that holds the notes.
  EXPECT_NE(std::find(host.notices.begin(), host.notices.end(), "refresh SHMX"), host.notices.end());
  // One note: the note box shrinks to its editor and the form with it, never past 357.
  EXPECT_EQ(clientHeight, 357 - (kAuditNoteBoxHeight - (17 + 60 + 1 + 5)));

  std::string shown;
  OpenDetails([&](HWND dialog, int) {
    shown = ui::GetWindowTextString(Editor(dialog));
    return IDCANCEL;
  });
  EXPECT_EQ(shown, "已核实 原因");
}

TEST_F(AuditDetailDlgTest, ANoteTooLongKeepsTheDialogOpenAndTheStoredNote) {
  // A valid note is stored first, so that the refused one has something it could wrongly
  // overwrite.
  OpenDetails([&](HWND dialog, int) {
    ui::SetWindowTextString(Editor(dialog), "旧说明");
    return IDOK;
  });
  ASSERT_EQ(StoredNote(), "旧说明");
  int rounds = 0;
  OpenDetails([&](HWND dialog, int round) {
    rounds = round + 1;
    if (round > 0) return IDCANCEL;
    // The editor's limit stops typing; a pasted text can still pass it.
    SendMessage(Editor(dialog), EM_LIMITTEXT, 100, 0);
    ui::SetWindowTextString(Editor(dialog), std::string(41, 'x'));
    return IDOK;
  });
  // Two rounds: OK with 41 bytes is refused with one message, then the second round cancels.
  EXPECT_EQ(rounds, 2);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("超过了表元数据长度"), std::string::npos);
  EXPECT_EQ(StoredNote(), "旧说明");
}

TEST_F(AuditDetailDlgTest, ACodeNoteStoresTheChosenCodeAndShowsItsText) {
  WriteLocal("c/tasks/audit/_Resource/REGION.COD",
             "2\t2\r\n11\t北京市\r\n1101\t东城 区\r\n12\t天津市\r\n");
  // The dictionary is reloaded after the file is written, and the group is looked up only then.
  task_->ReloadCodeDictionary();
  model::TCode* group = task_->GetCodeMgr().CodeByName("REGION");
  ASSERT_NE(group, nullptr);
  // Naming a code group in the item's AUDITNOTE attribute turns the note's editor from a text
  // field into a tree combobox.
  task_->FindReport("JB")->AuditItems().FindByTag("HL01")->Extras().setValue("AUDITNOTE", "REGION");

  OpenDetails([&](HWND dialog, int) {
    auto* box = dynamic_cast<ui::TTreeCombobox*>(ui::TWindow::FromHandle(Editor(dialog)));
    EXPECT_NE(box, nullptr);
    // A gtest ASSERT cannot be used in a lambda that returns a value, so a wrong editor type is
    // reported by EXPECT and the dialog is cancelled here.
    if (!box) return IDCANCEL;
    // The tree has to be filled before 1101 can be found under its parent 11; ChooseSelected then
    // takes the node that was reached.
    box->LoadCodeTree();
    EXPECT_NE(ExpandToCode(box->GetTree()->Handle(), "1101", group), nullptr);
    EXPECT_TRUE(box->ChooseSelected());
    EXPECT_EQ(box->GetText(), "东城 区");
    return IDOK;
  });
  EXPECT_TRUE(messages.empty());
  // The table keeps the code, while the editor turns it back into its text when the dialog opens
  // again.
  EXPECT_EQ(StoredNote(), "1101");

  std::string shown;
  OpenDetails([&](HWND dialog, int) {
    shown = ui::GetWindowTextString(Editor(dialog));
    return IDCANCEL;
  });
  EXPECT_EQ(shown, "东城 区");
}

TEST_F(AuditDetailDlgTest, ClearingTheNoteDeletesItsRow) {
  OpenDetails([&](HWND dialog, int) {
    ui::SetWindowTextString(Editor(dialog), "说明");
    return IDOK;
  });
  ASSERT_EQ(StoredNote(), "说明");
  OpenDetails([&](HWND dialog, int) {
    // An empty text removes the row instead of storing an empty note.
    ui::SetWindowTextString(Editor(dialog), "");
    return IDOK;
  });
  EXPECT_EQ(StoredNote(), "<none>");
}

}  // namespace
}  // namespace tw::view::testing
