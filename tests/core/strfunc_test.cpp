/*
 * Runs tables of GBK texts through the string helpers: prefix and suffix tests, searching,
 * replacing, padding, cutting, choosing, conversion, wildcards and object lists. The thread
 * through them is that a double-byte character is one unit, so a trail byte that looks like a
 * backslash, bar or letter must not match an ASCII character or be cut from its lead byte.
 * Positions are zero-based byte offsets except in the wide-character helpers. The list test uses a
 * class that counts its own destruction.
 */
#include "core/strfunc.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/vcl/string_list.h"
#include "support/gbk_print.h"

namespace tw::core {
namespace {

constexpr size_t npos = std::string::npos;

// "乗" is 0x81 0x5C: its trail byte is a backslash. "亅" is 0x81 0x7C: its trail byte is "|".
// "乤" is 0x81 0x61 and "丄" 0x81 0x41: they differ only in an ASCII-looking trail byte.

TEST(StrFuncTest, PrefixesAndSuffixes) {
  struct Case {
    const char* text;
    const char* part;
    bool starts;
    bool ends;
  } cases[] = {
      {"abc", "ab", true, false},   {"abc", "bc", false, true},   {"abc", "", false, true},
      {"", "", false, true},        {"ab", "abc", false, false},  {"乗", "\\", false, false},
      {"c:\\乗\\", "\\", false, true}, {"数据表", "表", false, true}, {"数据表", "数", true, false},
  };
  // An empty part is no prefix yet counts as a suffix, for an empty text too. The 0x5C inside 乗 is
  // no suffix, since a match must begin on a character.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::ShowGbk(c.text) + " / " + testing::ShowGbk(c.part));
    EXPECT_EQ(startWith(c.text, c.part), c.starts);
    EXPECT_EQ(endWith(c.text, c.part), c.ends);
  }
}

TEST(StrFuncTest, EnsureForms) {
  EXPECT_EQ(ensureStartWith("x", "/"), "/x");
  EXPECT_EQ(ensureStartWith("/x", "/"), "/x");
  EXPECT_EQ(ensureEndWith("c:\\a", "\\"), "c:\\a\\");
  EXPECT_EQ(ensureEndWith("c:\\a\\", "\\"), "c:\\a\\");
  // A path ending in a character whose trail byte is "\" still needs its separator.
  EXPECT_GBK_EQ(ensureEndWith("c:\\乗", "\\"), "c:\\乗\\");
  EXPECT_GBK_EQ(ensureNotEndWith("c:\\乗", "\\"), "c:\\乗");
  EXPECT_EQ(ensureNotEndWith("a\\\\", "\\"), "a\\");
  EXPECT_EQ(ensureNotEndWith("abc", ""), "abc");
  EXPECT_EQ(ensureNotStartWith("//x", "/"), "/x");
  EXPECT_EQ(ensureNotStartWith("//x", "/", true), "x");
  EXPECT_EQ(ensureNotStartWith("x", "", true), "x");
}

TEST(StrFuncTest, SearchingStepsOverDoubleByteCharacters) {
  struct Case {
    const char* text;
    const char* part;
    size_t first;
    size_t last;
  } cases[] = {
      {"abcabc", "bc", 1, 4},       {"abc", "x", npos, npos},      {"abc", "", npos, npos},
      {"乗", "\\", npos, npos},      {"乗\\", "\\", 2, 2},           {"a乗b乗", "乗", 1, 4},
      {"亅|", "|", 2, 2},            {"\x81\x5C\x5C", "\\", 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::ShowGbk(c.text) + " / " + testing::ShowGbk(c.part));
    EXPECT_EQ(FindSubStr(c.text, c.part), c.first);
    EXPECT_EQ(HasSubStr(c.text, c.part), c.first != npos);
    // LastPos takes the part first, unlike the two calls above it.
    EXPECT_EQ(LastPos(c.part, c.text), c.last);
  }
  EXPECT_EQ(CharPos("乗\\x", '\\'), 2u);
  EXPECT_EQ(CharPos("abc", 'z'), npos);
  // The text holds four 0x5C bytes, but two are trail bytes of 乗, which leaves 2.
  EXPECT_EQ(CharCount("乗\\乗\\", '\\'), 2);
  EXPECT_EQ(CharCount("", 'a'), 0);
  EXPECT_TRUE(IsCharStart("乗a", 2));
  EXPECT_FALSE(IsCharStart("乗a", 1));
  EXPECT_FALSE(IsCharStart("数据表", 5));
  EXPECT_TRUE(IsCharStart("数据表", 4));
  // A lone lead byte before a control byte or separator leaves it a character of its own.
  EXPECT_TRUE(IsCharStart("a\xBF\r\n", 2));
  // The first two bytes form a pair, leaving 0xBF at 2. A semicolon cannot be a trail byte, so it
  // starts a character; 0x40 can, so in the next check it belongs to 0xBF.
  EXPECT_TRUE(IsCharStart("\xB1\xED\xBF;", 3));
  EXPECT_FALSE(IsCharStart("\xB1\xED\xBF\x40", 3));
  EXPECT_EQ(FindSubStr("\xBF\tx", "\t"), 1u);
  EXPECT_EQ(CharPos("a\xBF;b", ';'), 2u);
  EXPECT_TRUE(endWith("x\xBF\r\n", "\r\n"));
}

TEST(StrFuncTest, RawBufferSearch) {
  const char buf[] = "ab\0cd\0ef";
  // The length argument, not a NUL, bounds the search: d is found at 4, past the NUL at 2, while f
  // at 7 falls outside a length of 7.
  EXPECT_EQ(FindCharInBuf(buf, 'd', 8), buf + 4);
  EXPECT_EQ(FindCharInBuf(buf, 'f', 7), nullptr);  // outside the length
  EXPECT_EQ(FindCharInBuf(nullptr, 'a', 3), nullptr);
  EXPECT_EQ(FindTextInBuf(buf, "cd", 8, 2), buf + 3);
  EXPECT_EQ(FindTextInBuf(buf, "\0e", 8, 2), buf + 5);
  EXPECT_EQ(FindTextInBuf(buf, "ef", 7, 2), nullptr);
  EXPECT_EQ(FindTextInBuf(buf, "zz", 8, 2), nullptr);
}

TEST(StrFuncTest, Replacing) {
  // Matches are taken from the left without overlap, and inserted text is not searched again: the
  // first aa becomes b, and the single a left over stays.
  EXPECT_EQ(ReplaceAllStr("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ReplaceAllStr("a.b.c", ".", "::"), "a::b::c");
  EXPECT_EQ(ReplaceAllStr("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceAllStr("abc", "abc", ""), "");
  EXPECT_GBK_EQ(ReplaceAllStr("乗\\乗", "\\", "/"), "乗/乗");
  EXPECT_GBK_EQ(ReplaceAllStr("零零零", "零零", "零"), "零零");
  EXPECT_GBK_EQ(ReplaceCharWithStr("乗\\a", '\\', "\\\\"), "乗\\\\a");
  std::string s = "c:\\乗\\x";
  // The result counts the replaced characters. The trail byte of 乗 must stay, or the character
  // would turn into another one.
  EXPECT_EQ(ReplaceCharInPlace(&s, '\\', '/'), 2);
  EXPECT_GBK_EQ(s, "c:/乗/x");
}

TEST(StrFuncTest, FillingAndCutting) {
  struct Case {
    const char* text;
    int width;
    char fill;
    const char* padded;
  } pads[] = {{"12345", 3, ' ', "345"}, {"7", 3, '0', "007"}, {"ab", 2, '0', "ab"},
              {"ab", 0, '0', ""},       {"", 2, '-', "--"}};
  for (const Case& c : pads) {
    std::string s = c.text;
    // A text longer than the width keeps its last characters: 12345 cut to 3 gives 345, and a
    // width of 0 gives an empty text.
    PadLeftToWidth(&s, c.width, c.fill);
    EXPECT_EQ(s, c.padded) << c.text << " to " << c.width;
  }
  std::string s = "abc";
  setStrLength(&s, 5, '*');
  EXPECT_EQ(s, "abc**");
  setStrLength(&s, 2);
  EXPECT_EQ(s, "ab");
  setStrLength(&s, -1);
  EXPECT_EQ(s, "");
  EXPECT_EQ(CopyFromPos("abcdef", 2), "cdef");
  EXPECT_EQ(CopyFromPos("abc", 5), "");
  EXPECT_EQ(TailChars("abcdef", 2), "ef");
  EXPECT_EQ(TailChars("abc", 9), "abc");
  EXPECT_EQ(TailChars("abc", 0), "");
  EXPECT_EQ(RepeatText("ab", 3), "ababab");
  EXPECT_EQ(RepeatText("ab", 0), "");
  EXPECT_EQ(RepeatText("", 4), "");
}

TEST(StrFuncTest, CopyWholeCharsNeverSplitsACharacter) {
  // "a乗表b": a(0) 乗(1,2) 表(3,4) b(5)
  struct Case {
    size_t start;
    int count;
    const char* expected;
  } cases[] = {
      {0, 2, "a"},      // the lead byte of 乗 would be the last byte
      {0, 3, "a乗"},    {1, 2, "乗"},  {2, 3, "表"},  // start on a trail byte moves one on
      {2, 1, ""},       {3, 10, "表b"}, {9, 2, ""},   {0, 0, ""},
  };
  // Start and count are in bytes, and the end stays at start + count even when a start on a trail
  // byte moves on: start 2 with count 3 ends before 5, so 表 at 3 and 4 fits but b does not.
  for (const Case& c : cases) {
    EXPECT_GBK_EQ(CopyWholeChars("a乗表b", c.start, c.count), c.expected)
        << "start " << c.start << " count " << c.count;
  }
}

TEST(StrFuncTest, ChoicesAndBooleans) {
  EXPECT_EQ(ChooseStr(true, "a", "b"), "a");
  EXPECT_EQ(ChooseStr(false, "a", "b"), "b");
  EXPECT_EQ(ChooseInt(false, 1, 2), 2);
  EXPECT_EQ(ChooseFloat(true, 1.5L, 2), 1.5L);
  EXPECT_EQ(ChooseFromPair(true, "true|false"), "true");
  EXPECT_EQ(ChooseFromPair(false, "1|0"), "0");
  EXPECT_GBK_EQ(ChooseFromPair(true, "亅|是"), "亅");  // trail byte "|" is not the bar
  EXPECT_GBK_EQ(ChooseFromPair(false, "亅|是"), "是");
  struct Case {
    const char* text;
    bool def;
    bool expected;
  } cases[] = {{"YES", false, true}, {"t", false, true},  {"1", false, true},
               {"True", false, true}, {"no", true, false}, {"F", true, false},
               {"0", true, false},   {"2", true, true},   {"2", false, false},
               {"", true, true},     {" true", false, false}};
  // Words match in any letter case but are not trimmed, so a leading space, like 2 or an empty
  // text, gives the default.
  for (const Case& c : cases) EXPECT_EQ(ParseBoolDef(c.text, c.def), c.expected) << c.text;
}

TEST(StrFuncTest, WideAndUtf8Conversions) {
  EXPECT_EQ(AnsiToWide("a乗"), u"a乗");
  // Counts characters, not bytes: these 5 GBK bytes hold 3. WideCopy takes its start and count in
  // the same unit, from zero.
  EXPECT_EQ(WideLength("a乗表"), 3);
  EXPECT_EQ(WideLength(""), 0);
  EXPECT_GBK_EQ(WideCopy("a乗表b", 1, 2), "乗表");
  EXPECT_GBK_EQ(WideCopy("a乗表b", 3, 9), "b");
  EXPECT_EQ(WideCopy("ab", 5, 1), "");
  EXPECT_EQ(AnsiToUtf8("乗"), "\xE4\xB9\x97") ;
}

TEST(StrFuncTest, WildcardMatching) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  } cases[] = {
      {"*.txt", "a.txt", true},     {"*.txt", "a.TXT", false},  {"a[bc]d", "acd", true},
      {"a[bc]d", "aed", false},     {"a\\*", "a*", true},        {"a\\*", "ab", false},
      {"?", "", false},             {"?", "乗", true},           {"??", "乗", false},
      {"*", "", true},              {"", "", true},              {"", "a", false},
      {"a*?", "a", true},           {"*b*", "abc", true},        {"*b", "abcb", true},
      {"*b", "abc", false},         {"a*[xy]", "abzy", true},    {"*[xy]", "", false},
      {"数*表", "数据表", true},     {"[乗表]", "乗", true},      {"*\\?", "a?", true},
      {"*乗", "乗\\", false},        {"*\\", "乗", false},        {"a?c", "abc", true},
      {"*.*", "abc", false},        {"*ab*ab", "xabyab", true},  {"*ab*ab", "xab", false},
  };
  // The pattern comes first and is matched by whole characters, with letter case respected. A star
  // must be able to try again further on: *b has to pass the first b in abcb to reach the end. A ?
  // behind a star accepts the end of the text, while a lone ? needs a character.
  for (const Case& c : cases) {
    EXPECT_EQ(strMatch(c.pattern, c.text), c.matches)
        << testing::ShowGbk(c.pattern) << " against " << testing::ShowGbk(c.text);
  }
}

}  // namespace
}  // namespace tw::core

namespace tw::core {
namespace {

// Counts its own destruction, to see that the list helpers free each object once.
class Counted : public vcl::TObject {
 public:
  explicit Counted(int* freed) : freed_(freed) {}
  ~Counted() override { ++*freed_; }

 private:
  int* freed_;
};

TEST(StrFuncTest, ListObjects) {
  // Runs with and without list ownership, since an owning list would delete the objects again if
  // freeing left their pointers in place. Two objects exist, so the counter must stay at 2 through
  // both calls.
  for (bool owns : {false, true}) {
    int freed = 0;
    vcl::TStringList list(owns);
    list.AddObject("a", new Counted(&freed));
    list.Add("none");
    list.AddObject("乗", new Counted(&freed));
    EXPECT_EQ(ObjectByName(list, "乗"), list.Objects(2));
    // A null result does not tell an entry without an object from a missing name.
    EXPECT_EQ(ObjectByName(list, "none"), nullptr);
    EXPECT_EQ(ObjectByName(list, "zz"), nullptr);
    FreeListObjects(&list, false);
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Objects(0), nullptr);
    FreeListObjects(&list, true);
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(list.Count(), 0);
  }
}

}  // namespace
}  // namespace tw::core
