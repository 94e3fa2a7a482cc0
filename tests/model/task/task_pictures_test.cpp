// The task's picture cache, the pictures of empty file cells and the filling-notes file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "model/task/task.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "platform/win/picture.h"
#include "support/temp_root.h"
#include "support/tiny_bitmap.h"

namespace tw::model {
namespace {

using tw::testing::TinyBitmap;

// Tries the parts of a task that deal with pictures and loose files, without loading a task
// folder. SetUp writes two valid bitmaps, an empty file and a text file named as a picture, which
// the cache test offers to the task one after another. TaskDir is merely set as a path; the
// filling-notes test relies on the folder that the task creates below it.
class TaskPicturesTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    core::ForceDir("C:\\pics");
    core::str2file(TinyBitmap(), "C:\\pics\\a.bmp");
    core::str2file(TinyBitmap(), "C:\\pics\\b.bmp");
    core::str2file("", "C:\\pics\\empty.bmp");
    core::str2file("not a picture", "C:\\pics\\bad.png");
    task_.TaskDir = "C:\\tasks\\t1";
  }
  TTask task_;
};

// A count of -1 means that there is no cache at all, as distinct from an empty one. An empty path,
// a missing file and an empty file do not bring it into being, and bad.png, which cannot be read
// as a picture, adds no entry to the existing one.
TEST_F(TaskPicturesTest, CacheKeepsLoadedPicturesOnly) {
  EXPECT_EQ(task_.GetCachedPictureCount(), -1);
  for (const char* path : {"", "C:\\pics\\none.bmp", "C:\\pics\\empty.bmp"})
    task_.CachePicture(path);
  EXPECT_EQ(task_.GetCachedPictureCount(), -1);
  task_.CachePicture("C:\\pics\\b.bmp");
  task_.CachePicture("C:\\pics\\a.bmp");
  task_.CachePicture("C:\\pics\\bad.png");
  ASSERT_EQ(task_.GetCachedPictureCount(), 2);
  EXPECT_TRUE(task_.IsPictureCached("C:\\pics\\a.bmp"));
  EXPECT_FALSE(task_.IsPictureCached("C:\\pics\\bad.png"));
  // b.bmp was cached before a.bmp, yet a.bmp stands at index 0: the entries are ordered by path,
  // not by time of adding.
  EXPECT_EQ(task_.GetCachedPictureAt(0), task_.GetCachedPicture("C:\\pics\\a.bmp"));
  EXPECT_EQ(task_.GetCachedPictureAt(2), nullptr);
  EXPECT_EQ(task_.GetCachedPicture("C:\\pics\\x.bmp"), nullptr);
  EXPECT_TRUE(task_.RemoveCachedPicture("C:\\pics\\a.bmp"));
  EXPECT_FALSE(task_.RemoveCachedPicture("C:\\pics\\a.bmp"));
  EXPECT_EQ(task_.GetCachedPictureCount(), 1);
  task_.FreePictureCache();
  // Freeing brings the count back to -1, not to 0.
  EXPECT_EQ(task_.GetCachedPictureCount(), -1);
}

// Only the file names are compared, because the folder depends on where the running module lies. A
// type without such a picture, here 'N', gives an empty name and a null picture.
TEST_F(TaskPicturesTest, EmptyCellPicturesLieBesideTheModule) {
  const std::string image = task_.GetEmptyCellPictureFile('G');
  EXPECT_EQ(vcl::ExtractFileName(image), "addimage.jpg");
  EXPECT_EQ(vcl::ExtractFileName(task_.GetEmptyCellPictureFile('A')), "addattach.jpg");
  EXPECT_EQ(task_.GetEmptyCellPictureFile('N'), "");
  EXPECT_EQ(task_.GetEmptyCellPicture('N'), nullptr);
}

TEST_F(TaskPicturesTest, FillingNotesComeFromTheNoteFolder) {
  // The first call finds no notes but creates the Note folder, and the file written below needs
  // that folder to exist.
  EXPECT_EQ(task_.GetFillingNoteFile(), "");
  EXPECT_TRUE(core::DirectoryExists("C:\\tasks\\t1\\_resource\\Note"));
  core::str2file("notes", "C:\\tasks\\t1\\_resource\\Note\\填报说明.txt");
  EXPECT_EQ(vcl::ExtractFileName(task_.GetFillingNoteFile()), "填报说明.txt");
}

TEST_F(TaskPicturesTest, CellFileRequestsGoToTheHostsHandler) {
  task_.RequestCellFile("bbq=202401--", "F1", "JB");  // no handler: nothing happens
  std::vector<std::string> asked;
  task_.OnRequestCellFile = [&](const std::string& values, const std::string& key,
                               const std::string& report) {
    asked = {values, key, report};
  };
  // The same request as before the handler was set; its three values arrive unchanged and in the
  // same order.
  task_.RequestCellFile("bbq=202401--", "F1", "JB");
  EXPECT_EQ(asked, (std::vector<std::string>{"bbq=202401--", "F1", "JB"}));
}

}  // namespace
}  // namespace tw::model
