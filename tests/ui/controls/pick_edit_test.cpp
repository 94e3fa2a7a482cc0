/*
 * Drives the pick edit and the segmented edit through window messages and injected input, against
 * a real holder window that answers and records their notices. Injected keys only take effect when
 * PumpMessages runs, so each test injects, pumps and then reads the state. The segments of the
 * second control answer PEM_GETEDIT like a pick edit does, which is why one helper finds the
 * focused inner edit in both groups of tests.
 */
#include "ui/controls/pick_edit.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/win/win.h"
#include "ui/controls/ip_edit.h"
#include "ui/trees/tree_functions.h"
#include "ui/ui_fixture.h"
#include "ui/window.h"
#include "ui/window_utils.h"

namespace tw::ui {
namespace {

using namespace win;

// The window that holds the fields: answers the opening question and records the notices.
class THolder : public TWindow {
 public:
  THolder() : TWindow(nullptr, 0, WS_OVERLAPPEDWINDOW) {}
  // Becomes the result of PEN_PICKEROPENING; a value whose low byte is 0 keeps the picker closed.
  LRESULT openAnswer = 1;
  int openings = 0;
  // Holds the WParam of each PEN_PICKED, which is the handle of the pick edit that sent it.
  std::vector<WPARAM> picked;
  std::vector<WPARAM> changes;
  std::vector<WPARAM> keys;

 protected:
  // Only the opening question sets a result. The handled messages stop here and don't reach
  // TWindow, and a WM_COMMAND other than EN_CHANGE is dropped unrecorded.
  void Dispatch(TMessage& m) override {
    switch (m.Msg) {
      case PEN_PICKEROPENING:
        ++openings;
        m.Result = openAnswer;
        return;
      case PEN_PICKED:
        picked.push_back(m.WParam);
        return;
      case WM_COMMAND:
        if (HIWORD(m.WParam) == EN_CHANGE) changes.push_back(m.WParam);
        return;
      case WM_KEYDOWN:
        keys.push_back(m.WParam);
        return;
      default:
        TWindow::Dispatch(m);
    }
  }
};

class PickEditTest : public UiTest {
 protected:
  // The class has to be registered and the holder window has to exist before the helpers call
  // CreateWindowEx with them.
  void SetUp() override {
    UiTest::SetUp();
    SetFixedFontMetrics(true);
    RegisterIpEditClass();
    holder = TWindow::Make<THolder>();
    holder->SetBounds(100, 100, 400, 300);
    holder->SetVisible(true);
  }
  // The holder goes first, while the base fixture is still set up; its window takes any remaining
  // child controls with it.
  void TearDown() override {
    holder.reset();
    UiTest::TearDown();
  }
  // The limit goes in by message after creation, so a test can rely on it before the first key
  // arrives.
  HWND MakePickEdit(int limit) {
    HWND pick = CreateWindowEx(0, kPickEditClass, "", WS_CHILD | WS_VISIBLE, 10, 10, 120, 22, holder->Handle(), nullptr,
                               ModuleInstance(), nullptr);
    SendMessage(pick, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
    return pick;
  }
  static HWND EditOf(HWND pick) { return reinterpret_cast<HWND>(SendMessage(pick, PEM_GETEDIT, 0, 0)); }
  std::unique_ptr<THolder> holder;
};

TEST_F(PickEditTest, PickingAListEntryTakesItsCodeCutToTheLimit) {
  struct Case {
    int limit;
    std::string entry, expected;
  };
  // The code is the part before the blank: limit 4 keeps "0101" whole, limit 2 cuts it to "01",
  // and limit 0 leaves "11" uncut rather than empty.
  const Case cases[] = {{4, "0101 东城区", "0101"}, {2, "0101 东城区", "01"}, {0, "11 北京", "11"}};
  for (const Case& c : cases) {
    HWND pick = MakePickEdit(c.limit);
    auto list = reinterpret_cast<HWND>(SendMessage(pick, PEM_GETLIST, 0, 0));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(GetParent(list), nullptr);  // detached: it may reach beyond the dialog
    // This entry takes index 0 so that the case's entry is index 1, the one selected below. That
    // counts on insertion order; sorting would put "0101" before "99".
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("99 其他"));
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.entry.c_str()));
    SetFocus(EditOf(pick));
    InjectKey(VK_DOWN);
    PumpMessages();
    EXPECT_TRUE(IsWindowVisible(list));
    EXPECT_EQ(GetCapture(), list);
    // LB_SETCURSEL sends no selection notice to the list's parent, so it is the Enter key that has
    // to make the pick.
    SendMessage(list, LB_SETCURSEL, 1, 0);
    InjectKey(VK_RETURN);
    PumpMessages();
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(GetWindowTextString(pick), c.expected);
    // Stops the test here if no notice came, since back() on an empty vector is undefined.
    ASSERT_FALSE(holder->picked.empty());
    EXPECT_EQ(reinterpret_cast<HWND>(holder->picked.back()), pick);
    EXPECT_FALSE(holder->changes.empty());
    DestroyWindow(pick);
  }
}

TEST_F(PickEditTest, TypingSelectsTheFirstMatchingEntryAndOpensThePicker) {
  HWND pick = MakePickEdit(6);
  auto tree = reinterpret_cast<HWND>(SendMessage(pick, PEM_GETTREE, 0, 0));
  HTreeItem a = InsertTreeItem(tree, nullptr, "01");
  InsertTreeItem(tree, a, "0101");
  HTreeItem a2 = InsertTreeItem(tree, a, "0102");
  SetFocus(EditOf(pick));
  InjectText("010");
  PumpMessages();
  EXPECT_TRUE(IsWindowVisible(tree));
  // The text becomes "0102", which is a2's text and no other item's, so the caret must land there
  // whatever "010" had selected.
  InjectText("2");
  PumpMessages();
  EXPECT_EQ(GetNextTreeItem(tree, nullptr, TVGN_CARET), a2);
  InjectKey(VK_RETURN);
  PumpMessages();
  EXPECT_EQ(GetWindowTextString(pick), "0102");
  EXPECT_FALSE(IsWindowVisible(tree));
  DestroyWindow(pick);
}

// Item "01" has a child and is therefore a branch. Enter on it must neither close the tree nor
// replace "x", a text that no item carries, so a wrong pick would show.
TEST_F(PickEditTest, LeavesOnlyKeepsBranchesFromBeingPicked) {
  HWND pick = MakePickEdit(6);
  auto tree = reinterpret_cast<HWND>(SendMessage(pick, PEM_GETTREE, 0, 0));
  HTreeItem a = InsertTreeItem(tree, nullptr, "01");
  InsertTreeItem(tree, a, "0101");
  SendMessage(pick, PEM_SETLEAVESONLY, TRUE, 0);
  SetWindowTextString(pick, "x");
  SetFocus(EditOf(pick));
  InjectKey(VK_DOWN);
  PumpMessages();
  SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a));
  InjectKey(VK_RETURN);
  PumpMessages();
  EXPECT_TRUE(IsWindowVisible(tree));
  EXPECT_EQ(GetWindowTextString(pick), "x");
  DestroyWindow(pick);
}

TEST_F(PickEditTest, AHolderThatAnswersZeroKeepsThePickerClosed) {
  // 0x100 is nonzero as a whole, so this fails if the control tests the full result instead of its
  // low byte.
  holder->openAnswer = 0x100;  // low byte 0
  HWND pick = MakePickEdit(4);
  auto list = reinterpret_cast<HWND>(SendMessage(pick, PEM_GETLIST, 0, 0));
  SetFocus(EditOf(pick));
  InjectKey(VK_DOWN);
  InjectText("1");
  PumpMessages();
  // The Down key and the typed character must each ask; more questions are allowed.
  EXPECT_GE(holder->openings, 2);
  EXPECT_FALSE(IsWindowVisible(list));
  DestroyWindow(pick);
}

TEST_F(PickEditTest, TheCharacterProcedureCanRefuseATypedCharacter) {
  // A lambda passed as a plain function pointer can't capture, so the record is static, and it is
  // cleared because it would outlive a repeated run.
  static std::vector<std::string> seen;
  seen.clear();
  HWND pick = MakePickEdit(8);
  SendMessage(pick, PEM_SETCHARPROC,
              reinterpret_cast<WPARAM>(+[](HWND, const std::string& before, const std::string& after, bool& accept, int) {
                seen.push_back(before + "|" + after);
                accept = after.find('x') == std::string::npos;
              }),
              0);
  SendMessage(pick, PEM_SETUSERDATA, 42, 0);
  EXPECT_EQ(SendMessage(pick, PEM_GETUSERDATA, 0, 0), 42);
  SetFocus(EditOf(pick));
  InjectText("1x2");
  PumpMessages();
  EXPECT_EQ(GetWindowTextString(pick), "12");
  // The refused "1x" never becomes the text, so the "2" is judged against "1" and gives "12".
  EXPECT_EQ(seen, (std::vector<std::string>{"|1", "1|1x", "1|12"}));
  DestroyWindow(pick);
}

class IpEditTest : public PickEditTest {
 protected:
  // Adds equal segments one at a time. The descriptor lives on the stack, which is enough for the
  // call because SendMessage returns only after it is handled.
  HWND MakeIpEdit(int segments, int length) {
    HWND ip = CreateWindowEx(0, kIpEditClass, "", WS_CHILD | WS_VISIBLE, 10, 40, 200, 22, holder->Handle(), nullptr,
                             ModuleInstance(), nullptr);
    for (int i = 0; i < segments; ++i) {
      TIpSegment seg;
      seg.maxLength = static_cast<uint16_t>(length);
      SendMessage(ip, IPM_ADDSEGMENT, reinterpret_cast<WPARAM>(&seg), 0);
    }
    return ip;
  }
  // Segment numbers start at 1; 0 is refused like a number past the end.
  static std::string Segment(HWND ip, int number) {
    return GetWindowTextString(reinterpret_cast<HWND>(SendMessage(ip, IPM_GETSEGMENT, number, 0)));
  }
};

TEST_F(IpEditTest, SplitsAndJoinsTheText) {
  struct Case {
    std::string text;
    std::vector<std::string> pieces;
    std::string joined;
  };
  // Three segments of two hold six characters, so "12345678" loses its "78", while "1234" leaves
  // the third segment empty.
  const Case cases[] = {
      {"123456", {"12", "34", "56"}, "123456"},
      {"1234", {"12", "34", ""}, "1234"},
      {"12345678", {"12", "34", "56"}, "123456"},
      {"", {"", "", ""}, ""},
  };
  // One control serves all rounds, so a shorter text must also clear what the round before left,
  // such as the "56" before "1234".
  HWND ip = MakeIpEdit(3, 2);
  for (const Case& c : cases) {
    SetWindowTextString(ip, c.text);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Segment(ip, i + 1), c.pieces[i]) << c.text;
    EXPECT_EQ(GetWindowTextString(ip), c.joined);
    EXPECT_EQ(GetWindowTextLength(ip), static_cast<int>(c.joined.size()));
  }
  char small[4];
  SetWindowTextString(ip, "123456");
  // The size counts the terminator: four bytes hold "123" and a zero, and the result is 3.
  EXPECT_EQ(SendMessage(ip, WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small)), 3);
  EXPECT_STREQ(small, "123");
  DestroyWindow(ip);
}

TEST_F(IpEditTest, SegmentsAreLaidOutByTheirLengthsAndAnEleventhIsRefused) {
  HWND ip = MakeIpEdit(10, 2);
  TIpSegment extra;
  extra.maxLength = 2;
  EXPECT_EQ(SendMessage(ip, IPM_ADDSEGMENT, reinterpret_cast<WPARAM>(&extra), 0), 0);
  EXPECT_EQ(SendMessage(ip, IPM_GETCOUNT, 0, 0), 10);
  EXPECT_EQ(SendMessage(ip, IPM_GETSEGMENT, 11, 0), 0);
  EXPECT_EQ(SendMessage(ip, IPM_GETSEGMENT, 0, 0), 0);
  TIpSegment second;
  // The descriptor read back carries the segment's window, and the update below hands the same
  // descriptor in again with a new length.
  ASSERT_TRUE(SendMessage(ip, IPM_GETDESCRIPTOR, 2, reinterpret_cast<LPARAM>(&second)));
  RECT r1 = GetWindowBoundsRect(reinterpret_cast<HWND>(SendMessage(ip, IPM_GETSEGMENT, 1, 0)));
  RECT r2 = GetWindowBoundsRect(second.window);
  EXPECT_EQ(r2.left, r1.right + 1);
  second.maxLength = 4;
  // The same handle must come back: the segment is resized in place, not created anew.
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(ip, IPM_UPDATESEGMENT, reinterpret_cast<WPARAM>(&second), 0)), second.window);
  RECT wider = GetWindowBoundsRect(second.window);
  // r2 was measured before the update, so going from length 2 to 4 must double that width.
  EXPECT_EQ(wider.right - wider.left, 2 * (r2.right - r2.left));
  DestroyWindow(ip);
}

TEST_F(IpEditTest, FocusMovesOnWhenASegmentFillsAndBackOnBackspace) {
  HWND ip = MakeIpEdit(3, 2);
  // Four slots let the index equal the segment number; slot 0 stays unused.
  HWND segment[4] = {};
  for (int i = 1; i <= 3; ++i) segment[i] = reinterpret_cast<HWND>(SendMessage(ip, IPM_GETSEGMENT, i, 0));
  SetFocus(ip);
  EXPECT_EQ(GetFocus(), EditOf(segment[1]));
  const struct {
    const char* typed;
    int focused;
  } steps[] = {{"1", 1}, {"2", 2}, {"3", 2}, {"4", 3}};
  for (const auto& step : steps) {
    InjectText(step.typed);
    PumpMessages();
    EXPECT_EQ(GetFocus(), EditOf(segment[step.focused])) << step.typed;
  }
  EXPECT_EQ(GetWindowTextString(ip), "1234");
  EXPECT_FALSE(holder->changes.empty());
  // The third segment is empty, so Backspace only steps back to the second and deletes nothing
  // there.
  InjectKey(VK_BACK);
  PumpMessages();
  EXPECT_EQ(GetFocus(), EditOf(segment[2]));
  EXPECT_EQ(GetWindowTextString(ip), "1234");
  DestroyWindow(ip);
}

TEST_F(IpEditTest, EnterReachesTheHolder) {
  HWND ip = MakeIpEdit(2, 2);
  SetFocus(ip);
  InjectKey(VK_RETURN);
  PumpMessages();
  // Comparing the whole vector also proves that the key arrives exactly once.
  EXPECT_EQ(holder->keys, std::vector<WPARAM>{VK_RETURN});
  DestroyWindow(ip);
}

}  // namespace
}  // namespace tw::ui
