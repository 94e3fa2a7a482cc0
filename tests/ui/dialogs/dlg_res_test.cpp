/*
 * Runs a small dialog from a registered template to its end, with a scripted answer provider
 * pressing the buttons, and checks what ShowModal returns and which hooks ran. The fixture
 * registers the template before each test, because the dialog finds it by name. Provider, hooks
 * and close query act while ShowModal runs, so what they see is gathered in locals and in the
 * dialog object and compared after it returns.
 */
#include "ui/dialogs/dlg_res.h"

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/win/win.h"
#include "support/gbk_print.h"
#include "ui/ui_fixture.h"

using namespace win;

namespace tw::ui {
namespace {

constexpr int kApply = 100;

void RegisterSample() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.cx = 160;
  t.cy = 60;
  t.caption = "样例";
  // OK carries BS_DEFPUSHBUTTON, which is why a run without a provider ends in IDOK. The kApply
  // button does not close the dialog, so a press on it just runs DoCommand.
  t.items = {{"BUTTON", "确定", IDOK, BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 10, 40, 50, 14},
             {"BUTTON", "取消", IDCANCEL, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 70, 40, 50, 14},
             {"BUTTON", "应用", kApply, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 10, 10, 50, 14}};
  RegisterDialogTemplate("SAMPLEDLG", t);
}

// Records what reaches its hooks; "apply" raises when asked to.
class SampleDialog : public TModalDlg {
 public:
  explicit SampleDialog(bool applyRaises) : TModalDlg(nullptr, "SAMPLEDLG"), applyRaises_(applyRaises) {}
  std::vector<std::string> seen;

 protected:
  void DoInitDialog() override { seen.push_back("init"); }
  void DoCommand(int, int id, HWND) override {
    if (id != kApply) return;
    // Recorded before the throw, so a press that raises still counts: kApply, kApply, IDOK with
    // raising on gives init, apply, apply, destroy.
    seen.push_back("apply");
    if (applyRaises_) throw std::runtime_error("apply failed");
  }
  void DoDestroy() override { seen.push_back("destroy"); }

 private:
  bool applyRaises_;
};

class ModalDlgTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    RegisterSample();
  }
};

struct ModalCase {
  const char* name;
  bool provider;               // false: no answer provider (the default button is pressed)
  std::deque<int> presses;
  bool applyRaises;
  INT_PTR expected;
  std::vector<std::string> seen;
};

TEST_F(ModalDlgTest, RunsTheTemplateModallyThroughTheObjectsHooks) {
  const ModalCase cases[] = {
      {"no provider takes the default button", false, {}, false, IDOK, {"init", "destroy"}},
      {"apply then cancel", true, {kApply, IDCANCEL}, false, IDCANCEL, {"init", "apply", "destroy"}},
      {"close box", true, {kAnswerCloseBox}, false, IDCANCEL, {"init", "destroy"}},
      {"a raising hook leaves the dialog usable", true, {kApply, kApply, IDOK}, true, IDOK,
       {"init", "apply", "apply", "destroy"}},
  };
  for (const ModalCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::deque<int> presses = c.presses;
    HWND shown = nullptr;
    if (c.provider)
      SetAnswerProvider([&](Question& q) {
        if (q.kind != "Dialog" || q.text != "SAMPLEDLG" || presses.empty()) return 0;
        shown = q.dialog;
        EXPECT_GBK_EQ(q.caption, "样例");
        // One press per call: the dialog asks again as long as it stays open, so {kApply,
        // IDCANCEL} takes two calls.
        int next = presses.front();
        presses.pop_front();
        return next;
      });
    else
      SetAnswerProvider(nullptr);
    SampleDialog dialog(c.applyRaises);
    EXPECT_EQ(dialog.ShowModal(), c.expected);
    EXPECT_EQ(dialog.seen, c.seen);
    EXPECT_TRUE(presses.empty());
    // Without a provider nothing sets the handle; otherwise the window must be gone once ShowModal
    // has returned.
    if (shown) {
      EXPECT_FALSE(IsWindow(shown));
    }
  }
}

TEST_F(ModalDlgTest, ACloseQueryKeepsTheDialogOpen) {
  int asked = 0;
  // Answers OK, OK, Cancel. The query refuses the first two and lets the third through, so the
  // result is the third answer, not the first.
  SetAnswerProvider([&](Question&) { return ++asked < 3 ? IDOK : IDCANCEL; });
  SampleDialog dialog(false);
  int queries = 0;
  dialog.OnCloseQuery = [&](bool& mayClose) { mayClose = ++queries > 2; };
  EXPECT_EQ(dialog.ShowModal(), IDCANCEL);
  EXPECT_EQ(queries, 3);
}

TEST_F(ModalDlgTest, NoTemplateAnswersMinusOne) {
  // No template is registered under this name, and -1 cannot be mistaken for a button's id.
  TModalDlg dialog(nullptr, "NOSUCHDLG");
  EXPECT_EQ(dialog.ShowModal(), -1);
}

}  // namespace
}  // namespace tw::ui
