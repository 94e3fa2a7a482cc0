/*
 * Runs a two-page property sheet modally and checks what it tells its pages, in which order, and
 * what PropertySheet returns. One dialog procedure serves both pages: it writes each notification
 * to a shared log and answers according to two shared flags. The fixture clears the log and flags
 * and registers the page templates before each test, so a test only adjusts these and then opens
 * the sheet. Where an answer provider is set, it plays the user from inside the modal call, and
 * the command it returns is the button pressed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../window_fixture.h"

namespace tw::testing {
namespace {

using namespace win;

// What the pages saw, in order ("page 1: set active", ...).
std::vector<std::string> g_log;
// While set, page 2 answers PSN_APPLY with PSNRET_INVALID each time; page 1 still accepts.
bool g_refuseApply = false;
// Works once: PageProc clears it when it refuses a PSN_WIZNEXT, so the next one passes.
bool g_refuseNextOnce = false;

// A page knows its number through GWL_USERDATA, which WM_INITDIALOG fills from the lParam of its
// PROPSHEETPAGE. Messages that arrive earlier read 0 there.
INT_PTR PageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  int number = static_cast<int>(GetWindowLongPtr(page, GWL_USERDATA));
  switch (msg) {
    case WM_INITDIALOG: {
      auto* psp = reinterpret_cast<PROPSHEETPAGE*>(lParam);
      SetWindowLongPtr(page, GWL_USERDATA, psp->lParam);
      g_log.push_back("page " + std::to_string(psp->lParam) + " init");
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* h = reinterpret_cast<NMHDR*>(lParam);
      std::string name = h->code == PSN_SETACTIVE    ? "set active"
                         : h->code == PSN_KILLACTIVE ? "kill active"
                         : h->code == PSN_APPLY      ? "apply"
                         : h->code == PSN_RESET      ? "reset"
                         : h->code == PSN_WIZNEXT    ? "next"
                         : h->code == PSN_WIZBACK    ? "back"
                         : h->code == PSN_WIZFINISH  ? "finish"
                         : h->code == PSN_QUERYCANCEL ? "query cancel"
                                                      : "other";
      g_log.push_back("page " + std::to_string(number) + " " + name);
      LRESULT answer = 0;
      if (h->code == PSN_SETACTIVE) {
        // The page is a child of the sheet, so the sheet is its parent. Page 2 is the last one and
        // offers Back and Finish, page 1 only Next.
        HWND sheet = GetParent(page);
        SendMessage(sheet, PSM_SETWIZBUTTONS, 0, number == 2 ? (PSWIZB_BACK | PSWIZB_FINISH) : PSWIZB_NEXT);
      }
      if (h->code == PSN_APPLY && g_refuseApply && number == 2) answer = PSNRET_INVALID;
      if (h->code == PSN_WIZNEXT && g_refuseNextOnce) {
        g_refuseNextOnce = false;
        // -1 keeps the wizard on the current page.
        answer = -1;
      }
      // The return value only says that the message was handled; the sheet reads the real answer
      // from DWLP_MSGRESULT. Storing 0 matters too, since it replaces a refusal left by an earlier
      // notification.
      SetWindowLongPtr(page, DWLP_MSGRESULT, answer);
      return TRUE;
    }
    case WM_COMMAND:
      // A change on a page lights the sheet's Apply button.
      if (HIWORD(wParam) == EN_CHANGE) SendMessage(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
      return TRUE;
    default:
      return FALSE;
  }
}

class PropertySheets : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    g_log.clear();
    g_refuseApply = false;
    g_refuseNextOnce = false;
    DialogTemplate page;
    page.cx = 180;
    page.cy = 80;
    page.caption = "页面";
    page.items = {DialogItem{WC_EDIT, "", 100, WS_VISIBLE | WS_TABSTOP, WS_EX_CLIENTEDGE, 10, 10, 100, 14}};
    RegisterDialogTemplate(9312, page);
    page.caption = "纸张";
    RegisterDialogTemplate(9313, page);
    // Index 0 gets template 9312 and number 1, index 1 gets 9313 and number 2, so the log counts
    // pages from 1.
    for (int i = 0; i < 2; ++i) {
      pages_[i].pszTemplate = MAKEINTRESOURCE(9312 + i);
      pages_[i].pfnDlgProc = PageProc;
      pages_[i].lParam = i + 1;
    }
    // With this flag the sheet reads ppsp as an array of PROPSHEETPAGE instead of page handles. It
    // points at pages_, so a test can still change a page before it opens the sheet.
    header_.dwFlags = PSH_PROPSHEETPAGE;
    header_.pszCaption = "打印设置";
    header_.nPages = 2;
    header_.ppsp = pages_;
  }
  PROPSHEETPAGE pages_[2];
  PROPSHEETHEADER header_;
};

TEST_F(PropertySheets, OkAppliesEveryMadePageAndAnInvalidPageKeepsTheSheetOpen) {
  int round = 0;
  SetAnswerProvider([&](Question& q) {
    EXPECT_EQ(q.kind, "PropertySheet");
    EXPECT_EQ(q.text, "打印设置");
    // The refused OK leaves the sheet open and the provider is asked again. Cancel must come on
    // that second round, because page 2 would refuse every further OK.
    if (round++ > 0) return IDCANCEL;
    // The second page through the sheet's message, a change on it, then OK.
    SendMessage(q.dialog, PSM_SETCURSEL, 1, 0);
    HWND page = reinterpret_cast<HWND>(SendMessage(q.dialog, PSM_GETCURRENTPAGEHWND, 0, 0));
    // Apply stays grey until a page sends PSM_CHANGED; merely turning to a page doesn't count as a
    // change.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(q.dialog, IDC_PS_APPLY)));
    // Sends the edit's notification by hand, with control id 100 in the low word; the text itself
    // isn't touched.
    SendMessage(page, WM_COMMAND, MAKEWPARAM(100, EN_CHANGE), 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(q.dialog, IDC_PS_APPLY)));
    return IDOK;
  });
  g_refuseApply = true;
  EXPECT_EQ(PropertySheet(&header_), 0);
  // On OK only the page in view is asked through kill active, then both made pages get apply in
  // page order. The refusal brings page 2 back with a second set active, and Cancel then resets
  // both.
  std::vector<std::string> want = {"page 1 init",        "page 1 set active", "page 2 init",  "page 2 set active",
                                   "page 2 kill active", "page 1 apply",      "page 2 apply", "page 2 set active",
                                   "page 2 query cancel", "page 1 reset",     "page 2 reset"};
  EXPECT_EQ(g_log, want);
  g_log.clear();
  g_refuseApply = false;
  SetAnswerProvider(nullptr);  // OK by default
  EXPECT_EQ(PropertySheet(&header_), 1);
  // This time page 2 was never shown and so never made; the last entry shows that apply didn't go
  // to it.
  EXPECT_EQ(g_log.back(), "page 1 apply");
}

// The keys through a sheet: Tab reaches the page's field among the sheet's buttons, Ctrl+Tab
// and Ctrl+Page Down turn to the next page, Ctrl+Shift+Tab and Ctrl+Page Up to the one before,
// Alt and a tab's letter to its page.
TEST_F(PropertySheets, TheKeysReachThePagesFieldsAndTurnThePages) {
  // Takes a copy of the registered template and registers it again under both ids, now with
  // captions that carry an access key.
  DialogTemplate page = *FindDialogTemplate(MAKEINTRESOURCE(9312));
  page.caption = "页面(&P)";
  RegisterDialogTemplate(9312, page);
  page.caption = "纸张(&Z)";
  RegisterDialogTemplate(9313, page);
  std::vector<std::string> seen;
  SetAnswerProvider([&](Question& q) {
    HWND sheet = q.dialog;
    auto current = [&] {
      HWND shown = reinterpret_cast<HWND>(SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      return static_cast<int>(GetWindowLongPtr(shown, GWL_USERDATA));
    };
    // The held keys are down only while IsDialogMessage runs, since it looks at the key state to
    // tell Ctrl+Tab from Tab. The message is built by hand for the window with the focus.
    auto key = [&](UINT message, int vk, std::initializer_list<int> held) {
      for (int h : held) InjectKeyDown(h);
      MSG m{};
      m.hwnd = GetFocus();
      m.message = message;
      m.wParam = static_cast<WPARAM>(vk);
      m.lParam = 1;
      IsDialogMessage(sheet, &m);
      for (int h : held) InjectKeyUp(h);
    };
    auto where = [&] {
      HWND focus = GetFocus();
      // The field's parent is the page, while the buttons are children of the sheet itself.
      const bool onPage = GetParent(focus) != sheet;
      return std::to_string(current()) + (onPage ? " field" : " button " + std::to_string(GetDlgCtrlID(focus)));
    };
    // The starting place is noted before any key, so eight steps give nine entries.
    seen.push_back(where());
    const struct {
      UINT message;
      int vk;
      std::initializer_list<int> held;
    } steps[] = {
        {WM_KEYDOWN, VK_TAB, {}},                       // OK
        {WM_KEYDOWN, VK_TAB, {}},                       // Cancel
        {WM_KEYDOWN, VK_TAB, {}},                       // round to the page's field
        {WM_KEYDOWN, VK_TAB, {VK_CONTROL}},             // the next page
        {WM_KEYDOWN, VK_TAB, {VK_CONTROL, VK_SHIFT}},   // back
        {WM_KEYDOWN, VK_NEXT, {VK_CONTROL}},            // the next page
        {WM_KEYDOWN, VK_PRIOR, {VK_CONTROL}},           // back
        {WM_SYSKEYDOWN, 'Z', {}},                       // 纸张
    };
    for (const auto& step : steps) {
      key(step.message, step.vk, step.held);
      seen.push_back(where());
    }
    return IDCANCEL;
  });
  EXPECT_EQ(PropertySheet(&header_), 0);
  // Buttons 1 and 2 are IDOK and IDCANCEL. After each page turn the focus is in the new page's
  // field.
  EXPECT_EQ(seen, (std::vector<std::string>{"1 field", "1 button 1", "1 button 2", "1 field", "2 field", "1 field",
                                            "2 field", "1 field", "2 field"}));
}

TEST_F(PropertySheets, WizardStepsToFinishWithoutAProvider) {
  header_.dwFlags |= PSH_WIZARD;
  g_refuseNextOnce = true;  // the first Next is refused; the default answers go on
  // Page 1 logs next twice, once refused and once accepted; Finish on page 2 then makes the result
  // 1.
  EXPECT_EQ(PropertySheet(&header_), 1);
  std::vector<std::string> want = {"page 1 init", "page 1 set active", "page 1 next", "page 1 next",
                                   "page 2 init", "page 2 set active", "page 2 finish"};
  EXPECT_EQ(g_log, want);
}

TEST_F(PropertySheets, UnknownPagesMakeNoSheet) {
  // No template is registered under 4711, so the sheet fails as a whole although page 1 is fine.
  pages_[1].pszTemplate = MAKEINTRESOURCE(4711);
  EXPECT_EQ(PropertySheet(&header_), -1);
  header_.nPages = 0;
  EXPECT_EQ(PropertySheet(&header_), -1);
}

}  // namespace
}  // namespace tw::testing
