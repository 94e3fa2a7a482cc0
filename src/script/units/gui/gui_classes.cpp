// The control classes of the unit "Gui": TImage, TRadioButton, TMemo, TCombobox, TListBox,
// TCheckListBox, TEdit, TCheckBox, TLabel, TButton and TPanel, each over a TGuiControl.
#include "platform/scriptengine/errors.h"
#include "platform/vcl/string_list.h"
#include "script/units/gui/gui_objects.h"
#include "script/units/gui/gui_unit.h"
#include "script/units/native_access.h"
#include "script/units/script_values.h"
#include "script/units/unit_builders.h"

namespace tw::script {
namespace {

using se::CallContext;
using se::Value;

// The kind is captured by value, because the handler runs when a script creates an object, long
// after this function has returned. It is the only thing that differs between the constructors of
// the classes.
void AddControlConstructor(se::Unit& unit, se::HostClassDecl& cls, TControlKind kind) {
  AddScriptConstructor(unit, cls, "constructor create(owner :TWindow);", [kind](CallContext& c) {
    AttachControl(c, TGuiControl::Make(kind, ParamControl(c, "owner")));
  });
}

// A list the control keeps, as a script TStrings that goes with the control.
Value ListValue(const CallContext& call, TGuiControl& control, vcl::TStringList& list) {
  // The list belongs to the control and is handed out without a copy. The weak pointer ties the
  // script's value to the control's life without prolonging it, so a script that holds on to a
  // list does not keep a closed control in memory.
  se::ObjectData life;
  life.alive = control.weak_from_this();
  life.watched = true;
  return NewExternalObjectValue(call, &list, "TStrings", &life);
}

// The control's list takes the texts of the given one (nil empties it).
void CopyTexts(const CallContext& call, vcl::TStringList& target) {
  // The texts are copied one by one, so the given list stays the script's own and later changes to
  // it do not reach the control.
  const vcl::TStringList* source = ParamNative<vcl::TStringList>(call, "value");
  target.Clear();
  for (int i = 0; source && i < source->Count(); ++i) target.Add((*source)[i]);
}

// The getter and setter of a control's item list, under the class's own declaration texts.
void ItemsMembers(se::HostClassDecl& cls, const char* getter, const char* setter) {
  // The texts come from the caller because the classes spell their accessors differently, while
  // the handlers are the same. The getter gives the live list: an Add on it changes the control's
  // items at once, and the window follows at its next sync.
  AddScriptMethod(cls, getter, [](CallContext& c) {
    TGuiControl& control = SelfControl(c);
    c.SetResult(ListValue(c, control, control.Items()));
  });
  AddScriptMethod(cls, setter, [](CallContext& c) {
    TGuiControl& control = SelfControl(c);
    CopyTexts(c, control.Items());
    // CopyTexts changes the list only. The sync brings the tick states and the window into line
    // without waiting for the next paint or input.
    control.SyncItems();
  });
}

// The handler asks for its parameter by the name Value, so a setter text passed in has to declare
// it under that name.
void CheckedMembers(se::HostClassDecl& cls, const char* setter) {
  AddScriptProperty(cls, "property checked :boolean read getChecked write setChecked;");
  AddScriptMethod(cls, setter, [](CallContext& c) { SelfControl(c).SetChecked(c.ParamBool("Value")); });
  AddScriptMethod(cls, "function getChecked :boolean;", [](CallContext& c) { c.SetResult(SelfControl(c).Checked()); });
}

void BuildComboBox(se::Unit& unit) {
  se::HostClassDecl& cls = unit.AddClass("TCombobox", "TWindow");
  AddScriptProperty(cls, "property style :TComboBoxStyle read getStyle write setStyle;");
  AddScriptProperty(cls, "property itmes :TStrings read getItems write setItems;");
  AddScriptProperty(cls, "property itemIndex :integer read getItemIndex write setItemIndex;");
  AddScriptMethod(cls, "procedure setStyle(value :TComboBoxStyle);", [](CallContext& c) {
    // The style travels as its number. SetComboStyle ignores numbers outside 0 to 4, and a change
    // gives the combo box a new window.
    SelfControl(c).SetComboStyle(static_cast<int>(c.ParamInt("value")));
  });
  AddScriptMethod(cls, "function getStyle :TComboBoxStyle;", [](CallContext& c) { c.SetResult(SelfControl(c).ComboStyle()); });
  ItemsMembers(cls, "function getItems :TStrings;", "procedure setItems(value :TStrings);");
  AddScriptMethod(cls, "procedure setItemIndex(value :integer);", [](CallContext& c) {
    // SetItemIndex syncs the items first, so a script can add an item and select it in the next
    // statement.
    SelfControl(c).SetItemIndex(static_cast<int>(c.ParamInt("value")));
  });
  AddScriptMethod(cls, "function getItemIndex :integer;", [](CallContext& c) { c.SetResult(SelfControl(c).ItemIndex()); });
  AddControlConstructor(unit, cls, TControlKind::ComboBox);
}

void BuildListBox(se::Unit& unit) {
  se::HostClassDecl& cls = unit.AddClass("TListBox", "TWindow");
  // ItemHeight is the list box's own height, as scripts rely on.
  AddScriptProperty(cls, "property ItemHeight :integer read GetHeight write SetHeight;");
  AddScriptMethod(cls, "function GetHeight :integer;", [](CallContext& c) { c.SetResult(SelfControl(c).Height()); });
  AddScriptMethod(cls, "procedure SetHeight(value :integer);", [](CallContext& c) {
    // ItemHeight := 200 makes the whole list box 200 pixels high and leaves its rows alone.
    SelfControl(c).SetHeight(static_cast<int>(c.ParamInt("value")));
  });
  AddScriptProperty(cls, "property Items :TStrings read GetItems write SetItems;");
  ItemsMembers(cls, "function GetItems :TStrings;", "procedure SetItems(value :TStrings);");
  AddScriptProperty(cls, "property MultiSelect :boolean read GetMultiSelect write SetMultiSelect;");
  AddScriptMethod(cls, "function GetMultiSelect :boolean;", [](CallContext& c) { c.SetResult(SelfControl(c).MultiSelect()); });
  AddScriptMethod(cls, "procedure SetMultiSelect(value :boolean);", [](CallContext& c) {
    // A change replaces the window, and the selection does not come along.
    SelfControl(c).SetMultiSelect(c.ParamBool("value"));
  });
  AddScriptProperty(cls, "property Selected[Index: Integer]: Boolean read GetSelected write SetSelected;");
  AddScriptMethod(cls, "function GetSelected(Index: Integer): Boolean;", [](CallContext& c) {
    // An index outside the items raises the list's own index error, here and in the setter.
    c.SetResult(SelfControl(c).ItemSelected(static_cast<int>(c.ParamInt("Index"))));
  });
  AddScriptMethod(cls, "procedure SetSelected(Index: Integer; Value: Boolean);", [](CallContext& c) {
    // In a single-choice list, True moves the selection to the item, and False clears it only when
    // that very item is selected.
    SelfControl(c).SetItemSelected(static_cast<int>(c.ParamInt("Index")), c.ParamBool("Value"));
  });
  AddControlConstructor(unit, cls, TControlKind::ListBox);
}

void BuildCheckListBox(se::Unit& unit) {
  se::HostClassDecl& cls = unit.AddClass("TCheckListBox", "TWindow");
  AddControlConstructor(unit, cls, TControlKind::CheckListBox);
  AddScriptProperty(cls, "property Items :TStrings read GetItems write SetItems;");
  AddScriptProperty(cls, "property Checked[index :integer] :boolean read GetChecked write SetChecked;");
  ItemsMembers(cls, "function GetItems() :TStrings;", "procedure SetItems(value :TStrings);");
  AddScriptMethod(cls, "function GetChecked(index :integer) :boolean;", [](CallContext& c) {
    // Ticks are kept by the control itself, so reading one needs no question to the window. An
    // item added since the last sync reads as not ticked.
    c.SetResult(SelfControl(c).ItemChecked(static_cast<int>(c.ParamInt("index"))));
  });
  AddScriptMethod(cls, "procedure SetChecked(index :integer; value :boolean);", [](CallContext& c) {
    SelfControl(c).SetItemChecked(static_cast<int>(c.ParamInt("index")), c.ParamBool("value"));
  });
}

void BuildMemo(se::Unit& unit) {
  se::HostClassDecl& cls = unit.AddClass("TMemo", "TWindow");
  AddScriptProperty(cls, "property lines :TStrings read getLines write setLines;");
  AddScriptMethod(cls, "procedure setLines(value :TStrings);", [](CallContext& c) {
    TGuiControl& memo = SelfControl(c);
    // Lines() first takes in what the user has typed and notes that state. After the copy the list
    // differs from the note, and so SyncLines writes the list to the window.
    CopyTexts(c, memo.Lines());
    memo.SyncLines();
  });
  AddScriptMethod(cls, "function getLines :TStrings;", [](CallContext& c) {
    TGuiControl& memo = SelfControl(c);
    // Lines() reads the window's text before the list is handed out, so the script sees what the
    // user has typed so far.
    c.SetResult(ListValue(c, memo, memo.Lines()));
  });
  AddControlConstructor(unit, cls, TControlKind::Memo);
}

// The password text itself is not kept: after password := 'abc', or even an empty text, the
// property reads "True", which tells only that the edit is masked.
void BuildEdit(se::Unit& unit) {
  se::HostClassDecl& cls = unit.AddClass("TEdit", "TWindow");
  AddScriptProperty(cls, "property password  :string read getPassword write setPassword;");
  // Any value masks the edit from then on.
  AddScriptMethod(cls, "procedure setPassword(const Value: string);", [](CallContext& c) {
    SelfControl(c).SetPasswordChar('*');
  });
  // The truth value as the text "True" or "False".
  AddScriptMethod(cls, "function getPassword :string;", [](CallContext& c) {
    c.SetResult(std::string(SelfControl(c).PasswordChar() ? "True" : "False"));
  });
  AddControlConstructor(unit, cls, TControlKind::Edit);
}

}  // namespace

// TImage, TLabel, TButton and TPanel add nothing but a constructor to TWindow. The other classes
// add members whose handlers find their control through SelfControl, so a handler can serve
// several classes.
void TScriptUnit_GUI::BuildControls(se::Unit& unit) {
  AddControlConstructor(unit, unit.AddClass("TImage", "TWindow"), TControlKind::Image);
  se::HostClassDecl& radio = unit.AddClass("TRadioButton", "TWindow");
  CheckedMembers(radio, "procedure setChecked(Value :boolean);");
  AddControlConstructor(unit, radio, TControlKind::RadioButton);
  BuildMemo(unit);
  BuildComboBox(unit);
  BuildListBox(unit);
  BuildCheckListBox(unit);
  BuildEdit(unit);
  se::HostClassDecl& check = unit.AddClass("TCheckBox", "TWindow");
  // The two classes declare the setter differently, here with a const parameter, and share the
  // handler.
  CheckedMembers(check, "procedure setChecked(const Value: boolean);");
  AddControlConstructor(unit, check, TControlKind::CheckBox);
  AddControlConstructor(unit, unit.AddClass("TLabel", "TWindow"), TControlKind::Label);
  AddControlConstructor(unit, unit.AddClass("TButton", "TWindow"), TControlKind::Button);
  AddControlConstructor(unit, unit.AddClass("TPanel", "TWindow"), TControlKind::Panel);
}

}  // namespace tw::script
