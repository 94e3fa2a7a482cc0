#include "core/work_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/plugin_folder.h"
#include "support/raised_message.h"
#include "support/temp_root.h"

namespace tw::core {
namespace {

namespace fs = std::filesystem;

using WorkFoldersTest = tw::testing::TempRootTest;

// A work folder is judged (a probe folder made and removed in it) once: the judgement stands while
// the same folder stands at its place. One removed, another put in its place, or one whose
// permissions changed is judged again: made again where it can be, refused where it cannot. A
// stale probe file left in the folder tells whether it was judged (the probe removes it).
TEST_F(WorkFoldersTest, AWorkFolderIsJudgedOnceWhileTheSameFolderStandsAtItsPlace) {
  enum Outcome { kNotJudged, kJudged, kRefused };
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> meanwhile;
    Outcome outcome;
  };
  const auto replaceWithFolder = [](const fs::path& folder) {
    // Made before the old one goes: another folder for certain, never the old one's inode again.
    fs::create_directory(folder.string() + ".new");
    std::ofstream(folder.string() + ".new/testcancreate").put('x');
    fs::rename(folder, folder.string() + ".old");
    fs::rename(folder.string() + ".new", folder);
    fs::remove_all(folder.string() + ".old");
  };
  const Case cases[] = {
      {"nothing happened", [](const fs::path&) {}, kNotJudged},
      {"removed", [](const fs::path& folder) { fs::remove_all(folder); }, kJudged},
      {"replaced by another folder", replaceWithFolder, kJudged},
      {"its permissions changed",
       [](const fs::path& folder) {
         struct stat st;
         ASSERT_EQ(::stat(folder.c_str(), &st), 0);
         ::chmod(folder.c_str(), (st.st_mode & 07777) ^ 0040);
       },
       kJudged},
      {"replaced by a file",
       [](const fs::path& folder) {
         fs::remove_all(folder);
         std::ofstream(folder).put('x');
       },
       kRefused},
  };
  for (const char* which : {"base", "plug-in"}) {
    const bool base = std::string(which) == "base";
    const auto ask = [base] { return base ? GetBaseWorkFolder() : GetPluginFolder(); };
    const fs::path folder = root() + (base ? "/c/temp/brelkin" : "/c/temp/brelkin/plugin");
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(which) + ": " + c.what);
      fs::remove_all(root() + "/c/temp/brelkin");
      EXPECT_EQ(ask(), base ? "C:\\temp\\brelkin\\" : "C:\\temp\\brelkin\\plugin\\");
      ASSERT_TRUE(fs::is_directory(folder));
      std::ofstream(folder / "testcancreate").put('x');
      c.meanwhile(folder);
      if (c.outcome == kRefused) {
        EXPECT_EQ(tw::testing::RaisedMessage(ask),
                  base ? "不能创建临时文件!" : "无法创建目录:C:\\temp\\brelkin\\plugin\\");
        fs::remove(folder);
        continue;
      }
      EXPECT_EQ(ask(), base ? "C:\\temp\\brelkin\\" : "C:\\temp\\brelkin\\plugin\\");
      EXPECT_TRUE(fs::is_directory(folder));
      EXPECT_EQ(fs::exists(folder / "testcancreate"), c.outcome == kNotJudged);
    }
  }
}

}  // namespace
}  // namespace tw::core
