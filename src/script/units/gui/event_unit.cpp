/*
 * Declares the script classes TAddBBqDlg, TRegDlg and TAddUserDlg, whose methods let a script read
 * and change a dialog. Each method is a lambda that first gets the native state behind the script
 * object through State, then works on its fields or on the items of its window. The registration
 * dialog keeps its texts in the controls, the add-unit dialog keeps its four texts in the state
 * alone, and the period dialog stores the raw period but shows a formatted one. No dialog is
 * created here; the constructor only registers templates and declares the classes.
 */
#include "script/units/gui/event_unit.h"

#include "core/key_value.h"
#include "model/defs/report_period.h"
#include "platform/scriptengine/errors.h"
#include "platform/win/win.h"
#include "script/units/gui/event_dialogs.h"
#include "script/units/native_access.h"
#include "script/units/unit_builders.h"
#include "ui/controls/pick_edit.h"
#include "ui/window_utils.h"

namespace tw::script {
namespace {

using se::CallContext;
using namespace win;

constexpr int kMaxItemText = 10000;

// Gets the dialog state of the object a method was called on, and throws if there is none or its
// window is closed. The cast from void* is unchecked, so methods of a script class must ask for
// the state type that its objects hold.
template <typename T>
T& State(const CallContext& call) {
  void* native = call.External();
  if (!native) {
    // Without class information the message reads "The object holds no dialog state".
    const se::ClassInfo* cls = HostClassOf(call.SelfObject());
    throw se::ScriptException("The " + (cls ? cls->name : std::string("object")) + " holds no dialog state");
  }
  T& state = *static_cast<T*>(native);
  state.CheckAlive();
  return state;
}

// Strips spaces and control characters from both ends: " 01" followed by a tab gives "01", and a
// blank text gives an empty one. The unsigned casts matter because bytes from 0x80 up, as in
// Chinese text, could otherwise be negative and count as blanks.
std::string Trimmed(const std::string& s) {
  size_t begin = 0, end = s.size();
  while (begin < end && static_cast<unsigned char>(s[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(s[end - 1]) <= ' ') --end;
  return s.substr(begin, end - begin);
}

// Does no range check; CodeSegment returns nullptr for an index out of range, and the methods
// handle that.
int Index(const CallContext& c) { return static_cast<int>(c.ParamInt("i")); }

std::string ItemText(HWND dialog, int id) { return ui::GetDlgItemTextString(dialog, id, kMaxItemText); }
void SetItemText(HWND dialog, int id, const std::string& text) { ui::SetWindowTextString(GetDlgItem(dialog, id), text); }

// The inner edit of a segment holds its read-only state.
HWND SegmentEdit(HWND segment) {
  HWND edit = reinterpret_cast<HWND>(SendMessage(segment, ui::PEM_GETEDIT, 0, 0));
  return edit ? edit : segment;
}

// The segment texts and read-only states, shared by TRegDlg and TAddUserDlg.
template <typename T>
void AddSegmentMethods(se::HostClassDecl& cls) {
  // An index without a segment is ignored here, and getSubUserid returns an empty string for it.
  AddScriptMethod(cls, "procedure setSubUserid(i :integer; const value :string);", [](CallContext& c) {
    if (HWND segment = CodeSegment(State<T>(c).IpEdit(), Index(c))) ui::SetWindowTextString(segment, c.ParamStr("value"));
  });
  AddScriptMethod(cls, "function  getSubUserid(i :integer):string;", [](CallContext& c) {
    HWND segment = CodeSegment(State<T>(c).IpEdit(), Index(c));
    c.SetResult(segment ? ui::GetWindowTextString(segment).substr(0, kMaxItemText) : std::string());
  });
}

template <typename T>
void AddSegmentLockMethods(se::HostClassDecl& cls) {
  AddScriptMethod(cls, "procedure setCanModifySubUserid(i :integer; value:boolean);", [](CallContext& c) {
    // The sense is reversed: a value of true clears the read-only state.
    if (HWND segment = CodeSegment(State<T>(c).IpEdit(), Index(c)))
      SendMessage(segment, EM_SETREADONLY, c.ParamBool("value") ? FALSE : TRUE, 0);
  });
  AddScriptMethod(cls, "function  isCanModifySubUserid(i :integer):boolean;", [](CallContext& c) {
    HWND segment = CodeSegment(State<T>(c).IpEdit(), Index(c));
    // An index without a segment reports true, the same as an editable one.
    c.SetResult(!segment || !ui::HasWindowStyle(SegmentEdit(segment), ES_READONLY));
  });
}

void ShowItems(HWND dialog, std::initializer_list<int> ids, bool show) {
  for (int id : ids) ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE);
}

void BuildAddBbq(se::Unit& unit) {
  se::HostClassDecl& cls = unit.AddClass("TAddBBqDlg");
  AddScriptMethod(cls, "procedure setBBQ(const value :string);", [](CallContext& c) {
    TAddBBqDlgState& state = State<TAddBBqDlgState>(c);
    state.Bbq = c.ParamStr("value");
    // Only the display text goes to the read-only item. getBBQ returns the stored string, so a
    // script gets back exactly what it set.
    SetItemText(state.Dialog(), 1000, state.Period->GetDisplayBbq(state.Bbq, state.Kind));
  });
  AddScriptMethod(cls, "function getBBQ():string;", [](CallContext& c) { c.SetResult(State<TAddBBqDlgState>(c).Bbq); });
}

void BuildReg(se::Unit& unit) {
  se::HostClassDecl& cls = unit.AddClass("TRegDlg");
  using S = TRegDlgState;
  AddSegmentMethods<S>(cls);
  AddScriptMethod(cls, "procedure setCanModifyUpid(value :boolean);", [](CallContext& c) {
    S& state = State<S>(c);
    // The flag is kept beside the control's own state because isCanModifyUpid answers from it
    // without asking the window.
    state.CanModifyUpid = c.ParamBool("value");
    SendDlgItemMessage(state.Dialog(), 40201, EM_SETREADONLY, state.CanModifyUpid ? FALSE : TRUE, 0);
  });
  AddScriptMethod(cls, "procedure setCanModifyRegType(value :boolean);", [](CallContext& c) {
    S& state = State<S>(c);
    state.CanModifyRegType = c.ParamBool("value");
    EnableWindow(GetDlgItem(state.Dialog(), 40205), state.CanModifyRegType);
    EnableWindow(GetDlgItem(state.Dialog(), 40204), state.CanModifyRegType);
  });
  AddSegmentLockMethods<S>(cls);
  AddScriptMethod(cls, "function  isCanModifyUpid :boolean;", [](CallContext& c) { c.SetResult(State<S>(c).CanModifyUpid); });
  AddScriptMethod(cls, "function  isCanModifyRegType :boolean;", [](CallContext& c) {
    c.SetResult(State<S>(c).CanModifyRegType);
  });
  AddScriptMethod(cls, "procedure setregType(const value :string);", [](CallContext& c) {
    // "9" selects 40204, the summary unit; any other value, even an empty one, selects 40205, the
    // base-level unit.
    CheckRadioButton(State<S>(c).Dialog(), 40204, 40205, c.ParamStr("value") == "9" ? 40204 : 40205);
  });
  AddScriptMethod(cls, "function  getregType():string; ", [](CallContext& c) {
    HWND dialog = State<S>(c).Dialog();
    // Reads back "9" or "0", or an empty string while neither button is checked.
    c.SetResult(std::string(IsDlgButtonChecked(dialog, 40204) == BST_CHECKED   ? "9"
                            : IsDlgButtonChecked(dialog, 40205) == BST_CHECKED ? "0"
                                                                               : ""));
  });
  AddScriptMethod(cls, "procedure setusername(const value :string);", [](CallContext& c) {
    SetItemText(State<S>(c).Dialog(), 40203, c.ParamStr("value"));
  });
  AddScriptMethod(cls, "function  getusername():string;", [](CallContext& c) { c.SetResult(ItemText(State<S>(c).Dialog(), 40203)); });
  AddScriptMethod(cls, "procedure setuserid(const value :string);", [](CallContext& c) {
    // Codes are trimmed both when set and when read, so blanks typed by the user don't reach the
    // script either. The user name above is passed unchanged.
    SetItemText(State<S>(c).Dialog(), 40202, Trimmed(c.ParamStr("value")));
  });
  AddScriptMethod(cls, "function  getuserid():string;", [](CallContext& c) {
    c.SetResult(Trimmed(ItemText(State<S>(c).Dialog(), 40202)));
  });
  AddScriptMethod(cls, "procedure setUpid(const value :string);", [](CallContext& c) {
    SetItemText(State<S>(c).Dialog(), 40201, Trimmed(c.ParamStr("value")));
  });
  AddScriptMethod(cls, "function  getUpid():string;", [](CallContext& c) {
    c.SetResult(Trimmed(ItemText(State<S>(c).Dialog(), 40201)));
  });
  AddScriptMethod(cls, "procedure setInitOption(const option:string);", [](CallContext& c) {
    HWND dialog = State<S>(c).Dialog();
    const std::string option = c.ParamStr("option");
    // One variable serves all the keys, so it may be used only after LoadBoolParam returns true;
    // otherwise that group keeps its visibility. Labels are switched together with their fields.
    bool v = false;
    if (core::LoadBoolParam(option, "regtype.visible", &v)) ShowItems(dialog, {40204, 40205, 40207, 40208}, v);
    if (core::LoadBoolParam(option, "upid.visible", &v)) {
      ShowItems(dialog, {40201, 41201}, v);
      // The hint works the other way round: "upid.visible" set to false hides the edit and its
      // label and shows 40209.
      ShowItems(dialog, {40209}, !v);
    }
    if (core::LoadBoolParam(option, "userid.visible", &v)) ShowItems(dialog, {40202, 41202}, v);
    if (core::LoadBoolParam(option, "username.visible", &v)) ShowItems(dialog, {40203, 41203}, v);
    if (core::LoadBoolParam(option, "password.visible", &v)) ShowItems(dialog, {40206}, v);
    if (core::LoadBoolParam(option, "regpc.visible", &v)) ShowItems(dialog, {40211, 40210}, v);
  });
}

void BuildAddUser(se::Unit& unit) {
  se::HostClassDecl& cls = unit.AddClass("TAddUserDlg");
  using S = TAddUserDlgState;
  AddSegmentMethods<S>(cls);
  AddSegmentLockMethods<S>(cls);
  // One row makes a setter and getter pair for a string of the state. These methods don't touch
  // the dialog's controls.
  struct Field {
    const char* setter;
    const char* getter;
    std::string S::*member;
  };
  const Field fields[] = {
      {"procedure setUserType(const value :string);", "function  getUserType():string;", &S::UserType},
      {"procedure setUserName(const value :string);", "function  getUserName():string;", &S::UserName},
      {"procedure setUserId(const value :string);", "function  getUserId():string;", &S::UserId},
      {"procedure setUpid(const value :string);", "function getUpid():string;", &S::Upid}};
  for (const Field& f : fields) {
    // The member pointer is captured by value because the lambda runs long after this function's
    // local table is gone.
    AddScriptMethod(cls, f.setter, [m = f.member](CallContext& c) { State<S>(c).*m = c.ParamStr("value"); });
    AddScriptMethod(cls, f.getter, [m = f.member](CallContext& c) { c.SetResult(State<S>(c).*m); });
  }
}

}  // namespace

TScriptUnit_EventClass::TScriptUnit_EventClass() : TScriptUnit("Event") {
  // The dialogs' templates are there for whatever program code shows them.
  RegisterEventDialogTemplates();
  se::Unit& unit = Unit();
  BuildAddBbq(unit);
  BuildReg(unit);
  BuildAddUser(unit);
}

}  // namespace tw::script
