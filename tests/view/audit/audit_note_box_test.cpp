// The audit detail dialog's note box when the notes need more height than it has: the box keeps
// its designed height and the editors scroll in it.
#include <gtest/gtest.h>

#include "platform/vcl/string_list.h"
#include "platform/win/win.h"
#include "view/audit/audit_detail_dlg.h"
#include "view/audit/audit_fixture.h"

namespace tw::view::testing {
namespace {

using namespace win;

TEST_F(AuditViewTest, ManyNotesScrollInTheNoteBox) {
  AuditAll();
  const int line = LineOf("HL01");
  ASSERT_GE(line, 0);
  vcl::TStringList notes, lengths;
  for (const char* name : {"AUDITNOTE", "AUDITNOTE1", "AUDITNOTE2", "AUDITNOTE3"}) {
    notes.Add(std::string(name) + "=-");
    lengths.Add(std::string(name) + "=40");
  }
  int boxHeight = 0, range = 0;
  bool lastShown = false;
  SetAnswerProvider([&](Question& q) {
    if (q.kind == "MessageBox") return IDOK;
    HWND box = GetDlgItem(q.dialog, kAuditNoteBox);
    RECT r{};
    GetClientRect(box, &r);
    boxHeight = r.bottom;
    SCROLLINFO si{};
    si.fMask = SIF_ALL;
    GetScrollInfo(box, SB_VERT, &si);
    range = si.nMax;
    // Scrolled to the end, the last editor lies inside the box.
    SendMessage(box, WM_VSCROLL, SB_BOTTOM, 0);
    RECT last{}, inside{};
    GetWindowRect(GetDlgItem(box, kAuditNoteEditor + 3), &last);
    GetWindowRect(box, &inside);
    lastShown = last.top >= inside.top && last.bottom <= inside.bottom;
    return IDCANCEL;
  });
  TfrmAuditDetail dialog;
  EXPECT_FALSE(dialog.Execute(*task_, "JB", "text", lengths, notes, *list->getErrorAuditInfo(line)));
  EXPECT_EQ(boxHeight, kAuditNoteBoxHeight);
  EXPECT_EQ(range, 4 * (17 + 60 + 1) + 5);
  EXPECT_TRUE(lastShown);
}

}  // namespace
}  // namespace tw::view::testing
