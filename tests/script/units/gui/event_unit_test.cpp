// The unit "Event": scripts read and change the states of dialogs made from templates 306, 300
// and 307, handed to them as parameters; an instance over no state raises.
#include "script/units/gui/event_unit.h"

#include <gtest/gtest.h>

#include "model/defs/report_period.h"
#include "platform/win/win.h"
#include "script/script_engine.h"
#include "script/units/gui/event_dialogs.h"
#include "support/temp_root.h"
#include "ui/controls/pick_edit.h"
#include "ui/window_utils.h"
#include "../unit_script.h"

namespace tw::script {
namespace {

using namespace win;
using testing::Notes;
using testing::RunUnitScript;
using NoteList = std::vector<std::string>;

// Checks dialog states from both sides: a state object is made in C++, a script procedure gets it
// as its parameter d and changes it, and the tests then look at the script's notes and at the real
// controls of the dialog. Work does the round trip of compiling, binding the parameter and
// calling. The state lives in the test and not in Work, so what one call sets is still there for
// the next, and the order of the calls within a test matters.
class EventUnitTest : public tw::testing::TempRootTest {
 protected:
  // Runs procedure Work(d: <className>) of the script with the state as d; answers the notes.
  NoteList Work(const std::string& body, void* state, const std::string& className) {
    testing::RegisterTestKit();
    // The list of notes is shared between runs, so it is emptied here; otherwise a call would also
    // answer the notes of the one before.
    Notes().clear();
    TScriptEngine engine;
    // The ASSERT_ macros of GoogleTest return without a value and cannot stand in a function that
    // answers a list, hence EXPECT here and the plain null check on work below.
    EXPECT_TRUE(engine.Compile("procedure Work(d: " + className + ");\nbegin\n" + body + "\nend;\nbegin end."))
        << engine.MessagesText();
    // This runs only the empty main block; the body under test runs later, in RunScriptEvent.
    engine.Run();
    TScriptMethod* work = engine.GetMethod("Work");
    EXPECT_NE(work, nullptr);
    if (!work) return {};
    // The state travels as a bare void pointer, so nothing checks that className is its real type:
    // the caller must pass a matching pair. The name "d" must equal the parameter name in the
    // source compiled above.
    work->SetObjectParam("d", state, className);
    try {
      work->RunScriptEvent();
    } catch (const std::exception& e) {
      // An exception becomes the last note, after those made before it, so a test can compare both
      // in one list.
      Notes().push_back(std::string("raised: ") + e.what());
    }
    return Notes();
  }

  // Reads the control's own style bit. IsWindowVisible would also ask whether the parent windows
  // are visible, and so depend on the dialog being shown.
  static bool Visible(HWND dialog, int id) { return (GetWindowLongPtr(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0; }
};

TEST_F(EventUnitTest, RegistrationDialogState) {
  TRegDlgState state(nullptr, {2, 2, 3});
  HWND dialog = state.Dialog();
  // Only an exact "9" reads back as "9" here; the empty text and "09" read as "0".
  struct Case {
    const char* value;
    const char* checked;
  } types[] = {{"9", "9"}, {"0", "0"}, {"", "0"}, {"09", "0"}};
  for (const Case& c : types)
    EXPECT_EQ(Work(std::string("d.setregType('") + c.value + "'); Note(d.getregType);", &state, "TRegDlg"),
              NoteList{c.checked})
        << c.value;
  // The two codes come back without their outer blanks, while the name keeps them. Index 7 lies
  // past the three parts given to the state: reading it answers an empty text, and writing it does
  // nothing and raises nothing, or a "raised: " note would follow.
  EXPECT_EQ(Work("d.setuserid('  11 ');  d.setUpid(' 01 '); d.setusername(' 名称 ');\n"
                 "Note('[' + d.getuserid + '][' + d.getUpid + '][' + d.getusername + ']');\n"
                 "d.setSubUserid(1, '22'); Note(d.getSubUserid(1) + '|' + d.getSubUserid(7) + '|');\n"
                 "d.setSubUserid(7, 'x');",
                 &state, "TRegDlg"),
            (NoteList{"[11][01][ 名称 ]", "22||"}));
  // Read-only switches and flags.
  EXPECT_EQ(Work("d.setCanModifyUpid(False); d.setCanModifyRegType(False); d.setCanModifySubUserid(1, False);\n"
                 "Note(BoolToStr(d.isCanModifyUpid, True) + BoolToStr(d.isCanModifyRegType, True) +\n"
                 "  BoolToStr(d.isCanModifySubUserid(1), True) + BoolToStr(d.isCanModifySubUserid(0), True) +\n"
                 "  BoolToStr(d.isCanModifySubUserid(9), True));",
                 &state, "TRegDlg"),
            NoteList{"FalseFalseFalseTrueTrue"});
  // The two switches work differently: the parent code's edit becomes read-only, whereas control
  // 40204 is disabled. A read-only edit can still take the focus, which is why typing into it is
  // tried next.
  EXPECT_TRUE(ui::HasWindowStyle(GetDlgItem(dialog, 40201), ES_READONLY));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 40204)));
  // The parent-code edit no longer takes typing.
  SetFocus(GetDlgItem(dialog, 40201));
  InjectText("7");
  // Messages are pumped before the text is read, so that the typed "7" has had its chance to
  // arrive; "01" is still the text set by the earlier script.
  PumpMessages();
  EXPECT_EQ(ui::GetDlgItemTextString(dialog, 40201, 100), "01");
  // Options show and hide their groups; absent keys leave theirs.
  EXPECT_FALSE(Visible(dialog, 40209));
  // The options are key=value pairs parted by semicolons. Control 40209 is hidden just before this
  // call, so its appearing shows that a true value brings controls up and not merely leaves them.
  Work("d.setInitOption('UPID.visible=false;password.visible=false;regpc.visible=true');", &state, "TRegDlg");
  EXPECT_FALSE(Visible(dialog, 40201));
  EXPECT_FALSE(Visible(dialog, 41201));
  EXPECT_TRUE(Visible(dialog, 40209));
  EXPECT_FALSE(Visible(dialog, 40206));
  EXPECT_TRUE(Visible(dialog, 40210));
  EXPECT_TRUE(Visible(dialog, 40202));
  EXPECT_TRUE(Visible(dialog, 40204));
  // A value of 0 hides just as false does. 40202 and 40204 were still visible after the first
  // options, so this call is what hides them.
  Work("d.setInitOption('regtype.visible=false;userid.visible=0;username.visible=false');", &state, "TRegDlg");
  for (int id : {40204, 40205, 40207, 40208, 40202, 41202, 40203, 41203}) EXPECT_FALSE(Visible(dialog, id)) << id;
}

TEST_F(EventUnitTest, AddUnitAndAddPeriodStates) {
  TAddUserDlgState user(nullptr, {3, 3});
  EXPECT_EQ(Work("d.setUpid('0'); d.setUserId('001'); d.setUserName('甲'); d.setUserType('9');\n"
                 "Note(d.getUpid + d.getUserId + d.getUserName + d.getUserType);\n"
                 "d.setSubUserid(0, '123'); d.setCanModifySubUserid(0, False);\n"
                 "Note(d.getSubUserid(0) + BoolToStr(d.isCanModifySubUserid(0), True) + BoolToStr(d.isCanModifySubUserid(1), True));",
                 &user, "TAddUserDlg"),
            (NoteList{"0001甲9", "123FalseTrue"}));
  EXPECT_EQ(user.UserName, "甲");
  TAddBBqDlgState period(nullptr, 1);
  EXPECT_EQ(Work("d.setBBQ('20240300'); Note(d.getBBQ);", &period, "TAddBBqDlg"), NoteList{"20240300"});
  // The edit shows the period's display text, not the raw code 20240300 that getBBQ answers.
  EXPECT_EQ(ui::GetDlgItemTextString(period.Dialog(), 1000, 100), period.Period->GetDisplayBbq("20240300", 1));
  // Without this, the comparison above would also pass if both texts were empty.
  EXPECT_FALSE(ui::GetDlgItemTextString(period.Dialog(), 1000, 100).empty());
}

TEST_F(EventUnitTest, InstancesWithoutStateRaiseAndNoConstructorExists) {
  struct Case {
    const char* cls;
    const char* call;
  } cases[] = {{"TRegDlg", "d.getuserid"}, {"TAddUserDlg", "d.getUpid"}, {"TAddBBqDlg", "d.getBBQ"}};
  for (const Case& c : cases) {
    // Create stands outside the try, so making the instance must succeed; it is the first getter
    // that raises, because no state was bound to the object.
    auto run = RunUnitScript(std::string("var d: ") + c.cls + "; begin d := " + c.cls + ".Create; try Note(" + c.call +
                             "); except on E: Exception do Note(E.Message); end; end.");
    ASSERT_EQ(run.notes.size(), 1u) << run.messages;
    EXPECT_EQ(run.notes[0], std::string("The ") + c.cls + " holds no dialog state");
  }
  // The unit's templates are in the table once the units are made.
  struct Template {
    int id;
    const char* caption;
  } templates[] = {{300, "添加单位"}, {306, "任务注册信息"}, {307, "新增报表期"}};
  for (const Template& t : templates) {
    const DialogTemplate* found = FindDialogTemplate(MAKEINTRESOURCE(t.id));
    ASSERT_NE(found, nullptr) << t.id;
    EXPECT_EQ(found->caption, t.caption);
  }
  TRegDlgState state(nullptr, {2});
  // Here the state object is still alive and only its window is gone, a different case from an
  // instance without state. The error leaves the script, so RunScriptEvent puts the method's name
  // and a line break before it, and Work adds "raised: ".
  DestroyWindow(state.Dialog());
  EXPECT_EQ(Work("Note(d.getuserid);", &state, "TRegDlg"), NoteList{"raised: 运行脚本事件(Work)出现异常：\r\n"
                                                                     "The dialog of this state has been closed"});
}

}  // namespace
}  // namespace tw::script
