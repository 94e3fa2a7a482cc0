/*
 * Checks the way from formula text to compiled text: the function table gives names their indexes
 * and type letters, TRpParser cuts the text into tokens, and TZz2Hz turns them into postfix items
 * behind a result letter. Cell types come from a Checker, here a map filled by the fixture. A
 * formula that cannot be converted raises core::Exception, and the same converter must then still
 * be usable. The last tests feed random formulas and look up function calls in compiled texts.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/exception.h"
#include "formula/function_table.h"
#include "formula/rp_parser.h"
#include "formula/zz2hz.h"
#include "support/gbk_print.h"

namespace tw::engine {
namespace {

// Writes the separator of compiled texts as "|" so expectations stay readable.
std::string Show(std::string s) {
  // The operator | looks the same as a shown separator, so "L|TRUE|FALSE||" ends with a separator
  // and that operator.
  for (char& c : s) {
    if (c == kSep) c = '|';
  }
  return s;
}

class TypeChecker : public Izz2hzCheck {
 public:
  std::map<std::string, char> types;
  char CheckCellRef(const std::string& cell, const std::string&) override {
    auto it = types.find(cell);
    // '~' marks a name as unknown: ZZ9 is not in the map, so "ZZ9+1" fails with the unknown
    // identifier message.
    return it == types.end() ? '~' : it->second;
  }
  void SetDefaultReport(const std::string& report) override { report_ = report; }
  std::string GetDefaultReport() override { return report_; }

 private:
  std::string report_;
};

class ConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    checker.types = {{"A1", 'N'}, {"A2", 'N'}, {"B1", 'L'}, {"C1", 'C'}, {"I1", 'I'},
                     {"D1", 'D'}, {"R1->A5", 'N'}, {"@-1A5", 'N'}, {"X", 'L'}};
    zz.Checker = &checker;
  }
  std::string Compile(const std::string& formula) { return Show(zz.Convert(formula)); }
  std::string Failure(const std::string& formula) {
    try {
      zz.Convert(formula);
    } catch (const core::Exception& e) {
      return e.message();
    }
    return "(no error)";
  }
  // Declared before zz, which keeps a pointer to it, so that it is destroyed after the converter.
  TypeChecker checker;
  TZz2Hz zz;
};

TEST(FunctionTableTest, LookupByNameIgnoresCaseAndNeverMatchesLongerNames) {
  EXPECT_EQ(FindFunction("sum"), 0);
  EXPECT_EQ(FindFunction("Sum"), 0);
  EXPECT_EQ(FindFunction("SU"), -1);
  EXPECT_EQ(FindFunction("SUMM"), -1);
  EXPECT_EQ(FindFunction("C"), 24);
  EXPECT_EQ(FindFunction("T"), 109);
  EXPECT_EQ(FindFunction("TC"), 108);
  EXPECT_EQ(FindFunction("HIS"), 115);
  EXPECT_EQ(FindFunction("HIS1"), 116);
  EXPECT_EQ(FindFunction("ASSTR"), 127);
  EXPECT_EQ(FindFunction("ASNUM"), 94);
  EXPECT_EQ(FindFunction("OD"), 153);
  EXPECT_EQ(FindFunction("_N"), 133);
}

// Compiled texts store these indexes, so moving an entry would change what a compiled formula
// calls. The argument letters run from the last argument to the first: LEFT(C1, 2) takes a text
// and then an integer, yet its letters are IC.
TEST(FunctionTableTest, EntriesKeepTheirFixedIndexes) {
  const std::pair<int, const char*> fixed[] = {
      {4, "POWER NN N"}, {6, "LOG NN N"},        {15, "IF **L *"},     {47, "AVEIF CN. N"},
      {73, "FORMAT NC C"}, {98, "L_ID I C"},     {123, "TXT CC M"},    {142, "PLANAR CC* N"},
      {152, "W *.C C"},  {153, "OD C* C"}};
  for (auto [index, entry] : fixed) EXPECT_EQ(FunctionEntry(index), entry) << index;
  EXPECT_EQ(FunctionName(8), "LEFT");
  EXPECT_EQ(FunctionArgLetters(8), "IC");
  EXPECT_EQ(FunctionResultLetter(8), 'C');
  EXPECT_EQ(FunctionEntry(154), "");
  // Each name must lead back to its own index, which also rules out two entries with the same
  // name.
  for (int i = 0; i < kFunctionCount; ++i) {
    EXPECT_EQ(FindFunction(FunctionName(i)), i) << FunctionEntry(i);
  }
}

TEST(RpParserTest, TokenKindsAndTexts) {
  TRpParser p;
  // "1.2.3" passes as one number token, since the parser does not judge its form. A report, a
  // period or a range written without spaces stays part of a single name token.
  p.SetText(" \"ab\" #2024-01-02# 12 1.2.3 true Null R1->A5 @-1A5 A1:B3 SUM (x) <= <> >= < ? ");
  const std::pair<char, const char*> expected[] = {
      {kTokString, "\"ab\""}, {kTokDate, "#2024-01-02#"}, {kTokInteger, "12"},
      {kTokNumber, "1.2.3"},  {kTokLogical, "TRUE"},      {kTokNull, "NULL"},
      {kTokName, "R1->A5"},   {kTokName, "@-1A5"},        {kTokName, "A1:B3"},
      {kTokFunction, "SUM"},  {kTokOperator, "("},        {kTokName, "x"},
      {kTokOperator, ")"},    {kTokOperator, "<="},       {kTokOperator, "<>"},
      {kTokOperator, ">="},   {kTokOperator, "<"},        {kTokUnknown, "?"},
      {kTokEnd, ""}};
  for (auto [kind, text] : expected) {
    char got = p.NextToken();
    EXPECT_EQ(got, kind) << text;
    if (got != kTokEnd) {
      EXPECT_EQ(p.TokenString(), text);
    }
  }
}

TEST(RpParserTest, OperatorIndexesAndHighBytes) {
  TRpParser p;
  // Two-character operators win over their first character, so "<=>=<>" gives three tokens. The
  // bytes of 中文 stay together as one unknown token.
  p.SetText("<=>=<>,:中文");
  EXPECT_EQ(p.NextToken(), kTokOperator);
  EXPECT_EQ(p.OperatorIndex(), 9);
  p.NextToken();
  EXPECT_EQ(p.OperatorIndex(), 10);
  p.NextToken();
  EXPECT_EQ(p.OperatorIndex(), 11);
  p.NextToken();
  EXPECT_EQ(p.OperatorIndex(), 17);
  p.NextToken();
  EXPECT_EQ(p.OperatorIndex(), 18);
  EXPECT_EQ(p.NextToken(), kTokUnknown);
  EXPECT_EQ(p.TokenString(), "中文");
}

TEST(RpParserTest, UnterminatedLiteralsRunToTheEndOrRaiseWhenStrict) {
  TRpParser p;
  p.SetText("\"abc");
  EXPECT_EQ(p.NextToken(), kTokString);
  EXPECT_EQ(p.TokenString(), "\"abc");
  p.Strict = true;
  p.SetText("#2024");
  try {
    p.NextToken();
    FAIL();
  } catch (const core::Exception& e) {
    EXPECT_GBK_EQ(e.message(), "无法分析日期常量#2024");
  }
  // The error comes only when the open literal is reached; the token before it is still delivered.
  p.SetText("1 \"x");
  p.NextToken();
  EXPECT_THROW(p.NextToken(), core::Exception);
}

// The first item is the result letter and the rest is postfix: in "1+2*3" the product is formed
// before the sum, giving 1, 2, 3, *, +. A call is "(", its arguments, the function index and ")",
// and a unary minus becomes ~. Division gives N even for two integers.
TEST_F(ConverterTest, CompiledTextsAreByteExact) {
  const std::pair<const char*, const char*> cases[] = {
      {"1+2*3", "I|1|2|3|*|+"},
      {"1/2", "N|1|2|/"},
      {"1-2-3", "I|1|2|-|3|-"},
      {"12+34", "I|12|34|+"},
      {"SUM(A1,A2)*2", "N|(|A1|A2|0|)|2|*"},
      {"-A1", "N|A1|~"},
      {"!(A1>0)", "L|A1|0|>|!"},
      {"TODAY()", "D|(|13|)"},
      {"B1 & (!B1)", "L|B1|B1|!|&"},
      {"NULL + 1", "N|NULL|1|+"},
      {"IF(A1>0, 1, 2)", "I|(|A1|0|>|1|2|15|)"},
      {"ABS(1, 2)", "N|(|2|93|)"},
      {"AVEIF(A1, A2, \"x\")", "N|(|A1|A2|\"x\"|47|)"},
      {"A1 : A2", "N|A2"},
      {"\"abc\"-1", "I|1|~"},
      {"\"abc", "C|\"abc"},
      {"true | false", "L|TRUE|FALSE||"},
      {"C1 ^ \"x\"", "C|C1|\"x\"|^"},
      {"#2024-01-02# = D1", "L|#2024-01-02#|D1|="},
      {"R1->a5 + @-1A5", "N|R1->A5|@-1A5|+"},
      {"LEFT(C1, 2)", "C|(|C1|2|8|)"},
      {"W(C1, 1, A1)", "C|(|C1|1|A1|152|)"},
      {"(1+2)*3", "I|1|2|+|3|*"},
      {"MAX(SUM(A1,A2),I1)", "N|(|(|A1|A2|0|)|I1|2|)"},
  };
  for (auto [formula, compiled] : cases) EXPECT_EQ(Compile(formula), compiled) << formula;
}

// Without a checker a name has type *, which SUM accepts as an argument but arithmetic refuses,
// because + needs numbers on both sides.
TEST_F(ConverterTest, WithoutCheckerNamesAreAnyType) {
  TZz2Hz plain;
  EXPECT_EQ(Show(plain.Convert("SUM(A1)")), "N|(|A1|0|)");
  try {
    plain.Convert("A1+1");
    FAIL();
  } catch (const core::Exception& e) {
    EXPECT_GBK_EQ(e.message(), "加减乘除符号的左右必须为数字");
  }
  EXPECT_EQ(Show(plain.Convert("A1:B1")), "*|A1:B1");
}

TEST_F(ConverterTest, ErrorsCarryTheirMessages) {
  // The types set in SetUp decide many of these cases: "A1 ^ C1" fails because A1 is a number. TXT
  // fails on its own result letter M.
  const std::pair<const char*, const char*> cases[] = {
      {"B1 & !B1", "缺少操作数!"},
      {"--1", "缺少操作数!"},
      {"C1 ^ -A1", "缺少操作数!"},
      {"ABS(NULL)", "参数类型不匹配!函数：ABS"},
      {"IF(A1>0, 1, 2.5)", "if函数的后两个参数的类型必须一致"},
      {"1+)", "括号不匹配!"},
      {"(1+2", "括号不匹配!"},
      {"ZZ9+1", "未知的标识符：ZZ9"},
      {"NOSUCH(1)", "未定义的函数:NOSUCH"},
      {"1 ? 2", "不知道的类型!：?"},
      {"中 + 1", "不知道的类型!：中"},
      {"-C1", "-号后面应该是数字"},
      {"!A1", "!号后面应该是逻辑型"},
      {"C1 + 1", "加减乘除符号的左右必须为数字"},
      {"A1 ^ C1", "^号的左右必须为字符"},
      {"A1 = C1", "逻辑型操作符的左右类型必须相同"},
      {"TXT(C1, C1)", "未知的返回类型!"},
      {"", "缺少操作数!"},
  };
  for (auto [formula, message] : cases) EXPECT_GBK_EQ(Failure(formula), message) << formula;
}

TEST_F(ConverterTest, ConverterRecoversAfterAnError) {
  // The open bracket and the pending + must not leak into the next conversion.
  EXPECT_THROW(zz.Convert("(1+"), core::Exception);
  EXPECT_EQ(Compile("1+2"), "I|1|2|+");
}

// The report name loses its quotes and is put in upper case. Each further argument is compiled on
// its own, with its own result letter, and the block runs from "(SUMIF;" to "%)%". Around it the
// formula stays ordinary postfix, so "* 2" follows the finished block.
TEST_F(ConverterTest, ConditionalAggregatesAreRewrittenInPlace) {
  EXPECT_EQ(Compile("SUMIF(\"r\", A1, X)"), "N|(SUMIF;|R|;|N|A1|;|L|X%)%");
  EXPECT_EQ(Compile("COUNTIF(\"r\", A1 > 0) + SUMIF(\"s\", A1+1, X & X) * 2"),
            "N|(COUNTIF;|R|;|L|A1|0|>%)%|(SUMIF;|S|;|N|A1|1|+|;|L|X|X|&%)%|2|*|+");
  // quoted parts do not count their brackets or commas
  EXPECT_EQ(Compile("COUNTIF(\"r\", C1 = \"a)b,\")"), "N|(COUNTIF;|R|;|L|C1|\"a)b,\"|=%)%");
}

TEST_F(ConverterTest, ConditionalAggregatesThatCannotBeRewrittenRaise) {
  // Among these are a missing argument, a blank one and the number A1 where a logical condition is
  // needed. The wording of the message is left open.
  const char* bad[] = {"SUMIF(\"r\", A1)", "SUMIF(\"r\", , X)", "COUNTIF(\"r\", A1)",
                       "SUMIF(\"\", A1, X)", "COUNTIF(\"r\",)"};
  for (const char* formula : bad) {
    std::string message = Failure(formula);
    EXPECT_NE(message, "(no error)") << formula;
    EXPECT_EQ(message.find("4294967041"), std::string::npos) << formula;
  }
}

}  // namespace
}  // namespace tw::engine

namespace tw::engine {
namespace {

// Random formula texts either convert or raise the converter's own exception; what converts
// has a known result letter.
TEST(ConverterRobustnessTest, RandomFormulasConvertOrRaise) {
  const char* pieces[] = {"1", "2.5", "A1", "\"x\"", "#2024-01-02#", "true", "NULL", "+", "-",
                          "*", "/", "^", "&", "|", "!", "=", "<>", "(", ")", ",", ":", "SUM(",
                          "IF(", "SUMIF(\"r\",", "COUNTIF(\"r\",", "ABS(", "TODAY()", " ", "?"};
  // One converter serves all rounds, so anything left behind by a failed formula would show up in
  // later ones.
  TZz2Hz zz;
  // The fixed seed repeats the same formulas in each run, so a failure can be reproduced.
  uint32_t seed = 777;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string formula;
    int count = static_cast<int>(next() % 10) + 1;
    for (int i = 0; i < count; ++i) formula += pieces[next() % (sizeof pieces / sizeof pieces[0])];
    // Only core::Exception is caught; an exception of another type fails the test.
    try {
      std::string compiled = zz.Convert(formula);
      EXPECT_NE(std::string_view("*CDILNZ").find(FirstChar(compiled)), std::string_view::npos)
          << formula;
      EXPECT_EQ(compiled.find("4294967041"), std::string::npos) << formula;
    } catch (const core::Exception&) {
    }
  }
}

TEST(CompiledCallsTest, FindsCallsByTheirIndexItem) {
  TZz2Hz converter;
  const std::string qs = converter.Convert("QS(\"a\",\"b\",\"c\",\"d\",\"e\")");
  EXPECT_TRUE(CompiledCallsFunction(qs, kFnQs));
  // The digits 132 count only as a function index, directly before the closing bracket. Here they
  // are an operand or part of 1320, next a quoted text, and in ABS(132) an argument: (, 132, 93,
  // ).
  EXPECT_FALSE(CompiledCallsFunction(converter.Convert("1320+132"), kFnQs));
  EXPECT_FALSE(CompiledCallsFunction(converter.Convert("\"132\""), kFnQs));
  EXPECT_FALSE(CompiledCallsFunction(converter.Convert("ABS(132)"), kFnQs));
  EXPECT_FALSE(CompiledCallsFunction("", kFnQs));
}

}  // namespace
}  // namespace tw::engine
