/*
 * Feeds tag lines and attribute values to the TTextLoader helpers and to the escape pair, mostly
 * from tables of input and expected output. The tag tests classify a line, compare its name, cut
 * out its body and build its end tag, and the attribute test passes such a body on to GetAttr. The
 * escape tests check both directions against fixed pairs, then whole round trips, including bytes
 * that form no GBK character.
 */
#include "core/text_loader.h"

#include <gtest/gtest.h>

#include <string>

#include "core/key_value.h"
#include "support/gbk_print.h"

namespace tw::core {
namespace {

// An empty tag is a start tag too: "<item a=1/>" answers true to both questions, so IsStartTag
// alone does not promise that an end tag will follow.
TEST(TextLoaderTest, LineKinds) {
  struct Case {
    const char* line;
    bool start;
    bool empty;
  } cases[] = {
      {"<item>", true, false},    {"<item a=1>", true, false}, {"<item a=1/>", true, true},
      {"<item />", true, true},   {"</item>", false, false},   {"<?>", true, false},
      {"<? v=1>", true, false},   {"</>", false, false},       {"<>", false, false},
      {"text", false, false},     {"<a", false, false},        {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TTextLoader::IsStartTag(c.line), c.start) << c.line;
    EXPECT_EQ(TTextLoader::IsEmptyTag(c.line), c.empty) << c.line;
  }
}

// The name ends at a blank or at ">". So "<item />" matches "<item>", but in "<item/>" the slash
// still belongs to the name. Case counts.
TEST(TextLoaderTest, IsTag) {
  struct Case {
    const char* line;
    const char* tag;
    bool is;
  } cases[] = {
      {"<item>", "<item>", true},     {"<item a=1>", "<item>", true}, {"<item />", "<item>", true},
      {"<item/>", "<item>", false},   {"<items>", "<item>", false},   {"<ite", "<item>", false},
      {"<Item>", "<item>", false},    {"<? v=1>", "<?>", true},       {"<报表 a=1>", "<报表>", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TTextLoader::IsTag(c.line, c.tag), c.is) << c.line << " " << c.tag;
}

// The body starts after the first blank and loses the closing slash but not a blank before it.
// Without a blank there is no body, and the slash of "<item/>" stays in the name, giving
// "</item/>".
TEST(TextLoaderTest, BodiesAndEndTags) {
  struct Case {
    const char* line;
    const char* body;
    const char* end;
  } cases[] = {
      {"<item a=1 b=2/>", "a=1 b=2", "</item>"},
      {"<item a=1 />", "a=1 ", "</item>"},
      {"<item>", "", "</item>"},
      {"<style a=1>", "a=1", "</style>"},
      {"<item >", "", "</item>"},
      {"<item/>", "", "</item/>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TTextLoader::GetTagBody(c.line), c.body) << c.line;
    EXPECT_EQ(TTextLoader::MakeEndTag(c.line), c.end) << c.line;
  }
}

TEST(TextLoaderTest, Attributes) {
  std::string attrs;
  SetSepValue(&attrs, "caption", "two words", kAttrSpec);
  SetSepValue(&attrs, "id", "7", kAttrSpec);
  SetSepValue(&attrs, "empty", "", kAttrSpec);
  std::string line = "<item " + attrs + "/>";
  std::string body = TTextLoader::GetTagBody(line);
  EXPECT_EQ(TTextLoader::GetAttr(body, "caption", "-"), "two words");
  // Attribute names are found whatever their case, unlike tag names in IsTag.
  EXPECT_EQ(TTextLoader::GetAttr(body, "ID", "-"), "7");
  // An attribute set to empty text reads as the default, just like a missing one, so a caller
  // cannot tell the two apart.
  EXPECT_EQ(TTextLoader::GetAttr(body, "empty", "-"), "-");
  EXPECT_EQ(TTextLoader::GetAttr(body, "missing", "-"), "-");
  EXPECT_EQ(TTextLoader::GetAttr("a=1   b=2", "b", ""), "2");
}

// In GBK the second byte of 乗 is 0x5C, the backslash. Escaping has to step over whole characters,
// or that byte would be doubled.
TEST(TextLoaderTest, EscapeTable) {
  struct Case {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"a b", "a\\u20b"},       {"x\ty", "x\\ty"},      {"1\r\n2", "1\\r\\n2"},
      {"c:\\dir", "c:\\\\dir"}, {"\x1F", "\\u1F"},      {"\x0B\x0C", "\\u0B\\u0C"},
      {"乗", "乗"},             {"乗 x", "乗\\u20x"},    {"", ""},
      {"=\"'", "=\"'"},
  };
  for (const Case& c : cases) {
    EXPECT_GBK_EQ(EscapeAttrValue(c.text), c.escaped);
    EXPECT_GBK_EQ(UnescapeAttrValue(c.escaped), c.text);
  }
}

TEST(TextLoaderTest, EveryTextRoundTrips) {
  std::string all;
  for (int c = 1; c < 0x80; ++c) all += static_cast<char>(c);
  // Added as a counted string, because appending a literal "\0" would stop at the NUL and add
  // nothing.
  all += std::string(1, '\0');
  all += "报表乗\\乗 誠\t昞\n";
  std::string escaped = EscapeAttrValue(all);
  EXPECT_EQ(escaped.find(' '), std::string::npos);
  EXPECT_EQ(escaped.find('\n'), std::string::npos);
  EXPECT_EQ(escaped.find('\r'), std::string::npos);
  EXPECT_GBK_EQ(UnescapeAttrValue(escaped), all);
  // Through an attribute text and back.
  std::string attrs;
  SetSepValue(&attrs, "formula", escaped, kAttrSpec);
  EXPECT_GBK_EQ(UnescapeAttrValue(TTextLoader::GetAttr(attrs, "formula", "")), all);
}

// Escaping and unescaping agree on what a character is, so every byte string comes back, valid
// GBK or not: all two-byte strings, and lead bytes before escaped bytes and at the end.
TEST(TextLoaderTest, EveryByteStringRoundTrips) {
  std::string s(2, '\0');
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      s[0] = static_cast<char>(a);
      s[1] = static_cast<char>(b);
      std::string back = UnescapeAttrValue(EscapeAttrValue(s));
      if (back != s) {
        ADD_FAILURE() << testing::ShowGbk(s) << " came back as " << testing::ShowGbk(back);
        // Stops at the first mismatch, since one mistake could otherwise report thousands of the
        // 65536 pairs.
        return;
      }
    }
  }
  const char* texts[] = {"\xBF\x20", "\xBF\\", "\xBF\t\xBF\n", "a\xBF", "\xBF\xBF\xBF",
                         "\xB1\xED\xBF \xB1\xED", "\x81\\\x81"};
  for (const char* t : texts) {
    std::string escaped = EscapeAttrValue(t);
    EXPECT_EQ(escaped.find(' '), std::string::npos);
    EXPECT_GBK_EQ(UnescapeAttrValue(escaped), t);
  }
  EXPECT_EQ(EscapeAttrValue("\xBF\x20"), "\\uBF\\u20");
}

// A backslash that starts no complete escape is kept and reading goes on behind it: "\q\n" keeps
// "\q" and still turns "\n" into a line feed.
TEST(TextLoaderTest, MalformedEscapesStay) {
  struct Case {
    const char* escaped;
    const char* text;
  } cases[] = {
      {"a\\", "a\\"},         {"\\x", "\\x"},        {"\\u4", "\\u4"},       {"\\u", "\\u"},
      {"\\uZZ", "\\uZZ"},     {"\\u41", "A"},        {"\\u4a", "J"},         {"\\\\n", "\\n"},
      {"\\q\\n", "\\q\n"},    {"乗n", "乗n"},          {"乗\\n", "乗\n"},      {"plain", "plain"},
  };
  for (const Case& c : cases) EXPECT_GBK_EQ(UnescapeAttrValue(c.escaped), c.text);
}

}  // namespace
}  // namespace tw::core
