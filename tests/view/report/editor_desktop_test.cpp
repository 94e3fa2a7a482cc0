// The default editor and the code selection dialog on the desktop back end under a private X
// server: typed Chinese text reaches the editor through the display's keyboard, a click on
// the display ticks a code, and the display shows what the layer painted.
#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "platform/text/encoding.h"
#include "platform/win/desktop/desktop.h"
#include "platform/win/win.h"
#include "support/pump_until.h"
#include "support/x_session.h"
#include "ui/trees/tree_functions.h"
#include "view/dialogs/select_code_dlg.h"
#include "view/report/editor_fixture.h"

// Last: Xlib's macros would break the headers above.
#include "view/report/editor_desktop_fixture.h"

namespace tw::view {
namespace {

using namespace win;
using tw::testing::PumpUntil;

// Texts for other programs are UTF-8 whatever the execution character set.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

using testing::EditorDesktopTest;

TEST_F(EditorDesktopTest, DefaultEditorTakesTypedChineseText) {
  ASSERT_TRUE(Edit("E5"));
  editor->Show();
  HWND box = editor->GetHandle();
  ASSERT_TRUE(PumpUntil([&] { return tw::testing::ScreenMatches(probe_, form->Handle()); }));
  RECT cell{};
  GetWindowRect(box, &cell);
  POINT centre{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  ClickAt(centre);
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == box; }));
  ASSERT_TRUE(tw::testing::MapCharacters(probe_, U"东城"));
  RunProgram({"xdotool", "type", Utf8(u8"东城A1")});
  EXPECT_TRUE(PumpUntil([&] { return editor->GetValue() == "东城A1"; })) << text::GbkToUtf8(editor->GetValue());
  // The display shows the box with its text over the cell.
  EXPECT_TRUE(PumpUntil([&] { return tw::testing::ScreenMatches(probe_, form->Handle()); }));
  POINT origin{0, 0};
  ClientToScreen(form->Handle(), &origin);
  const RECT inForm{cell.left - origin.x, cell.top - origin.y, cell.right - origin.x, cell.bottom - origin.y};
  EXPECT_GT(DarkPixels(form->Handle(), inForm), 20);
}

TEST_F(EditorDesktopTest, CodeSelectionDialogIsARealWindow) {
  bool shown = false, matched = false;
  SetAnswerProvider([&](Question& q) {
    if (q.kind != "Dialog" || shown) return IDCANCEL;
    shown = true;
    HWND dialog = q.dialog;
    HWND tree = GetDlgItem(dialog, kSelectCodeTree);
    EXPECT_TRUE(PumpUntil([&] { return tw::testing::ScreenMatches(probe_, dialog); }));
    // A click on the state image of 1102 ticks it.
    ui::HTreeItem item = ui::FindTreeItemByPrefix(tree, "1102");
    RECT r{};
    std::memcpy(static_cast<void*>(&r), &item, sizeof item);
    SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    POINT icon{r.left - 8, (r.top + r.bottom) / 2};
    TVHITTESTINFO hit;
    for (hit.pt = POINT{r.left - 1, icon.y}; hit.pt.x > 0; --hit.pt.x) {
      SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      if (hit.flags & TVHT_ONITEMSTATEICON) break;
    }
    icon = hit.pt;
    ClientToScreen(tree, &icon);
    ClickAt(icon);
    EXPECT_TRUE(PumpUntil([&] { return ui::GetTreeItemStateImage(tree, item) == 2; }));
    matched = PumpUntil([&] { return tw::testing::ScreenMatches(probe_, dialog); });
    RECT ok{};
    GetWindowRect(GetDlgItem(dialog, IDOK), &ok);
    ClickAt(POINT{(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2});
    PumpUntil([&] { return !IsWindowVisible(dialog); });
    return 0;
  });
  std::vector<std::string> out;
  ASSERT_TRUE(SelectCodes(region, out));
  EXPECT_TRUE(matched);
  EXPECT_EQ(out, std::vector<std::string>{"1102 西城区"});
}

}  // namespace
}  // namespace tw::view
