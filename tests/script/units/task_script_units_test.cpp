// A task's own event script using the units as the host fires it after opening the task: it
// writes a file with TFileStream, fetches a page from the loopback report server with
// THttpSession, draws on a TBitmap and saves it.
#include <gtest/gtest.h>

#include "core/folder_funcs.h"
#include "model/task/loaded_task.h"
#include "model/task/task_scripts_seam.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_io.h"
#include "platform/win/win.h"
#include "script/task_script_mgr.h"
#include "support/report_server_process.h"

namespace tw::script {
namespace {

using namespace tw::model::testing;

// The task folder's "_script" of the fixture holds "event\onOpenTask.spt".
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

}  // namespace
}  // namespace tw::script
