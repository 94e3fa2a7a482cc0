// The print dialog headless over the road fixture: preset reports, adding through the report
// tree, moving, the checks and their messages in their order, and printing with copies and
// running page numbers.
#include "output/print/dialogs/print_select_dlg.h"

#include <gtest/gtest.h>

#include "output/print/dialogs/print_templates.h"
#include "output/print/road_print_fixture.h"
#include "platform/print/back_end.h"
#include "platform/text/encoding.h"
#include "platform/win/win.h"
#include "support/dialog_keys.h"
#include "support/pdf_tools.h"
#include "ui/trees/list_view.h"
#include "ui/trees/tree_functions.h"
#include "ui/window_utils.h"

namespace tw::output {
namespace {

using namespace win;

// Gives both reports the same print options, so that the jobs found afterwards differ only by what
// the dialog was told. The jobs are read from the folder of the printer "Office".
class PrintSelectDlgTest : public testing::RoadPrintTest {
 protected:
  void SetUp() override {
    RoadPrintTest::SetUp();
    EnterValues("10", "说明");
    itask = task.GetITask(false);
    for (const char* name : {"JB", "XXB"}) {
      core::Ref<model::IReport> r = itask->getReportByName(name);
      // A local copy: the changes count only once setPrintOption hands it back. The page tail is
      // emptied so that a page number found in the output does not come from one the report
      // already had.
      model::TrpfPrintOption o = r->getPrintOption();
      o.printMode = model::kPrintModeProportional;
      o.printRate = 1;
      o.pageType = 9;
      o.orient = 0;
      o.printerName = "";
      o.pageTail = "";
      r->setPrintOption(o);
    }
  }
  static std::vector<std::string> ListNames(HWND d) {
    std::vector<std::string> names;
    HWND list = GetDlgItem(d, kPdList);
    for (int i = 0; i < static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0)); ++i)
      names.push_back(ui::GetListItemText(list, i, 0) + "/" + ui::GetListItemText(list, i, 1));
    return names;
  }
  // The click is handled before SendMessage returns, so a message box it raises reaches the answer
  // provider in the middle of the round.
  static void Click(HWND d, int id) { SendMessage(GetDlgItem(d, id), BM_CLICK, 0, 0); }
  std::vector<std::string> Jobs() { return printing::FolderJobs(testing::kPrinters, "Office"); }
  core::Ref<model::ITask> itask;
};

TEST_F(PrintSelectDlgTest, TheChecksSpeakInTheirOrderAndThenTheReportsPrint) {
  std::vector<std::string> asked, listed;
  int round = 0;
  SetAnswerProvider([&](Question& q) {
    asked.push_back(q.kind + " " + q.text);
    // Message boxes and other dialogs leave here, so `round` counts only the showings of the print
    // dialog itself.
    if (q.kind != "Dialog" || q.text != "324") return 0;
    HWND d = q.dialog;
    // Each OK fails one check and brings the dialog back for the next round. Fields filled in an
    // earlier round are not filled again, so every round gets one check further: copies, range
    // missing, range unreadable, no reports.
    switch (round++) {
      case 0:
        EXPECT_EQ(tw::testing::DialogKeyFaults(d), std::vector<std::string>{}) << "by the keys alone";
        listed = ListNames(d);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, kPdDelete)));
        SetDlgItemText(d, kPdCopies, "0");
        return IDOK;  // copies
      case 1:
        SetDlgItemText(d, kPdCopies, "2");
        Click(d, kPdPageRange);
        return IDOK;  // no range
      case 2:
        SetDlgItemText(d, kPdRangeEdit, "1，-3");
        return IDOK;  // "-3" cannot be read
      case 3:
        SetDlgItemText(d, kPdRangeEdit, "1，2");
        ui::SelectListItem(GetDlgItem(d, kPdList), 0, true);
        // The buttons are looked at after this message, with row 0 selected: Delete is enabled,
        // and Up is not, as no row lies above.
        SendMessage(d, WM_NOTIFY, 0, 0);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, kPdDelete)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, kPdUp)));
        Click(d, kPdDown);
        listed = ListNames(d);
        Click(d, kPdDelete);  // JB, which moved with the selection
        // Deleting JB left no selection, so this click only brings the message asking for a report
        // to be chosen. XXB, now row 0, must be selected before it can go.
        Click(d, kPdDelete);  // nothing selected now
        ui::SelectListItem(GetDlgItem(d, kPdList), 0, true);
        Click(d, kPdDelete);
        return IDOK;  // no report
      default:
        return IDCANCEL;
    }
  });
  EXPECT_FALSE(ShowPrintDialogFor(itask, {"JB", "XXB", "nope"}));
  // The order after the move down: JB was row 0 and now follows XXB. The unknown name "nope" has
  // no row and raised no message.
  EXPECT_EQ(listed, (std::vector<std::string>{"XXB/基本情况", "JB/基本表"}));
  const std::vector<std::string> messages(asked.begin(), asked.end());
  const std::vector<std::string> want = {"Dialog 324", "MessageBox 打印份数不能小于0!", "Dialog 324",
                                         "MessageBox 您没有输入打印范围", "Dialog 324",
                                         "MessageBox 输入打印范围不合法", "Dialog 324",
                                         "MessageBox 请选择要删除的报表!", "MessageBox 请添加要打印的报表!",
                                         "Dialog 324"};
  EXPECT_EQ(messages, want);
  // The last round cancels, and no earlier OK passed all the checks, so nothing was printed.
  EXPECT_TRUE(Jobs().empty());
}

TEST_F(PrintSelectDlgTest, UncollatedCopiesCarryTheSameNumbers) {
  SetAnswerProvider([&](Question& q) {
    if (q.kind != "Dialog" || q.text != "324") return 0;
    HWND d = q.dialog;
    SetDlgItemText(d, kPdCopies, "2");
    // Turns collating off: the copies come out as JB, JB, XXB, XXB rather than JB, XXB, JB, XXB.
    Click(d, kPdCollate);
    Click(d, kPdPageNumbers);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, kPdStartPage)));
    SetDlgItemText(d, kPdStartPage, "5");
    return IDOK;
  });
  EXPECT_TRUE(ShowPrintDialogFor(itask, {"JB", "XXB"}));
  const std::vector<std::string> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 4u);  // JB twice, then XXB twice
  const auto number = [&](size_t i) { return tw::testing::PdfText(jobs[i]); };
  // Copies do not use up numbers: both of JB carry 5, and XXB goes on with 6. The expected text is
  // converted because the literals are GBK and the PDF's text is compared as UTF-8.
  for (size_t i : {0u, 1u}) EXPECT_NE(number(i).find(text::GbkToUtf8("第5页")), std::string::npos) << i;
  for (size_t i : {2u, 3u}) EXPECT_NE(number(i).find(text::GbkToUtf8("第6页")), std::string::npos) << i;
}

}  // namespace
}  // namespace tw::output
