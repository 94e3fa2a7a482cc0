/*
 * Checks the progress object that CreatePluginProgress picks from its mode text. One kind passes
 * its calls to the given callback as pro.* commands, one does nothing, and the kind given for
 * other texts drives a real window.
 */
#include "host/progress/plugin_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/dialogs/res_progress.h"

namespace tw::host {
namespace {

TEST(PluginProgressTest, PageProgressSendsEveryStepToThePage) {
  std::vector<std::string> sent;
  // The callback holds sent by reference, so sent is declared first and outlives progress.
  auto progress = CreatePluginProgress("PAGE", [&](const std::string& cmd, const std::string& param) {
    sent.push_back(cmd + "|" + param);
  });
  ASSERT_TRUE(dynamic_cast<TPagePluginProgress*>(progress.get()));
  progress->Show();
  progress->SetCaption("请稍等...");
  progress->ShowState("下载任务");
  progress->AddLog("line");
  // The last argument, 1, does not reach the page: only 0,10,2 is sent.
  progress->SetProgress(0, 10, 2, 1);
  progress->Step(3, 0);
  progress->StepIt(0);
  progress->SetPosition(7, 0);
  progress->Hide();
  EXPECT_EQ(sent, (std::vector<std::string>{"pro.show|", "pro.setcaption|请稍等...", "pro.showstate|下载任务",
                                            "pro.addlog|line", "pro.setprogress|0,10,2", "pro.step|3",
                                            "pro.stepit|", "pro.setposition|7", "pro.hide|"}));
  EXPECT_EQ(progress->GetMax(0), 0);
  EXPECT_FALSE(progress->IsCancelled());
}

TEST(PluginProgressTest, NullProgressDoesNothing) {
  std::vector<std::string> sent;
  auto progress = CreatePluginProgress("Null", [&](const std::string& cmd, const std::string&) { sent.push_back(cmd); });
  ASSERT_TRUE(dynamic_cast<TNUllPluginProgress*>(progress.get()));
  progress->Show();
  progress->SetCaption("x");
  // Neither sends a command nor moves the position, which still reads 0 below.
  progress->StepIt(0);
  progress->Hide();
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(progress->GetPosition(0), 0);
  EXPECT_EQ(progress->Window(), nullptr);
}

TEST(PluginProgressTest, WindowProgressMakesItsWindowOnFirstShow) {
  // An empty or unknown mode text falls back to the window kind.
  for (const char* mode : {"", "window", "anything"}) {
    auto progress = CreatePluginProgress(mode, nullptr);
    EXPECT_EQ(progress->Window(), nullptr) << mode;
    progress->SetCaption("before");  // nothing to show it in yet
    progress->Show();
    // Stops here on null, since the next line dereferences the window.
    ASSERT_NE(progress->Window(), nullptr);
    EXPECT_TRUE(progress->Window()->GetVisible());
    progress->SetProgress(0, 4, 1, 0);
    progress->StepIt(0);
    EXPECT_EQ(progress->GetPosition(0), 1);
    progress->Hide();
    // Hide keeps the window object, so Window() can still be asked.
    EXPECT_FALSE(progress->Window()->GetVisible());
  }
}

}  // namespace
}  // namespace tw::host
