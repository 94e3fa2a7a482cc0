// The unit "ExClasses" and its database classes. Script objects made by a constructor own
// their native object; data sets that a connection makes belong to the connection, and fields
// to their data set's field list: script objects over them raise once their owner let go.
// Free (the destructor, also declared as "free") frees the native object once; an object its
// owner freed raises on every use.
#include "script/units/exclasses/exclasses_unit.h"

#include "platform/db/database.h"
#include "platform/scriptengine/errors.h"
#include "platform/text/gbk.h"
#include "script/units/exclasses/ado_objects.h"
#include "script/units/exclasses/field_values.h"
#include "script/units/native_access.h"
#include "script/units/script_values.h"
#include "script/units/unit_builders.h"

namespace tw::script {
namespace {

using se::CallContext;
using se::Value;

// Turns the script object's untyped native pointer back into a T. The static_cast checks nothing,
// so a handler must ask for the type that its class's constructor or NewExternalObjectValue
// stored. A null pointer means that the object was freed through the script object itself; the
// message then names the script class, or "object" where no host class is found.
template <typename T>
T& Native(const CallContext& call) {
  void* native = call.External();  // raises once an owner let the object go
  if (!native) {
    const se::ClassInfo* cls = HostClassOf(call.SelfObject());
    throw se::ScriptException("The " + (cls ? cls->name : std::string("object")) + " has been freed");
  }
  return *static_cast<T*>(native);
}

TAdoDatasetObj& Dataset(const CallContext& c) { return Native<TAdoDatasetObj>(c); }
TADODataBaseObj& Connection(const CallContext& c) { return Native<TADODataBaseObj>(c); }

// A field object holds a data set and a column index, not a value. The value is fetched through
// the data set on each call, so the same script field can give another value after the data set
// has moved to another record.
db::Value FieldValue(const CallContext& c) {
  TFieldObj& f = Native<TFieldObj>(c);
  return f.Dataset->FieldValue(f.Index);
}

void SetFieldValue(const CallContext& c, db::Value value) {
  TFieldObj& f = Native<TFieldObj>(c);
  f.Dataset->SetFieldValue(f.Index, std::move(value));
}

// Describes an owner that a script object depends on without keeping it alive: alive is a weak
// reference, which FreeOnce tests with expired(). Since watched is set even for a null owner, an
// object given an empty owner counts as let go from the start.
se::ObjectData LifeOf(const std::shared_ptr<const void>& owner) {
  se::ObjectData life;
  life.alive = owner;
  life.watched = true;
  return life;
}

// Ties the field object to the data set's field list rather than to the data set itself, so a
// field taken before the list was dropped raises afterwards even if the data set is still there.
Value FieldObject(const CallContext& c, TAdoDatasetObj& dataset, int index) {
  const se::ObjectData life = LifeOf(dataset.FieldsLife());
  return NewExternalObjectValue(c, &dataset.Field(index), "TDBField", &life);
}

// A data set the connection owns, as a script object that follows it.
Value OwnedDatasetObject(const CallContext& c, const std::shared_ptr<TAdoDatasetObj>& dataset) {
  const se::ObjectData life = LifeOf(dataset);
  return NewExternalObjectValue(c, dataset.get(), "TADODataset", &life);
}

// The field a variant chooses: a number (or a Boolean, which fails as a number) is a position,
// anything else a name.
int ChosenField(const CallContext& c, TAdoDatasetObj& dataset) {
  Value index = c.Param("index");
  // A variant passed by reference is followed one step first; with its kind still Ref it would
  // miss the number test and be looked up as a name.
  if (index.kind() == se::VK::Ref && index.ref_target()) index = *index.ref_target();
  if (index.kind() == se::VK::Int || index.kind() == se::VK::Bool) {
    // The Boolean is spelled out so that parsing fails on it and the message can show it: 'True'
    // is not a valid integer value. The integer 2 becomes "2" and parses back to position 2, while
    // a variant holding the text "2" does not come here and is looked up as a field name.
    const std::string text = index.kind() == se::VK::Bool ? (index.bool_raw() ? "True" : "False") : index.AsString();
    int64_t position = 0;
    if (!se::ParseIntegerText(text, position)) se::RaiseConvertError("'" + text + "' is not a valid integer value");
    // The column is fetched and dropped; the call only puts the position through Column's own
    // lookup before it is handed back.
    dataset.Column(static_cast<int>(position));
    return static_cast<int>(position);
  }
  return dataset.FieldIndex(index.AsString());
}

// Frees a data set's or connection's native object once; later calls do nothing.
template <typename T, typename Before>
void FreeOnce(CallContext& c, Before before) {
  se::ObjectData* self = c.SelfObject();
  // Nothing is left to free when the native pointer is null or the watched owner has expired. In
  // the second case external may still hold the old address, so it must not reach the closing
  // step.
  if (!self || !self->external || (self->watched && self->alive.expired())) return;
  // The closing step needs the native object, so it runs before ReleaseExternal. If it raises, the
  // object is not released and a later call tries again.
  before(*static_cast<T*>(self->external));
  self->ReleaseExternal();
}

// Closes the data set, releases the script object's hold on it and then has the connection drop
// its own. The connection is kept in a shared_ptr across the release, because the data set that
// referred to it may be gone by the time Detach is called. A data set without a connection skips
// that last step.
void FreeDataset(CallContext& c) {
  TAdoDatasetObj* freed = nullptr;
  std::shared_ptr<TADODataBaseObj> connection;
  FreeOnce<TAdoDatasetObj>(c, [&](TAdoDatasetObj& d) {
    d.Close();
    freed = &d;
    connection = d.ConnectionObj();
  });
  // A data set of the connection goes with this; the pointer is only compared.
  if (connection) connection->Detach(freed);
}

void FreeConnection(CallContext& c) {
  FreeOnce<TADODataBaseObj>(c, [](TADODataBaseObj& connection) { connection.Close(); });
}

}  // namespace

// TDBField is added before the data set methods that return it, and TADODataSet before the
// connection methods that return it.
TScriptUnit_ADO::TScriptUnit_ADO() : TScriptUnit("ExClasses") {
  se::Unit& unit = Unit();
  BuildField(unit);
  BuildDataset(unit);
  BuildConnection(unit);
  BuildWorkbook(unit);
}

// Declares the field class. The typed getters and setters differ only in the conversion they put
// around FieldValue and SetFieldValue, so AsInteger parses the text of a text field and gives 0
// for a null one. The parameter names in the handlers repeat the spelling of their declaration,
// and the properties at the end only name these methods as readers and writers.
void TScriptUnit_ADO::BuildField(se::Unit& unit) {
  se::HostClassDecl& cls = unit.AddClass("TDBField");
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  method("procedure SetValue(value :Variant);", [](CallContext& c) { SetFieldValue(c, FromVariant(c.Param("value"))); });
  method("function GetValue :variant;", [](CallContext& c) { c.SetResult(VariantOf(FieldValue(c))); });
  method("procedure SetValueStr(Value: String);", [](CallContext& c) { SetFieldValue(c, db::Value::Text(c.ParamStr("Value"))); });
  method("function GetValueStr :String;", [](CallContext& c) { c.SetResult(FieldValue(c).AsText()); });
  method("procedure SetInteger(value :integer);", [](CallContext& c) { SetFieldValue(c, db::Value::Int(c.ParamInt("value"))); });
  method("function GetInteger: integer;", [](CallContext& c) { c.SetResult(IntegerOf(FieldValue(c))); });
  method("procedure SetFloat(Value :float);", [](CallContext& c) { SetFieldValue(c, db::Value::Real(c.ParamFloat("Value"))); });
  method("function GetFloat:Float;", [](CallContext& c) { c.SetResult(FloatOf(FieldValue(c))); });
  // A DateTime reaches the handler as a float number of days and is stored as text, so the data
  // set receives "yyyy-mm-dd hh:nn:ss" and not a number.
  method("procedure SetDateTime(Value :DateTime);", [](CallContext& c) { SetFieldValue(c, FromDateTime(c.ParamFloat("Value"))); });
  method("function GetDateTime :DateTime;", [](CallContext& c) { c.SetResult(DateTimeOf(FieldValue(c))); });
  method("function IsNull: Boolean;", [](CallContext& c) { c.SetResult(FieldValue(c).IsNull()); });
  method("function DataType: integer;", [](CallContext& c) {
    // Type, size and name come from the column's description, not from a value, so a null field
    // answers them too.
    TFieldObj& f = Native<TFieldObj>(c);
    c.SetResult(f.Dataset->Column(f.Index).type);
  });
  method("function DataSize: integer;", [](CallContext& c) {
    TFieldObj& f = Native<TFieldObj>(c);
    c.SetResult(f.Dataset->Column(f.Index).size);
  });
  method("function FieldName: String;", [](CallContext& c) {
    TFieldObj& f = Native<TFieldObj>(c);
    c.SetResult(f.Dataset->Column(f.Index).name);
  });
  for (const char* decl : {"property Value: Variant read GetValue write SetValue;",
                           "property AsString: string read GetValueStr write SetValueStr;",
                           "property AsInteger: Integer read GetInteger write SetInteger;",
                           "property AsFloat: Float read GetFloat write SetFloat;",
                           "property AsDateTime: DateTime read GetDateTime write SetDateTime;"})
    AddScriptProperty(cls, decl);
}

// Declares the data set class. Navigation, editing and closing pass straight to the native object,
// while the field access forms near the end share ChosenField and so accept a position or a name.
// Free and the destructor share FreeDataset, so whichever runs second finds nothing to do.
void TScriptUnit_ADO::BuildDataset(se::Unit& unit) {
  se::HostClassDecl& cls = unit.AddClass("TADODataSet");
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  AddScriptConstructor(unit, cls, "create;", [](CallContext& c) { c.SetOwnedExternal(std::make_shared<TAdoDatasetObj>()); });
  method("procedure free;override;", FreeDataset);
  AddScriptDestructor(cls, FreeDataset);
  method("procedure Open;", [](CallContext& c) { Dataset(c).Open(); });
  method("function First:boolean;", [](CallContext& c) { c.SetResult(Dataset(c).First()); });
  method("function Next:boolean;", [](CallContext& c) { c.SetResult(Dataset(c).Next()); });
  method("function FieldByName(FieldName :String):TDBField;", [](CallContext& c) {
    TAdoDatasetObj& d = Dataset(c);
    c.SetResult(FieldObject(c, d, d.FieldIndex(c.ParamStr("FieldName"))));
  });
  method("function Eof:boolean;", [](CallContext& c) { c.SetResult(Dataset(c).Eof()); });
  method("function Last :boolean;", [](CallContext& c) { c.SetResult(Dataset(c).Last()); });
  method("procedure Close;", [](CallContext& c) { Dataset(c).Close(); });
  method("procedure Edit;", [](CallContext& c) { Dataset(c).Edit(); });
  method("procedure Insert;", [](CallContext& c) { Dataset(c).Insert(); });
  method("procedure Post;", [](CallContext& c) { Dataset(c).Post(); });
  method("procedure Cancel;", [](CallContext& c) { Dataset(c).Cancel(); });
  method("procedure Delete;", [](CallContext& c) { Dataset(c).Delete(); });
  // Only the text is stored; the handler neither opens the data set nor touches rows it already
  // holds.
  method("procedure SetSQL(sSQL :String);", [](CallContext& c) { Dataset(c).Sql = c.ParamStr("sSQL"); });
  method("function GetSQL :String;", [](CallContext& c) { c.SetResult(Dataset(c).Sql); });
  method("procedure SetConnection(Value: TObject);", [](CallContext& c) {
    TAdoDatasetObj& d = Dataset(c);
    se::ObjectData* object = c.Param("Value").object();
    // The class name is tested before the cast because the native pointer is untyped: a data set
    // passed here would otherwise be read as a connection.
    const se::ClassInfo* cls = HostClassOf(object);
    if (!cls || !text::AnsiSameText(cls->name, "TADOConnection"))
      throw se::ScriptException("SetConnection needs a TADOConnection object");
    auto* connection = static_cast<TADODataBaseObj*>(object->LiveExternal());
    if (!connection) throw se::ScriptException("The TADOConnection has been freed");
    // shared_from_this needs the connection to be held by a shared_ptr already, which the script
    // constructor sees to with make_shared.
    d.SetConnection(connection->shared_from_this());
  });
  method("function RecordCount: integer;", [](CallContext& c) { c.SetResult(Dataset(c).RecordCount()); });
  // The value of the field at the index becomes the given field's value.
  method("procedure SetField(index: integer; Value: TDBField);", [](CallContext& c) {
    TAdoDatasetObj& d = Dataset(c);
    auto* source = ParamNative<TFieldObj>(c, "Value");
    if (!source) throw se::ScriptException("\"Value\" is nil");
    // The value is read through the source field's own data set, so the two fields may belong to
    // different data sets.
    d.SetFieldValue(static_cast<int>(c.ParamInt("index")), source->Dataset->FieldValue(source->Index));
  });
  method("function GetField(index: integer):TDBField;", [](CallContext& c) {
    c.SetResult(FieldObject(c, Dataset(c), static_cast<int>(c.ParamInt("index"))));
  });
  method("function FieldCount :integer;", [](CallContext& c) { c.SetResult(Dataset(c).FieldCount()); });
  method("function GetHTMLCombo(Selected: String):string", [](CallContext& c) {
    TAdoDatasetObj& d = Dataset(c);
    const std::string selected = c.ParamStr("Selected");
    std::string html;
    // Starts at the current record, not the first, and leaves the data set at its end, so a second
    // call without going back gives an empty string. Entries come from the first column; with rows
    // A and B and the argument B, only the entry for B is marked as selected, and a repeated B
    // would be marked again.
    while (!d.Eof()) {
      const std::string text = d.FieldValue(0).AsText();
      html += (text == selected ? "<OPTION SELECTED>" : "<OPTION>") + text + "</OPTION>";
      d.Next();
    }
    c.SetResult(html);
  });
  // The field a variant chooses, read and written in each form.
  using Reader = Value (*)(const db::Value&);
  // The entries capture nothing, so they fit plain function pointers and one loop can register
  // them around the same field lookup. They return a script value because their result types
  // differ.
  const std::pair<const char*, Reader> readers[] = {
      {"function GetFieldAsString(index:variant):string;", [](const db::Value& v) { return Value(v.AsText()); }},
      {"function GetFieldAsDateTime(index:variant):DateTime;", [](const db::Value& v) { return Value(DateTimeOf(v)); }},
      {"function GetFieldAsInteger(index:variant):integer;", [](const db::Value& v) { return Value(IntegerOf(v)); }},
      {"function GetFieldAsFloat(index:variant):Float;", [](const db::Value& v) { return Value(FloatOf(v)); }},
      {"function GetFieldAsVariant(index:variant):variant;", [](const db::Value& v) { return VariantOf(v); }},
      {"function GetFieldIsNull(index:variant):boolean;", [](const db::Value& v) { return Value(v.IsNull()); }}};
  // The reader is captured by value because the table is local to this method, while the handler
  // is called after the method has returned.
  for (const auto& [decl, read] : readers)
    method(decl, [read](CallContext& c) {
      TAdoDatasetObj& d = Dataset(c);
      c.SetResult(read(d.FieldValue(ChosenField(c, d))));
    });
  using Writer = db::Value (*)(const CallContext&);
  // The writers take the call instead of a value, since the parameter has to be read in the type
  // its declaration gives it: ParamStr for a string, ParamFloat for a float or a date.
  const std::pair<const char*, Writer> writers[] = {
      {"procedure SetFieldAsString(index: Variant; Value :String);",
       [](const CallContext& c) { return db::Value::Text(c.ParamStr("Value")); }},
      {"procedure SetFieldAsInteger(index: Variant; Value :Integer);",
       [](const CallContext& c) { return db::Value::Int(c.ParamInt("Value")); }},
      {"procedure SetFieldAsDateTime(index: Variant; Value :DateTime);",
       [](const CallContext& c) { return FromDateTime(c.ParamFloat("Value")); }},
      {"procedure SetFieldAsFloat(index: Variant; Value :Float);",
       [](const CallContext& c) { return db::Value::Real(c.ParamFloat("Value")); }},
      {"procedure SetFieldAsVariant(index: Variant; Value :Variant);",
       [](const CallContext& c) { return FromVariant(c.Param("Value")); }}};
  for (const auto& [decl, write] : writers)
    method(decl, [write](CallContext& c) {
      TAdoDatasetObj& d = Dataset(c);
      d.SetFieldValue(ChosenField(c, d), write(c));
    });
  method("procedure SetCommandTimeout(Value: integer);", [](CallContext& c) {
    // Stored on the data set only; unlike the connection's handler, this one passes nothing on to
    // an open connection.
    Dataset(c).CommandTimeout = static_cast<int>(c.ParamInt("Value"));
  });
  method("function GetCommandTimeout:integer;", [](CallContext& c) { c.SetResult(Dataset(c).CommandTimeout); });
}

// Declares the connection class. Statements and transactions go through Live(), whereas State and
// the stored settings are read from the object itself and do not ask for a live connection.
void TScriptUnit_ADO::BuildConnection(se::Unit& unit) {
  se::HostClassDecl& cls = unit.AddClass("TADOConnection");
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  AddScriptConstructor(unit, cls, "create(ConnectionString :String);", [](CallContext& c) {
    auto connection = std::make_shared<TADODataBaseObj>();
    connection->ConnectionString = c.ParamStr("ConnectionString");
    // An empty string makes a connection that stays closed until Open is called. With a text
    // given, a failing Open raises before SetOwnedExternal, so the script object gets no native
    // object and the shared_ptr frees the unfinished one.
    if (!connection->ConnectionString.empty()) {
      connection->Open();
    }
    c.SetOwnedExternal(connection);
  });
  AddScriptProperty(cls, "property ConnectionString: String read GetConnectionString write SetConnectionString;");
  AddScriptProperty(cls, "property CommandTimeout: integer read GetCommandTimeout write SetCommandTimeout;");
  method("procedure Open;", [](CallContext& c) {
    Connection(c).Open();
  });
  method("procedure Close;", [](CallContext& c) { Connection(c).Close(); });
  method("function Execute(sSQL :String): TADODataset;", [](CallContext& c) {
    TADODataBaseObj& connection = Connection(c);
    const std::string sql = c.ParamStr("sSQL");
    // The query runs before the data set is made, so a failing statement leaves no data set to
    // detach. The rows are then moved into the new data set.
    db::ResultSet result = connection.Live().Query(sql);
    auto dataset = connection.NewOwnedDataset(sql);
    dataset->Show(std::move(result));
    c.SetResult(OwnedDatasetObject(c, dataset));
  });
  method("procedure RollbackTrans;", [](CallContext& c) { Connection(c).Live().Rollback(); });
  method("procedure BeginTrans;", [](CallContext& c) { Connection(c).Live().BeginTransaction(); });
  method("procedure CommitTrans;", [](CallContext& c) { Connection(c).Live().Commit(); });
  method("procedure ExecuteSQL(sSQL :String);", [](CallContext& c) {
    TADODataBaseObj& connection = Connection(c);
    // RowsAffected changes only when the statement succeeds; if Execute raises, the assignment is
    // not reached and the former count stays.
    connection.RowsAffected = connection.Live().Execute(c.ParamStr("sSQL"));
  });
  method("function GetDataset(sSQL :String): TADODataset;", [](CallContext& c) {
    TADODataBaseObj& connection = Connection(c);
    // The result is not used; any error Live raises comes before a data set has been added to the
    // connection.
    connection.Live();
    auto dataset = connection.NewOwnedDataset(c.ParamStr("sSQL"));
    try {
      dataset->Open();
    } catch (...) {
      // The connection already holds the data set when Open fails. Without this step it would stay
      // there although no script object can reach it. The error is then passed on unchanged.
      connection.Detach(dataset.get());
      throw;
    }
    c.SetResult(OwnedDatasetObject(c, dataset));
  });
  method("function Version: String;", [](CallContext& c) {
    TADODataBaseObj& connection = Connection(c);
    // A closed connection gives an empty text, since Live is asked only when the connection is
    // open.
    c.SetResult(connection.IsOpen() ? connection.Live().Version() : std::string());
  });
  method("function State: Integer;", [](CallContext& c) { c.SetResult(Connection(c).IsOpen() ? 1 : 0); });
  method("function GetConnectionString: String;", [](CallContext& c) { c.SetResult(Connection(c).ConnectionString); });
  method("procedure SetConnectionString(Value: String);", [](CallContext& c) {
    // Only the text changes; an open connection is neither closed nor reopened here.
    Connection(c).ConnectionString = c.ParamStr("Value");
  });
  method("function DatasetCount: Integer;", [](CallContext& c) { c.SetResult(Connection(c).DatasetCount()); });
  method("procedure SetCommandTimeout(Value: integer);", [](CallContext& c) {
    TADODataBaseObj& connection = Connection(c);
    connection.CommandTimeout = static_cast<int>(c.ParamInt("Value"));
    // The value is kept in either case; an open connection also gets it at once, while a closed
    // one only has it stored.
    if (connection.IsOpen()) connection.Live().SetTimeout(connection.CommandTimeout);
  });
  method("function GetCommandTimeout :integer;", [](CallContext& c) { c.SetResult(Connection(c).CommandTimeout); });
  // Free and the destructor share one handler, so the test in FreeOnce covers an object on which
  // both run.
  method("procedure free;Override;", FreeConnection);
  AddScriptDestructor(cls, FreeConnection);
}

}  // namespace tw::script
