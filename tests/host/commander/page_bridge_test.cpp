/*
 * Sends notices and direct calls through a commander and records what reaches the page script as
 * triples of object, command and parameter. The fixture's callback plays the page and answers
 * "ignored" each time, which shows whether a result came from the script or from the commander.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/commander/test_commander.h"
#include "core/string_map.h"

namespace tw::host {
namespace {

using testing::TTestCommander;

struct PageCall {
  std::string object, cmd, param;
  // Comparing all three members lets a test compare whole vectors, and so the number and order of
  // the calls too.
  bool operator==(const PageCall&) const = default;
};

class PageBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c.SetPageScriptCall([this](const std::string& object, const std::string& cmd, std::string& result,
                               const std::string& param) {
      calls.push_back({object, cmd, param});
      // A notice must not hand this text back: the table expects an empty result or the
      // commander's own answer, while SendToPage does return it.
      result = "ignored";
    });
    c.SetScriptObjectName("page");
  }
  std::string Notice(const std::string& name, const std::string& param) {
    std::string result;
    c.OnWorkspaceNotice(nullptr, name, result, param);
    return result;
  }
  TTestCommander c;
  std::vector<PageCall> calls;
};

TEST_F(PageBridgeTest, BlockSelectionSendsCellSelectedThenBlockCell) {
  Notice("cellselected", "A1:B2");
  EXPECT_EQ(calls, (std::vector<PageCall>{{"page", "cellselected", "A1:B2"},
                                          {"page", "statechange", "blockcell A1:B2"}}));
}

// With ctrl down, the range A1:B2 is followed by ctrlcell instead of blockcell. The list after it
// is empty because no view is focused.
TEST_F(PageBridgeTest, SingleCellAndCtrlSelections) {
  Notice("cellselected", "A1");
  c.ctrl = true;
  Notice("cellselected", "A1:B2");
  EXPECT_EQ(calls, (std::vector<PageCall>{{"page", "cellselected", "A1"},
                                          {"page", "cellselected", "A1:B2"},
                                          {"page", "statechange", "ctrlcell "}}));
}

// Names match exactly, so "editcel" and "EditCell" send nothing. The commander answers getstatus
// itself without calling the page.
TEST_F(PageBridgeTest, NoticesPassedOnOrAnswered) {
  struct Case {
    const char* name;
    const char* param;
    std::vector<PageCall> sent;
    const char* result;
  } cases[] = {
      {"statechange", "balance", {{"page", "statechange", "balance"}}, ""},
      {"mousedown", "left", {{"page", "mousedown", "left"}}, ""},
      {"editcell", "A1", {{"page", "editcell", "A1"}}, ""},
      {"clickclosebtn", "", {{"page", "clickclosebtn", ""}}, ""},
      {"editcel", "A1", {}, ""},
      {"EditCell", "A1", {}, ""},
      {"focuscell", "", {{"page", "statechange", ""}}, ""},  // no focused view: empty text
      {"rptchanged", "", {{"page", "statechange", "report "}}, ""},
      {"focusrpf", "", {{"page", "statechange", "focusrpf "}}, ""},
      {"getstatus", "initdone", {}, "false"},
      {"getstatus", "other", {}, ""},
  };
  for (const Case& k : cases) {
    // The calls pile up over a test, so each row starts from an empty list.
    calls.clear();
    EXPECT_EQ(Notice(k.name, k.param), k.result) << k.name;
    EXPECT_EQ(calls, k.sent) << k.name;
  }
  c.SetInitDone(true);
  EXPECT_EQ(Notice("getstatus", "initdone"), "true");
}

TEST_F(PageBridgeTest, SendToPageClearsTheResultAndUsesTheStoredObject) {
  std::string result = "old";
  // Without a script call set, the old result is still cleared.
  TTestCommander bare;
  bare.SendToPage("exe", "x", result);
  EXPECT_EQ(result, "");
  c.SendToPage("exe", "OpenTask a=1", result);
  EXPECT_EQ(result, "ignored");
  c.CallPageScript("other", "calljs", "p", result);
  EXPECT_EQ(calls.back(), (PageCall{"other", "calljs", "p"}));
  EXPECT_EQ(TRpBaseCommander::ScriptResultKey("o", "c", "p"), "<o><c><p>");
}

}  // namespace
}  // namespace tw::host
