// The check-digit dialog: the typing filter, completion at the check length, confirmation only
// of values the formula gives back, and formulas that fail.
#include "view/dialogs/auto_check_edit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/interfaced_object.h"
#include "platform/win/win.h"
#include "support/model_interface_stubs.h"
#include "ui/window_utils.h"

namespace tw::view {
namespace {

using namespace win;

// The information table's formulas, as the dialog uses them: CHK("v") gives the first six
// characters of v and the sum of their digits modulo 10; ECHO gives v, NUL nothing, ERRV the
// error value; a formula holding BAD does not compile.
class CheckReport : public core::TMyInterfacedObject, public tw::testing::IReportStub {
 public:
  CheckReport() : TMyInterfacedObject(true) {}
  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }
  core::TMyInterfacedObject* GetImplementingObject() override { return this; }
  std::string ZzToHz(const std::string& exp) override {
    if (exp.find("BAD") != std::string::npos) throw core::Exception("表达式错误:" + exp);
    return exp == "EMPTY" ? std::string() : "HZ" + exp;
  }
  std::string calcHzExp(const std::string& hz) override {
    const std::string exp = hz.substr(2);
    const size_t open = exp.find("(\""), close = exp.rfind("\")");
    const std::string value = open == std::string::npos ? exp : exp.substr(open + 2, close - open - 2);
    if (exp.rfind("NUL", 0) == 0) return "";
    if (exp.rfind("ERRV", 0) == 0) return "ERR";
    if (exp.rfind("CHK", 0) != 0) return value;
    const std::string head = value.substr(0, 6);
    int sum = 0;
    for (char c : head) sum += c >= '0' && c <= '9' ? c - '0' : 0;
    return head + std::to_string(sum % 10);
  }
};

class CheckTask : public core::TMyInterfacedObject, public tw::testing::ITaskStub {
 public:
  CheckTask() : TMyInterfacedObject(true) {}
  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }
  core::TMyInterfacedObject* GetImplementingObject() override { return this; }
  core::Ref<model::IReport> getXxb() override { return core::MakeRef<CheckReport>(); }
};

class AutoCheckTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetAnswerProvider(nullptr);
    PumpMessages();
  }
  // Shows the dialog; each round gets the edit box and answers a button.
  std::string Run(int length, const std::string& value, const std::string& formula,
                  std::vector<std::function<int(HWND edit)>> rounds) {
    size_t round = 0;
    SetAnswerProvider([&](Question& q) {
      if (q.kind == "MessageBox") {
        messages.push_back(q.text);
        return IDOK;
      }
      return round < rounds.size() ? rounds[round++](GetDlgItem(q.dialog, 101)) : IDCANCEL;
    });
    std::string result;
    ShowAutoCheckEdit(length, value, formula, result, core::MakeRef<CheckTask>());
    return result;
  }
  static void Type(HWND edit, const std::string& keys) {
    for (char c : keys) SendMessage(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
  }
  static std::string Text(HWND edit) { return ui::GetWindowTextString(edit); }

  std::vector<std::string> messages;
};

TEST_F(AutoCheckTest, CompletesAtTheCheckLengthAndLimitsTyping) {
  std::vector<std::string> seen;
  const std::string result = Run(6, "", "CHK(self())", {[&](HWND edit) {
    Type(edit, "12345");
    seen.push_back(Text(edit));
    Type(edit, "6");
    seen.push_back(Text(edit));  // 1+2+3+4+5+6 = 21
    Type(edit, "7x");
    seen.push_back(Text(edit));  // full: dropped
    SendMessage(edit, EM_SETSEL, 0, -1);
    Type(edit, "9");
    seen.push_back(Text(edit));  // over a selection
    ui::SetWindowTextString(edit, "123456");
    return IDOK;
  }});
  EXPECT_EQ(seen, (std::vector<std::string>{"12345", "1234561", "1234561", "9"}));
  EXPECT_EQ(result, "1234561");
  EXPECT_TRUE(messages.empty());
}

TEST_F(AutoCheckTest, TypingFilter) {
  struct Case {
    int length;
    const char* start;
    const char* keys;
    const char* text;
  };
  const Case cases[] = {
      {8, "", "a1-b 中", "A1B"},
      {2, "", "abcd", "ABC"},     // the limit is the check length + 1
      {0, "", "a", "A"},          // an empty field takes one character
      {0, "Z", "a", "Z"},
      {0, "Z", "\b", ""},
      {3, "AB.", ".", "AB.."},
  };
  for (const Case& c : cases) {
    std::string text;
    Run(c.length, c.start, "ECHO(self())", {[&](HWND edit) {
      SendMessage(edit, EM_SETSEL, 99, 99);
      Type(edit, c.keys);
      text = Text(edit);
      return IDCANCEL;
    }});
    EXPECT_EQ(text, c.text) << c.keys;
  }
}

TEST_F(AutoCheckTest, OkTakesOnlyCheckedValues) {
  struct Case {
    const char* formula;
    const char* value;
    const char* typed;      // replaces the field's text before OK
    const char* refusal;    // the message of the first OK, '' when it passes
  };
  const Case cases[] = {
      {"CHK(self())", "", "1234562", "校验不正确,可能校验位不正确,请核实!"},
      {"ECHO(self())", "", " 12", "输入值不合法,输入值首位是空格,请核实!"},
      {"ECHO(self())", "", "12 ", "输入值不合法,输入值末位是空格,请核实!"},
      {"NUL(self())", "", "12", "校验不正确,可能校验位不正确,请核实!"},
      {"NUL(self())", "", "", ""},
      {"BAD(self())", "", "12", "表达式错误:BAD(\"12\")"},
      // The error value never completes a text and never passes, not even as typed.
      {"ERRV(self())", "", "ERR", "校验不正确,可能校验位不正确,请核实!"},
      {"EMPTY", "", "XY", ""},
  };
  for (const Case& c : cases) {
    messages.clear();
    const std::string result = Run(99, c.value, c.formula, {
        [&](HWND edit) {
          ui::SetWindowTextString(edit, c.typed);
          return IDOK;
        },
        [](HWND) { return IDCANCEL; },
    });
    if (*c.refusal) {
      EXPECT_EQ(messages, std::vector<std::string>{c.refusal}) << c.formula << " " << c.typed;
      EXPECT_EQ(result, c.value);
    } else {
      EXPECT_TRUE(messages.empty()) << c.formula;
      EXPECT_EQ(result, c.typed);
    }
  }
}

TEST_F(AutoCheckTest, FailingFormulasLeaveTheTextAsTyped) {
  for (const char* formula : {"BAD(self())", "ERRV(self())", "NUL(self())"}) {
    std::string text;
    Run(3, "", formula, {[&](HWND edit) {
      Type(edit, "123");
      text = Text(edit);
      return IDCANCEL;
    }});
    EXPECT_EQ(text, "123") << formula;
  }
}

TEST_F(AutoCheckTest, CancelGivesBackTheValue) {
  const std::string result = Run(6, "123456", "CHK(self())", {[](HWND edit) {
    EXPECT_EQ(Text(edit), "1234561");  // completed when shown
    Type(edit, "\b\b");
    return IDCANCEL;
  }});
  EXPECT_EQ(result, "123456");
}

}  // namespace
}  // namespace tw::view
