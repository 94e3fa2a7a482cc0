// The script unit "Classes": string, integer and object lists, streams over files and the HTTP
// session. Each script class stands for one native object: vcl::TStringList (TStrings),
// core::TIntList, a list of script objects (TList), vcl::TStream (TStream, TFileStream) and
// server::THttpSession. Objects a constructor makes are owned by their script object.
#include "script/units/classes_unit.h"

#include <memory>
#include <vector>

#include "core/int_list.h"
#include "core/stream_funcs.h"
#include "platform/scriptengine/errors.h"
#include "platform/vcl/errors.h"
#include "platform/vcl/file_stream.h"
#include "platform/vcl/string_list.h"
#include "script/units/native_access.h"
#include "script/units/persistent_assign.h"
#include "script/units/unit_builders.h"
#include "server/http/http_session.h"

namespace tw::script {
namespace {

using se::CallContext;
using se::Value;

// ---- objects of string-list lines

// The object of a line added by a script: the native of the script object that was added, its
// unit class, and the liveness of the native's owner.
class ScriptObjectTag : public vcl::TObject {
 public:
  // A bare pointer the tag does not own: copying or freeing a tag leaves the native as it was.
  // Whether it may still be used is told by Alive and Watched together.
  void* Native = nullptr;
  // Kept because the pointer has no type: WrapLineObject needs the class to make a script object
  // of it again.
  const se::ClassInfo* Class = nullptr;
  // Weak, so a line never keeps the native's owner alive; once the owner is gone this reads as
  // expired.
  std::weak_ptr<const void> Alive;
  // Says whether Alive means anything. An empty weak pointer also reads as expired, so without
  // this flag a native that nobody watches would be taken for dead.
  bool Watched = false;
};

// A tag for the native of the object parameter; nullptr for nil or a script-only object.
vcl::TObject* NewTag(const CallContext& call, const std::string& param) {
  // Both ways to nullptr come before the allocation. A line added with nil, or with an object that
  // has no live native, is therefore a plain line without an object.
  se::ObjectData* object = call.Param(param).object();
  void* native = object ? object->LiveExternal() : nullptr;
  if (!native) return nullptr;
  // The caller owns the new tag until a list has taken it, which is why the handlers below hold it
  // in a unique_ptr in the meantime.
  auto* tag = new ScriptObjectTag;
  tag->Native = native;
  tag->Class = HostClassOf(object);
  tag->Alive = object->alive;
  tag->Watched = object->watched;
  return tag;
}

// The address by which line objects are compared: the native behind a tag, the object itself when
// the host put it there, and null for a line without one.
void* NativeOf(vcl::TObject* object) {
  auto* tag = dynamic_cast<ScriptObjectTag*>(object);
  return tag ? tag->Native : object;
}

// A line object as the target list may keep it: a tag is copied (each list owns its own); a
// foreign object is shared only with a list that does not free its objects.
vcl::TObject* ObjectFor(const vcl::TStringList& target, vcl::TObject* object) {
  if (auto* tag = dynamic_cast<ScriptObjectTag*>(object)) return new ScriptObjectTag(*tag);
  // The source list goes on holding the foreign object. If the target freed its objects too, the
  // same object would be freed twice, so there the line arrives without it.
  return target.OwnsObjects() ? nullptr : object;
}

// The script object of a line's object: nil without one or when no unit class stands for it.
Value WrapLineObject(const CallContext& call, vcl::TObject* object) {
  auto* tag = dynamic_cast<ScriptObjectTag*>(object);
  if (!tag) return Value::Object(nullptr);
  se::ObjectData owner;
  owner.alive = tag->Alive;
  owner.watched = tag->Watched;
  // The native went with its owner and the pointer dangles, so the script gets nil. Unwatched
  // natives pass, as nothing tells of their end.
  if (owner.watched && owner.alive.expired()) return Value::Object(nullptr);
  return call.NewExternalObject(tag->Native, tag->Class, {}, &owner);
}

vcl::TStringList& Lines(const CallContext& call) { return SelfNative<vcl::TStringList>(call); }

// Appends to what the target already holds; AssignLines clears first, AddStrings does not. Each
// line's object goes through ObjectFor, so two lists never hold the same tag.
void CopyLines(vcl::TStringList& target, const vcl::TStringList& source) {
  for (int i = 0; i < source.Count(); ++i)
    target.AddObject(source.Strings(i), ObjectFor(target, source.Objects(i)));
}

// Letters a to z fold to upper case; every other byte compares by value.
int CompareFolded(const vcl::TStringList& list, int index1, int index2) {
  // The result is negative, zero or positive, as CustomSort takes it. "ab" against "AC": the first
  // letters fold to 65 and 65, the second to 66 and 67, which gives -1.
  const std::string& a = list.Strings(index1);
  const std::string& b = list.Strings(index2);
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Taking the byte as unsigned puts those from 128 up after all ASCII ones; as plain char they
    // could be negative and come first. Folding to upper case also puts "_" (95) after every
    // letter, as "Z" is 90.
    auto fold = [](unsigned char ch) { return ch >= 'a' && ch <= 'z' ? ch - 32 : ch; };
    const int d = fold(static_cast<unsigned char>(a[i])) - fold(static_cast<unsigned char>(b[i]));
    if (d != 0) return d;
  }
  // The common part is equal, so the shorter line comes first: "ab" before "ABC". Lines that
  // differ only in the case of a to z compare as 0.
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// ---- the list of script objects

struct ScriptObjectList {
  // Holds references to the script objects. Nil and the same object twice are both accepted, as
  // Add and Insert look at neither.
  std::vector<Value> Items;
  void Check(int64_t index, bool insert = false) const {
    // Signed and 64 bits wide, so a negative index is compared as it is. With three items the
    // valid indexes are 0 to 2, and 3 as well when inserting; an empty list allows only an
    // insertion at 0.
    const int64_t limit = static_cast<int64_t>(Items.size()) + (insert ? 1 : 0);
    if (index < 0 || index >= limit)
      throw vcl::EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
  // Removes the item and hands it back (its reference is let go by the caller, after the list
  // is consistent again).
  Value TakeAt(int64_t index) {
    // Must come before the access, as the vector does not check its index. On a bad index the
    // exception leaves the list as it was.
    Check(index);
    // Moved out first, so the erase below shifts the later items down without letting go of this
    // one's reference.
    Value item = std::move(Items[index]);
    Items.erase(Items.begin() + index);
    return item;
  }
};

ScriptObjectList& Objects(const CallContext& call) { return SelfNative<ScriptObjectList>(call); }

// The item the integer parameter names.
Value& ItemAt(const CallContext& call, const char* param) {
  // The reference returned points into the vector and holds only until the list next grows or
  // shrinks: use it within the same handler.
  ScriptObjectList& list = Objects(call);
  const int64_t index = call.ParamInt(param);
  list.Check(index);
  return list.Items[index];
}

// Compares script objects by identity, not by the natives behind them: two script objects for one
// native count as different. Nil finds the first nil item, and the lowest index wins.
int IndexOfSame(const ScriptObjectList& list, const Value& object) {
  for (size_t i = 0; i < list.Items.size(); ++i)
    if (list.Items[i].object() == object.object()) return static_cast<int>(i);
  return -1;
}

// ---- streams

vcl::TStream& Stream(const CallContext& call) { return SelfNative<vcl::TStream>(call); }

// The script's mode constants: fmCreate is 65535 here and 0xFF00 for the platform stream.
uint16_t FileModeOf(int64_t mode) {
  // Tests the high byte only: 65535 & 0xFF00 is 0xFF00, so the script's fmCreate becomes the
  // platform's. fmOpenReadWrite (2) has a zero high byte and goes through unchanged below, with
  // any share bits in the low byte.
  if ((mode & 0xFF00) == 0xFF00) return vcl::fmCreate;
  return static_cast<uint16_t>(mode & 0xFFFF);
}

server::THttpSession& Session(const CallContext& call) {
  return SelfNative<server::THttpSession>(call);
}

// The shared pointer keeps the deleter it was made with, so the native is destroyed as its real
// type although it is held as void. The address is stored without a type: pass the pointer as the
// type the handlers later ask SelfNative for.
template <typename T>
void Own(CallContext& call, std::shared_ptr<T> native) {
  call.SetOwnedExternal(std::static_pointer_cast<void>(std::move(native)));
}

}  // namespace

void AssignLines(vcl::TStringList& target, const vcl::TStringList& source) {
  // Without this, assigning a list to itself would clear the lines before they were copied.
  if (&target == &source) return;
  target.Clear();
  CopyLines(target, source);
}

TScriptUnit_Classes::TScriptUnit_Classes() : TScriptUnit("Classes") {
  se::Unit& unit = Unit();
  // Names both classes ahead of their declarations, whose own methods take them as parameters:
  // Assign takes a TPersistent, Equals a TStrings.
  unit.AddForward("TStrings");
  unit.AddForward("TPersistent");

  se::HostClassDecl& persistent = unit.AddClass("TPersistent", "TObject");
  AddScriptMethod(persistent, "procedure Assign(Source: TPersistent); virtual;", [](CallContext& c) {
    AssignPersistent(c, "Source");
  });

  // These are the numbers scripts pass to TFileStream's constructor, where FileModeOf turns them
  // into platform modes. Change one only together with that function.
  AddScriptConstant(unit, "fmCreate", "Integer", Value(0xFFFF));
  AddScriptConstant(unit, "fmOpenRead", "Integer", Value(0));
  AddScriptConstant(unit, "fmOpenWrite", "Integer", Value(1));
  AddScriptConstant(unit, "fmOpenReadWrite", "Integer", Value(2));

  BuildIntList(unit);
  BuildObjectList(unit);
  // Added ahead of the strings and the HTTP session, whose method declarations name TStream as a
  // parameter type.
  BuildStreams(unit);
  BuildStrings(unit);
  BuildHttpSession(unit);
}

void TScriptUnit_Classes::BuildIntList(se::Unit& unit) {
  using core::TIntList;
  se::HostClassDecl& cls = unit.AddClass("TIntList");
  // Lets a script write list[i]: reading goes through Get and assigning through Put, both added
  // below.
  AddDefaultIndexProperty(cls, "Items", "Integer", "Get", "Put");
  AddScriptConstructor(unit, cls, "constructor create;", [](CallContext& c) {
    Own(c, std::make_shared<TIntList>());
  });
  AddScriptProperty(cls, "property   Count: Integer read GetCount write SetCount;");
  AddScriptMethod(cls, "function   Get(Index: Integer): Integer;", [](CallContext& c) {
    c.SetResult(SelfNative<TIntList>(c).Get(static_cast<int>(c.ParamInt("Index"))));
  });
  AddScriptMethod(cls, "procedure  Put(Index: Integer; Item: Integer);", [](CallContext& c) {
    SelfNative<TIntList>(c).Put(static_cast<int>(c.ParamInt("Index")),
                                static_cast<int>(c.ParamInt("Item")));
  });
  AddScriptMethod(cls, "function   Add(Item: Integer): Integer;", [](CallContext& c) {
    c.SetResult(SelfNative<TIntList>(c).Add(static_cast<int>(c.ParamInt("Item"))));
  });
  AddScriptMethod(cls, "function  GetCount :integer;", [](CallContext& c) {
    c.SetResult(SelfNative<TIntList>(c).Count());
  });
  AddScriptMethod(cls, "procedure SetCount(value :integer);", [](CallContext& c) {
    const int count = static_cast<int>(c.ParamInt("value"));
    if (count == 0) SelfNative<TIntList>(c).Clear();  // also lets go of the storage
    else SelfNative<TIntList>(c).SetCount(count);
  });
  // Nothing to free here: the native belongs to the script object through Own and goes with it.
  AddScriptMethod(cls, "destructor Destroy; override;", [](CallContext&) {});
}

void TScriptUnit_Classes::BuildObjectList(se::Unit& unit) {
  se::HostClassDecl& cls = unit.AddClass("TList");
  AddScriptConstructor(unit, cls, "constructor create;", [](CallContext& c) {
    Own(c, std::make_shared<ScriptObjectList>());
  });
  AddScriptMethod(cls, "function  Add(obj :TObject):Integer;", [](CallContext& c) {
    ScriptObjectList& list = Objects(c);
    list.Items.push_back(c.Param("obj"));
    // The new item's index is the size after the push less one: 0 for the first object added.
    c.SetResult(static_cast<int>(list.Items.size()) - 1);
  });
  AddScriptMethod(cls, "procedure Clear();", [](CallContext& c) {
    std::vector<Value> items;
    items.swap(Objects(c).Items);  // released after the list is consistent again
  });
  AddScriptMethod(cls, "function  Count :Integer;", [](CallContext& c) {
    c.SetResult(static_cast<int>(Objects(c).Items.size()));
  });
  AddScriptMethod(cls, "function  Delete(index :Integer):TObject;", [](CallContext& c) {
    // The result takes over the list's reference, so the object removed outlives its place in the
    // list for as long as the script holds it.
    c.SetResult(Objects(c).TakeAt(c.ParamInt("index")));
  });
  AddScriptMethod(cls, "function GetItems(Index: Integer): TObject;", [](CallContext& c) {
    c.SetResult(ItemAt(c, "Index"));
  });
  AddScriptMethod(cls, "function  IndexOf(obj :TObject):Integer;", [](CallContext& c) {
    c.SetResult(IndexOfSame(Objects(c), c.Param("obj")));
  });
  AddScriptMethod(cls, "procedure Insert(Index :integer; obj :TObject);", [](CallContext& c) {
    ScriptObjectList& list = Objects(c);
    const int64_t index = c.ParamInt("Index");
    // Passing true admits the index equal to the size, which appends: with two items, 2 is
    // accepted and 3 raises EListError before anything moves.
    list.Check(index, true);
    list.Items.insert(list.Items.begin() + index, c.Param("obj"));
  });
  AddScriptMethod(cls, "function  Remove(obj :TObject):Integer;", [](CallContext& c) {
    ScriptObjectList& list = Objects(c);
    const int index = IndexOfSame(list, c.Param("obj"));
    // Only the first match goes: removing A from A, B, A returns 0 and leaves B, A. An object not
    // in the list changes nothing and returns -1. The value TakeAt hands back is dropped here,
    // after the erase.
    if (index >= 0) list.TakeAt(index);
    c.SetResult(index);
  });
  AddScriptMethod(cls, "procedure SetItems(Index :Integer; Value :TObject);", [](CallContext& c) {
    Value& item = ItemAt(c, "Index");
    Value old = std::move(item);  // let go of after the list holds the new item
    item = c.Param("Value");
  });
  AddScriptMethod(cls, "destructor Destroy; override;", [](CallContext&) {});
  // Marks the property as the default one, so list[x] works like list.Items[x].
  AddScriptProperty(cls, "property Items[x :Integer] :TObject read GetItems write SetItems").is_default = true;
}

void TScriptUnit_Classes::BuildStreams(se::Unit& unit) {
  // The base is given by name, as TStream itself is added further down. This class adds only a
  // constructor; reading, writing and positioning are inherited.
  se::HostClassDecl& file = unit.AddClass("TFileStream", "TStream");
  AddScriptConstructor(unit, file, "create(FileName :string; mode :integer)", [](CallContext& c) {
    const uint16_t mode = FileModeOf(c.ParamInt("mode"));
    // Held as TStream before it goes to Own, because the inherited handlers ask for a vcl::TStream
    // and the address of that base is what has to be stored.
    std::shared_ptr<vcl::TStream> stream = std::make_shared<vcl::TFileStream>(c.ParamStr("FileName"), mode);
    Own(c, std::move(stream));
  });

  // No constructor is added to this class: a script makes a stream through TFileStream, or uses
  // one it is handed.
  se::HostClassDecl& cls = unit.AddClass("TStream", "TObject");
  AddScriptDestructor(cls);
  AddScriptMethod(cls, "function writeFix(const s :string; fix :integer=-1):integer;", [](CallContext& c) {
    c.SetResult(core::writeFix(Stream(c), c.ParamStr("s"), static_cast<int>(c.ParamInt("fix"))));
  });
  AddScriptMethod(cls, "function readFix(fix :integer):String;", [](CallContext& c) {
    c.SetResult(core::readFix(Stream(c), static_cast<int>(c.ParamInt("fix"))));
  });
  AddScriptMethod(cls, "procedure skipLineUtil(const what :String);", [](CallContext& c) {
    core::skipLineUtil(Stream(c), c.ParamStr("what"));
  });
  AddScriptMethod(cls, "function readLineUtil(const what :String):string;", [](CallContext& c) {
    c.SetResult(core::readLineUtil(Stream(c), c.ParamStr("what"), false));
  });
  AddScriptMethod(cls, "function writeString(const line:String):integer;", [](CallContext& c) {
    c.SetResult(core::writeString(Stream(c), c.ParamStr("line")));
  });
  AddScriptMethod(cls, "function readString :String;", [](CallContext& c) {
    c.SetResult(core::readString(Stream(c)));
  });
  AddScriptMethod(cls, "function writeLine(const line:String):integer;", [](CallContext& c) {
    c.SetResult(core::writeLine(Stream(c), c.ParamStr("line")));
  });
  AddScriptMethod(cls, "function readLine :String;", [](CallContext& c) {
    c.SetResult(core::readLine(Stream(c)));
  });
  AddScriptMethod(cls, "function GetPosition :integer;", [](CallContext& c) {
    c.SetResult(Stream(c).Position());
  });
  AddScriptMethod(cls, "procedure SetPosition(value :integer);", [](CallContext& c) {
    Stream(c).SetPosition(c.ParamInt("value"));
  });
  AddScriptMethod(cls, "function GetSize :integer;", [](CallContext& c) { c.SetResult(Stream(c).Size()); });
  AddScriptMethod(cls, "procedure SetSize(value :integer);", [](CallContext& c) {
    Stream(c).SetSize(c.ParamInt("value"));
  });
  // Assigning Position or Size calls the setter above, so "Size := 0" acts on the stream itself at
  // once.
  AddScriptProperty(cls, "property Position :integer read GetPosition write SetPosition");
  AddScriptProperty(cls, "property Size :integer read GetSize write SetSize");
}

void TScriptUnit_Classes::BuildStrings(se::Unit& unit) {
  se::HostClassDecl& cls = unit.AddClass("TStrings", "TPersistent");
  // Captures cls by reference, which holds because it is only called while this function runs. The
  // handlers it registers run later and must not capture locals that way.
  auto method = [&cls](const char* decl, se::NativeHandler handler) {
    AddScriptMethod(cls, decl, std::move(handler));
  };
  // Handlers take this by copy: they are called long after this function has returned, when a
  // reference to it would dangle.
  auto index = [](const CallContext& c, const char* name) { return static_cast<int>(c.ParamInt(name)); };
  method("procedure SetText(Text: String); virtual;", [](CallContext& c) { Lines(c).SetText(c.ParamStr("Text")); });
  method("procedure SaveToStream(Stream: TStream); virtual;", [](CallContext& c) {
    Lines(c).SaveToStream(RequiredParamNative<vcl::TStream>(c, "Stream"));
  });
  method("procedure SaveToFile(const FileName: string); virtual;", [](CallContext& c) {
    Lines(c).SaveToFile(c.ParamStr("FileName"));
  });
  method("procedure Move(CurIndex, NewIndex: Integer); virtual;", [index](CallContext& c) {
    Lines(c).Move(index(c, "CurIndex"), index(c, "NewIndex"));
  });
  method("procedure LoadFromStream(Stream: TStream); virtual;", [](CallContext& c) {
    Lines(c).LoadFromStream(RequiredParamNative<vcl::TStream>(c, "Stream"));
  });
  method("procedure LoadFromFile(const FileName: string); virtual;", [](CallContext& c) {
    Lines(c).LoadFromFile(c.ParamStr("FileName"));
  });
  method("procedure InsertObject(Index: Integer; const S: string; AObject: TObject);", [index](CallContext& c) {
    // The tag stays with the unique_ptr until InsertObject has returned, so a bad index or
    // parameter that throws frees it. The release afterwards leaves the list as its holder;
    // releasing earlier would lose the tag on an error.
    std::unique_ptr<vcl::TObject> tag(NewTag(c, "AObject"));
    Lines(c).InsertObject(index(c, "Index"), c.ParamStr("S"), tag.get());
    tag.release();
  });
  method("procedure Insert(Index: Integer; const S: string); virtual; abstract;", [index](CallContext& c) {
    Lines(c).Insert(index(c, "Index"), c.ParamStr("S"));
  });
  method("function IndexOfObject(AObject: TObject): Integer;", [](CallContext& c) {
    vcl::TStringList& lines = Lines(c);
    // Natives are compared, not script objects, so an object read back through Objects[i] is found
    // although it was wrapped anew. A null native matches the first line without an object.
    void* native = c.ParamObject("AObject");
    int found = -1;
    for (int i = 0; i < lines.Count() && found < 0; ++i)
      if (NativeOf(lines.Objects(i)) == native) found = i;
    c.SetResult(found);
  });
  method("function IndexOfName(const Name: string): Integer;", [](CallContext& c) {
    c.SetResult(Lines(c).IndexOfName(c.ParamStr("Name")));
  });
  method("function IndexOf(S: string): Integer; virtual;", [](CallContext& c) {
    c.SetResult(Lines(c).IndexOf(c.ParamStr("S")));
  });
  method("function GetText: String; virtual;", [](CallContext& c) { c.SetResult(Lines(c).Text()); });
  method("procedure Exchange(Index1, Index2: Integer); virtual;", [index](CallContext& c) {
    Lines(c).Exchange(index(c, "Index1"), index(c, "Index2"));
  });
  method("function Equals(Strings: TStrings): Boolean;", [](CallContext& c) {
    const vcl::TStringList& a = Lines(c);
    // A missing list is no error here: the pointer is tested and the answer is False, whereas
    // AddStrings demands its list.
    const vcl::TStringList* b = ParamNative<vcl::TStringList>(c, "Strings");
    bool same = b && a.Count() == b->Count();
    // Stops at the first difference. Lines compare byte for byte, so "a" and "A" differ, although
    // Sort ranks them equal. The objects of the lines are not looked at.
    for (int i = 0; same && i < a.Count(); ++i) same = a.Strings(i) == b->Strings(i);
    c.SetResult(same);
  });
  // The platform list has no update count to keep: nothing is redrawn while lines change.
  method("procedure EndUpdate;", [](CallContext& c) { Lines(c); });
  method("procedure Delete(Index: Integer); virtual; abstract;", [index](CallContext& c) {
    Lines(c).Delete(index(c, "Index"));
  });
  method("procedure Clear; virtual; abstract;", [](CallContext& c) { Lines(c).Clear(); });
  method("procedure BeginUpdate;", [](CallContext& c) { Lines(c); });
  method("procedure AddStrings(Strings: TStrings); virtual;", [](CallContext& c) {
    CopyLines(Lines(c), RequiredParamNative<vcl::TStringList>(c, "Strings"));
  });
  method("function getCount :integer;", [](CallContext& c) { c.SetResult(Lines(c).Count()); });
  // The same as Add, except that the index of the new line is not returned.
  method("procedure Append(S: string);", [](CallContext& c) { Lines(c).Add(c.ParamStr("S")); });
  method("function AddObject(S: string; AObject: TObject): Integer; virtual;", [](CallContext& c) {
    // The tag is held as in InsertObject: freed if adding throws, left to the list once it is in.
    std::unique_ptr<vcl::TObject> tag(NewTag(c, "AObject"));
    c.SetResult(Lines(c).AddObject(c.ParamStr("S"), tag.get()));
    tag.release();
  });
  method("function Add(S: string): Integer; virtual;", [](CallContext& c) {
    c.SetResult(Lines(c).Add(c.ParamStr("S")));
  });
  method("function Get(Index: Integer): string; virtual; abstract;", [index](CallContext& c) {
    c.SetResult(Lines(c).Strings(index(c, "Index")));
  });
  method("procedure Put(Index: Integer;S: string); virtual;", [index](CallContext& c) {
    Lines(c).Put(index(c, "Index"), c.ParamStr("S"));
  });
  method("procedure SetValue(Name, Value: string);", [](CallContext& c) {
    Lines(c).SetValue(c.ParamStr("Name"), c.ParamStr("Value"));
  });
  method("function GetValue(Name: string): string;", [](CallContext& c) {
    c.SetResult(Lines(c).Values(c.ParamStr("Name")));
  });
  method("procedure PutObject(Index: Integer; AObject: TObject); virtual;", [index](CallContext& c) {
    vcl::TStringList& lines = Lines(c);
    const int at = index(c, "Index");
    lines.Objects(at);  // the index error comes before a tag is made
    std::unique_ptr<vcl::TObject> tag(NewTag(c, "AObject"));
    lines.PutObject(at, tag.get());
    tag.release();
  });
  method("function GetObject(Index: Integer): TObject; virtual;", [index](CallContext& c) {
    // Gives nil for an object the host put on the line, as only tags know the class to wrap their
    // native in.
    c.SetResult(WrapLineObject(c, Lines(c).Objects(index(c, "Index"))));
  });
  method("function GetName(Index: Integer): string;", [index](CallContext& c) {
    c.SetResult(Lines(c).Names(index(c, "Index")));
  });
  method("procedure SetCommaText(Value: string);", [](CallContext& c) {
    Lines(c).SetCommaText(c.ParamStr("Value"));
  });
  method("function GetCommaText: string;", [](CallContext& c) { c.SetResult(Lines(c).CommaText()); });
  method("procedure SetCapacity(NewCapacity: Integer); virtual;", [index](CallContext& c) {
    Lines(c).SetCapacity(index(c, "NewCapacity"));
  });
  method("function GetCapacity: Integer; virtual;", [](CallContext& c) { c.SetResult(Lines(c).Capacity()); });
  AddScriptProperty(cls, "property Values[const Name: string]: string read GetValue write SetValue;");
  AddScriptProperty(cls, "property Objects[Index: Integer]: TObject read GetObject write PutObject;");
  // Names and Count have no write part, so a script can only read them.
  AddScriptProperty(cls, "property Names[Index: Integer]: string read GetName;");
  AddScriptProperty(cls, "property CommaText: string read GetCommaText write SetCommaText;");
  AddScriptProperty(cls, "property Capacity: Integer read GetCapacity write SetCapacity;");
  AddScriptProperty(cls, "property Count: Integer read GetCount;");
  AddScriptProperty(cls, "property Text: string read GetText write SetText;");
  AddDefaultIndexProperty(cls, "Strings", "String", "Get", "Put");
  AddScriptDestructor(cls);

  // Adds only its constructor, Sort and Find; the rest is inherited from TStrings, whose handlers
  // work on the same native type.
  se::HostClassDecl& list = unit.AddClass("TStringList", "TStrings");
  // As this list frees its objects, lines copied into it from a host list lose their foreign
  // objects (see ObjectFor), while tags are copied along.
  AddScriptConstructor(unit, list, "constructor create;", [](CallContext& c) {
    Own(c, std::make_shared<vcl::TStringList>(true));  // frees the tags of its lines
  });
  AddScriptMethod(list, "procedure Sort; virtual;", [](CallContext& c) { Lines(c).CustomSort(CompareFolded); });
  AddScriptMethod(list, "function Find(S: string; var Index: Integer): Boolean; virtual;", [](CallContext& c) {
    int at = 0;
    c.SetResult(Lines(c).Find(c.ParamStr("S"), &at));
    // Handlers get no reference to a var parameter, so the position is written back explicitly,
    // and that whether or not the text was found.
    c.SetParam("Index", Value(at));
  });
}

void TScriptUnit_Classes::BuildHttpSession(se::Unit& unit) {
  se::HostClassDecl& cls = unit.AddClass("THttpSession");
  AddScriptConstructor(unit, cls, "constructor create;", [](CallContext& c) {
    Own(c, std::make_shared<server::THttpSession>());
  });
  AddScriptMethod(cls, "procedure addRequestParam(const nm ,value :string);", [](CallContext& c) {
    // Fields and files gather in the session's one Request, so they are added before the page is
    // requested. Of the handlers here only clearParam empties it.
    Session(c).Request().AddField(c.ParamStr("nm"), c.ParamStr("value"));
  });
  AddScriptMethod(cls, "procedure addRequestFile(const nm , fn :string);", [](CallContext& c) {
    Session(c).Request().AddFile(c.ParamStr("nm"), c.ParamStr("fn"));
  });
  AddScriptMethod(cls, "procedure clearParam;", [](CallContext& c) { Session(c).Request().Clear(); });
  AddScriptMethod(cls, "function  requestPageStr(const aurl: string): string;", [](CallContext& c) {
    c.SetResult(Session(c).requestPageStr(c.ParamStr("aurl")));
  });
  AddScriptMethod(cls, "procedure requestPageStm(const aurl: string; const astm: TStream);", [](CallContext& c) {
    // The stream is the caller's: it is borrowed for the call, and the session's script object
    // does not come to own it.
    Session(c).requestPageStm(c.ParamStr("aurl"), RequiredParamNative<vcl::TStream>(c, "astm"));
  });
  AddScriptMethod(cls, "procedure requestPageFile(const aurl: string; const fn: string);", [](CallContext& c) {
    Session(c).requestPageFile(c.ParamStr("aurl"), c.ParamStr("fn"));  // written beside, renamed
  });
  AddScriptDestructor(cls);
}

}  // namespace tw::script
