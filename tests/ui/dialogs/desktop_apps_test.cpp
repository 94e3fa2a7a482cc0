// What the desktop would start for text files, read from a desktop configuration the test
// writes: a terminal editor is no program with a window of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/temp_root.h"
#include "ui/dialogs/desktop_apps.h"

namespace tw::ui {
namespace {

namespace fs = std::filesystem;

class DesktopAppsTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP"}) {
      const char* value = std::getenv(name);
      saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
      unsetenv(name);
    }
    setenv("HOME", root().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root() + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root() + "/share").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root() + "/system").c_str(), 1);
    fs::create_directories(root() + "/config");
    fs::create_directories(root() + "/share/applications");
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    TempRootTest::TearDown();
  }
  void Associate(const std::string& entry, const std::string& body) {
    std::ofstream(root() + "/config/mimeapps.list") << "[Default Applications]\ntext/plain=" << entry << "\n";
    std::ofstream(root() + "/share/applications/" + entry) << "[Desktop Entry]\nType=Application\nName=x\n" << body;
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DesktopAppsTest, OnlyAProgramWithAWindowOfItsOwnCounts) {
  if (std::system("command -v xdg-mime >/dev/null") != 0) GTEST_SKIP() << "no xdg-mime";
  EXPECT_FALSE(HasGraphicalApp("text/plain")) << "nothing associated";
  Associate("tvi.desktop", "Exec=true %f\nTerminal=true\n");
  EXPECT_FALSE(HasGraphicalApp("text/plain")) << "a terminal editor";
  Associate("notes.desktop", "Exec=true %f\nTerminal=false\n");  // a program that exists
  EXPECT_TRUE(HasGraphicalApp("text/plain")) << "a program with a window";
  fs::remove(root() + "/share/applications/notes.desktop");
  EXPECT_FALSE(HasGraphicalApp("text/plain")) << "an association whose entry is gone";
}

}  // namespace
}  // namespace tw::ui
