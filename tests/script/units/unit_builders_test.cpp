// The declaration-text builders and the script-value routines, through a probe unit built with
// them: methods and functions with defaults and var parameters, properties, records and the
// converters of rectangles, reporting units, data-cell descriptions and print options.
#include "script/units/unit_builders.h"

#include <gtest/gtest.h>

#include "model/api/interface_types.h"
#include "model/defs/print_options.h"
#include "model/defs/task_vocabulary.h"
#include "script/decl_text.h"
#include "script/units/script_values.h"
#include "unit_script.h"

namespace tw::script {
namespace {

using se::CallContext;
using se::Value;
using testing::NotesOf;
using testing::RunUnitScript;

// The options the probe hands to scripts, and what a script stored back into a copy of them.
model::TrpfPrintOption& CurrentOptions() {
  // One static instance serves the whole process, so a test can fill it before the script runs and
  // GetOptions then hands those values out. Values stay until someone resets them.
  static model::TrpfPrintOption options;
  return options;
}
model::TrpfPrintOption& StoredOptions() {
  // SetOptions overwrites this whole object before it applies the script's record, so nothing from
  // an earlier run shows through.
  static model::TrpfPrintOption options;
  return options;
}

// The native object behind a script's TProbe. The constructor below creates it, and GetText and
// SetText reach it through c.External().
struct Probe {
  std::string text;
};

// Builds its declarations from text, and each lambda finds its arguments by the names used in that
// text, so renaming a parameter in a declaration means renaming it in the body too. The lambdas
// capture nothing; what they keep lives in a Probe or in function-level statics.
class ProbeUnit : public TScriptUnit {
 public:
  ProbeUnit() : TScriptUnit("Probe") {
    se::Unit& unit = Unit();
    unit.AddDependency("Rpsystem");  // TRect and TPrintOption
    se::HostClassDecl& cls = unit.AddClass("TProbe");
    // The shared pointer passes ownership of the Probe to the script object. The casts to Probe*
    // in GetText and SetText rely on exactly this type being stored here.
    AddScriptConstructor(unit, cls, "constructor create(start :string);", [](CallContext& c) {
      c.SetOwnedExternal(std::make_shared<Probe>(Probe{c.ParamStr("start")}));
    });
    // Returns def and ignores name, so a call that leaves out the second argument shows the
    // declared default: getValueDef('x') gives an empty string.
    AddScriptMethod(cls, "function getValueDef(const name :string; const def :string='):String;",
                    [](CallContext& c) { c.SetResult(c.ParamStr("def")); });
    // The declaration mixes a var parameter, two names sharing one type, a default written as
    // character codes and irregular blanks. The body joins equal before v although sep is declared
    // first, so swapped defaults would show up in the text.
    AddScriptMethod(cls,
                    "procedure setValue(var s :String;const vname,v:String;const sep:string=#13#10; "
                    "const equal :String='=');",
                    [](CallContext& c) {
                      // The old value of s is read first and extended, so calls accumulate: ('k',
                      // 'v') appends "k=v" and a line break, then ('n', 'w', ';', ':') appends
                      // "n:w;".
                      c.SetParam("s", Value(c.ParamStr("s") + c.ParamStr("vname") + c.ParamStr("equal") +
                                            c.ParamStr("v") + c.ParamStr("sep")));
                    });
    // Both parameters can be left out: Count gives 2 and Count(5, false) gives -5.
    AddScriptMethod(cls, "function Count(step :integer=2; up :boolean=true):integer;", [](CallContext& c) {
      c.SetResult(c.ParamBool("up") ? c.ParamInt("step") : -c.ParamInt("step"));
    });
    // The value goes back untouched, so a number must still be a number afterwards: Echo(3) + 1 is
    // 4.
    AddScriptMethod(cls, "function Echo(v :Variant):Variant;", [](CallContext& c) { c.SetResult(c.Param("v")); });
    AddScriptMethod(cls, "function GetText:string; virtual;", [](CallContext& c) {
      c.SetResult(static_cast<Probe*>(c.External())->text);
    });
    AddScriptMethod(cls, "procedure SetText(value :string);", [](CallContext& c) {
      static_cast<Probe*>(c.External())->text = c.ParamStr("value");
    });
    // Text and Title share one getter, and Title names no setter. After p.Text := 'b' both read
    // 'b', which shows that the write reached the Probe itself.
    AddScriptProperty(cls, "property Text: string read GetText write SetText;");
    AddScriptProperty(cls, "property Title: string read GetText;");
    // The parameter is declared without var, yet the body stores into it and the caller sees the
    // change: v goes from 0 to 7 while the result is 1. An argument therefore has to be a
    // variable, which a later test checks with a literal.
    AddScriptFunction(unit, "function bump(v :variant) :integer;", [](CallContext& c) {
      c.SetParam("v", Value(7));
      c.SetResult(1);
    });
    // The converters are given the parameter's name, not the record's type name, so a record type
    // declared by this probe can stand in the call.
    AddScriptRecord(unit, "TProbeBbh = record bm :integer; id, name, type_, upid :string; end;");
    AddScriptRecord(unit, "TProbeCellInfo = record id :integer; name, type_ :string; len, dec :integer; end;");
    // The rectangle makes the trip in both directions: script record to win::RECT, then back into
    // the record called "Result". Growing (10, 20, 30, 40) by 5 gives (5, 15, 35, 45).
    AddScriptFunction(unit, "function Grow(r :TRect; by :integer):TRect;", [](CallContext& c) {
      win::RECT r = RectFromScript(c, "r");
      const int by = static_cast<int>(c.ParamInt("by"));
      RectToScript(c, "Result", win::RECT{r.left - by, r.top - by, r.right + by, r.bottom + by});
    });
    // The converter yields a native copy, so the changes reach the caller's variable through the
    // write back at the end. Just bm and name change; id, type_ and upid must come through as they
    // were.
    AddScriptFunction(unit, "procedure NextUnit(var b :TProbeBbh);", [](CallContext& c) {
      model::TBbh bbh = BbhFromScript(c, "b");
      bbh.bm += 1;
      bbh.name += "!";
      BbhToScript(c, "b", bbh);
    });
    // Different values in the members reveal a mix-up: dataLen 18 must arrive as len, decLen 2 as
    // dec, and the character 'N' as a one-letter string.
    AddScriptFunction(unit, "function CellInfo:TProbeCellInfo;", [](CallContext& c) {
      model::TRpDataCellInfo info;
      info.id = 3;
      info.name = "V12";
      info.dataType = 'N';
      info.dataLen = 18;
      info.decLen = 2;
      DataCellInfoToScript(c, "Result", info);
    });
    AddScriptFunction(unit, "function GetOptions:TPrintOption;", [](CallContext& c) {
      PrintOptionToScript(c, "Result", CurrentOptions());
    });
    AddScriptFunction(unit, "procedure SetOptions(o :TPrintOption);", [](CallContext& c) {
      // The converter does not move every member. Starting from a copy of the current options
      // gives those members their native values instead of whatever the previous run stored.
      StoredOptions() = CurrentOptions();
      PrintOptionFromScript(c, "o", StoredOptions());
    });
    AddScriptFunction(unit, "function Wrap(kind :integer):TObject;", [](CallContext& c) {
      // Static because the script value is built from a plain pointer: the object has to outlive
      // both this call and the script's use of the value.
      static Probe probe{"kept"};
      // Three outcomes: a null pointer becomes nil, a known class name gives a usable object, and
      // an unregistered class name raises an error while the script runs.
      if (c.ParamInt("kind") == 0) c.SetResult(NewExternalObjectValue(c, nullptr, "TProbe"));
      else if (c.ParamInt("kind") == 1) c.SetResult(NewExternalObjectValue(c, &probe, "TProbe"));
      else c.SetResult(NewExternalObjectValue(c, &probe, "TNoSuchClass"));
    });
  }
};

class UnitBuildersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The factory goes into a process-wide manager, and GoogleTest may call this set-up again when
    // tests are repeated. The flag keeps a second Probe factory from being added.
    static bool registered = false;
    if (!registered) GetScriptUnitMgr().RegisterFactory([] { return std::make_unique<ProbeUnit>(); });
    registered = true;
  }
};

// The flags combine as bits: virtual gives 1 and override 2, while virtual with abstract gives 9,
// so abstract adds 8. The first row has a semicolon inside its parameter list, which must not be
// taken for the start of a directive.
TEST(DeclDirectivesTest, KindsAndAttributes) {
  struct Case {
    const char* decl;
    bool has;
    int flags;
  } cases[] = {
      {"procedure setCanModifySubUserid(i :integer; value:boolean);", false, 0},
      {"procedure Assign(Source: TPersistent); virtual;", true, 1},
      {"function Get(Index: Integer): string; virtual; abstract;", true, 9},
      {"destructor Destroy; override;", true, 2},
      {"procedure Insert(Index: Integer; const S: string); virtual; abstract;", true, 9},
      {"function  GetWidth :integer", false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasDirectives(c.decl), c.has) << c.decl;
    // Flags are compared just for declarations that have directives; the zeros in the other rows
    // are not checked.
    if (c.has) { EXPECT_EQ(DeclDirectives(c.decl), c.flags) << c.decl; }
  }
}

// A missing write or index part is answered with an empty string. Index parameters come back
// exactly as written between the brackets, so "x :Integer" keeps its odd blank. One row has extra
// blanks after the keyword and one lacks the final semicolon.
TEST(DeclPropertyTest, Parts) {
  struct Case {
    const char* decl;
    const char* name;
    const char* type;
    const char* read;
    const char* write;
    const char* index;
  } cases[] = {
      {"property Title: string read GetTitle write SetTitle;", "Title", "string", "GetTitle", "SetTitle", ""},
      {"property Printing: Boolean read GetPrinting;", "Printing", "Boolean", "GetPrinting", "", ""},
      {"property   Count: Integer read GetCount write SetCount;", "Count", "Integer", "GetCount", "SetCount", ""},
      {"property Pixels[X, Y: Integer]: TColor read GetPixel write SetPixel;", "Pixels", "TColor",
       "GetPixel", "SetPixel", "X, Y: Integer"},
      {"property Items[x :Integer] :TObject read GetItems write SetItems", "Items", "TObject", "GetItems",
       "SetItems", "x :Integer"},
      {"property Values[const Name: string]: string read GetValue write SetValue;", "Values", "string",
       "GetValue", "SetValue", "const Name: string"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PropName(c.decl), c.name) << c.decl;
    EXPECT_EQ(PropType(c.decl), c.type) << c.decl;
    EXPECT_EQ(PropReadAccess(c.decl), c.read) << c.decl;
    EXPECT_EQ(PropWriteAccess(c.decl), c.write) << c.decl;
    EXPECT_EQ(PropIndexParams(c.decl), c.index) << c.decl;
  }
}

// The body keeps the semicolon of its last field but loses the closing "end;". Enumeration
// elements are trimmed, so the blank after the first comma does not reach "fpVariable".
TEST(DeclRecordTest, RecordsAndEnumerations) {
  EXPECT_EQ(RecordName("TPoint = record x, y :integer; end;"), "TPoint");
  EXPECT_EQ(RecordBody("TPoint = record x, y :integer; end;"), "x, y :integer;");
  EXPECT_EQ(EnumName("TFontPitch=(fpDefault,fpVariable,fpFixed);"), "TFontPitch");
  EXPECT_EQ(EnumElements("TFontPitch=(fpDefault, fpVariable,fpFixed);"),
            (std::vector<std::string>{"fpDefault", "fpVariable", "fpFixed"}));
}

TEST_F(UnitBuildersTest, MethodsTakeTheirDefaultsAndVarParameters) {
  EXPECT_EQ(NotesOf("var p: TProbe; s: string; v: Variant;\n"
                    "begin\n"
                    "  p := TProbe.Create('a');\n"
                    "  Note('[' + p.getValueDef('x') + ']');\n"
                    "  s := '';\n"
                    "  p.setValue(s, 'k', 'v');\n"
                    "  p.setValue(s, 'n', 'w', ';', ':');\n"
                    "  Note(s);\n"
                    "  Note(IntToStr(p.Count) + ' ' + IntToStr(p.Count(5, false)));\n"
                    "  Note(p.Echo(3) + 1);\n"
                    "  p.Text := 'b';\n"
                    "  Note(p.Text + p.Title);\n"
                    "  v := 0;\n"
                    "  Note(IntToStr(bump(v)) + ' ' + IntToStr(v));\n"
                    "  p.Free;\n"
                    "end."),
            (std::vector<std::string>{"[]", "k=v\r\nn:w;", "2 -5", "4", "bb", "1 7"}));
}

// bump writes to its argument and a literal has no place to store the 7, so the compiler must
// refuse the call. RunUnitScript does not run a text that failed to compile.
TEST_F(UnitBuildersTest, UnitRoutineWithVariantParameterNeedsAVariable) {
  testing::ScriptRun run = RunUnitScript("begin bump(3); end.");
  EXPECT_FALSE(run.compiled);
}

TEST_F(UnitBuildersTest, RecordConvertersRoundTrip) {
  EXPECT_EQ(NotesOf("var r: TRect; b: TProbeBbh; i: TProbeCellInfo;\n"
                    "begin\n"
                    "  r := Grow(rect(10, 20, 30, 40), 5);\n"
                    "  Note(Format('%d,%d,%d,%d', [r.Left, r.Top, r.Right, r.Bottom]));\n"
                    "  b.id := '110'; b.name := 'Unit'; b.type_ := '0'; b.upid := '1'; b.bm := 4;\n"
                    "  NextUnit(b);\n"
                    "  Note(b.id + ' ' + b.name + ' ' + b.type_ + ' ' + b.upid + ' ' + IntToStr(b.bm));\n"
                    "  i := CellInfo;\n"
                    "  Note(Format('%d %s %s %d %d', [i.id, i.name, i.type_, i.len, i.dec]));\n"
                    "end."),
            (std::vector<std::string>{"5,15,35,45", "110 Unit! 0 1 5", "3 V12 N 18 2"}));
}

// Sends options to a script and back, and separates two groups: members the record carries, and
// printer name and colour, which stay on the native side even when the script assigns them.
TEST_F(UnitBuildersTest, PrintOptionRoundTripKeepsTheMembersItDoesNotMove) {
  model::TrpfPrintOption& current = CurrentOptions();
  // The options are static, so they are reset first; otherwise values from an earlier run would
  // remain.
  current = model::TrpfPrintOption();
  current.printerName = "HP LaserJet";
  current.colorPrint = true;
  current.marginLeft = 11;
  current.marginBottom = 14;
  current.orient = 1;
  current.printMode = model::kPrintModeAutoFit;
  // 0.75 has an exact binary form, so it survives conversion between floating types and can be
  // compared for equality below.
  current.printRate = 0.75L;
  current.pageWidth = 2100;
  current.pageHeight = 2970;
  current.multiPage = 1;
  current.noPrintRow = "3,4";
  current.pageHeader = "head";
  current.rowsPerPage = 33;
  // Enumerations are read through Ord: orient 1 arrives as 1 and the auto-fit mode as 2. The
  // integer multiPage reads as a Boolean in the script. PrinterName is empty there because
  // GetOptions does not pass it on.
  EXPECT_EQ(NotesOf("var o: TPrintOption;\n"
                    "begin\n"
                    "  o := GetOptions;\n"
                    "  Note(Format('%d %d %d %d %s %d %s', [o.Margin.left, o.Margin.Bottom, Ord(o.Orientation),\n"
                    "    Ord(o.PrintMode), FloatToStr(o.PrintRate), o.PageSize.cx, o.noPrintRow]));\n"
                    "  if o.MultiPage then Note('multi');\n"
                    "  if o.PrinterName = '' then Note('no printer name moved');\n"
                    "  o.PrinterName := 'Other'; o.ColorPrint := false;\n"
                    "  o.PlanarRowcount := 40; o.Margin.Top := 25; o.pageTail := 'tail';\n"
                    "  SetOptions(o);\n"
                    "end."),
            (std::vector<std::string>{"11 14 1 2 0.75 2100 3,4", "multi", "no printer name moved"}));
  const model::TrpfPrintOption& stored = StoredOptions();
  // The script assigned 'Other' and false, but these two still hold the values SetOptions copied
  // from the current options.
  EXPECT_EQ(stored.printerName, "HP LaserJet");
  EXPECT_TRUE(stored.colorPrint);
  // The script's PlanarRowcount is the native rowsPerPage: 33 went out and the script's 40 came
  // back.
  EXPECT_EQ(stored.rowsPerPage, 40);
  EXPECT_EQ(stored.marginTop, 25);
  EXPECT_EQ(stored.marginLeft, 11);
  EXPECT_EQ(stored.pageTail, "tail");
  EXPECT_EQ(stored.pageHeader, "head");
  EXPECT_EQ(stored.printRate, 0.75L);
  EXPECT_EQ(stored.multiPage, 1);
  EXPECT_EQ(stored.pageWidth, 2100);
}

TEST_F(UnitBuildersTest, ExternalObjectValues) {
  EXPECT_EQ(NotesOf("var o: TObject;\n"
                    "begin\n"
                    "  o := Wrap(0); if o = nil then Note('nil');\n"
                    "  o := Wrap(1); Note(TProbe(o).Text);\n"
                    "end."),
            (std::vector<std::string>{"nil", "kept"}));
  // NotesOf expects an empty message text, so this run is made directly and the error is looked up
  // in its messages.
  testing::ScriptRun run = RunUnitScript("var o: TObject; begin o := Wrap(2); end.");
  EXPECT_NE(run.messages.find("Unable to register external object of type \"TNoSuchClass\". Class not found"),
            std::string::npos)
      << run.messages;
}

}  // namespace
}  // namespace tw::script
