// The audit window over a real task book on the desktop back end under a private X server:
// auditing the road task lists its failures in the floating window, a double click on a line
// selects the failing cell in the JB view and opens the details, and the note typed there is
// stored in the audit-detail table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/cells/context_cell.h"
#include "model/report/report_draw.h"
#include "model/task/audit/audit_detail.h"
#include "model/task/report_proxy.h"
#include "platform/win/controls/view_controls.h"
#include "platform/win/win.h"
#include "support/pump_until.h"
#include "ui/controls/control_fixture.h"
#include "ui/window_utils.h"
#include "view/audit/audit_detail_dlg.h"
#include "view/audit/audit_fixture.h"
#include "view/audit/audit_tool_win.h"
#include "view/book/book_audit_target.h"
#include "view/book/task_book.h"
#include "view/report/abstract_report_editor.h"

// Last: Xlib's macros would break the headers above.
#include "support/desktop_session.h"

namespace tw::view::testing {
namespace {

using namespace win;
using tw::testing::PumpUntil;

class AuditDesktopTest : public AuditViewTest {
 protected:
  void SetUp() override {
    std::string reason;
    if (!desktop.Start(&reason)) GTEST_SKIP() << "no X server for the desktop tests: " << reason;
    AuditViewTest::SetUp();
    task_->Options().setValue("NeedAuditNote", "true");
    model::TReportDraw& draw = task_->FindReportProxy("JB")->GetReport()->GetDraw();
    draw.SetOrigin(10, 10);
    draw.SetStoredRowHeight(0, 24);
    for (int c = 0; c < 4; ++c) draw.SetStoredColWidth(c, 80);
    form = ui::testing::MakeHostForm(520, 300);
    book = ui::TWindow::Make<TRpTaskBook>(form->Handle());
    book->SetBounds(0, 0, 500, 280);
    book->SetVisible(true);
    book->SetTask(task_.get());
    ASSERT_TRUE(book->ShowReport("XXB"));
    target = std::make_unique<TBookAuditTarget>(*book);
    host.target = target.get();
    host.area = RECT{0, 360, 800, 760};  // the floating window below the form
  }
  void TearDown() override {
    if (!desktop.Started()) return;
    list.reset();
    target.reset();
    book.reset();
    form.reset();
    AuditViewTest::TearDown();
    desktop.Stop();
  }
  static POINT Centre(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // The stored AUDITNOTE of JB's HL01 failure ('' for no row).
  std::string StoredNote() {
    model::TAuditDetail& detail = *task_->GetAuditDetail();
    if (!detail.Locate(kBbq, "U1", "0", "JB", "HL01", "", "")) return "<none>";
    return task_->FindReportProxy("SHMX")->Dataset()->GetStringByName("AUDITNOTE");
  }

  tw::testing::TDesktopSession desktop;
  std::unique_ptr<ui::testing::THostForm> form;
  std::unique_ptr<TRpTaskBook> book;
  std::unique_ptr<TBookAuditTarget> target;
};

TEST_F(AuditDesktopTest, AFailureLeadsToItsCellAndTakesANote) {
  AuditAll();
  const int line = LineOf("HL01");
  ASSERT_GE(line, 0);
  list->Float();
  HWND tool = list->ToolWindow()->Handle();
  ASSERT_TRUE(desktop.ShowsAsPainted(tool));
  // The list shows its lines: text on the display.
  RECT item{};
  item.left = LVIR_BOUNDS;
  SendMessage(list->Handle(), LVM_GETITEMRECT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(&item));
  POINT at{item.left + 40, (item.top + item.bottom) / 2};
  ClientToScreen(list->Handle(), &at);

  bool dialogShown = false, dialogMatched = false;
  SetAnswerProvider([&](Question& q) {
    if (q.kind == "MessageBox") return IDOK;
    dialogShown = true;
    HWND dialog = q.dialog;
    HWND memo = GetDlgItem(GetDlgItem(dialog, kAuditNoteBox), kAuditNoteEditor);
    EXPECT_TRUE(desktop.ShowsAsPainted(dialog));
    desktop.MouseTo(Centre(memo), 1);
    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == memo; }));
    desktop.Run({"xdotool", "type", "checked"});
    EXPECT_TRUE(PumpUntil([&] { return ui::GetWindowTextString(memo) == "checked"; }));
    dialogMatched = desktop.ShowsAsPainted(dialog);
    desktop.MouseTo(Centre(GetDlgItem(dialog, IDOK)), 1);
    PumpUntil([&] { return !IsWindowVisible(dialog); });
    return 0;
  });
  desktop.MouseTo(at, 2);
  ASSERT_TRUE(PumpUntil([&] { return dialogShown && StoredNote() == "checked"; })) << StoredNote();
  EXPECT_TRUE(dialogMatched);
  // The failing cell is current in the JB view, marked as a reasonableness failure.
  ASSERT_NE(book->GetCurrentView(), nullptr);
  EXPECT_EQ(book->GetCurrentView()->Report()->Name, "JB");
  EXPECT_EQ(book->GetCurrentView()->FocusName(), "B1");
  uint32_t state = 0;
  book->Events().OnCellDrawState(*book->GetCurrentView()->Draw()->getContextCellByName("B1"), state);
  EXPECT_EQ(state & kAuditReasonMark, kAuditReasonMark);
  EXPECT_TRUE(desktop.ShowsAsPainted(form->Handle()));
  // The floating window shows the listed failures as text.
  EXPECT_GT(desktop.CountPixels(tool, list->ToolWindow()->ClientRect(),
                                [](int r, int g, int b) { return r < 64 && g < 64 && b < 64; }),
            100);
}

}  // namespace
}  // namespace tw::view::testing
