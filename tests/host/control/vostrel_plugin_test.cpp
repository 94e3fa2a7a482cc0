#include "host/control/vostrel_plugin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exception.h"
#include "host/commander/plugin_commander.h"
#include "platform/win/constants.h"
#include "platform/win/timers.h"
#include "support/temp_root.h"
#include "ui/window.h"
#include "ui/window_utils.h"

namespace tw::host {
namespace {

class VostrelPluginTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    control = std::make_unique<TVostrelPlugin>();
    control->Callbacks.pageCommand = [this](const std::string& cmd, const std::string& param) {
      events.push_back(cmd + "|" + param);
    };
  }
  void TearDown() override {
    control.reset();
    win::UseRealClock();
    TempRootTest::TearDown();
  }
  std::unique_ptr<TVostrelPlugin> control;
  std::vector<std::string> events;
};

TEST_F(VostrelPluginTest, SetProgressAndTestBuildNothing) {
  EXPECT_FALSE(control->canClose());
  EXPECT_EQ(control->doCommand2("setprogress null"), "");
  EXPECT_EQ(control->doCommand2("test"), "");
  EXPECT_EQ(control->doCommand2("SETPROGRESS page"), "");
  EXPECT_EQ(control->Commander(), nullptr);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(control->ProgressMode(), "page");
  EXPECT_FALSE(control->canClose());
  EXPECT_FALSE(control->needSubmit());
}

TEST_F(VostrelPluginTest, EveryCommandFiresRunBeforeIt) {
  control->doCommand2("setprogress null");
  EXPECT_EQ(control->doCommand2("refreshCmdCtrls"), "");
  ASSERT_NE(control->Commander(), nullptr);
  EXPECT_TRUE(dynamic_cast<TNUllPluginProgress*>(control->Commander()->Progress()));
  EXPECT_EQ(events, std::vector<std::string>{"run|"});
  EXPECT_EQ(control->doCommand2("nosuch"), "EXCEPTION 不能识别的命令: \"nosuch\".");
  EXPECT_EQ(events, (std::vector<std::string>{"run|", "run|"}));
  control->doCommand2("setprogress page");
  EXPECT_TRUE(dynamic_cast<TPagePluginProgress*>(control->Commander()->Progress()));
  EXPECT_TRUE(control->canClose());  // nothing changed
}

TEST_F(VostrelPluginTest, PageScriptCallsAndLocation) {
  std::string result = "old";
  EXPECT_THROW(control->PageScriptCall("", "location", result, ""), core::Exception);
  std::vector<std::string> calls;
  control->Callbacks.scriptCall = [&](const std::string& object, const std::string& cmd, const std::string& param) {
    calls.push_back(object + "|" + cmd + "|" + param);
    if (cmd == "boom") throw core::Exception("page failed");
    return std::string("answer");
  };
  control->Callbacks.location = [](std::string& location) {
    location = "http://h/i/page.jsp";
    return true;
  };
  control->PageScriptCall("", "Location", result, "");
  EXPECT_EQ(result, "http://h/i/page.jsp");
  control->PageScriptCall("", "exe", result, "x");
  EXPECT_EQ(result, "");
  EXPECT_TRUE(calls.empty());  // no object named: nothing reaches the page's script
  control->PageScriptCall("page", "exe", result, "x");
  EXPECT_EQ(result, "answer");
  control->PageScriptCall("page", "boom", result, "x");
  EXPECT_EQ(result, "");
  EXPECT_EQ(calls, (std::vector<std::string>{"page|exe|x", "page|boom|x"}));
}

TEST_F(VostrelPluginTest, ExtentsAnswerOnlyTheContentAspect) {
  int w = 0, h = 0;
  EXPECT_EQ(control->GetExtent(2, w, h), kDV_E_DVASPECT);
  EXPECT_EQ(control->SetExtent(4, 100, 100), kDV_E_DVASPECT);
  win::RECT r{0, 0, 10, 10};
  EXPECT_EQ(control->SetObjectRects(nullptr, &r), kE_POINTER);
  EXPECT_EQ(control->SetObjectRects(&r, nullptr), kE_POINTER);
  control->Panel()->SetBounds(0, 0, 96, 48);
  EXPECT_EQ(control->GetExtent(kAspectContent, w, h), kS_OK);
  EXPECT_EQ(w, 2540);  // 96 pixels at 96 per inch
  EXPECT_EQ(h, 1270);
}

TEST_F(VostrelPluginTest, SizeRequestsApplyAfterTheLastOfABurst) {
  win::UseTestClock(1000);
  control->Panel()->SetBounds(0, 0, 200, 100);
  std::vector<std::string> asked;
  control->Callbacks.canResize = [&](int& width, int& height, bool&) {
    asked.push_back(std::to_string(width) + "x" + std::to_string(height));
  };
  for (int width : {2540, 5080, 7620}) {
    control->SetExtent(kAspectContent, width, 2540);
    win::AdvanceTestClock(300);
    ui::ProcessPendingMessages();
  }
  int w = 0, h = 0;
  control->GetExtent(kAspectContent, w, h);
  EXPECT_EQ(w, 7620);  // the pending size
  EXPECT_EQ(control->Panel()->Width(), 200);
  win::AdvanceTestClock(199);
  ui::ProcessPendingMessages();
  EXPECT_EQ(control->Panel()->Width(), 200);
  win::AdvanceTestClock(1);
  ui::ProcessPendingMessages();
  EXPECT_EQ(control->Panel()->Width(), 288);
  EXPECT_EQ(control->Panel()->Height(), 96);
  EXPECT_FALSE(control->ResizePending());
  EXPECT_EQ(asked, std::vector<std::string>{"288x96"});
}

TEST_F(VostrelPluginTest, TheTwentiethRepeatAppliesAtOnce) {
  win::UseTestClock(1000);
  control->Panel()->SetBounds(0, 0, 200, 100);
  win::RECT r{0, 0, 300, 150};
  for (int i = 0; i < 20; ++i) control->SetObjectRects(&r, &r);
  EXPECT_EQ(control->Panel()->Width(), 200);
  control->SetObjectRects(&r, &r);  // the twentieth repeat
  EXPECT_EQ(control->Panel()->Width(), 300);
  EXPECT_EQ(control->Panel()->Height(), 150);
}

TEST_F(VostrelPluginTest, ResizeRefusedByThePage) {
  control->Panel()->SetBounds(0, 0, 200, 100);
  control->Callbacks.canResize = [](int&, int&, bool& resize) { resize = false; };
  win::RECT r{0, 0, 300, 150};
  control->SetObjectRects(&r, &r);
  control->ApplyPendingBounds();
  EXPECT_EQ(control->Panel()->Width(), 200);
}

TEST_F(VostrelPluginTest, TabStaysInTheControl) {
  win::MSG tab;
  tab.message = win::WM_KEYDOWN;
  tab.wParam = win::VK_TAB;
  EXPECT_EQ(control->TranslateAccelerator(tab), kS_OK);
  win::MSG other = tab;
  other.wParam = 'Q';
  EXPECT_EQ(control->TranslateAccelerator(other), kS_FALSE);
}

TEST_F(VostrelPluginTest, BrowserBarsAnswerTheIeViewSwitchCheck) {
  control->doCommand2("setprogress null");
  control->doCommand2("refreshCmdCtrls");
  TRpPlugInCommander& c = *control->Commander();
  EXPECT_FALSE(c.IsCommandChecked(nullptr, "ieViewSwitch t"));  // no browser
  std::set<std::string> shown = {"toolbar"};
  control->Callbacks.browserBar = [&](const std::string& bar, int) { return shown.count(bar) ? 1 : 0; };
  EXPECT_TRUE(c.IsCommandChecked(nullptr, "IEVIEWSWITCH t"));
  EXPECT_FALSE(c.IsCommandChecked(nullptr, "ieViewSwitch m"));
  EXPECT_FALSE(c.IsCommandChecked(nullptr, "ieViewSwitch s"));
  EXPECT_FALSE(c.IsCommandChecked(nullptr, "ieViewSwitch"));
  shown = {"toolbar", "menubar", "statusbar"};
  EXPECT_TRUE(c.IsCommandChecked(nullptr, "ieViewSwitch menu"));
  EXPECT_TRUE(c.IsCommandChecked(nullptr, "ieViewSwitch s"));
  EXPECT_FALSE(c.IsCommandChecked(nullptr, "ieViewSwitch x"));
}

}  // namespace
}  // namespace tw::host
