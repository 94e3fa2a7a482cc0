// Script classes: fields, methods, properties, virtual dispatch, class methods, constructors,
// destructors, class references and type tests.
#include <gtest/gtest.h>

#include "script_runner.h"

namespace se::testing {
namespace {

using Case = Snippet;

// Declarations put in front of each kCases script. They end after the method bodies, so a script
// can go on with its own var section and main block. TShape.Describe reads Area, whose getter
// GetArea is abstract there and overridden in TSquare, so printing a description goes through a
// property and a virtual call at once. Renaming a member or changing a body here affects the
// expected output of several cases.
const char* kShapes =
    "type\n"
    "  TShape = class\n"
    "  private\n"
    "    FName: string;\n"
    "  protected\n"
    "    function GetArea: Float; virtual; abstract;\n"
    "  public\n"
    "    constructor Create(const AName: string);\n"
    "    function Describe: string; virtual;\n"
    "    property Name: string read FName write FName;\n"
    "    property Area: Float read GetArea;\n"
    "  end;\n"
    "  TSquare = class(TShape)\n"
    "    Side: Float;\n"
    "    constructor Create(ASide: Float);\n"
    "    function GetArea: Float; override;\n"
    "    function Describe: string; override;\n"
    "  end;\n"
    "constructor TShape.Create(const AName: string); begin FName := AName; end;\n"
    "function TShape.Describe: string; begin Result := FName + ' ' + FloatToStr(Area); end;\n"
    "constructor TSquare.Create(ASide: Float); begin inherited Create('square'); Side := ASide; end;\n"
    "function TSquare.GetArea: Float; begin Result := Side * Side; end;\n"
    "function TSquare.Describe: string; begin Result := '[' + inherited Describe + ']'; end;\n";

// In the first case TSquare.Create(3) sets the name "square" and side 3. Describe is called
// through a TShape variable, runs TSquare's version, and that wraps the inherited text: Area is 3
// * 3 = 9, giving "[square 9]". A float without a fraction prints without a decimal point. The
// remaining cases fix the runtime messages: Free on nil does nothing, while reading a member of
// nil or of a freed object raises an exception that the script can catch. A nil reference also
// fails an "is" test, even against TObject.
const Case kCases[] = {
    {"fields_methods_virtual", "var s: TShape; begin s := TSquare.Create(3); PrintLn(s.Describe);"
     " s.Name := 'sq'; PrintLn(s.Name); PrintLn(s.Area); s.Free; end;",
     "[square 9]\nsq\n9\n"},
    {"abstract_call_raises", "var s: TShape; begin s := TShape.Create('x');"
     " try PrintLn(s.Area); except on E: Exception do PrintLn(E.Message); end; end;",
     "Abstract method TShape.GetArea\n"},
    {"class_name_is_as", "var s: TShape; o: TObject; begin s := TSquare.Create(1); o := s;"
     " PrintLn(o.ClassName); PrintLn(o is TShape); PrintLn(o is TSquare); PrintLn(TSquare.ClassName);"
     " PrintLn((o as TSquare).Side); PrintLn(TShape(o).Name); o := TObject.Create;"
     " try s := o as TShape; except on E: Exception do PrintLn('bad cast'); end;"
     " PrintLn(o is TShape); o := nil; PrintLn(o is TObject); end;",
     "TSquare\nTrue\nTrue\nTSquare\n1\nsquare\nbad cast\nFalse\nFalse\n"},
    {"free_nil_and_destroyed", "var s: TShape; begin s := nil; s.Free; s := TSquare.Create(2); s.Free;"
     " try PrintLn(s.Name); except on E: Exception do PrintLn(E.Message); end; end;",
     "Object already destroyed\n"},
    {"nil_access", "var s: TShape; begin try PrintLn(s.Name); except on E: Exception do PrintLn(E.Message); end; end;",
     "Object not instantiated\n"},
};

// Takes its cases from kCases; the fixture itself holds no state.
class ClassTest : public ::testing::TestWithParam<Case> {};

TEST_P(ClassTest, PrintsExpected) {
  // The prelude comes first, so line numbers in any message count from its top and not from the
  // case's script.
  RunResult r = RunScript(std::string(kShapes) + GetParam().script);
  // Stops on a failed compile and prints the compiler's messages, which say more than an output
  // mismatch would.
  ASSERT_TRUE(r.compiled) << r.messages;
  // Exceptions expected by a case are caught inside its script, so the run itself must still
  // succeed.
  EXPECT_TRUE(r.ran) << r.messages;
  EXPECT_EQ(r.output, GetParam().expected);
}

// The case name becomes part of the test name, so names must be unique in the table and use
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, ClassTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Complete scripts that declare their own types. In the list case the setter stores upper case, so
// 'a' and 'b' read back as "AB", followed by the count 2; l[1] goes through the default property.
// A virtual constructor called through a class reference builds the derived class, and its
// "inherited" prints "make base" first. Reintroduce is decided by the variable's type: the same
// object answers "A" as TA and "B" as TB. In the "with" case x := 1 reaches p.x, so the outer x
// stays 100, and P after b means b.P, giving 2 + 7 = 9.
const Case kMore[] = {
    {"properties_method_accessors_indexed_default",
     "type TList = class\n"
     "  FItems: array of string;\n"
     "  function GetCount: Integer; procedure SetCount(v: Integer);\n"
     "  function GetItem(i: Integer): string; procedure SetItem(i: Integer; const v: string);\n"
     "  property Count: Integer read GetCount write SetCount;\n"
     "  property Items[i: Integer]: string read GetItem write SetItem; default;\n"
     "end;\n"
     "function TList.GetCount: Integer; begin Result := Length(FItems); end;\n"
     "procedure TList.SetCount(v: Integer); begin SetLength(FItems, v); end;\n"
     "function TList.GetItem(i: Integer): string; begin Result := FItems[i]; end;\n"
     "procedure TList.SetItem(i: Integer; const v: string); begin FItems[i] := UpperCase(v); end;\n"
     "var l: TList; begin l := TList.Create; l.Count := 2; l.Items[0] := 'a'; l[1] := 'b';"
     " PrintLn(l[0] + l.Items[1] + IntToStr(l.Count)); end;",
     "AB2\n"},
    {"class_methods_and_class_of",
     "type TBase = class class function Kind: string; virtual; constructor Create; virtual; end;\n"
     "TDerived = class(TBase) class function Kind: string; override; constructor Create; override; end;\n"
     "TBaseClass = class of TBase;\n"
     "class function TBase.Kind: string; begin Result := 'base'; end;\n"
     "constructor TBase.Create; begin PrintLn('make base'); end;\n"
     "class function TDerived.Kind: string; begin Result := 'derived'; end;\n"
     "constructor TDerived.Create; begin inherited; PrintLn('make derived'); end;\n"
     "var c: TBaseClass; o: TBase; begin c := TDerived; PrintLn(c.Kind); o := c.Create;"
     " PrintLn(o.ClassName); PrintLn(TBase.Kind); PrintLn(o.Kind); end;",
     "derived\nmake base\nmake derived\nTDerived\nbase\nderived\n"},
    {"destructor_runs_once",
     "type TRes = class destructor Destroy; override; end;\n"
     "destructor TRes.Destroy; begin PrintLn('destroyed'); inherited; end;\n"
     "var r: TRes; begin r := TRes.Create; FreeAndNil(r); PrintLn(Assigned(r)); r.Free; end;",
     "destroyed\nFalse\n"},
    {"forward_class_and_self",
     "type TNode = class;\n"
     "TTree = class Root: TNode; end;\n"
     "TNode = class Value: Integer; Next: TNode; function Sum: Integer; end;\n"
     "function TNode.Sum: Integer; begin Result := Value; if Assigned(Next) then Result := Result + Next.Sum; end;\n"
     "var t: TTree; begin t := TTree.Create; t.Root := TNode.Create; t.Root.Value := 2;"
     " t.Root.Next := TNode.Create; t.Root.Next.Value := 5; PrintLn(t.Root.Sum); end;",
     "7\n"},
    {"reintroduce_hides_without_dispatch",
     "type TA = class function Name: string; virtual; end;\n"
     "TB = class(TA) function Name: string; reintroduce; end;\n"
     "function TA.Name: string; begin Result := 'A'; end;\n"
     "function TB.Name: string; begin Result := 'B'; end;\n"
     "var a: TA; b: TB; begin b := TB.Create; a := b; PrintLn(a.Name + b.Name); end;",
     "AB\n"},
    {"custom_exception_class",
     "type EMine = class(Exception) Code: Integer; constructor Create(ACode: Integer); end;\n"
     "constructor EMine.Create(ACode: Integer); begin inherited Create('code ' + IntToStr(ACode)); Code := ACode; end;\n"
     "try raise EMine.Create(7); except on E: EMine do PrintLn(E.Message + '/' + IntToStr(E.Code)); end;"
     "try raise Exception.CreateFmt('%s-%d', ['a', 3]); except on E: Exception do PrintLn(E.Message); end;",
     "code 7/7\na-3\n"},
    {"object_equality_and_inherits_from",
     "type TA = class end; TB = class(TA) end;\n"
     "var a, b: TA; begin a := TB.Create; b := a; PrintLn(a = b); b := TA.Create; PrintLn(a = b);"
     " PrintLn(a <> nil); PrintLn(a.InheritsFrom(TA)); PrintLn(b.InheritsFrom(TB)); PrintLn(a.ClassParent); end;",
     "True\nFalse\nTrue\nTrue\nFalse\nTA\n"},
    {"with_objects_and_records",
     "type TP = record x, y: Integer; end; TBox = class W: Integer; P: TP; function Area: Integer; end;\n"
     "function TBox.Area: Integer; begin Result := W * W; end;\n"
     "var b: TBox; p: TP; x: Integer; begin x := 100;\n"
     "with TBox.Create do try W := 3; PrintLn(Area); PrintLn(ClassName); finally Free; end;\n"
     "with p do begin x := 1; y := 2; end; PrintLn(p.x + p.y); PrintLn(x);\n"
     "b := TBox.Create; with b, P do begin W := 2; y := 7; end; PrintLn(b.W + b.P.y); end;",
     "9\nTBox\n3\n100\n9\n"},
    {"visibility_keywords_accepted",
     "type TV = class strict private a: Integer; private b: Integer; protected c: Integer;"
     " public d: Integer; published e: Integer; end;\n"
     "var v: TV; begin v := TV.Create; v.a := 1; v.e := 2; PrintLn(v.a + v.e); end;",
     "3\n"},
};

// Kept apart from ClassTest because these scripts run without the shapes prelude and may reuse any
// type name.
class ClassMoreTest : public ::testing::TestWithParam<Case> {};

TEST_P(ClassMoreTest, PrintsExpected) {
  // The script runs exactly as written in the table, with nothing in front of it.
  RunResult r = RunScript(GetParam().script);
  ASSERT_TRUE(r.compiled) << r.messages;
  EXPECT_TRUE(r.ran) << r.messages;
  EXPECT_EQ(r.output, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Classes, ClassMoreTest, ::testing::ValuesIn(kMore),
                         [](const auto& info) { return std::string(info.param.name); });

// A script that must not compile, with a piece of the message it must cause. The anonymous
// namespace keeps this type separate from the one of the same name in the compile tests.
struct ErrorCase {
  const char* name;
  const char* script;
  // Searched for as a substring, so the position that follows a message can be left out.
  const char* message;
};

// Mistakes the compiler must find before anything runs. A method declared without a body is an
// error even if the script does not call it. Two classes with no common declared ancestor cannot
// be assigned to each other, whereas kMore assigns a derived object to a base variable and
// compiles. A property with no write part refuses assignment although its field F could be written
// directly.
const ErrorCase kErrors[] = {
    {"override_without_virtual", "type TA = class procedure P; end; TB = class(TA) procedure P; override; end;",
     "No virtual method \"P\" to override"},
    {"unimplemented_method", "type TA = class procedure P; end;\nPrintLn(1);",
     "Method \"TA.P\" is not implemented"},
    {"unknown_member", "type TA = class end; var a: TA; begin a := TA.Create; a.Nope := 1; end;",
     "Unknown member \"Nope\" of TA"},
    {"readonly_property", "type TA = class F: Integer; property P: Integer read F; end;\n"
     "var a: TA; begin a := TA.Create; a.P := 1; end;",
     "Property \"P\" is read-only"},
    {"method_body_for_unknown_class", "procedure TNo.P; begin end;", "Unknown class \"TNo\""},
    {"incompatible_class_assignment", "type TA = class end; TB = class end; var a: TA; begin a := TB.Create; end;",
     "Incompatible types: \"TA\" and \"TB\""},
};

// Shares no table with the two fixtures above, as its cases carry a message in place of expected
// output.
class ClassErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ClassErrorTest, ReportsMessage) {
  RunResult r = RunScript(GetParam().script);
  // Checked without stopping the test, so the message comparison below is still made and its text
  // shown.
  EXPECT_FALSE(r.compiled);
  // Other messages may surround the expected one; a failure prints the whole list.
  EXPECT_NE(r.messages.find(GetParam().message), std::string::npos) << r.messages;
}

INSTANTIATE_TEST_SUITE_P(Errors, ClassErrorTest, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace se::testing
