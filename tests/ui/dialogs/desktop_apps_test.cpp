// What the desktop would start for text files, read from a desktop configuration the test
// writes: a terminal editor is no program with a window of its own.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/desktop_config.h"
#include "support/temp_root.h"
#include "ui/dialogs/desktop_apps.h"

namespace tw::ui {
namespace {

class DesktopAppsTest : public tw::testing::TempRootTest {};

TEST_F(DesktopAppsTest, OnlyAProgramWithAWindowOfItsOwnCounts) {
  if (std::system("command -v xdg-mime >/dev/null") != 0) GTEST_SKIP() << "no xdg-mime";
  const tw::testing::ScopedDesktopConfig desktop(root());
  EXPECT_FALSE(HasGraphicalApp("text/plain")) << "nothing associated";
  desktop.AssociateText("tvi.desktop", true);
  EXPECT_FALSE(HasGraphicalApp("text/plain")) << "a terminal editor";
  desktop.AssociateText("notes.desktop", false);
  EXPECT_TRUE(HasGraphicalApp("text/plain")) << "a program with a window";
  desktop.RemoveEntry("notes.desktop");
  EXPECT_FALSE(HasGraphicalApp("text/plain")) << "an association whose entry is gone";
}

}  // namespace
}  // namespace tw::ui
