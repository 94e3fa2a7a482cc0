// A script form as a real window on a private X server: xdotool clicks its button and types
// into its edit while the script waits; the script receives the command and the text, and the
// screen shows what the form painted.
#include <gtest/gtest.h>
#include <unistd.h>

#include "form_script.h"
#include "platform/win/busy_work.h"
#include "platform/win/desktop/desktop.h"
#include "platform/win/win.h"
#include "support/pump_until.h"
#include "support/temp_root.h"
#include "support/witness_window.h"
#include "support/x_session.h"
#include "support/x_screen.h"

namespace tw::script {
namespace {

using namespace win;
using testing::FormScript;

class ScriptFormDesktopTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    std::string reason;
    if (!xserver.Start(&reason)) GTEST_SKIP() << "no X server for the desktop tests: " << reason;
    ASSERT_TRUE(StartDesktop(xserver.Display().c_str()));
    probe = XOpenDisplay(xserver.Display().c_str());
    ASSERT_NE(probe, nullptr);
    TempRootTest::SetUp();
    SetFixedFontMetrics(true);
  }
  void TearDown() override {
    if (!probe) return;
    SetFixedFontMetrics(false);
    TempRootTest::TearDown();
    StopDesktop();
    XCloseDisplay(probe);
  }
  static POINT ScreenCentre(HWND hwnd) {
    RECT client;
    GetClientRect(hwnd, &client);
    POINT at{client.right / 2, client.bottom / 2};
    ClientToScreen(hwnd, &at);
    return at;
  }

  tw::testing::XvfbServer xserver;
  Display* probe = nullptr;
};

// Ends a wait that would otherwise last for ever when the clicks never come: the hidden form
// ends the script's wait.
HWND g_waitingForm = nullptr;
void HideAfterPatience(HWND, UINT, UINT_PTR, DWORD) {
  if (IsWindow(g_waitingForm)) SendMessage(g_waitingForm, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// The script's Collect while the user's shell commands act on the display; the form hides after
// 30 s when they never reach it.
std::string CollectWhileTheUserActs(FormScript& script, HWND form, const std::string& display,
                                    const std::string& commands) {
  tw::testing::XProgram user({"sh", "-c", commands}, display);
  EXPECT_TRUE(user.Started());
  g_waitingForm = form;
  const UINT_PTR patience = SetTimer(nullptr, 0, 30000, &HideAfterPatience);
  std::string result = script.Call("Collect");
  KillTimer(nullptr, patience);
  tw::testing::PumpUntil([&] { return user.Finished(); });
  return result;
}

TEST_F(ScriptFormDesktopTest, ClickAndTypingReachTheWaitingScript) {
  FormScript script(
      "var f: TScriptForm;\n"
      "function Collect: string; var c: string;\n"
      "begin\n"
      "  Result := f.waitcmd;\n"
      "  c := f.peekcmd(8000, True);\n"
      "  while (c <> '') and (f.getEdit('ed').text <> 'abc') do c := f.peekcmd(8000, True);\n"
      "  Result := Result + '|' + f.getEdit('ed').text;\n"
      "end;\n"
      "procedure Build; begin\n"
      "  f := TScriptForm.create;\n"
      "  f.loadFromString('<frame caption=Desk top=40 left=40 width=300 height=160>'#13#10 +\n"
      "    '<button caption=Press name=ok top=10 left=10 height=30 width=90 onclick=pressed/>'#13#10 +\n"
      "    '<edit name=ed top=60 left=10 height=24 width=150 onchange=typed/>'#13#10 +\n"
      "    '<checkbox caption=Box name=cb top=95 left=10 height=20 width=80/>'#13#10 + '</frame>');\n"
      "  f.show;\n"
      "  Note(IntToStr(f.handle)); Note(IntToStr(f.getButton('ok').handle)); Note(IntToStr(f.getEdit('ed').handle));\n"
      "end;\nbegin end.");
  HWND form = FormScript::NotedWindow(0), button = FormScript::NotedWindow(1), edit = FormScript::NotedWindow(2);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return tw::testing::ScreenMatches(probe, form); }));
  const POINT b = ScreenCentre(button), e = ScreenCentre(edit);
  // The clicks come a moment after the script starts waiting.
  const std::string commands = "sleep 0.5; xdotool mousemove " + std::to_string(b.x) + " " + std::to_string(b.y) +
                               " click 1; xdotool mousemove " + std::to_string(e.x) + " " + std::to_string(e.y) +
                               " click 1; sleep 0.2; xdotool type abc";
  EXPECT_EQ(CollectWhileTheUserActs(script, form, xserver.Display(), commands), "pressed|abc");
  // The screen shows the form as it painted itself, typed text included.
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return tw::testing::ScreenMatches(probe, form); }));
  HBITMAP shot = CaptureWindow(edit);
  BitmapPixels px = GetBitmapPixels(shot);
  int ink = 0;
  for (int y = 0; y < px.height; ++y)
    for (int x = 4; x < px.width - 4; ++x) ink += (px.data[y * px.stride + x] & 0xFFFFFF) == 0 ? 1 : 0;
  EXPECT_GT(ink, 0) << "the typed text";
  DeleteObject(shot);
  if (const char* folder = std::getenv("TW_DESKTOP_SHOTS")) WriteWindowPng(form, std::string(folder) + "/script_form.png");
}

// A modal form disables every other window until it hides: a click on one of them meanwhile is
// dropped, not carried out once the form is gone.
TEST_F(ScriptFormDesktopTest, AClickOnAWindowTheModalFormDisabledIsDropped) {
  HWND other = tw::testing::ShowWitnessWindow();
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return tw::testing::ScreenMatches(probe, other); }));
  FormScript script(
      "var f: TScriptForm;\n"
      "function Collect: string; begin Result := f.waitcmd; f.hide; end;\n"
      "procedure Build; begin\n"
      "  f := TScriptForm.create;\n"
      "  f.loadFromString('<frame caption=Modal top=300 left=400 width=300 height=160>'#13#10 +\n"
      "    '<button caption=Done name=ok top=10 left=10 height=30 width=90 onclick=done/>'#13#10 + '</frame>');\n"
      "  f.showModal;\n"
      "  Note(IntToStr(f.handle)); Note(IntToStr(f.getButton('ok').handle));\n"
      "end;\nbegin end.");
  HWND form = FormScript::NotedWindow(0), button = FormScript::NotedWindow(1);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return tw::testing::ScreenMatches(probe, form); }));
  EXPECT_FALSE(IsWindowEnabled(other));
  const POINT o = ScreenCentre(other), b = ScreenCentre(button);
  // While the script waits: a click on the other window, then the form's button.
  const std::string commands = "sleep 0.5; xdotool mousemove " + std::to_string(o.x) + " " + std::to_string(o.y) +
                               " click 1; sleep 0.3; xdotool mousemove " + std::to_string(b.x) + " " +
                               std::to_string(b.y) + " click 1";
  EXPECT_EQ(CollectWhileTheUserActs(script, form, xserver.Display(), commands), "done");
  EXPECT_TRUE(IsWindowEnabled(other));
  // Whatever waits is handled now; the other window had no press.
  const DWORD until = GetTickCount() + 500;
  tw::testing::PumpUntil([&] { return GetTickCount() > until; });
  EXPECT_EQ(tw::testing::WitnessSaw().presses, 0);
  DestroyWindow(other);
}

// Work that waits (a page's command) with a click and 12 made in one of two other windows
// meanwhile, then shows a modal form that waits for its button: the form takes none of them; once it hides
// and the work is done, the click and 12 reach the window they were made in, once.
TEST_F(ScriptFormDesktopTest, InputMadeDuringWorkWaitsPastAModalFormForItsWindow) {
  HWND second = tw::testing::ShowWitnessWindow(300);  // a second window the work disables
  HWND other = tw::testing::ShowWitnessWindow();
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return tw::testing::ScreenMatches(probe, other); }));
  {
    BusyWork work;
    ASSERT_NO_FATAL_FAILURE(tw::testing::ClickAndTypeIntoWitness(other, xserver.Display()));
    FormScript script(
        "var f: TScriptForm;\n"
        "function Collect: string; begin Result := f.waitcmd + '|' + f.getEdit('ed').text; f.hide; end;\n"
        "procedure Build; begin\n"
        "  f := TScriptForm.create;\n"
        "  f.loadFromString('<frame caption=Modal top=300 left=400 width=300 height=160>'#13#10 +\n"
        "    '<edit name=ed top=10 left=10 height=24 width=150/>'#13#10 +\n"
        "    '<button caption=Done name=ok top=60 left=10 height=30 width=90 onclick=done/>'#13#10 + '</frame>');\n"
        "  f.showModal;\n"
        "  Note(IntToStr(f.handle)); Note(IntToStr(f.getButton('ok').handle));\n"
        "end;\nbegin end.");
    HWND form = FormScript::NotedWindow(0), button = FormScript::NotedWindow(1);
    ASSERT_TRUE(tw::testing::PumpUntil([&] { return tw::testing::ScreenMatches(probe, form); }));
    const POINT b = ScreenCentre(button);
    const std::string commands = "sleep 0.5; xdotool mousemove " + std::to_string(b.x) + " " + std::to_string(b.y) + " click 1";
    EXPECT_EQ(CollectWhileTheUserActs(script, form, xserver.Display(), commands), "done|") << "the form took the keys";
    EXPECT_EQ(tw::testing::WitnessSaw().presses, 0) << "the click reached its window before the work was done";
  }
  tw::testing::ExpectTheWitnessGetsTheClickAndTheKeys();
  DestroyWindow(other);
  DestroyWindow(second);
}

}  // namespace
}  // namespace tw::script
