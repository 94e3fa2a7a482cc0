// The script unit "Gui": its types, TScriptForm, TForm, TWindow and the unit's functions. The
// control classes are in gui_classes.cpp. Every script object of these classes stands for a
// TGuiControl and follows its life (gui_objects.h).
#include "script/units/gui/gui_unit.h"

#include "core/key_value.h"
#include "platform/scriptengine/errors.h"
#include "platform/win/win.h"
#include "script/units/gui/gui_objects.h"
#include "script/units/gui/script_form.h"
#include "script/units/native_access.h"
#include "script/units/script_values.h"
#include "script/units/unit_builders.h"
#include "ui/canvas.h"
#include "ui/dialogs/file_dialogs.h"
#include "ui/dialogs/input_dialog.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/draw_helpers.h"
#include "ui/window_utils.h"
#include "ui/win_canvas.h"

namespace tw::script {
namespace {

using se::CallContext;
using se::Value;

// SelfControl runs first, so a control that is gone raises there before the cast is tried. The
// cast is needed because TForm's constructor makes a plain TGuiControl: it reports IsForm() too,
// but is no TScriptForm.
TScriptForm& SelfForm(const CallContext& call) {
  auto* form = dynamic_cast<TScriptForm*>(&SelfControl(call));
  if (!form) throw se::ScriptException("Invalid class typecast");
  return *form;
}

// The script's HWND is a synonym of integer, so a handle travels as a number. setParent makes the
// reverse trip through intptr_t.
Value HandleValue(win::HWND hwnd) { return Value(static_cast<int64_t>(reinterpret_cast<intptr_t>(hwnd))); }

// Reads the control's own style bit. IsWindowVisible would also require the parents to be visible,
// so a button already shown on a form that is still hidden would wrongly read as invisible to the
// script.
bool OwnVisibleFlag(const TGuiControl& control) { return ui::HasWindowStyle(control.Handle(), win::WS_VISIBLE); }

// A script form's control by name as the accessor's class: nil when no control has the name,
// "Invalid class typecast" when it is of another kind.
void FoundControl(CallContext& call, TControlKind kind, const char* className) {
  TGuiControl* control = SelfForm(call).FindControl(call.ParamStr("nm"));
  // Kinds are compared exactly: getEdit with the name of a memo raises, though both hold text.
  // Otherwise the script object would offer members of a class the control does not stand for.
  if (control && control->Kind() != kind) throw se::ScriptException("Invalid class typecast");
  call.SetResult(ControlValue(call, control, className));
}

// The control that has the focus, when it lies in the form.
TGuiControl* FocusedControlOf(TGuiControl& form) {
  // Climbs from the focused window through its parents, because the focus may sit in an inner
  // window that is no TGuiControl itself. The loop ends at the form, so focus on the form alone
  // gives nullptr.
  for (win::HWND h = win::GetFocus(); h && h != form.Handle(); h = win::GetParent(h)) {
    auto* control = dynamic_cast<TGuiControl*>(ui::TWindow::FromHandle(h));
    // The climb can also start in another window of the program, so a control found on the way
    // counts only when it lies under this form.
    if (control && ui::IsAncestorWindow(form.Handle(), h)) return control;
  }
  return nullptr;
}

// A filter list for the file dialogs. A text that holds NUL separators already is one; the "|"
// form (description|pattern|description|pattern) is cut into its pieces.
std::string FilterList(const std::string& exts) {
  if (exts.empty() || exts.find('\0') != std::string::npos) return exts;
  std::vector<std::string> pieces;
  core::CutStrToList(exts, "|", &pieces);
  std::string list;
  // Each piece ends in one NUL and the list in one more, the form the Windows file dialogs expect.
  // "Text|*.txt" becomes Text, NUL, *.txt, NUL, NUL.
  for (const std::string& piece : pieces) {
    list += piece;
    list += '\0';
  }
  list += '\0';
  return list;
}

}  // namespace

// Fills the unit once, at construction. BuildTypes goes first because the classes after it use its
// names in their declarations.
TScriptUnit_GUI::TScriptUnit_GUI() : TScriptUnit("Gui") {
  se::Unit& unit = Unit();
  unit.AddDependency("Classes");
  unit.AddDependency("Graphics");
  BuildTypes(unit);
  BuildScriptForm(unit);
  BuildControls(unit);
  BuildForm(unit);
  BuildProgressBar(unit);
  BuildWindow(unit);
  BuildFunctions(unit);
}

void TScriptUnit_GUI::BuildTypes(se::Unit& unit) {
  // TWindow itself is added only in BuildWindow, while the synonym below, the parent of TForm and
  // several parameters and results name it earlier; the forward covers them.
  unit.AddForward("TWindow");
  AddScriptSynonym(unit, "HWND", "integer");
  AddScriptSynonym(unit, "TWinControl", "TWindow");
  AddScriptSynonym(unit, "TWinCanvas", "TCanvas");
  // The order fixes the ordinals: csDropDown is 0, csSimple 1, csDropDownList 2 and the
  // owner-drawn pair 3 and 4, the numbers TGuiControl::SetComboStyle takes. Reordering the names
  // would change the style a script gets.
  AddScriptEnumeration(unit,
                       "TComboBoxStyle=(csDropDown, csSimple, csDropDownList, csOwnerDrawFixed,csOwnerDrawVariable);");
}

void TScriptUnit_GUI::BuildScriptForm(se::Unit& unit) {
  se::HostClassDecl& cls = unit.AddClass("TScriptForm", "TForm");
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  method("function waitcmd :string;", [](CallContext& c) { c.SetResult(SelfForm(c).WaitCmd()); });
  method("procedure showModal;", [](CallContext& c) { SelfForm(c).ShowModal(); });
  struct Accessor {
    const char* decl;
    TControlKind kind;
    const char* className;
  };
  // Each row ties a declaration to the kind FoundControl insists on and the class the result is
  // given. The three must agree, since the class decides which members the script can use on the
  // control.
  const Accessor accessors[] = {
      {"function getLabel(const nm :string):TLabel;", TControlKind::Label, "TLabel"},
      {"function getComboBox(const nm :string):TCombobox;", TControlKind::ComboBox, "TCombobox"},
      {"function getListBox(const nm :string):TListBox;", TControlKind::ListBox, "TListBox"},
      {"function getCheckListBox(const nm :string):TCheckListBox;", TControlKind::CheckListBox, "TCheckListBox"},
      {"function getPanel(const nm :string):TPanel;", TControlKind::Panel, "TPanel"},
      {"function getEdit(const nm :string):TEdit;", TControlKind::Edit, "TEdit"},
      {"function getMemo(const nm :string):TMemo;", TControlKind::Memo, "TMemo"},
      {"function getProgressBar(const nm :string):TProgressBar;", TControlKind::ProgressBar, "TProgressBar"},
      {"function getRadioButton(const nm :string):TRadioButton;", TControlKind::RadioButton, "TRadioButton"},
      {"function getImage(const nm :string):TImage;", TControlKind::Image, "TImage"},
      {"function getCheckBox(const nm :string):TCheckBox;", TControlKind::CheckBox, "TCheckBox"},
      {"function getButton(const nm :string):TButton;", TControlKind::Button, "TButton"}};
  // The handlers run long after this function has returned and the array is gone, so each one
  // captures copies of its row's kind and class name instead of a reference to the row.
  for (const Accessor& a : accessors)
    method(a.decl, [kind = a.kind, name = std::string(a.className)](CallContext& c) {
      FoundControl(c, kind, name.c_str());
    });
  method("procedure loadFromString(const s :string);", [](CallContext& c) { SelfForm(c).LoadFromString(c.ParamStr("s")); });
  method("procedure loadFromFile(const fn :string);", [](CallContext& c) { SelfForm(c).LoadFromFile(c.ParamStr("fn")); });
  method("function peekcmd(timeout :integer; removeit :boolean) :string;", [](CallContext& c) {
    c.SetResult(SelfForm(c).PeekCmd(static_cast<int>(c.ParamInt("timeout")), c.ParamBool("removeit")));
  });
  AddScriptConstructor(unit, cls, "constructor create;", [](CallContext& c) { AttachControl(c, TScriptForm::Make()); });
}

void TScriptUnit_GUI::BuildForm(se::Unit& unit) {
  se::HostClassDecl& cls = unit.AddClass("TForm", "TWindow");
  AddScriptMethod(cls, "procedure setActiveControl(value :TWindow);", [](CallContext& c) {
    TGuiControl& form = SelfControl(c);
    TGuiControl* control = ParamControl(c, "value");
    // Focus is moved only to a window inside this form; a control of another form raises.
    // Assigning nil passes both tests and leaves the focus where it is.
    if (control && !ui::IsAncestorWindow(form.Handle(), control->Handle()))
      throw se::ScriptException("Cannot focus a disabled or invisible window");
    if (control) control->SetFocus();
  });
  AddScriptMethod(cls, "function getActiveControl :TWindow;", [](CallContext& c) {
    // The object is made as a TWindow whatever the control's kind, because the property is
    // declared with that type. It is nil when the focus lies outside the form's controls.
    c.SetResult(ControlValue(c, FocusedControlOf(SelfControl(c)), "TWindow"));
  });
  AddScriptMethod(cls, "procedure show;", [](CallContext& c) {
    TGuiControl& form = SelfControl(c);
    form.SetVisible(true);
    // Activation comes after showing, so that the keyboard does not go to a form the user cannot
    // see yet.
    win::SetActiveWindow(form.Handle());
  });
  AddScriptMethod(cls, "procedure hide;", [](CallContext& c) { SelfControl(c).SetVisible(false); });
  AddScriptProperty(cls, "property activeControl :TWindow read getActiveControl write setActiveControl;");
  // MakeForm takes no owner, so AttachControl makes the script object the form's holder, and the
  // form goes with it. It starts hidden; the script has to call show.
  AddScriptConstructor(unit, cls, "constructor create;", [](CallContext& c) { AttachControl(c, TGuiControl::MakeForm()); });
}

void TScriptUnit_GUI::BuildProgressBar(se::Unit& unit) {
  se::HostClassDecl& cls = unit.AddClass("TProgressBar", "TWindow");
  // The properties are declared ahead of the getters and setters they name. The link is by name,
  // so renaming a method below means changing its property here as well.
  for (const char* decl : {"property min :integer read getMin write setMin;",
                           "property max :integer read getMax write setMax;",
                           "property position :integer read getPosition write setPosition;",
                           "property step :integer read getStep write setStep;"})
    AddScriptProperty(cls, decl);
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  // The setters of this class all call their parameter "value", so one reader serves them. It
  // captures nothing and is copied into each handler, which outlives this function.
  auto value = [](const CallContext& c) { return static_cast<int>(c.ParamInt("value")); };
  // The step is kept in the control object and is 10 until a script sets it. setStep only stores
  // the number and does not move the bar.
  method("function  getStep :integer;", [](CallContext& c) { c.SetResult(SelfControl(c).Step()); });
  method("procedure setStep(value :integer);", [value](CallContext& c) { SelfControl(c).SetStep(value(c)); });
  method("function  getMin :integer;", [](CallContext& c) { c.SetResult(SelfControl(c).ProgressMin()); });
  method("procedure setMin(value :integer);", [value](CallContext& c) {
    TGuiControl& bar = SelfControl(c);
    // The control takes its range as a pair, so the end that is not being set is read back first.
    // On a bar of 0 to 100, setMin(10) calls SetProgressRange(10, 100).
    bar.SetProgressRange(value(c), bar.ProgressMax());
  });
  method("function  getMax :integer;", [](CallContext& c) { c.SetResult(SelfControl(c).ProgressMax()); });
  method("procedure setMax(value :integer);", [value](CallContext& c) {
    TGuiControl& bar = SelfControl(c);
    // The counterpart of setMin: the minimum is kept. On a bar of 10 to 100, setMax(50) calls
    // SetProgressRange(10, 50).
    bar.SetProgressRange(bar.ProgressMin(), value(c));
  });
  method("function  getPosition :integer;", [](CallContext& c) { c.SetResult(SelfControl(c).Position()); });
  method("procedure setPosition(value :integer);", [value](CallContext& c) { SelfControl(c).SetPosition(value(c)); });
  method("procedure StepIt;", [](CallContext& c) { SelfControl(c).StepIt(); });
  AddScriptConstructor(unit, cls, "constructor create(owner :TWindow);", [](CallContext& c) {
    // A nil owner arrives as nullptr and gives a bar that belongs to the script object. With an
    // owner the bar is placed in it and the script object merely follows it.
    AttachControl(c, TGuiControl::Make(TControlKind::ProgressBar, ParamControl(c, "owner")));
  });
}

void TScriptUnit_GUI::BuildWindow(se::Unit& unit) {
  // TForm and TProgressBar name this class as their parent, so a change to a member here reaches
  // them too.
  se::HostClassDecl& cls = unit.AddClass("TWindow", "TObject");
  // handle has no write part: a script may read it and pass it on, but cannot replace the window
  // behind a control.
  for (const char* decl : {"property text :string read getText write setText;",
                           "property visible :boolean read getVisible write setVisible;",
                           "property enabled :boolean read getEnabled write setEnabled;",
                           "property parent :HWND read getParent write setParent;",
                           "property handle :HWND read getHandle;",
                           "property height :integer read getHeight write setHeight;",
                           "property width :integer read getWidth write setWidth;",
                           "property top  :integer read getTop write setTop;",
                           "property left :integer read getLeft write setLeft;"})
    AddScriptProperty(cls, decl);
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  auto number = [](const CallContext& c) { return static_cast<int>(c.ParamInt("Value")); };
  method("procedure setParent(const Value: HWND);", [](CallContext& c) {
    TGuiControl& control = SelfControl(c);
    auto parent = reinterpret_cast<win::HWND>(static_cast<intptr_t>(c.ParamInt("Value")));
    // The number comes from the script, so it is checked before anything changes; a refused handle
    // leaves both the recorded and the real parent as they were. 0 skips the check and clears the
    // recorded parent.
    if (parent && !win::IsWindow(parent)) throw se::ScriptException("Invalid window handle");
    // getParent answers from this field and does not ask the window. A control that was only
    // placed in its owner by Make therefore reads 0.
    control.ParentWindow = parent;
    control.SetParentHandle(parent);
  });
  method("procedure setWidth(const Value: integer);", [number](CallContext& c) { SelfControl(c).SetWidth(number(c)); });
  method("procedure setVisible(const Value: boolean);", [](CallContext& c) { SelfControl(c).SetVisible(c.ParamBool("Value")); });
  method("procedure setTop(const Value: integer);", [number](CallContext& c) { SelfControl(c).SetTop(number(c)); });
  method("procedure setText(const Value: string);", [](CallContext& c) {
    // The text goes straight into the window. A memo's line list catches up at the next access,
    // when SelfControl calls SyncLines.
    ui::SetWindowTextString(SelfControl(c).Handle(), c.ParamStr("Value"));
  });
  method("procedure setLeft(const Value: integer);", [number](CallContext& c) { SelfControl(c).SetLeft(number(c)); });
  method("procedure setHeight(const Value: integer);", [number](CallContext& c) { SelfControl(c).SetHeight(number(c)); });
  method("procedure setEnabled(const Value: boolean);", [](CallContext& c) { SelfControl(c).SetEnabled(c.ParamBool("Value")); });
  method("function getWidth: integer;", [](CallContext& c) { c.SetResult(SelfControl(c).Width()); });
  method("function getVisible: boolean;", [](CallContext& c) { c.SetResult(OwnVisibleFlag(SelfControl(c))); });
  method("function getTop: integer;", [](CallContext& c) { c.SetResult(SelfControl(c).Top()); });
  method("function getText: string;", [](CallContext& c) { c.SetResult(ui::GetWindowTextString(SelfControl(c).Handle())); });
  method("function getParent: HWND;", [](CallContext& c) { c.SetResult(HandleValue(SelfControl(c).ParentWindow)); });
  method("function getLeft: integer;", [](CallContext& c) { c.SetResult(SelfControl(c).Left()); });
  method("function getHeight: integer;", [](CallContext& c) { c.SetResult(SelfControl(c).Height()); });
  method("function getHandle: HWND;", [](CallContext& c) { c.SetResult(HandleValue(SelfControl(c).Handle())); });
  method("function getEnabled: boolean;", [](CallContext& c) { c.SetResult(SelfControl(c).GetEnabled()); });
  method("function getCanvas :TCanvas;", [](CallContext& c) {
    TGuiControl& control = SelfControl(c);
    // Only forms offer a canvas. Other controls answer nil without raising, so a script has to
    // test the result before drawing.
    if (!control.IsForm()) {
      c.SetResult(Value::Object(nullptr));
      return;
    }
    se::ObjectData life;
    // The canvas is reached through the control, so its script object watches the control's life:
    // once the control is gone, using the canvas raises instead of following a dangling pointer.
    life.alive = control.weak_from_this();
    life.watched = true;
    c.SetResult(NewExternalObjectValue(c, static_cast<ui::TCanvas*>(control.Canvas()), "TCanvas", &life));
  });
  AddScriptProperty(cls, "property canvas :TCanvas read getCanvas;");
  // Destroying a control that is already gone (its owner went first) does nothing.
  AddScriptDestructor(cls, [](CallContext& c) {
    // SelfControl is not used here because its CheckAlive raises when the window was destroyed,
    // and destroying the object has to work then too.
    se::ObjectData* self = c.SelfObject();
    // The expiry test comes before the pointer is used, since a watched pointer does not keep its
    // control alive. It is tied to watched because a weak reference that was never set also counts
    // as expired.
    if (!self || !self->external || (self->watched && self->alive.expired())) return;
    // For an owned control, Free makes the owner drop it with everything it owns. For one without
    // an owner it does nothing; that control goes when its last holder lets go of the shared
    // pointer.
    static_cast<TGuiControl*>(self->external)->Free();
  });
}

void TScriptUnit_GUI::BuildFunctions(se::Unit& unit) {
  // Handles the messages already waiting, so event handlers can run inside this call, before the
  // script's next statement.
  unit.AddFunction("ProcessMessages", {}, "", [](CallContext&) { ui::ProcessPendingMessages(); });
  AddScriptFunction(unit, "function SelectDir(Caption: string;Root: String; var Directory: string;initFolder:String): Boolean;",
                    [](CallContext& c) {
                      std::string folder;
                      const bool chosen = ui::BrowseForFolder(win::GetActiveWindow(), c.ParamStr("Caption"),
                                                              c.ParamStr("Root"), c.ParamStr("initFolder"), &folder);
                      // Directory is written in both cases: cancelling empties it, and whatever
                      // the script had in it is lost. InputQuery below differs and keeps its
                      // variable on cancel.
                      c.SetParam("Directory", chosen ? folder : std::string());
                      c.SetResult(chosen);
                    });
  AddScriptFunction(unit, "function InputQuery(const ACaption, APrompt: string; var Value: string): Boolean;",
                    [](CallContext& c) {
                      // The dialog works on a list of values in place. The script's current Value
                      // goes in as the single entry.
                      std::vector<std::string> values{c.ParamStr("Value")};
                      const bool ok = ui::ShowInputDialog(nullptr, c.ParamStr("ACaption"), c.ParamStr("APrompt"), {}, {},
                                                          values);
                      // Written back only after confirmation. The test for an empty list guards
                      // front(), which is undefined on an empty vector.
                      if (ok && !values.empty()) c.SetParam("Value", values.front());
                      c.SetResult(ok);
                    });
  AddScriptFunction(unit, "function areyouSure(const s :string):boolean;",
                    [](CallContext& c) { c.SetResult(ui::ConfirmYesNo(c.ParamStr("s"), nullptr)); });
  AddScriptFunction(unit, "procedure showWarning(const s :string);", [](CallContext& c) { ui::ShowWarning(c.ParamStr("s")); });
  AddScriptFunction(unit, "procedure showError(const s :string);", [](CallContext& c) { ui::ShowErrorText(c.ParamStr("s")); });
  AddScriptFunction(unit, "procedure showInfo(const s :string);", [](CallContext& c) { ui::ShowInformation(c.ParamStr("s")); });
  AddScriptFunction(unit, "function  getSaveFileName(initPath:string;Exts:string;defExt:string;InitFile:String):String;",
                    [](CallContext& c) {
                      std::string name;
                      // Exts may come in either form FilterList knows. What the call itself
                      // returns is not used: the script sees only the name, which starts out
                      // empty.
                      ui::PromptSaveFileName(win::GetActiveWindow(), c.ParamStr("initPath"), FilterList(c.ParamStr("Exts")),
                                             c.ParamStr("defExt"), c.ParamStr("InitFile"), "", &name);
                      c.SetResult(name);
                    });
  AddScriptFunction(unit, "function  getOpenFileName(initPath:string;Exts:string):String;", [](CallContext& c) {
    std::string name;
    // Unlike the save function, this one takes no default extension or initial file name from the
    // script; the filter is converted in the same way.
    ui::PromptOpenFileName(win::GetActiveWindow(), c.ParamStr("initPath"), FilterList(c.ParamStr("Exts")), &name, "");
    c.SetResult(name);
  });
  AddScriptFunction(unit, "function  HmToXs(hm:Integer;IsHorz:Boolean):Integer;", [](CallContext& c) {
    // The number is passed on unscaled, so a script gives whole millimetres, and fractions cannot
    // be expressed because the parameter is an integer.
    c.SetResult(ui::MillimetresToPixels(static_cast<double>(c.ParamInt("hm")), c.ParamBool("IsHorz")));
  });
}

}  // namespace tw::script
