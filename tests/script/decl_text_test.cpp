// Declaration texts: names, parameter lists and their normalized parameter lines.
#include "script/decl_text.h"

#include <gtest/gtest.h>

#include "core/exception.h"

namespace tw::script {
namespace {

// The four readers run over the same declaration text, so each row pins how they split it. The
// kind comes back in lower case ("Function" gives "function"), while names and types keep their
// spelling.
TEST(DeclTextTest, PartsOfDeclarations) {
  struct Case {
    const char* decl;
    const char* kind;
    const char* name;
    // The text between the parentheses exactly as written, so "i :integer" keeps its space; empty
    // without a list.
    const char* params;
    // Empty for a property too, although "Title: string" states a type.
    const char* result;
  } cases[] = {
      {"function  getUserName():string;", "function", "getUserName", "", "string"},
      {"procedure setCanModifySubUserid(i :integer; value:boolean);", "procedure",
       "setCanModifySubUserid", "i :integer; value:boolean", ""},
      {"destructor Destroy; override;", "destructor", "Destroy", "", ""},
      {"property Title: string read GetTitle;", "property", "Title", "", ""},
      {"Function OffsetBBQ(BaseBBQStr:String;BBQType:TBBQType;Offset:integer=1):String;",
       "function", "OffsetBBQ", "BaseBBQStr:String;BBQType:TBBQType;Offset:integer=1", "String"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeclKind(c.decl), c.kind) << c.decl;
    EXPECT_EQ(DeclName(c.decl), c.name) << c.decl;
    EXPECT_EQ(DeclParams(c.decl), c.params) << c.decl;
    EXPECT_EQ(DeclResultType(c.decl), c.result) << c.decl;
  }
}

TEST(DeclTextTest, ParameterLines) {
  struct Case {
    const char* params;
    // One line per name: "var a, b: integer" gives "var a integer" and "var b integer". "var" is
    // repeated, "const" dropped, and a default follows the type without its equals sign, even when
    // it is itself '='.
    std::vector<std::string> lines;
  } cases[] = {
      {"BaseBBQStr:String;BBQType:TBBQType;Offset:integer=1",
       {"BaseBBQStr String", "BBQType TBBQType", "Offset integer 1"}},
      {"var s :String;const vname,v:String;const sep:string=#13#10; const equal :String='='",
       {"var s String", "vname String", "v String", "sep string #13#10", "equal String '='"}},
      {"var a, b: integer", {"var a integer", "var b integer"}},
      {"  ", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    SplitParamList(c.params, lines);
    EXPECT_EQ(lines, c.lines) << c.params;
  }
  // These helpers take the normalized line, where a leading "var" must not be mistaken for the
  // name.
  EXPECT_EQ(ParamName("var s String"), "s");
  EXPECT_EQ(ParamType("var s String"), "String");
  EXPECT_EQ(ParamName("v Variant"), "v");
  EXPECT_EQ(ParamType("v Variant"), "Variant");
  EXPECT_TRUE(ParamLineIsVar("v Variant"));  // event declarations count Variant as var
  EXPECT_FALSE(ParamLineIsVar("i integer"));
  std::vector<std::string> lines;
  // Without a colon the parameter is refused, so a normalized line cannot be split again.
  EXPECT_THROW(SplitParamList("a integer", lines), core::Exception);
}

}  // namespace
}  // namespace tw::script
