/*
 * Drives the tool bar, rebar and up-down controls as a program and its user would, and checks what
 * they report to their parent window. State is set and read with SendMessage, while mouse and key
 * input is injected into a queue and takes effect only when PumpMessages runs. The notices that
 * reach the parent collect in SinkLog in order of arrival, and SetSinkAnswer supplies the parent's
 * reply where a control asks for one. Tests therefore inject, pump, and only then check, clearing
 * the log where earlier notices would get in the way.
 */
#include <gtest/gtest.h>

#include <string>

#include "sink.h"

namespace tw::testing {
namespace {

using namespace win;

class BarControls : public ControlTest {
 protected:
  // The tool bar as the toolkit makes it: list style, tooltips, no parent alignment.
  HWND MakeToolBar() {
    HWND bar = CreateToolbarEx(parent_, WS_CHILD | WS_VISIBLE | TBSTYLE_LIST | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS |
                                            CCS_NODIVIDER | CCS_NORESIZE,
                               1000, 0, nullptr, 0, nullptr, 0, 16, 16, 0, 0, 20);
    // With DRAWDDARROWS a drop-down button has an arrow part that is clicked separately from its
    // face. With MIXEDBUTTONS only buttons styled BTNS_SHOWTEXT show their caption beside the
    // image, which is why Add sets that style.
    SendMessage(bar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS | TBSTYLE_EX_MIXEDBUTTONS);
    // CCS_NORESIZE stops the bar from sizing itself, so it gets its size here.
    SetWindowPos(bar, nullptr, 0, 0, 400, 30, SWP_NOZORDER);
    return bar;
  }
  // Appends one caption and one button. The button count serves as the index of the new caption,
  // which holds only while each button came through here with one string and none was deleted;
  // adding after TB_DELETEBUTTON would pick a wrong caption.
  void Add(HWND bar, int command, BYTE style, const char* caption) {
    int index = static_cast<int>(SendMessage(bar, TB_BUTTONCOUNT, 0, 0));
    // TB_ADDSTRING reads a list of strings closed by an extra zero, hence two zeros after the
    // single caption.
    std::string strings = std::string(caption) + '\0' + '\0';
    SendMessage(bar, TB_ADDSTRING, 0, reinterpret_cast<LPARAM>(strings.data()));
    TBBUTTON b;
    b.iBitmap = -1;
    b.idCommand = command;
    b.fsState = TBSTATE_ENABLED;
    b.fsStyle = style == BTNS_SEP ? style : static_cast<BYTE>(style | BTNS_AUTOSIZE | BTNS_SHOWTEXT);
    b.iString = index;
    SendMessage(bar, TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&b));
  }
  RECT ItemRect(HWND bar, int index) {
    RECT r{};
    SendMessage(bar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return r;
  }
};

// Some messages take a button's index and others its command, and the two differ here: index 3 is
// command 4. ItemRect, TB_DELETEBUTTON and the result of TB_HITTEST use the index; the enable,
// hide, check and info messages use the command.
TEST_F(BarControls, ToolBarButtonsClickDropDownAndChangeState) {
  HWND bar = MakeToolBar();
  Add(bar, 1, BTNS_BUTTON, "保存");
  Add(bar, 0, BTNS_SEP, " ");
  Add(bar, 3, BTNS_CHECK, "锁定");
  Add(bar, 4, BTNS_DROPDOWN, "打印");
  ASSERT_EQ(SendMessage(bar, TB_BUTTONCOUNT, 0, 0), 4);
  RECT r0 = ItemRect(bar, 0), r3 = ItemRect(bar, 3);
  EXPECT_GT(r0.right - r0.left, 24);  // two characters of text beside the (empty) image
  EXPECT_EQ(ItemRect(bar, 1).left, r0.right);

  InjectClickAt(bar, (r0.left + r0.right) / 2, 5);
  PumpMessages();
  InjectClickAt(bar, (ItemRect(bar, 2).left + ItemRect(bar, 2).right) / 2, 5);
  PumpMessages();
  EXPECT_EQ(SendMessage(bar, TB_ISBUTTONCHECKED, 3, 0), 1);
  InjectClickAt(bar, r3.right - 3, 5);  // the arrow part
  PumpMessages();
  InjectClickAt(bar, r3.left + 3, 5);  // the face
  PumpMessages();
  // The arrow reports through WM_NOTIFY with the bar's own id, 1000, and the face sends the
  // button's command, 4, like an ordinary click.
  std::vector<Notice> want = {{WM_COMMAND, BN_CLICKED, 1}, {WM_COMMAND, BN_CLICKED, 3},
                              {WM_NOTIFY, TBN_DROPDOWN, 1000}, {WM_COMMAND, BN_CLICKED, 4}};
  ASSERT_EQ(SinkLog().size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(SinkLog()[i].code, want[i].code) << i;
    EXPECT_EQ(SinkLog()[i].id, want[i].id) << i;
  }
  // A disabled button gives nothing; a hidden one takes no room.
  SinkLog().clear();
  SendMessage(bar, TB_ENABLEBUTTON, 1, FALSE);
  EXPECT_EQ(SendMessage(bar, TB_ISBUTTONENABLED, 1, 0), 0);
  InjectClickAt(bar, (r0.left + r0.right) / 2, 5);
  PumpMessages();
  EXPECT_TRUE(SinkLog().empty());
  SendMessage(bar, TB_HIDEBUTTON, 1, TRUE);
  EXPECT_EQ(ItemRect(bar, 1).left, 0);
  EXPECT_EQ(SendMessage(bar, TB_ISBUTTONHIDDEN, 1, 0), 1);
  TBBUTTONINFO info;
  info.dwMask = TBIF_STYLE | TBIF_STATE;
  // The result is the index, still 3, because a hidden button keeps its place in the count. An
  // unknown command gives -1.
  EXPECT_EQ(SendMessage(bar, TB_GETBUTTONINFO, 4, reinterpret_cast<LPARAM>(&info)), 3);
  EXPECT_EQ(info.fsStyle & BTNS_DROPDOWN, BTNS_DROPDOWN);
  EXPECT_EQ(SendMessage(bar, TB_GETBUTTONINFO, 99, reinterpret_cast<LPARAM>(&info)), -1);
  // r3 was measured before command 1 was hidden. The later buttons have since moved left by
  // r0.right, so this point lies r0.right + 2 inside button 3, which is wide enough thanks to its
  // arrow part.
  POINT p{r3.left + 2, 5};
  EXPECT_EQ(SendMessage(bar, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&p)), 3);
  EXPECT_TRUE(SendMessage(bar, TB_DELETEBUTTON, 0, 0));
  // Deleting index 0 moves command 4 from index 3 to 2.
  EXPECT_EQ(SendMessage(bar, TB_COMMANDTOINDEX, 4, 0), 2);
}

// The button under the mouse shows raised until the mouse is over another window, also when it
// went there in one jump (or while a box held the program).
TEST_F(BarControls, ToolBarButtonIsHotOnlyWhileTheMouseIsOverIt) {
  HWND bar = MakeToolBar();
  Add(bar, 1, BTNS_BUTTON, "计算");
  Add(bar, 2, BTNS_BUTTON, "审核");
  const RECT r1 = ItemRect(bar, 1);
  // The bar is 30 high, so y = 80 in the parent lies below it. Both points become screen
  // coordinates because InjectMouseMove takes those.
  POINT over{(r1.left + r1.right) / 2, 5}, beside{10, 80};
  ClientToScreen(bar, &over);
  ClientToScreen(parent_, &beside);
  InjectMouseMove(over.x, over.y);
  PumpMessages();
  EXPECT_EQ(SendMessage(bar, TB_GETHOTITEM, 0, 0), 1);
  InjectMouseMove(beside.x, beside.y);
  PumpMessages();
  EXPECT_EQ(SendMessage(bar, TB_GETHOTITEM, 0, 0), -1);
  InjectMouseMove(over.x, over.y);
  // The move and the leave are both queued before one pump, so the button must not stay hot when
  // the mouse has gone by the time messages are handled.
  InjectMouseLeave();  // off the program's windows
  PumpMessages();
  EXPECT_EQ(SendMessage(bar, TB_GETHOTITEM, 0, 0), -1);
}

TEST_F(BarControls, ToolBarAsksForTipTextsThroughItsParent) {
  // With the test clock, time passes only through AdvanceTestClock, so the tip's delay does not
  // depend on how fast the test runs.
  UseTestClock(0);
  HWND bar = MakeToolBar();
  Add(bar, 7, BTNS_BUTTON, "刷新");
  SetSinkAnswer([](NMHDR* h) -> LRESULT {
    // The parent answers by writing the text into the notice itself; 80 is the size of its szText
    // buffer.
    if (h->code == TTN_NEEDTEXT) std::snprintf(reinterpret_cast<NMTTDISPINFO*>(h)->szText, 80, "%s", "刷新数据");
    return 0;
  });
  RECT r = ItemRect(bar, 0);
  POINT p{(r.left + r.right) / 2, 5};
  ClientToScreen(bar, &p);
  InjectMouseMove(p.x, p.y);
  PumpMessages();
  // This takes the clock past the tip's delay; the pump after it lets the tip ask for its text and
  // appear.
  AdvanceTestClock(600);
  PumpMessages();
  HWND tip = reinterpret_cast<HWND>(SendMessage(bar, TB_GETTOOLTIPS, 0, 0));
  ASSERT_TRUE(IsWindowVisible(tip));
  char text[32];
  GetWindowText(tip, text, sizeof text);
  EXPECT_STREQ(text, "刷新数据");
  ASSERT_FALSE(SinkLog().empty());
  EXPECT_EQ(SinkLog()[0].code, TTN_NEEDTEXT);
  // The notice carries the command of the button under the mouse, not the bar's id.
  EXPECT_EQ(SinkLog()[0].id, 7);
}

TEST_F(BarControls, RebarLaysBandsOutInRowsAndHidesThem) {
  HWND rebar = CreateWindowEx(0, REBARCLASSNAME, nullptr,
                              WS_CHILD | WS_VISIBLE | RBS_AUTOSIZE | RBS_BANDBORDERS | RBS_VARHEIGHT | CCS_NODIVIDER |
                                  CCS_NOPARENTALIGN,
                              0, 0, 400, 80, parent_, nullptr, nullptr, nullptr);
  HWND a = CreateWindowEx(0, WC_STATIC, "甲", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent_, nullptr, nullptr, nullptr);
  HWND b = CreateWindowEx(0, WC_STATIC, "乙", WS_CHILD | WS_VISIBLE, 0, 0, 100, 24, parent_, nullptr, nullptr, nullptr);
  HWND c = CreateWindowEx(0, WC_STATIC, "丙", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent_, nullptr, nullptr, nullptr);
  struct Spec {
    HWND child;
    const char* caption;
    UINT style;
    int height;
  } specs[] = {{a, "单位", RBBS_CHILDEDGE, 20}, {b, nullptr, RBBS_CHILDEDGE | RBBS_NOGRIPPER, 24},
               {c, nullptr, RBBS_CHILDEDGE | RBBS_BREAK, 20}};
  for (const Spec& s : specs) {
    REBARBANDINFO band;
    // A band with a caption passes its text; one without passes a header width instead, so
    // cxHeader counts only for the latter.
    band.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_ID | (s.caption ? RBBIM_TEXT : RBBIM_HEADERSIZE);
    band.fStyle = s.style;
    band.lpText = const_cast<char*>(s.caption);
    band.cxHeader = 2;
    band.hwndChild = s.child;
    band.cxMinChild = 100;
    band.cyMinChild = static_cast<UINT>(s.height);
    band.cx = 150;
    band.wID = static_cast<UINT>(reinterpret_cast<uintptr_t>(s.child) & 0xFFFF);
    // Index -1 appends, so the bands keep the order of specs.
    ASSERT_TRUE(SendMessage(rebar, RB_INSERTBAND, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band)));
  }
  // The children were created under parent_; inserting a band makes the rebar their parent.
  EXPECT_EQ(GetParent(a), rebar);
  EXPECT_EQ(SendMessage(rebar, RB_GETBANDCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(rebar, RB_GETROWCOUNT, 0, 0), 2);
  RECT wr;
  GetWindowRect(rebar, &wr);
  // The first row is as high as its tallest child, 24, plus 4. RBBS_BREAK puts the third band in a
  // second row of 20 + 4, so with the border of 2 the total is 54.
  EXPECT_EQ(wr.bottom - wr.top, (24 + 4) + 2 + (20 + 4));  // two rows and a border
  RECT band0, band1;
  SendMessage(rebar, RB_GETRECT, 0, reinterpret_cast<LPARAM>(&band0));
  SendMessage(rebar, RB_GETRECT, 1, reinterpret_cast<LPARAM>(&band1));
  EXPECT_EQ(band1.right, 400);  // the last band of a row reaches the right edge
  char caption[16];
  REBARBANDINFO read;
  read.fMask = RBBIM_TEXT | RBBIM_STYLE;
  read.lpText = caption;
  read.cch = sizeof caption;
  SendMessage(rebar, RB_GETBANDINFO, 0, reinterpret_cast<LPARAM>(&read));
  EXPECT_STREQ(caption, "单位");
  SinkLog().clear();
  SendMessage(rebar, RB_SHOWBAND, 2, FALSE);
  EXPECT_FALSE(IsWindowVisible(c));
  EXPECT_EQ(SendMessage(rebar, RB_GETROWCOUNT, 0, 0), 1);
  GetWindowRect(rebar, &wr);
  // With its only band hidden, the second row and the border between the rows go too: 54 becomes
  // 28, reported by exactly one height notice.
  EXPECT_EQ(wr.bottom - wr.top, 28);
  EXPECT_EQ(SinkCodes(WM_NOTIFY), std::vector<UINT>{RBN_HEIGHTCHANGE});
  read.fMask = RBBIM_STYLE;
  SendMessage(rebar, RB_GETBANDINFO, 2, reinterpret_cast<LPARAM>(&read));
  EXPECT_TRUE(read.fStyle & RBBS_HIDDEN);
}

TEST_F(BarControls, UpDownStepsItsBuddyInsideTheRangeUnlessTheParentRefuses) {
  HWND edit = CreateWindowEx(WS_EX_CLIENTEDGE, WC_EDIT, "", WS_CHILD | WS_VISIBLE, 10, 10, 80, 22, parent_, nullptr,
                             nullptr, nullptr);
  // UDS_AUTOBUDDY takes the window just before it in the order of creation, so the edit has to be
  // created first. UDS_ALIGNRIGHT then places the arrows at the edit's right edge and narrows the
  // edit to make room.
  HWND spin = CreateWindowEx(0, UPDOWN_CLASS, nullptr,
                             WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 0,
                             16, 22, parent_, reinterpret_cast<HMENU>(1211), nullptr, nullptr);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(spin, UDM_GETBUDDY, 0, 0)), edit);
  RECT er, sr;
  GetWindowRect(edit, &er);
  GetWindowRect(spin, &sr);
  EXPECT_EQ(er.right, sr.left);
  SendMessage(spin, UDM_SETRANGE32, 1, 10000);
  SendMessage(spin, UDM_SETPOS32, 0, 9999);
  char text[16];
  GetWindowText(edit, text, sizeof text);
  EXPECT_STREQ(text, "9,999");
  InjectClickAt(spin, 5, 3);  // the upper arrow
  PumpMessages();
  InjectClickAt(spin, 5, 3);
  PumpMessages();
  EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, 0), 10000);  // stops at the top of the range
  GetWindowText(edit, text, sizeof text);
  EXPECT_STREQ(text, "10,000");
  // A nonzero answer to UDN_DELTAPOS refuses the step; only downward steps are refused here.
  SetSinkAnswer([](NMHDR* h) -> LRESULT { return h->code == UDN_DELTAPOS && reinterpret_cast<NMUPDOWN*>(h)->iDelta < 0; });
  InjectClickAt(spin, 5, 18);  // the lower arrow: refused
  PumpMessages();
  EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, 0), 10000);
  // Without this reset the down key below would be refused as well.
  SetSinkAnswer(nullptr);
  SetFocus(edit);
  InjectKey(VK_DOWN);  // the buddy's arrow keys step too
  PumpMessages();
  EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, 0), 9999);
  // The position is read from the buddy's text, so text that is no number sets the error flag
  // passed in lParam.
  SetWindowText(edit, "12a");
  BOOL error = FALSE;
  SendMessage(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error));
  EXPECT_TRUE(error);
  int deltas = 0;
  for (const Notice& n : SinkLog())
    if (n.code == UDN_DELTAPOS) ++deltas;
  // The four are two clicks up, the second already at the top of the range, the refused click
  // down, and the key. Setting the position by message adds none.
  EXPECT_EQ(deltas, 4);
}

}  // namespace
}  // namespace tw::testing
