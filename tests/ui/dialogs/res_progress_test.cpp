/*
 * Drives the progress window through its bar numbers, nested shows, state line, log and cancel
 * button, reading the results both from the object and from its controls. A cancel travels from
 * the button to a flag and an optional handler, and the running operation learns of it when it
 * next calls CheckCancel. The copy test follows that path through a real file copy, with a proxy
 * between the copy and the window that presses the button.
 */
#include "ui/dialogs/res_progress.h"

#include "core/file_copy.h"
#include "core/file_funcs.h"
#include "platform/win/win.h"
#include "support/temp_root.h"
#include "ui/ui_fixture.h"
#include "ui/window_utils.h"

using namespace win;

namespace tw::ui {
namespace {

class ResProgressTest : public UiTest {
 protected:
  // A new window for each test, not yet shown; tests that show it pair each Show with a Hide,
  // since shows are counted.
  std::unique_ptr<TResProgress> p = TWindow::Make<TResProgress>();
  HWND Item(int id) const { return GetDlgItem(p->Handle(), id); }
  // What the control itself holds, which is the scaled number; GetPosition gives the unscaled one.
  int BarShows() const { return static_cast<int>(SendMessage(Item(TResProgress::kBar0), PBM_GETPOS, 0, 0)); }
};

TEST_F(ResProgressTest, BarScalesLargeRangesAndClampsPositions) {
  struct Case {
    int max, position, scale, storedPosition, shown;
  };
  // The scale grows by tens until the maximum fits in 65535: 65536 needs 10 and the bar shows
  // 65536 / 10 = 6553, while 1000000 needs 100 because 100000 is still too large. Positions
  // outside the range are clamped before they are stored.
  const Case cases[] = {
      {100, 50, 1, 50, 50},
      {65535, 65535, 1, 65535, 65535},
      {65536, 65536, 10, 65536, 6553},
      {1000000, 500000, 100, 500000, 5000},
      {100, -5, 1, 0, 0},
      {100, 250, 1, 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max);
    p->SetProgress(0, c.max, 1, 0);
    EXPECT_EQ(p->BarScale(0), c.scale);
    // Setting a range also drops the position the case before left behind.
    EXPECT_EQ(p->GetPosition(0), 0);
    p->SetPosition(c.position, 0);
    EXPECT_EQ(p->GetPosition(0), c.storedPosition);
    EXPECT_EQ(p->GetMax(0), c.max);
    EXPECT_EQ(BarShows(), c.shown);
  }
  // Steps of 4 go 4, 8 and then 12, which is clamped to 10; a step of -3 counts from the clamped
  // value and gives 7.
  p->SetProgress(0, 10, 4, 0);
  p->StepIt(0);
  p->StepIt(0);
  p->StepIt(0);
  EXPECT_EQ(p->GetPosition(0), 10);
  p->Step(-3, 0);
  EXPECT_EQ(p->GetPosition(0), 7);
  // Bar 1 has no control in the window; its numbers are still kept.
  p->SetProgress(0, 50, 1, 1);
  p->SetPosition(20, 1);
  EXPECT_EQ(p->GetPosition(1), 20);
}

TEST_F(ResProgressTest, ShowsNestAndDisableOtherWindows) {
  std::unique_ptr<TWindow> form = TWindow::MakeTopLevel();
  form->SetVisible(true);
  p->Hide();  // unmatched: the count stays 0
  EXPECT_EQ(p->ShowCount(), 0);
  // Two shows need two hides: after the first Hide the window is still visible and the other form
  // still disabled.
  p->Show();
  p->Show();
  EXPECT_TRUE(IsWindowVisible(p->Handle()));
  EXPECT_FALSE(IsWindowEnabled(form->Handle()));
  p->Hide();
  EXPECT_TRUE(IsWindowVisible(p->Handle()));
  EXPECT_FALSE(IsWindowEnabled(form->Handle()));
  p->Hide();
  EXPECT_FALSE(IsWindowVisible(p->Handle()));
  EXPECT_TRUE(IsWindowEnabled(form->Handle()));
}

TEST_F(ResProgressTest, StateAndLog) {
  p->ShowState("正在上报");
  // An empty state is ignored, so the text before it stays.
  p->ShowState("");
  EXPECT_EQ(GetDlgItemTextString(p->Handle(), TResProgress::kStateText, 100), "正在上报");
  // Each entry brings its own line break, so 500 entries count as 501 lines. The next entry clears
  // the log and leaves just a break and itself.
  for (int i = 1; i <= 500; ++i) p->AddLog("第" + std::to_string(i) + "行");
  EXPECT_EQ(SendMessage(Item(TResProgress::kLogEdit), EM_GETLINECOUNT, 0, 0), 501);
  p->AddLog("再一行");
  EXPECT_EQ(GetWindowTextString(Item(TResProgress::kLogEdit)), "\r\n再一行");
  p->SetCancelHandler(false, nullptr);
  EXPECT_FALSE(IsWindowVisible(Item(TResProgress::kCancelButton)));
  p->SetCancelHandler(true, nullptr);
  p->SetCaption("文件拷贝");
  EXPECT_EQ(p->GetText(), "文件拷贝");
}

TEST_F(ResProgressTest, CancelButtonReachesTheOperation) {
  int handled = 0;
  p->Show();
  p->SetCancelHandler(true, [&] { ++handled; });
  EXPECT_NO_THROW(p->CheckCancel());
  // SendMessage returns after the click has been handled, so the flag and the handler count can be
  // checked at once.
  SendMessage(Item(TResProgress::kCancelButton), BM_CLICK, 0, 0);
  EXPECT_TRUE(p->IsCancelled());
  EXPECT_EQ(handled, 1);
  EXPECT_THROW(p->CheckCancel(), core::ECancelException);
  p->Hide();
  p->Show();  // a new show clears the cancel
  EXPECT_FALSE(p->IsCancelled());
  p->Hide();
}

// Presses the window's cancel button once the first block of a copy is done.
class CancelAfterFirstBlock : public core::TProxyProgress {
 public:
  void SetPosition(int position, int bar) override {
    TProxyProgress::SetPosition(position, bar);
    // Position 0 is passed over because no block is done yet, and the flag keeps later blocks from
    // pressing again. The press is posted, not sent, so it takes effect when messages are next
    // pumped during the copy.
    if (position > 0 && !pressed) {
      pressed = true;
      HWND window = reinterpret_cast<HWND>(inner_->GetHandle());
      PostMessage(window, WM_COMMAND, MAKEWPARAM(TResProgress::kCancelButton, BN_CLICKED),
                  reinterpret_cast<LPARAM>(GetDlgItem(window, TResProgress::kCancelButton)));
    }
  }
  bool pressed = false;
};

class ResProgressCopyTest : public testing::TempRootTest {
 protected:
  void TearDown() override {
    // Handles messages still queued before the base fixture is torn down.
    PumpMessages();
    TempRootTest::TearDown();
  }
};

TEST_F(ResProgressCopyTest, ScriptedCancelStopsTheCopyAndKeepsTheTarget) {
  core::SetCopyFilePauses(0, 0);
  WriteLocal("c/src/big.dat", std::string(3 * 1024 * 1024, 'x'));
  WriteLocal("c/dst/big.dat", "old");
  auto window = TWindow::Make<TResProgress>();
  window->Show();
  core::Ref<CancelAfterFirstBlock> progress(new CancelAfterFirstBlock);
  progress->SetInner(core::Ref<core::IProgress>(window.get()));
  // Returns false on a cancel. The target must keep its old content even though one block had been
  // copied.
  EXPECT_FALSE(core::CopyFileWithProgress("c:\\src\\big.dat", "c:\\dst\\big.dat", progress.get(), false, true, false));
  EXPECT_TRUE(progress->pressed);
  EXPECT_TRUE(window->IsCancelled());
  // The copy reports percent: one block of 512 KB out of 3072 KB gives 16.
  EXPECT_EQ(window->GetPosition(0), 100 * 512 / 3072);
  EXPECT_EQ(ReadLocal("c/dst/big.dat"), "old");
  EXPECT_EQ(ReadLocal("c/src/big.dat").size(), 3u * 1024 * 1024);
  window->Hide();
}

TEST_F(ResProgressTest, SharedWindowShowsWithoutCancelAndStays) {
  ShowSharedProgress(true, "请稍等...", "正在下载代码组:行业......");
  TResProgress* shared = SharedProgress();
  ASSERT_NE(shared, nullptr);
  EXPECT_TRUE(IsWindowVisible(shared->Handle()));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(shared->Handle(), TResProgress::kCancelButton)));
  EXPECT_EQ(shared->GetText(), "请稍等...");
  EXPECT_EQ(GetDlgItemTextString(shared->Handle(), TResProgress::kStateText, 100), "正在下载代码组:行业......");
  // Hiding does not destroy the shared window; the same object is there for the next show.
  ShowSharedProgress(false, "", "");
  EXPECT_FALSE(IsWindowVisible(shared->Handle()));
  EXPECT_EQ(SharedProgress(), shared);
}

TEST_F(ResProgressTest, Picture) {
  SetFixedFontMetrics(true);
  p->Show();
  p->SetCaption("文件拷贝");
  p->ShowState("开始拷贝文件，文件总大小：   3.000M");
  p->SetProgress(0, 100, 1, 0);
  p->SetPosition(40, 0);
  // State line and log both hold text here, so the painting check covers each of them.
  p->AddLog("已拷贝：   1.200M（40%）");
  SaveWindowPicture(p->Handle(), "tw_progress_window.png");
  ExpectTextsPainted(p->Handle());
  p->Hide();
}

// The picture in the corner shows whole: its control is as large as the icon, inside the window.
TEST_F(ResProgressTest, TheIconShowsWhole) {
  HWND icon = Item(8803);
  ICONINFO info;
  // GetIconInfo makes new bitmaps that the caller owns, hence the two DeleteObject calls once the
  // size is read.
  ASSERT_TRUE(GetIconInfo(reinterpret_cast<HICON>(SendMessage(icon, STM_GETICON, 0, 0)), &info));
  SIZE size{0, 0};
  // An icon without a colour bitmap is measured by its mask.
  GetBitmapDimensionEx(info.hbmColor ? info.hbmColor : info.hbmMask, &size);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  RECT shown, client;
  GetWindowRect(icon, &shown);
  MapWindowPoints(nullptr, p->Handle(), reinterpret_cast<POINT*>(&shown), 2);
  GetClientRect(p->Handle(), &client);
  EXPECT_EQ(shown.right - shown.left, size.cx);
  EXPECT_EQ(shown.bottom - shown.top, size.cy);
  EXPECT_LE(shown.right, client.right);
}

}  // namespace
}  // namespace tw::ui
