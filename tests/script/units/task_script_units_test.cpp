// A task's own scripts using the units: the event script the host fires after opening the task
// writes a file with TFileStream, fetches a page from the loopback report server with
// THttpSession, draws on a TBitmap and saves it; a command script prints a page on a printer.
#include <gtest/gtest.h>

#include "core/folder_funcs.h"
#include "model/task/loaded_task.h"
#include "model/task/task_scripts_seam.h"
#include "platform/print/back_end.h"
#include "platform/text/encoding.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_io.h"
#include "platform/win/win.h"
#include "script/task_script_mgr.h"
#include "script/script_mgr.h"
#include "script/script_test_kit.h"
#include "support/pdf_tools.h"
#include "support/report_server_process.h"
#include "support/test_paths.h"

namespace tw::script {
namespace {

using namespace tw::model::testing;

// The task folder's "_script" of the fixture holds "event\onOpenTask.spt" and
// "proc\printpage.spt".
const std::string kFixture = std::string(TW_FIXTURES_DIR) + "/task_script/_script";

class TaskScriptUnitsTest : public LoadedTaskTest {
 protected:
  void SetUp() override {
    RegisterTaskScripts();
    LoadedTaskTest::SetUp();
    core::copyDir(text::SystemPath(kFixture), TaskScriptFolder(kTaskDir), true);
    server = std::make_unique<tw::testing::ReportServerProcess>(root() + "/server");
    core::ForceDir("c:\\tw\\");
    vcl::WriteFileBytes("c:\\tw\\server.txt", "url=" + server->url() + "\r\n");
  }
  void TearDown() override {
    server.reset();
    model::SetTaskScriptsCreator({});
    LoadedTaskTest::TearDown();
  }
  std::unique_ptr<tw::testing::ReportServerProcess> server;
  testing::TrustedTaskScripts trusted_;
};

// 0x00RRGGBB of a pixel of a picture file.
uint32_t PixelOf(const win::Picture& picture, int x, int y) {
  win::BitmapPixels pixels = win::GetBitmapPixels(picture.bitmap);
  return pixels.data[y * pixels.stride + x] & 0xFFFFFF;
}

TEST_F(TaskScriptUnitsTest, OnAfterOpenWritesFetchesAndDraws) {
  model::ITaskScripts* scripts = task_.GetScriptMgr();
  ASSERT_NE(scripts, nullptr);
  ASSERT_TRUE(scripts->HasEvent("onOpenTask", "onAfterOpen"));
  model::TScriptEventArgs none;
  scripts->Run("onOpenTask", "onAfterOpen", none);

  const std::string note = vcl::ReadFileBytes("c:\\tw\\opened.txt");
  EXPECT_EQ(note.rfind("任务已打开\r\n", 0), 0u) << note;
  EXPECT_NE(note.find("method=GET\r\n"), std::string::npos) << note;
  EXPECT_NE(note.find("report=报表\r\n"), std::string::npos) << note;

  win::Picture picture = win::LoadPictureFile(text::LocalPath("c:\\tw\\opened.bmp"));
  ASSERT_EQ(picture.kind, win::PictureKind::Bmp);
  EXPECT_EQ(picture.width, 32);
  EXPECT_EQ(picture.height, 24);
  struct Case {
    int x, y;
    uint32_t rgb;
  } cases[] = {{4, 4, 0x0000FF}, {19, 15, 0x0000FF}, {10, 10, 0xFF0000}, {25, 20, 0xFFFFFF}, {3, 3, 0xFFFFFF}};
  for (const Case& c : cases) EXPECT_EQ(PixelOf(picture, c.x, c.y), c.rgb) << c.x << "," << c.y;
  win::FreePicture(picture);
}

TEST_F(TaskScriptUnitsTest, ACommandScriptPrintsOnePageOnTheCurrentPrinter) {
  testing::RegisterTestKit();
  testing::Notes().clear();
  constexpr const char* kPrinters = "C:\\printers";
  printing::SetBackEnd(printing::MakeFolderBackEnd(kPrinters, {{"Draft", 300, 300, false}, {"办公室", 300, 300, true}}));
  RunScriptCommand("printpage", dynamic_cast<TScriptMgr*>(task_.GetScriptMgr()));
  printing::SetBackEnd(nullptr);
  EXPECT_EQ(testing::Notes(), (std::vector<std::string>{"1 2480x3508", "False 办公室", "no job"}));

  const std::vector<std::string> jobs = printing::FolderJobs(kPrinters, "办公室");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(tw::testing::PdfPageCount(jobs[0]), 1);
  const tw::testing::PdfPageSize a4 = tw::testing::PdfPageSizeOf(jobs[0], 1);
  EXPECT_NEAR(a4.width, 595.3, 0.5);
  EXPECT_NEAR(a4.height, 841.9, 0.5);
  EXPECT_NE(tw::testing::PdfText(jobs[0]).find(text::GbkToUtf8("报表打印 Page")), std::string::npos);
  // The frame: dots 300..1500 x 600..1200 are points 72..360 x 144..288.
  const tw::testing::PdfRaster page = tw::testing::RenderPdfPage(jobs[0], 1, 72);
  EXPECT_GT(page.DarkPixels(70, 150, 75, 280), 0);
  EXPECT_GT(page.DarkPixels(100, 142, 340, 147), 0);
  EXPECT_EQ(page.DarkPixels(100, 160, 340, 270), 0);
}

}  // namespace
}  // namespace tw::script
