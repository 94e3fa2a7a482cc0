// A host unit exposes a class, records, enumerations, constants, synonyms and functions; scripts
// use them and the host calls script functions by name.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/scriptengine/host_api.h"
#include "platform/scriptengine/program.h"
#include "script_runner.h"

namespace se::testing {
namespace {

// Native object behind the script class TCounter. The constructor and destructor keep alive equal
// to constructions minus destructions since it was last set, which lets a test see whether an
// object was deleted.
struct Counter {
  int64_t value = 0;
  // Two entries, so GetTag accepts indexes 0 and 1; a test uses 5 to provoke a range error.
  std::vector<std::string> tags{"red", "green"};
  // Shared by all instances, the fixture's shared_ included, so a test that checks it sets it to 0
  // first and counts from there.
  static int alive;
  Counter() { ++alive; }
  ~Counter() { --alive; }
};
int Counter::alive = 0;

ParamDecl P(const std::string& name, const std::string& type, bool is_var = false) {
  ParamDecl p;
  p.name = name;
  p.type = type;
  p.is_var = is_var;
  return p;
}

// Same as P plus a default, which lets a script leave the argument out: a bare c.Add runs with n =
// 1.
ParamDecl PD(const std::string& name, const std::string& type, Value def) {
  ParamDecl p = P(name, type);
  p.has_default = true;
  p.def = std::move(def);
  return p;
}

// Builds the unit that the fixture registers. The pointer to shared is kept inside the
// SharedCounter handler, so that Counter has to outlive every script call made through this unit.
std::shared_ptr<Unit> MakeDemoUnit(Counter* shared) {
  auto u = std::make_shared<Unit>("Demo");
  // Declared before the record and class it uses: resolution waits for the whole unit.
  u->AddFunction("Origin", {}, "TPoint", [](CallContext& c) {
    c.SetMember("Result", "x", Value(1));
    // The field is declared as y: member names, like the parameter names in the handlers below,
    // are matched without regard to case.
    c.SetMember("Result", "Y", Value(2));
  });
  HostClassDecl& k = u->AddClass("TCounter");
  u->AddConstructor(k, {PD("Start", "Integer", Value(0))}, [](CallContext& c) {
    auto* obj = new Counter;
    obj->value = c.ParamInt("start");
    // Passing a deleter hands ownership to the script object: the Counter is deleted on Free or
    // when the program lets go of it. The deleter gets a void pointer and must cast it back to the
    // type allocated above.
    c.SetExternal(obj, [](void* p) { delete static_cast<Counter*>(p); });
  });
  // Appends a method to k, which is captured by reference. An empty result goes with a procedure,
  // and attrs stays 0 except for Describe.
  auto method = [&](const std::string& name, FuncKind kind, std::vector<ParamDecl> ps,
                    const std::string& result, NativeHandler h, int attrs = 0) {
    MethodDecl m;
    m.name = name;
    m.kind = kind;
    m.params = std::move(ps);
    m.result = result;
    m.handler = std::move(h);
    m.attributes = attrs;
    k.methods.push_back(std::move(m));
  };
  method("Add", FuncKind::Procedure, {PD("n", "Integer", Value(1))}, "",
         [](CallContext& c) { static_cast<Counter*>(c.External())->value += c.ParamInt("n"); });
  method("GetValue", FuncKind::Function, {}, "Integer",
         [](CallContext& c) { c.SetResult(Value(static_cast<Counter*>(c.External())->value)); });
  method("GetTag", FuncKind::Function, {P("i", "Integer")}, "String", [](CallContext& c) {
    auto* obj = static_cast<Counter*>(c.External());
    // at does the range check: a negative index turns into a huge size_t and throws
    // std::out_of_range just as 5 does.
    c.SetResult(Value(obj->tags.at(static_cast<size_t>(c.ParamInt("i")))));
  });
  // Virtual, so that a script class can override it and still reach this handler through
  // inherited.
  method("Describe", FuncKind::Function, {P("Prefix", "String")}, "String",
         [](CallContext& c) {
           c.SetResult(Value(c.ParamStr("prefix") + std::to_string(static_cast<Counter*>(c.External())->value)));
         },
         kVirtual);
  // Throws a plain C++ exception on purpose, so tests can check that its text gets through the
  // engine to a script's except block or to the host.
  method("Fail", FuncKind::Procedure, {P("Msg", "String")}, "",
         [](CallContext& c) { throw std::runtime_error(c.ParamStr("Msg")); });
  PropertyDecl count;
  count.name = "Count";
  count.type = "Integer";
  // The property is tied to its accessor by method name, so renaming GetValue above means changing
  // this too.
  count.read = "GetValue";
  k.props.push_back(count);
  PropertyDecl tags;
  tags.name = "Tags";
  tags.type = "String";
  tags.read = "GetTag";
  tags.index = {P("i", "Integer")};
  // Makes c[1] mean c.Tags[1], which yields green.
  tags.is_default = true;
  k.props.push_back(tags);

  u->AddRecord("TPoint", {{"x", "Integer"}, {"y", "Integer"}});
  // Ordinals follow the order of the list, mdOff = 0 and mdOn = 1, and ModeName tests for that 1.
  u->AddEnumeration("TMode", {"mdOff", "mdOn"});
  u->AddConstant("DemoVersion", "Integer", Value(3));
  u->AddSynonym("TCounterAlias", "TCounter");
  u->AddSynonym("TAmount", "Float");
  u->AddFunction("Greet", {P("Name", "String"), PD("Polite", "Boolean", Value(true))}, "String",
                 [](CallContext& c) {
                   c.SetResult(Value((c.ParamBool("Polite") ? "Dear " : "") + c.ParamStr("name")));
                 });
  // The empty result type makes this a procedure that answers through its two var parameters. For
  // 'a=b' the separator is at 1, so Left is 'a' and Right is 'b'. Without a separator find gives
  // npos, Left takes the whole text and Right is empty.
  u->AddFunction("Split", {P("s", "String"), P("Left", "String", true), P("Right", "String", true)}, "",
                 [](CallContext& c) {
                   std::string s = c.ParamStr("s");
                   size_t p = s.find('=');
                   c.SetParam("Left", Value(s.substr(0, p)));
                   c.SetParam("Right", Value(p == std::string::npos ? "" : s.substr(p + 1)));
                 });
  // No deleter is given here, so the host keeps ownership and a script's Free leaves the native
  // Counter standing. The class is looked up through its synonym, which also checks that FindClass
  // resolves aliases.
  u->AddFunction("SharedCounter", {}, "TCounter", [shared](CallContext& c) {
    c.SetResult(c.NewExternalObject(shared, c.FindClass("TCounterAlias")));
  });
  u->AddFunction("PointSum", {P("p", "TPoint")}, "Integer", [](CallContext& c) {
    c.SetResult(Value(c.GetMember("p", "x").AsInt() + c.GetMember("p", "y").AsInt()));
  });
  // p is a var record, so the changed field reaches the caller: a point with x = 1 moved by 10
  // ends with x = 11.
  u->AddFunction("MovePoint", {P("p", "TPoint", true), P("dx", "Integer")}, "", [](CallContext& c) {
    c.SetMember("p", "x", Value(c.GetMember("p", "x").AsInt() + c.ParamInt("dx")));
  });
  u->AddFunction("ModeName", {P("m", "TMode")}, "String",
                 [](CallContext& c) { c.SetResult(Value(c.ParamInt("m") == 1 ? "on" : "off")); });
  u->AddFunction("Half", {P("v", "TAmount")}, "TAmount",
                 [](CallContext& c) { c.SetResult(Value(c.ParamFloat("v") / 2)); });
  u->AddFunction("UserTag", {}, "String", [](CallContext& c) {
    // The user object is an untyped pointer; a host that sets one must point it at a std::string
    // for this cast to hold.
    c.SetResult(Value(c.UserObject() ? *static_cast<std::string*>(c.UserObject()) : std::string("none")));
  });
  return u;
}

// Gives each test its own engine with two units and a host-owned counter. Members are destroyed in
// reverse order, so shared_ must stay declared before unit_ and engine_, whose handlers hold a
// pointer to it.
class HostApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unit_ = MakeDemoUnit(&shared_);
    engine_.AddUnit(unit_);
    auto extra = std::make_shared<Unit>("DemoExtra");
    extra->AddDependency("Demo");
    // No constructor is added: TBigCounter.Create(1) runs the inherited one, so External still
    // points to a Counter and the cast in AddTwice is valid.
    HostClassDecl& big = extra->AddClass("TBigCounter", "TCounter");
    MethodDecl twice;
    twice.name = "AddTwice";
    twice.params = {P("n", "Integer")};
    twice.handler = [](CallContext& c) { static_cast<Counter*>(c.External())->value += 2 * c.ParamInt("n"); };
    big.methods.push_back(twice);
    engine_.AddUnit(extra);
  }
  Counter shared_;
  std::shared_ptr<Unit> unit_;
  Engine engine_;
};

// Some expected values: 5 + 1 + 10 gives 16; tag 1 followed by tag 0 gives greenred; Origin is (1,
// 2), so PointSum gives 3 and the move makes x 11; the derived counter goes 1 + 2 * 2 + 1 = 6.
TEST_F(HostApiTest, ScriptsUseHostClassesFunctionsRecordsAndConstants) {
  RunResult r = RunScript(
      "var c: TCounter; p: TPoint; l, rr: string; b: TBigCounter;\n"
      "begin\n"
      "  c := TCounter.Create(5); c.Add; c.Add(10); PrintLn(c.Count); PrintLn(c[1] + c.Tags[0]);\n"
      "  PrintLn(c.Describe('n=')); c.Free;\n"
      "  PrintLn(Greet('Li')); PrintLn(Greet('Li', False));\n"
      "  Split('a=b', l, rr); PrintLn(l + '|' + rr);\n"
      "  p := Origin; PrintLn(PointSum(p)); MovePoint(p, 10); PrintLn(p.x);\n"
      "  PrintLn(ModeName(mdOn) + ModeName(TMode.mdOff)); PrintLn(DemoVersion);\n"
      "  PrintLn(Half(5));\n"
      "  b := TBigCounter.Create(1); b.AddTwice(2); b.Add; PrintLn(b.Count); PrintLn(b is TCounter);\n"
      "end;",
      &engine_);
  ASSERT_TRUE(r.compiled) << r.messages;
  EXPECT_TRUE(r.ran) << r.messages;
  EXPECT_EQ(r.output,
            "16\ngreenred\nn=16\nDear Li\nLi\na|b\n3\n11\nonoff\n3\n2.5\n6\nTrue\n");
}

// Both the runtime_error from Fail and the out_of_range from the tag lookup must be catchable as
// Exception. Only the first text is compared, because the wording of out_of_range depends on the
// standard library.
TEST_F(HostApiTest, NativeExceptionReachesTheScriptWithItsMessage) {
  RunResult r = RunScript(
      "var c: TCounter; begin c := TCounter.Create;\n"
      "try c.Fail('disk full'); except on E: Exception do PrintLn('caught: ' + E.Message); end;\n"
      "try PrintLn(c[5]); except on E: Exception do PrintLn('index'); end; end;",
      &engine_);
  ASSERT_TRUE(r.compiled) << r.messages;
  EXPECT_EQ(r.output, "caught: disk full\nindex\n");
}

TEST_F(HostApiTest, OwnedExternalObjectsAreReleasedUnownedOnesAreNot) {
  Counter::alive = 0;
  {
    // Of the two counters created here, one is freed at once and the other stays in the global
    // keep; s wraps the host's counter, on which Free must not run a deleter.
    auto prog = engine_.Compile(
        "var keep: TCounter; s: TCounter;\n"
        "var c: TCounter; begin c := TCounter.Create; c.Free; keep := TCounter.Create;\n"
        "s := SharedCounter; s.Add(4); s.Free; end;");
    ASSERT_FALSE(prog->HasErrors());
    prog->Begin();
    ASSERT_TRUE(prog->RunMain());
    EXPECT_EQ(Counter::alive, 1);  // "keep" lives while the program holds it
    // End drops the globals, which releases the last owned counter.
    prog->End();
    EXPECT_EQ(Counter::alive, 0);
  }
  EXPECT_EQ(shared_.value, 4);  // the shared counter was used but not freed
}

// The host binds parameters by name, calls, then reads the var parameter. RunMain is never called,
// yet the global Calls works and keeps its value between calls.
TEST_F(HostApiTest, HostCallsScriptFunctionByNameAndReadsVarParameterBack) {
  auto prog = engine_.Compile(
      "var Calls: Integer;\n"
      "function onCellValueValid(cl: TCounter; value: string; var valid: Boolean): string;\n"
      "begin Inc(Calls); cl.Add(Length(value)); valid := cl.Count < 10;\n"
      "  Result := value + '/' + IntToStr(Calls); end;\n"
      "PrintLn('main block');\n");
  ASSERT_FALSE(prog->HasErrors()) << prog->messages()[0].Info();
  std::string out;
  prog->SetPrintOutput([&](const std::string& s, bool) { out += s; });
  auto call = prog->FindFunction("ONCELLVALUEVALID");
  ASSERT_TRUE(call);
  Counter native;
  call->SetObjectParam("cl", &native, "TCounterAlias");
  call->SetParam("value", Value("abc"));
  call->SetParam("valid", Value(false));
  EXPECT_EQ(call->Call().AsString(), "abc/1");
  // Length 3 brings the counter from 0 to 3, which is below 10, so valid comes back True.
  EXPECT_TRUE(call->GetParam("valid").AsBool());
  call->SetObjectParam("cl", &native, "TCounterAlias");  // handed objects serve one call
  call->SetParam("value", Value("12345678"));
  // The counter becomes 3 + 8 = 11, so valid turns False, and the suffix 2 shows that the global
  // survived the first call.
  EXPECT_EQ(call->Call().AsString(), "12345678/2");
  EXPECT_FALSE(call->GetParam("valid").AsBool());
  EXPECT_EQ(native.value, 11);
  EXPECT_EQ(out, "");  // the main block never ran
  EXPECT_EQ(call->GetParamObject("cl"), &native);
  EXPECT_THROW(call->SetParam("nothere", Value(1)), ScriptException);
  EXPECT_THROW(call->SetObjectParam("cl", &native, "TUnknown"), ScriptException);
}

// Take stores its argument in a global. Once the call returns, the script object is cut off from
// the native one, so the later use raises instead of touching a pointer the host may already have
// deleted.
TEST_F(HostApiTest, AnObjectHandedToACallRaisesWhenKeptBeyondIt) {
  auto prog = engine_.Compile(
      "var Kept: TCounter;\n"
      "procedure Take(cl: TCounter); begin Kept := cl; Kept.Add(1); end;\n"
      "procedure Use; begin Kept.Add(1); end;\n");
  ASSERT_FALSE(prog->HasErrors()) << prog->messages()[0].Info();
  Counter native;
  auto take = prog->FindFunction("Take");
  take->SetObjectParam("cl", &native, "TCounter");
  take->Call();
  EXPECT_EQ(native.value, 1);
  auto use = prog->FindFunction("Use");
  try {
    use->Call();
    FAIL() << "no exception";
  } catch (const ScriptException& e) {
    // The message speaks of a freed object although native still exists here; the end of the call
    // is enough to break the link.
    EXPECT_NE(std::string(e.what()).find("The native object of this TCounter has been freed"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(native.value, 1);
}

TEST_F(HostApiTest, ScriptExceptionReachesTheHost) {
  auto prog = engine_.Compile(
      "procedure Stop(msg: string); begin raise Exception.Create(msg); end;\n"
      "procedure CallsNative; var c: TCounter; begin c := TCounter.Create; c.Fail('native'); end;\n");
  ASSERT_FALSE(prog->HasErrors());
  auto stop = prog->FindFunction("Stop");
  stop->SetParam("msg", Value("cancel"));
  try {
    stop->Call();
    FAIL() << "no exception";
  } catch (const ScriptException& e) {
    EXPECT_STREQ(e.what(), "cancel");
    EXPECT_EQ(e.class_name(), "Exception");
  }
  // Here the exception starts in a native handler and crosses a script routine. The catch takes
  // std::exception, so the test pins the text but not the type.
  auto native = prog->FindFunction("CallsNative");
  try {
    native->Call();
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "native");
  }
}

// TMy has no constructor of its own, so Create(2) runs the native one. The call goes through a
// TCounter variable, so '<v2>' appears only if dispatch picks the override and inherited then
// reaches the native handler, which returns 'v2'.
TEST_F(HostApiTest, ScriptClassDerivesFromHostClassAndOverridesItsVirtualMethod) {
  RunResult r = RunScript(
      "type TMy = class(TCounter) function Describe(Prefix: string): string; override; end;\n"
      "function TMy.Describe(Prefix: string): string; begin Result := '<' + inherited Describe(Prefix) + '>'; end;\n"
      "var c: TCounter; begin c := TMy.Create(2); PrintLn(c.Describe('v')); end;",
      &engine_);
  ASSERT_TRUE(r.compiled) << r.messages;
  EXPECT_EQ(r.output, "<v2>\n");
}

TEST_F(HostApiTest, UserObjectReachesHandlers) {
  auto prog = engine_.Compile("PrintLn(UserTag);");
  std::string out, tag = "task-1";
  prog->SetPrintOutput([&](const std::string& s, bool) { out += s; });
  prog->SetUserObject(&tag);
  ASSERT_TRUE(prog->Execute());
  EXPECT_EQ(out, "task-1");
}

// AddUnit accepts the unit, and the bad type comes out as an error of the next compile, even
// though the script doesn't mention F. The null handler is never called.
TEST(HostUnit, UnknownTypeInAUnitIsReportedAtCompile) {
  auto u = std::make_shared<Unit>("Broken");
  u->AddFunction("F", {P("x", "TMissing")}, "", nullptr);
  Engine e;
  e.AddUnit(u);
  auto prog = e.Compile("PrintLn(1);");
  ASSERT_TRUE(prog->HasErrors());
  EXPECT_NE(prog->messages()[0].text.find("unknown type \"TMissing\""), std::string::npos)
      << prog->messages()[0].text;
}

// The script is empty, so the error can only come from checking the unit's dependencies.
TEST(HostUnit, MissingDependencyIsReported) {
  auto u = std::make_shared<Unit>("Lonely");
  u->AddDependency("Nowhere");
  Engine e;
  e.AddUnit(u);
  auto prog = e.Compile("");
  ASSERT_TRUE(prog->HasErrors());
  EXPECT_NE(prog->messages()[0].text.find("unknown unit \"Nowhere\""), std::string::npos);
}

TEST(HostUnit, UnitIsSharedByTwoEngines) {
  auto u = std::make_shared<Unit>("Shared");
  u->AddConstant("Answer", "Integer", Value(42));
  Engine a, b;
  a.AddUnit(u);
  b.AddUnit(u);
  EXPECT_EQ(RunScript("PrintLn(Answer);", &a).output, "42\n");
  EXPECT_EQ(RunScript("PrintLn(Answer + 1);", &b).output, "43\n");
}

// The COM names are known at compile time and fail only when called, as ordinary exceptions that
// name the routine. The expected text is the one for a system without COM.
TEST(ComConnector, NamesCompileAndRaiseNamingTheFunction) {
  RunResult r = RunScript(
      "var v: ComVariant; a: ComVariantArray; begin\n"
      "try v := CreateOleObject('Excel.Application'); except on E: Exception do PrintLn(E.Message); end;\n"
      "try v := GetActiveOleObject('Word.Application'); except on E: Exception do PrintLn(E.Message); end; end;");
  ASSERT_TRUE(r.compiled) << r.messages;
  EXPECT_EQ(r.output,
            "CreateOleObject: COM automation is not available on this system\n"
            "GetActiveOleObject: COM automation is not available on this system\n");
}

}  // namespace
}  // namespace se::testing

namespace se::testing {
namespace {

TEST(HostUnit, VarVariantParameterTakesTypedVariablesByCopy) {
  // A unit routine with a var Variant parameter (as "high(v: variant)" is declared) accepts a
  // typed variable; what the routine writes comes back converted to the variable's type.
  auto u = std::make_shared<Unit>("Vars");
  u->AddFunction("high", {P("v", "Variant", true)}, "Integer", [](CallContext& c) {
    const Value& v = c.Param("v");
    if (!v.array()) throw std::runtime_error("Variant is not an array");
    // Highest index is low + count - 1: array[3..6] gives 3 + 4 - 1 = 6. The size is cast to a
    // signed type so that an empty array starting at 0 gives -1.
    c.SetResult(Value(v.array()->low + static_cast<int64_t>(v.array()->items.size()) - 1));
  });
  u->AddFunction("Bump", {P("v", "Variant", true)}, "", [](CallContext& c) {
    // Works on text, so the Integer 4 becomes '41' and is converted to 41 on the way back.
    c.SetParam("v", Value(c.Param("v").AsString() + "1"));
  });
  Engine e;
  e.AddUnit(u);
  RunResult r = RunScript(
      "var a: array of Integer; s: array[3..6] of string; v: Variant; i: Integer; t: string;\n"
      "begin SetLength(a, 4); v := VarArrayOf([1, 2]); PrintLn(high(a)); PrintLn(high(s)); PrintLn(high(v));\n"
      "i := 4; Bump(i); t := 'x'; Bump(t); PrintLn(i); PrintLn(t);\n"
      "try high(i); except on E: Exception do PrintLn(E.Message); end; end;",
      &e);
  ASSERT_TRUE(r.compiled) << r.messages;
  EXPECT_EQ(r.output, "3\n6\n1\n41\nx1\nVariant is not an array\n");
}

}  // namespace
}  // namespace se::testing

namespace se::testing {
namespace {

// A forward declaration lets Make name TLater before the class is added; without a later AddClass
// the unit is an error. Make returns nil, so Assigned prints False.
TEST(HostUnit, ForwardClassMustBeDeclared) {
  auto good = std::make_shared<Unit>("Good");
  good->AddForward("TLater");
  good->AddFunction("Make", {}, "TLater", [](CallContext& c) { c.SetResult(Value::Object(nullptr)); });
  good->AddClass("TLater");
  auto bad = std::make_shared<Unit>("Bad");
  bad->AddForward("TNever");
  Engine e1, e2;
  e1.AddUnit(good);
  e2.AddUnit(bad);
  EXPECT_EQ(RunScript("PrintLn(Assigned(Make));", &e1).output, "False\n");
  RunResult r = RunScript("", &e2);
  EXPECT_FALSE(r.compiled);
  EXPECT_NE(r.messages.find("forward class \"TNever\" is never declared"), std::string::npos) << r.messages;
  EXPECT_FALSE(RunScript("", &e2).compiled);  // reported again to every later compile
}

}  // namespace
}  // namespace se::testing

namespace se::testing {
namespace {

// Each Make leaves two nodes pointing at each other, one of them holding a THeld, so their
// references don't drop to zero when the locals go. Three calls leave three counters.
TEST(HostUnit, ObjectsInAReferenceCycleAreReleasedWhenTheProgramEnds) {
  Counter::alive = 0;
  auto u = std::make_shared<Unit>("Cycle");
  HostClassDecl& k = u->AddClass("THeld");
  u->AddConstructor(k, {}, [](CallContext& c) {
    c.SetExternal(new Counter, [](void* p) { delete static_cast<Counter*>(p); });
  });
  Engine e;
  e.AddUnit(u);
  auto prog = e.Compile(
      "type TNode = class Other: TNode; Held: THeld; end;\n"
      "procedure Make; var a, b: TNode; begin a := TNode.Create; b := TNode.Create;\n"
      "  a.Other := b; b.Other := a; a.Held := THeld.Create; end;\n"
      "var i: Integer; begin for i := 1 to 3 do Make; end;");
  ASSERT_FALSE(prog->HasErrors());
  prog->Begin();
  ASSERT_TRUE(prog->RunMain());
  EXPECT_EQ(Counter::alive, 3);  // unreachable, but held by the cycles
  // Ending the program has to break the cycles, otherwise the three deleters would never run.
  prog->End();
  EXPECT_EQ(Counter::alive, 0);
}

}  // namespace
}  // namespace se::testing
