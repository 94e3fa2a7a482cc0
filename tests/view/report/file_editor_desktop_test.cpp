// The picture editor on the desktop back end under a private X server: Show opens the real
// open-file dialog, the path typed through the display's keyboard chooses a PNG, and the cell
// then shows the picture on the display.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/cells/file_cells.h"
#include "platform/win/desktop/desktop.h"
#include "platform/win/win.h"
#include "support/pump_until.h"
#include "support/x_session.h"
#include "ui/canvas.h"
#include "ui/draw/ui_canvas.h"
#include "view/report/cell_editor_factory.h"
#include "view/report/file_editors.h"
#include "view/report/editor_fixture.h"

// Last: Xlib's macros would break the headers above.
#include "view/report/editor_desktop_fixture.h"

namespace tw::view {
namespace {

using namespace win;
using tw::testing::PumpUntil;

// Types into the open-file dialog once it shows on the display (a timer, since the dialog's
// own loop runs while the editor waits for it).
struct TPendingTyping {
  Display* probe;
  std::string display;
  std::string path;
  std::unique_ptr<tw::testing::XProgram> typing;
  bool dialogSeen = false;
  std::unique_ptr<tw::testing::XProgram> opening;  // the click on "打开" after the typing
};
TPendingTyping* g_typing = nullptr;

void TypeWhenShown(HWND, UINT, UINT_PTR, DWORD) {
  TPendingTyping& t = *g_typing;
  if (t.typing) {
    if (t.opening || !t.typing->Finished()) return;
    ForEachThreadWindow(0, [&](HWND h) {
      HWND open = GetDlgItem(h, IDOK);
      if (!GetDlgItem(h, 1004) || !open) return true;
      RECT r{};
      GetWindowRect(open, &r);
      t.opening = std::make_unique<tw::testing::XProgram>(
          std::vector<std::string>{"xdotool", "mousemove", std::to_string((r.left + r.right) / 2),
                                   std::to_string((r.top + r.bottom) / 2), "click", "1"},
          t.display);
      return false;
    });
    return;
  }
  ForEachThreadWindow(0, [&](HWND h) {
    HWND name = GetDlgItem(h, 1004);  // the dialog's file name
    if (!name || !IsWindowVisible(h) || !DesktopWindowId(h)) return true;
    // Only once the display shows it: a click before would reach nothing.
    if (!tw::testing::ScreenMatches(t.probe, h)) return false;
    t.dialogSeen = true;
    // A click puts the display's keyboard into the name field.
    RECT r{};
    GetWindowRect(name, &r);
    t.typing = std::make_unique<tw::testing::XProgram>(
        std::vector<std::string>{"xdotool", "mousemove", std::to_string((r.left + r.right) / 2),
                                 std::to_string((r.top + r.bottom) / 2), "click", "1", "type", "--delay", "20",
                                 t.path},
        t.display);
    return false;
  });
}

class FileEditorDesktopTest : public testing::EditorDesktopTest {
 protected:
  void SetUp() override {
    EditorDesktopTest::SetUp();
    if (!probe_) return;
    host.Folder = "c:\\tasks\\t1";
    report->FindDataCell("D3")->SetDataType('G');
    report->FindDataCell("D3")->SetPropText("dispstyle=1");
    HBITMAP red = ui::testing::SolidBitmap(RGB(255, 0, 0), 40, 30);
    WriteLocal("c/in/keep.txt", "");
    SaveBitmapPng(red, root() + "/c/in/red.png");
    DeleteObject(red);
  }
};

TEST_F(FileEditorDesktopTest, PictureChosenInTheRealDialogShowsInTheCell) {
  TCellEditorFactory factory;
  AddFileCellEditors(factory);
  editor = factory.CreateEditor(form->Handle(), Cell("D3"), nullptr);
  ASSERT_TRUE(editor);
  bool ended = false;
  editor->SetOnCodeLookup([&](bool cancel) { ended = !cancel; });
  ASSERT_TRUE(PumpUntil([&] { return tw::testing::ScreenMatches(probe_, form->Handle()); }));

  TPendingTyping typing{probe_, server_.Display(), "c:\\in\\red.png", nullptr, false, nullptr};
  g_typing = &typing;
  UINT_PTR timer = SetTimer(nullptr, 0, 50, TypeWhenShown);
  editor->Show();
  KillTimer(nullptr, timer);
  g_typing = nullptr;
  for (auto* program : {typing.typing.get(), typing.opening.get()}) {
    if (program) {
      EXPECT_TRUE(PumpUntil([&] { return program->Finished(); }));
    }
  }
  EXPECT_TRUE(typing.dialogSeen);
  ASSERT_TRUE(ended);
  auto& picture = static_cast<model::TFileCellImpl&>(*report->FindDataCell("D3")->Holder());
  EXPECT_TRUE(picture.LocalCopyExists());
  EXPECT_EQ(picture.PathText(), "data\\temp\\red.png");

  // The cell drawn on the form shows the picture on the display.
  const model::TContextCell& cell = Cell("D3");
  const TRect rect = cell.GetRect();
  HDC dc = GetDC(form->Handle());
  {
    ui::TCanvas canvas;
    canvas.SetHandle(dc);
    TUiCanvas cellCanvas(canvas);
    picture.Draw(cellCanvas, rect, 1.0f, 0);
  }
  ReleaseDC(form->Handle(), dc);
  EXPECT_TRUE(PumpUntil([&] { return tw::testing::ScreenMatches(probe_, form->Handle()); }));
  XImage* image = XGetImage(probe_, DesktopWindowId(form->Handle()), (rect.Left + rect.Right) / 2,
                            (rect.Top + rect.Bottom) / 2, 1, 1, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  XColor centre;
  centre.pixel = XGetPixel(image, 0, 0);
  XQueryColor(probe_, DefaultColormap(probe_, 0), &centre);
  XDestroyImage(image);
  EXPECT_GT(centre.red, 0xF000);
  EXPECT_LT(centre.green, 0x1000);
}

}  // namespace
}  // namespace tw::view
