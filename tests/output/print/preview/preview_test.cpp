// The print preview headless over the road fixture's BB (three pages) and JB: page stepping and
// command states, the rate list and the stored rate, the report switch, printing the page shown,
// the settings sheet opened from it, and the report left as it was.
#include "output/print/preview/preview_form.h"

#include <gtest/gtest.h>

#include "core/rp_property.h"
#include "output/print/dialogs/print_templates.h"
#include "output/print/dialogs/print_set_templates.h"
#include "output/print/planar_print_fixture.h"
#include "output/print/preview/preview_window.h"
#include "platform/win/dialogs/property_sheet.h"
#include "platform/win/win.h"
#include "support/pdf_tools.h"
#include "ui/controls/my_combobox.h"
#include "ui/ui_fixture.h"
#include "ui/window_utils.h"

namespace tw::output {
namespace {

using namespace win;

class PreviewTest : public testing::PlanarPrintTest {
 protected:
  void SetUp() override {
    PlanarPrintTest::SetUp();
    planar->setPrintOption(Option(1));
    core::GetRpProperty().remove("preview.viewrate");
  }
  // Runs the preview; each time it waits, act(form, round) acts and answers (0 closes).
  void Preview(const core::Ref<model::IReport>& report, const std::function<int(TPreviewForm&, int)>& act,
               const std::function<int(Question&)>& other = nullptr) {
    int round = 0;
    SetAnswerProvider([&](Question& q) {
      asked.push_back(q.kind + " " + q.text);
      if (q.kind == "Dialog" && q.text == "TPreviewForm") {
        auto* form = dynamic_cast<TPreviewForm*>(ui::TWindow::FromHandle(q.dialog));
        return form ? act(*form, round++) : 0;
      }
      return other ? other(q) : 0;
    });
    ShowPrintPreview(nullptr, task.GetITask(false), report);
  }
  static void Run(TPreviewForm& form, const std::string& command) {
    std::string result;
    form.Execute(nullptr, command, result);
  }
  // Chooses an item of a combo box of the cool bar as the user does.
  static void Choose(ui::TMyCombobox& list, int index) {
    SendMessage(list.Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessage(GetParent(list.Handle()), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list.Handle()), CBN_SELENDOK),
                reinterpret_cast<LPARAM>(list.Handle()));
  }
  std::vector<std::string> asked;
};

TEST_F(PreviewTest, PagesStepAndTheCommandsFollowThePage) {
  testing::ScriptDouble scripts;
  scripts.On("onAfterPrint", [](model::TScriptEventArgs&) {});
  task.SetScripts(&scripts);
  const std::string before = SavedText("BB");
  std::vector<std::string> states;
  auto state = [&](TPreviewForm& form) {
    std::string s = std::to_string(form.PageArea().PageIndex());
    for (const char* c : {"firstPage", "priorPage", "nextpage", "lastPage"}) s += form.GetCommandState(nullptr, c) ? " +" : " -";
    states.push_back(s);
  };
  Preview(planar, [&](TPreviewForm& form, int round) {
    if (round > 0) return 0;
    EXPECT_EQ(form.PageArea().PageCount(), 3);
    EXPECT_TRUE(form.IsCommandVisible(nullptr, "nextPage"));
    EXPECT_TRUE(form.IsCommandVisible(nullptr, "print"));
    EXPECT_DOUBLE_EQ(form.Rate(), 1);
    state(form);
    Run(form, "nextpage");
    state(form);
    Run(form, "lastPage");
    state(form);
    Run(form, "priorPage");
    Run(form, "ZoomIn");
    state(form);
    Run(form, "firstPage");
    state(form);
    Run(form, "bogus");
    // 50 %: the paper shrinks to half the page.
    Choose(*form.CoolBar().RateList(), 2);
    EXPECT_DOUBLE_EQ(form.Rate(), 0.5);
    EXPECT_EQ(form.PageArea().Paper().ClientWidth(), 397);
    form.PageArea().Paper().Repaint();
    ui::SaveWindowPicture(form.PageArea().Paper().Handle(), "preview-bb-50.png");
    EXPECT_GT(ui::DarkInWindow(form.PageArea().Paper().Handle()), 50);  // the page's texts and lines
    return 1;
  });
  const std::vector<std::string> want = {"0 + - + +", "1 + + + +", "2 + + - -", "1 + + + +", "0 + - + +"};
  EXPECT_EQ(states, want);
  EXPECT_NE(std::find(asked.begin(), asked.end(), "MessageBox commander : \"bogus\" not found in uprintPreviewForm"),
            asked.end());
  EXPECT_EQ(core::GetRpProperty().getValueDef("preview.viewrate", ""), "50");
  EXPECT_EQ(scripts.runs, (std::vector<std::string>{"onPaintReport.onAfterPrint ispreview"}));
  EXPECT_EQ(SavedText("BB"), before);
}

TEST_F(PreviewTest, AStoredRateThatIsNoNumberOpensAtFullSizeAndTheReportListSwitches) {
  core::GetRpProperty().setValue("preview.viewrate", "abc");
  bool switched = false;
  Preview(planar, [&](TPreviewForm& form, int round) {
    if (round > 0) return 0;
    EXPECT_DOUBLE_EQ(form.Rate(), 1);
    ui::TMyCombobox& list = *form.CoolBar().ReportList();
    EXPECT_EQ(list.GetItemText(list.GetItemIndex()), "BB   变长表");
    const int jb = list.FindItemExact(-1, "JB   jb");
    EXPECT_GE(jb, 0);
    Choose(list, jb);
    switched = form.Report()->getName() == "JB";
    EXPECT_FALSE(form.IsCommandVisible(nullptr, "nextPage"));
    EXPECT_EQ(form.PageArea().PageCount(), 1);
    return 1;
  });
  EXPECT_TRUE(switched);
  EXPECT_EQ(core::GetRpProperty().getValueDef("preview.viewrate", ""), "100");
}

TEST_F(PreviewTest, PrintingFromThePreviewPrintsThePageShownAsTheCurrentPage) {
  Preview(
      planar,
      [&](TPreviewForm& form, int round) {
        if (round > 0) return 0;
        Run(form, "nextPage");
        Run(form, "print");
        return 1;
      },
      [&](Question& q) {
        if (q.kind != "Dialog" || q.text != kPrintSelectPageTemplate) return 0;
        SendMessage(GetDlgItem(q.dialog, kSelCurrentPage), BM_CLICK, 0, 0);
        return IDOK;
      });
  const std::vector<std::string> jobs = printing::FolderJobs(testing::kPrinters, "Office");
  ASSERT_EQ(jobs.size(), 1u);
  ASSERT_EQ(tw::testing::PdfPageCount(jobs[0]), 1);
  EXPECT_NE(tw::testing::PdfText(jobs[0]).find("r11"), std::string::npos);
}

TEST_F(PreviewTest, TheSettingsSheetFromThePreviewLaysThePagesOutAgain) {
  int pagesAfter = 0;
  Preview(
      planar,
      [&](TPreviewForm& form, int round) {
        if (round > 0) return 0;
        Run(form, "printSet");
        pagesAfter = form.PageArea().PageCount();
        return 1;
      },
      [&](Question& q) {
        if (q.kind != "PropertySheet") return 0;
        SendMessage(q.dialog, PSM_SETCURSEL, 2, 0);
        HWND paging = reinterpret_cast<HWND>(SendMessage(q.dialog, PSM_GETCURRENTPAGEHWND, 0, 0));
        SendMessage(GetDlgItem(paging, kPsVariablePaging), BM_CLICK, 0, 0);
        SetDlgItemText(paging, kPsRowsPerPage, "5");
        return IDOK;
      });
  EXPECT_EQ(planar->getPrintOption().rowsPerPage, 5);
  EXPECT_EQ(pagesAfter, 5);
}

// The preview by the keys, as typed while it waits: Page Down scrolls a page taller than the
// window, Tab goes to the report list, Alt+S opens the settings, Escape closes.
TEST_F(PreviewTest, TheKeysScrollThePageGoRoundTheListsOpenTheSettingsAndClose) {
  std::vector<int> positions;
  std::vector<std::string> focus;
  int rounds = 0;
  Preview(
      planar,
      [&](TPreviewForm& form, int round) {
        rounds = round + 1;
        HWND area = form.PageArea().Handle();
        positions.push_back(form.PageArea().VertPos());
        focus.push_back(GetFocus() == area ? "page" : GetFocus() == form.CoolBar().ReportList()->Handle() ? "reports" : "other");
        auto post = [&](UINT message, int vk) { PostMessage(GetFocus(), message, static_cast<WPARAM>(vk), 1); };
        switch (round) {
          case 0: post(WM_KEYDOWN, VK_NEXT); return 1;
          case 1: post(WM_KEYDOWN, VK_TAB); return 1;
          case 2: post(WM_KEYDOWN, VK_TAB); post(WM_KEYDOWN, VK_TAB); post(WM_SYSKEYDOWN, 'S'); return 1;
          case 3: post(WM_KEYDOWN, VK_ESCAPE); return 1;
          default: return 0;  // Escape did not close it
        }
      },
      [&](Question&) { return IDCANCEL; });
  ASSERT_EQ(positions.size(), 4u);
  EXPECT_GT(positions[1], positions[0]) << "Page Down";
  EXPECT_EQ(focus, (std::vector<std::string>{"page", "page", "reports", "page"}));
  EXPECT_NE(std::find(asked.begin(), asked.end(), "PropertySheet 打印设置"), asked.end()) << "Alt+S";
  EXPECT_EQ(rounds, 4) << "Escape closes";
}

// At 100 % the paper is the printer's page at the screen's 96 dots per inch (A4: 794 by 1123),
// and the two lists of the cool bar keep their widths when the window is too narrow for the
// tool bar beside them, so the rate list reads as a list, not as a strip across the window.
TEST_F(PreviewTest, AtFullSizeThePaperIsThePageAndTheListsKeepTheirWidths) {
  Preview(planar, [&](TPreviewForm& form, int round) {
    if (round > 0) return 0;
    EXPECT_DOUBLE_EQ(form.Rate(), 1);
    EXPECT_EQ(form.PageArea().Paper().ClientWidth(), 794);
    EXPECT_EQ(form.PageArea().Paper().ClientHeight(), 1123);
    for (const int width : {1180, 700}) {
      SetWindowPos(form.Handle(), nullptr, 0, 0, width, 600, SWP_NOMOVE | SWP_NOZORDER);
      ui::SaveWindowPicture(form.Handle(), "preview-" + std::to_string(width) + ".png");
      EXPECT_EQ(form.CoolBar().RateList()->Width(), 60) << width;
      EXPECT_LE(form.CoolBar().ReportList()->Width(), 180) << width;
      EXPECT_EQ(form.PageArea().Paper().ClientWidth(), 794) << width;
    }
    return 0;
  });
}

}  // namespace
}  // namespace tw::output
