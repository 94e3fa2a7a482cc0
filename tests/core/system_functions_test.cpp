/*
 * Checks small system helpers against the platform layer: clamping, program paths and version
 * text, cursors, key state, error boxes, host names and URL building. Cursor, keyboard and
 * message-box answers are shared state, so the tests that change them put them back. Error boxes
 * are not shown to a user: a recorder installs itself as the answer provider and keeps each
 * question for inspection.
 */
#include "core/system_functions.h"
#include "core/net_functions.h"

#include <gtest/gtest.h>

#include "core/exception.h"
#include "platform/text/win_path.h"
#include "platform/win/win.h"
#include "support/gbk_print.h"

namespace tw::core {
namespace {

TEST(SystemFunctionsTest, ClampInt) {
  EXPECT_EQ(ClampInt(5, 1, 3), 3);
  EXPECT_EQ(ClampInt(0, 1, 3), 1);
  EXPECT_EQ(ClampInt(2, 1, 3), 2);
}

TEST(SystemFunctionsTest, ModuleAndExePaths) {
  std::string module = GetModuleFilePath();
  ASSERT_FALSE(module.empty());
  EXPECT_NE(module.find("tw_core_tests"), std::string::npos) << module;
  std::string exe = getExePath();
  ASSERT_FALSE(exe.empty());
  EXPECT_TRUE(text::IsPathDelimiter(exe.back()));
  // The folder ends with a delimiter and must be an exact prefix of the module path. The version
  // check then reads this program's own file; a file without a version, or a missing one, gives an
  // empty text.
  EXPECT_EQ(module.substr(0, exe.size()), exe);
  EXPECT_EQ(GetFileVersionText(module), kVersionText);
  EXPECT_EQ(GetFileVersionText("/bin/sh"), "");
  EXPECT_EQ(GetFileVersionText("c:\\no\\such.dll"), "");
}

TEST(SystemFunctionsTest, CursorsAreTheSystemShapes) {
  // Kept so that the cursor can be put back at the end.
  const win::HCURSOR before = win::GetCursor();
  SetWaitCursor();
  EXPECT_EQ(win::CursorShapeId(win::GetCursor()), win::IDC_WAIT);
  SetAppStartingCursor();
  EXPECT_EQ(win::CursorShapeId(win::GetCursor()), win::IDC_APPSTARTING);
  SetArrowCursor();
  EXPECT_EQ(win::CursorShapeId(win::GetCursor()), win::IDC_ARROW);
  EXPECT_EQ(win::GetCursor(), win::LoadCursor(nullptr, win::IDC_ARROW));
  win::SetCursor(before);
}

TEST(SystemFunctionsTest, IsKeyDownWhileHeld) {
  EXPECT_FALSE(IsKeyDown(win::VK_SHIFT));
  win::InjectKeyDown(win::VK_SHIFT);
  EXPECT_TRUE(IsKeyDown(win::VK_SHIFT));
  EXPECT_FALSE(IsKeyDown(win::VK_CONTROL));
  win::InjectKeyUp(win::VK_SHIFT);
  // Released: the toggle bit stays set, but the key is up.
  EXPECT_EQ(win::GetKeyState(win::VK_SHIFT) & 1, 1);
  EXPECT_FALSE(IsKeyDown(win::VK_SHIFT));
  win::InjectKey(win::VK_SHIFT);  // second press toggles back
}

// Records the message boxes asked for while alive.
class BoxRecorder {
 public:
  BoxRecorder() {
    // Answers each box with OK so that no test waits for a user. The callback holds this, so the
    // recorder must put the old provider back before it is gone.
    previous_ = win::SetAnswerProvider([this](win::Question& q) {
      questions.push_back(q);
      return win::IDOK;
    });
  }
  ~BoxRecorder() { win::SetAnswerProvider(previous_); }
  std::vector<win::Question> questions;

 private:
  win::AnswerProvider previous_;
};

win::HWND ActivePopup() {
  win::WNDCLASS wc;
  // The window class is registered on first use only, as registering the same name twice fails.
  // The caller must destroy the window.
  if (!win::GetClassInfo(win::ModuleInstance(), "TwCoreTest", &wc)) {
    wc = win::WNDCLASS{};
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = "TwCoreTest";
    win::RegisterClass(wc);
  }
  win::HWND hwnd = win::CreateWindowEx(0, "TwCoreTest", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0,
                                       50, 50, nullptr, nullptr, nullptr, nullptr);
  win::SetActiveWindow(hwnd);
  return hwnd;
}

TEST(SystemFunctionsTest, FreeObjectShowErrorShowsTheMessage) {
  win::HWND owner = ActivePopup();
  ASSERT_NE(owner, nullptr);
  ASSERT_EQ(win::GetActiveWindow(), owner);
  BoxRecorder boxes;
  bool freed = false;
  FreeObjectShowError([&] {
    freed = true;
    throw Exception("无法写入文件");
  });
  EXPECT_TRUE(freed);
  ASSERT_EQ(boxes.questions.size(), 1u);
  const win::Question& q = boxes.questions[0];
  EXPECT_EQ(q.kind, "MessageBox");
  EXPECT_EQ(q.owner, owner);
  EXPECT_GBK_EQ(q.text, "无法写入文件");
  EXPECT_EQ(q.flags & win::MB_ICONERROR, win::MB_ICONERROR);
  // The low four bits select the buttons, so the icon bits are masked off before comparing.
  EXPECT_EQ(q.flags & 0xF, win::MB_OK);
  win::DestroyWindow(owner);
}

TEST(SystemFunctionsTest, FreeObjectShowErrorPassesOtherFailuresOn) {
  BoxRecorder boxes;
  int runs = 0;
  FreeObjectShowError([&] { ++runs; });  // no failure, no box
  FreeObjectShowError(nullptr);          // nothing to free
  EXPECT_EQ(runs, 1);
  // Only Exception becomes a box. Other types pass through, and so does a cancel, although it is
  // an Exception too.
  EXPECT_THROW(FreeObjectShowError([] { throw std::logic_error("internal"); }), std::logic_error);
  try {
    FreeObjectShowError([] { RaiseCancel(); });
    ADD_FAILURE() << "the cancel was swallowed";
  } catch (const Exception& e) {
    EXPECT_TRUE(IsCancel(e));
  }
  EXPECT_TRUE(boxes.questions.empty());
}

TEST(NetFunctionsTest, ResolveNames) {
  EXPECT_EQ(HostToIPv4("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(HostToIPv4("localhost"), "127.0.0.1");
  EXPECT_EQ(HostToIPv4("no-such-host.invalid"), "");
  EXPECT_TRUE(IsLocalHost("localhost"));
  EXPECT_FALSE(IsLocalHost("no-such-host.invalid"));
  std::string name = GetComputerNameText();
  EXPECT_FALSE(name.empty());
  // A NetBIOS computer name has at most 15 characters.
  EXPECT_LE(name.size(), 15u);
}

TEST(NetFunctionsTest, UrlParamsEncode) {
  EXPECT_EQ(UrlParamsEncode("a b&c"), "a+b%26c");
  // Text is escaped by its GBK bytes, D6 D0 here, not as UTF-8.
  EXPECT_EQ(UrlParamsEncode("中"), "%D6%D0");
  EXPECT_EQ(UrlParamsEncode("Az09-_."), "Az09%2D%5F%2E");
  EXPECT_EQ(UrlParamsEncode(""), "");
}

TEST(NetFunctionsTest, CombineUrl) {
  EXPECT_EQ(CombineUrl("http://h/a", "/b"), "http://h/a/b");
  EXPECT_EQ(CombineUrl("http://h/a/", "b"), "http://h/a/b");
  // At most one slash is dropped at the joint, so a doubled one leaves a slash behind. An absolute
  // second part replaces the base.
  EXPECT_EQ(CombineUrl("http://h/a/", "//b"), "http://h/a//b");
  EXPECT_EQ(CombineUrl("http://h/a", "https://x/y"), "https://x/y");
  EXPECT_EQ(CombineUrl("", "/b"), "/b");
}

}  // namespace
}  // namespace tw::core
