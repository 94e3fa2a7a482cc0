// The start form against the loopback report server, answered as a person would: the cursor
// waits where the person types first, a refused log-in shows none of the texts typed and leaves
// the password selected, and a unit list of any depth from the server is offered as a tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/control/library_start.h"
#include "host/control/start_form.h"
#include "platform/text/encoding.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "platform/win/controls/view_controls.h"
#include "platform/win/win.h"
#include "support/report_server_process.h"
#include "support/temp_root.h"
#include "support/test_paths.h"
#include "ui/window_utils.h"

namespace tw::host {
namespace {

const std::string kTaskId = "{5D1F0B7A-0000-4000-8000-000000000029}.2";
constexpr int kServerField = 100, kPasswordField = 102;  // the input dialog's edits

class StartFormTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    StartLibrary();
    serverRoot_ = root() + "/server";
    auto added = tw::testing::ReportServerProcess::Run(
        {"--root", serverRoot_, "--add-task", std::string(TW_FIXTURES_DIR) + "/road"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    tw::testing::ReportServerProcess::AddUser(serverRoot_, "u1", "s3cret", "Alice");
    previous_ = win::SetAnswerProvider([this](win::Question& q) { return Answer(q); });
  }
  void TearDown() override {
    win::SetAnswerProvider(previous_);
    server_.reset();
    TempRootTest::TearDown();
  }
  // The account's units as the server lists them, one line each: id, name, type, parent.
  void ListUnits(const std::string& lines) {
    std::filesystem::create_directories(serverRoot_ + "/units/" + kTaskId);
    std::ofstream(serverRoot_ + "/units/" + kTaskId + "/u1.txt", std::ios::binary) << lines;
    server_ = std::make_unique<tw::testing::ReportServerProcess>(serverRoot_);
  }
  int Answer(win::Question& q) {
    if (q.kind == "MessageBox") {
      boxes.push_back(q.text);
      return 0;
    }
    if (!q.dialog) return 0;
    const std::string& caption = q.caption;
    if (caption == "登录报表服务器") return onLogin ? onLogin(q.dialog) : win::IDCANCEL;
    if (caption.find("单位和报表期") != std::string::npos) return onUnits ? onUnits(q.dialog) : win::IDCANCEL;
    return win::IDCANCEL;
  }
  static void Type(win::HWND dialog, int id, const std::string& text) {
    win::SetWindowText(win::GetDlgItem(dialog, id), text.c_str());
  }
  // The dialog's first child of the class.
  static win::HWND Child(win::HWND dialog, const std::string& windowClass) {
    for (win::HWND c = win::GetWindow(dialog, win::GW_CHILD); c; c = win::GetWindow(c, win::GW_HWNDNEXT))
      if (win::GetClassNameString(c) == windowClass) return c;
    return nullptr;
  }
  // Whether the field has the focus with all its text selected.
  static bool FocusedAndSelected(win::HWND dialog, int id) {
    win::HWND edit = win::GetDlgItem(dialog, id);
    win::DWORD from = 0, to = 0;
    win::SendMessage(edit, win::EM_GETSEL, reinterpret_cast<win::WPARAM>(&from), reinterpret_cast<win::LPARAM>(&to));
    return win::GetFocus() == edit && from == 0 && to == ui::GetWindowTextString(edit).size();
  }

  std::string serverRoot_;
  std::unique_ptr<tw::testing::ReportServerProcess> server_;
  win::AnswerProvider previous_;
  std::vector<std::string> boxes;
  std::function<int(win::HWND)> onLogin, onUnits;
};

TEST_F(StartFormTest, TheCursorWaitsInThePasswordAndARefusalShowsNoneOfTheTypedTexts) {
  ListUnits("U1\tOne\t0\t\n");
  // Server and account given: the password is where the person types. The password typed in
  // front of the address (a slip of the cursor) is refused without showing it; the password
  // is selected afterwards, so that typing it again replaces it.
  std::vector<bool> passwordFirst, selectedAfterRefusal;
  int round = 0;
  onLogin = [&](win::HWND dialog) {
    if (round++ == 0) {
      passwordFirst.push_back(FocusedAndSelected(dialog, kPasswordField));
      Type(dialog, kServerField, "Sesame42" + server_->url());
      Type(dialog, kPasswordField, "wrong-one");
      return win::IDOK;
    }
    selectedAfterRefusal.push_back(FocusedAndSelected(dialog, kPasswordField));
    Type(dialog, kServerField, server_->url());
    Type(dialog, kPasswordField, "s3cret");
    return win::IDOK;
  };
  onUnits = [](win::HWND) { return win::IDOK; };
  const std::string commands = RunStartForm("server=" + server_->url() + ";account=u1;bbq=202405--");
  EXPECT_EQ(passwordFirst, std::vector<bool>{true});
  EXPECT_EQ(selectedAfterRefusal, std::vector<bool>{true});
  ASSERT_EQ(boxes.size(), 1u);
  const std::string& box = boxes[0];
  EXPECT_TRUE(box.starts_with("无法登录报表服务器")) << text::GbkToUtf8(box);
  for (const char* typed : {"Sesame42", "wrong-one", "127.0.0.1"})
    EXPECT_EQ(box.find(typed), std::string::npos) << text::GbkToUtf8(box);
  EXPECT_NE(commands.find("password=s3cret;"), std::string::npos);
}

TEST_F(StartFormTest, WithoutAnAccountTheCursorWaitsThere) {
  ListUnits("");
  std::vector<bool> accountFirst;
  onLogin = [&](win::HWND dialog) {
    accountFirst.push_back(FocusedAndSelected(dialog, kServerField + 1));
    return win::IDCANCEL;
  };
  EXPECT_EQ(RunStartForm("server=" + server_->url()), "");
  EXPECT_EQ(accountFirst, std::vector<bool>{true});
}

TEST_F(StartFormTest, AUnitListChainingAHundredThousandUnitsIsOfferedAsATree) {
  // About 2 MB of reply: every unit below the one before it.
  constexpr int kUnits = 100000;
  std::string lines;
  for (int i = 0; i < kUnits; ++i)
    lines += "U" + std::to_string(i) + "\tUnit " + std::to_string(i) + "\t" + (i + 1 < kUnits ? "9" : "0") + "\t" +
             (i == 0 ? std::string() : "U" + std::to_string(i - 1)) + "\n";
  ListUnits(lines);
  onLogin = [&](win::HWND dialog) {
    Type(dialog, kPasswordField, "s3cret");
    return win::IDOK;
  };
  unsigned long long visits = 0;
  int items = 0;
  onUnits = [&](win::HWND dialog) {
    win::HWND tree = Child(dialog, win::WC_TREEVIEW);
    items = static_cast<int>(win::SendMessage(tree, win::TVM_GETCOUNT, 0, 0));
    visits = win::TreeViewRowVisits(tree);
    return win::IDOK;
  };
  const std::string deepest = "U" + std::to_string(kUnits - 1);
  const std::string commands = RunStartForm("server=" + server_->url() + ";account=u1;userid=" + deepest + ";bbq=202405--");
  EXPECT_EQ(items, kUnits);
  // Filling the tree and showing the deepest unit lists its rows a few times, not once per unit.
  EXPECT_LE(visits, 4ull * kUnits);
  EXPECT_NE(commands.find(";userid=" + deepest + ";btype=0;"), std::string::npos) << commands.substr(0, 400);
}

// The unit and period picked, the start-up downloads the unit's data unless the server answers
// that it holds none for the period: a server that cannot tell (it fails the question) leaves the
// download to the start-up, which opens the unit with the server's figures or says why it could
// not, never an empty month to submit over the ones it may hold.
TEST_F(StartFormTest, OnlyAServerThatHoldsNothingOfTheUnitHasItOpenedEmpty) {
  ListUnits("U1\t一号单位\t0\t\n");
  onLogin = [&](win::HWND dialog) {
    Type(dialog, kPasswordField, "s3cret");
    return win::IDOK;
  };
  onUnits = [&](win::HWND) { return win::IDOK; };
  const std::string defaults = "server=" + server_->url() + ";account=u1;userid=U1;bbq=202405--";
  EXPECT_EQ(RunStartForm(defaults).find("loaddata=true"), std::string::npos) << "nothing held";
  for (const char* failure : {"status=500", "busy=true"}) {
    server_->SetSwitch("client/downloaddata.do", failure);
    EXPECT_NE(RunStartForm(defaults).find(";loaddata=true"), std::string::npos) << failure;
    server_->SetSwitch("client/downloaddata.do", "clear=1");
  }
}

}  // namespace
}  // namespace tw::host
