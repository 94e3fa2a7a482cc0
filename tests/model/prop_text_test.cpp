#include "model/prop_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/key_value.h"
#include "core/plain_items.h"
#include "platform/text/gbk.h"
#include "support/gbk_print.h"

namespace tw::model {
namespace {

TEST(PropText, ExtractReaders) {
  std::string text = "a=x\\u20y\r\nn=12\r\nb=true\r\nbad=1.5\r\nB=TRUE";
  EXPECT_EQ(ExtractPropText(text, "a"), "x y");
  EXPECT_EQ(ExtractPropInt(text, "n", 5), 12);
  EXPECT_EQ(ExtractPropInt(text, "bad", 5), 5);
  EXPECT_TRUE(ExtractPropBool(text, "b", false));
  EXPECT_FALSE(ExtractPropBool(text, "b", true));  // names ignore case: B=TRUE is not "true"
  EXPECT_TRUE(ExtractPropBool(text, "b", true));   // none left: the default
  EXPECT_EQ(ExtractPropText(text, "missing", "def"), "def");
  EXPECT_EQ(ExtractPropByte(text, "none", 7), 7);
  EXPECT_EQ(text, "");
}

// Random texts of the pieces that matter to property texts, the same run after run.
std::vector<std::string> RandomPropTexts(int count) {
  const char* pieces[] = {"a", "A", "b", "=", "\r\n", "\"", "x", "\r", "\n", "\xB1\xED"};
  uint32_t seed = 12345;
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) {
    std::string text;
    const int length = static_cast<int>((seed = seed * 1103515245 + 12345) >> 16) % 12;
    for (int k = 0; k < length; ++k)
      text += pieces[((seed = seed * 1103515245 + 12345) >> 16) % std::size(pieces)];
    texts.push_back(std::move(text));
  }
  return texts;
}

// Mostly plain texts of 0-160 bytes: items of the names below and values of any length, now and
// then a doubled or lone line end, a quote or a name given twice, so that separators fall on
// every place of the 16-byte pieces and on both sides of 64 bytes.
std::vector<std::string> LongPropTexts(int count) {
  const char* names[] = {"a", "A", "b", "ab", "x", "id", "Havesprt", "HAVESPRT", "\xB1\xED", ""};
  const char* extras[] = {"\r\n", "\r", "\n", "\"", "=", "\r\n\r\n", "a=1"};
  uint32_t seed = 777;
  const auto next = [&seed] { return (seed = seed * 1103515245 + 12345) >> 16; };
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) {
    std::string text;
    const size_t length = next() % 161;
    while (text.size() < length) {
      if (next() % 6 == 0) text += extras[next() % std::size(extras)];
      text += names[next() % std::size(names)];
      text += '=';
      text.append(next() % 23, static_cast<char>('0' + next() % 10));
      if (next() % 3) text += "\r\n";
    }
    text.resize(next() % 2 ? length : text.size());
    texts.push_back(std::move(text));
  }
  return texts;
}

TEST(PropText, PlainTextsAreThoseTheFullWayKeeps) {
  struct Case {
    std::string text;
    bool plain;
  };
  const Case cases[] = {
      {"", true},
      {"id=1\r\nHavesprt=true", true},
      {"id=1\r\n\r\nb=2\r\n", true},
      {"a=\xB1\xED\r\nb=x=y", true},
      {"a=1\r\nA=2", false},               // a name given again
      {"a=1\r\nbare line\r\nb=2", false},  // a bare line
      {"a=\"x\r\ny\"\r\nb=2", false},        // quotes
      {"a=\"open", false},
      {"a=1\rb=2\nc=3", true},            // only CR LF parts items
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPlainPropText(c.text), c.plain) << c.text;
    if (c.plain) { EXPECT_EQ(NormalisePropText(c.text), c.text) << c.text; }
  }
  // Random texts: whatever is called plain comes back unchanged.
  int plain = 0;
  for (const std::string& text : RandomPropTexts(20000)) {
    if (!IsPlainPropText(text)) continue;
    ++plain;
    ASSERT_EQ(NormalisePropText(text), text) << text;
  }
  EXPECT_GT(plain, 1000);
}

TEST(PropText, APlainIndexIsTheIndexOfAPlainText) {
  // Texts in normal form are indexed in the pass that finds them so: exactly those texts, and
  // what their index answers, finds by table, takes and leaves is what the usual index does.
  std::vector<std::string> texts = RandomPropTexts(20000);
  const std::vector<std::string> longer = LongPropTexts(20000);
  texts.insert(texts.end(), longer.begin(), longer.end());
  texts.insert(texts.end(), {"id=1\r\nHavesprt=true", "\xB1\xED=1\r\n\xB1\xED=2",
                             "\xB1\xED" "a=1\r\n\xB1\xED" "A=2", "a=1\r\n\r\nb=\r\n", "=\r\n=",
                             "abcdefghij=1\r\nAB\rx=2\r\n\r\n", "a\r\n=1", "\r\n\r\n", "\r",
                             "\r\nid=1", "id=1\r\n", "id=1\r\n\r\n", "id=1\r\n\r\nx=2", "id=1\r\nx="});
  const char* names[] = {"a", "A", "b", "ab", "x", "", "\xB1\xED", "id", "Havesprt"};
  const core::KeyValueIndex::NameTable table = {"a", "b", "id", "Havesprt", "\xB1\xED", "x"};
  int plain = 0, quickCount = 0;
  for (const std::string& text : texts) {
    SCOPED_TRACE(tw::testing::ShowGbk(text));
    core::KeyValueIndex fast(text, core::KeyValueIndex::PlainText{});
    ASSERT_EQ(fast.Plain(), IsPlainPropText(text));
    int found[6];
    core::KeyValueIndex classified(text, core::KeyValueIndex::PlainText{}, table, found);
    ASSERT_EQ(classified.Plain(), fast.Plain());
    // Short texts are also walked item by item: every plain one, its items the lines that are
    // not empty, each parted at its first "="; a text walked is plain unless a name is there
    // twice (the walker's caller finds those).
    std::vector<std::array<size_t, 3>> items;
    core::TShortTextCopy copy;
    std::fill(std::begin(copy.bytes), std::end(copy.bytes), '?');
    const bool walked = core::WalkShortPlainItems(text, [&](size_t name, size_t equal, size_t end) {
      // The copy is there from the first item on: the text's bytes, 16 zeros at least behind.
      EXPECT_EQ(std::string_view(copy.bytes, text.size()), text);
      EXPECT_EQ(std::string_view(copy.bytes + text.size(), 16), std::string(16, '\0'));
      items.push_back({name, equal, end});
      return true;
    }, nullptr, &copy);
    bool itemsOnly = text.find('"') == std::string::npos;
    for (size_t cur = 0; cur < text.size();) {
      const size_t lineEnd = std::min(text.find("\r\n", cur), text.size());
      itemsOnly = itemsOnly && (lineEnd == cur || text.substr(cur, lineEnd - cur).find('=') !=
                                                      std::string::npos);
      cur = lineEnd + 2;
    }
    ASSERT_EQ(walked, itemsOnly && text.size() <= core::kShortPlainTextBytes);
    if (walked) {
      size_t count = 0;
      bool twice = false;
      for (size_t cur = 0; cur < text.size();) {
        const size_t lineEnd = std::min(text.find("\r\n", cur), text.size());
        if (lineEnd > cur) {
          ASSERT_LT(count, items.size());
          const auto& item = items[count++];
          ASSERT_EQ(item[0], cur);
          ASSERT_EQ(item[1], text.find('=', cur));
          ASSERT_EQ(item[2], lineEnd);
          for (size_t i = 0; i + 1 < count; ++i)
            twice = twice || text::AnsiSameText(text.substr(items[i][0], items[i][1] - items[i][0]),
                                                text.substr(item[0], item[1] - item[0]));
        }
        cur = lineEnd + 2;
      }
      ASSERT_EQ(count, items.size());
      ASSERT_EQ(fast.Plain(), !twice);
      quickCount += !twice;
    }
    if (!fast.Plain()) continue;
    ++plain;
    core::KeyValueIndex usual(text);
    int byTable[6];
    usual.Classify(table, byTable);
    std::string scratch, value;
    for (size_t k = 0; k < table.Count(); ++k) {
      ASSERT_EQ(found[k], byTable[k]) << k;
      if (found[k] < 0) continue;
      usual.ReadItem(byTable[k], &value);
      ASSERT_EQ(classified.ItemValue(found[k], &scratch), value) << k;
    }
    ASSERT_EQ(classified.TakeValue("havesprt", &scratch), usual.Value("havesprt"));
    ASSERT_EQ(classified.TakeValue("\xB1\xED", &scratch), usual.Value("\xB1\xED"));
    core::KeyValueIndex byName(text);
    byName.Take("havesprt");
    byName.Take("\xB1\xED");
    std::string rest = "room";
    classified.RestInto(&rest);
    ASSERT_EQ(rest, byName.Rest());
    // Every item of the table taken (often all of the text's).
    for (size_t k = 0; k < table.Count(); ++k)
      if (found[k] >= 0) classified.TakeItem(found[k]);
    for (const char* name : {"a", "b", "id", "Havesprt", "\xB1\xED", "x"}) byName.Take(name);
    classified.RestInto(&rest);
    ASSERT_EQ(rest, byName.Rest());
    for (const char* name : names) {
      std::string a = "none", b = "none";
      ASSERT_EQ(fast.Load(name, &a), usual.Load(name, &b)) << name;
      ASSERT_EQ(a, b) << name;
    }
    std::string each[3], expected[3];
    fast.TakeEach({"b", "x", "a"}, each);
    usual.TakeEach({"b", "x", "a"}, expected);
    for (size_t k = 0; k < 3; ++k) ASSERT_EQ(each[k], expected[k]);
    ASSERT_EQ(fast.Take("ab"), usual.Take("ab"));
    ASSERT_EQ(fast.Rest(), usual.Rest());
  }
  EXPECT_GT(plain, 10000);
  EXPECT_GT(quickCount, 5000);
}

TEST(PropText, OptionReaders) {
  const std::string option = "a=2.6;b=TRUE;c=true;d=;e=x";
  EXPECT_EQ(ReadOptionInt(option, "a"), 3);
  EXPECT_EQ(ReadOptionIntDef(option, "e", -1), -1);
  EXPECT_EQ(ReadOptionByte(option, "a"), 3);
  EXPECT_FALSE(ReadOptionBool(option, "b", true));
  EXPECT_TRUE(ReadOptionBool(option, "c", false));
  EXPECT_TRUE(ReadOptionBool(option, "d", true));
  EXPECT_TRUE(ReadOptionBool(option, "zz", true));
  EXPECT_EQ(ReadOptionValue(option, "E"), "x");
}

TEST(PropText, SplitCellReference) {
  std::string report, cell;
  SplitCellReference("R1->B3", report, cell);
  EXPECT_EQ(report, "R1");
  EXPECT_EQ(cell, "B3");
  SplitCellReference("B3", report, cell);
  EXPECT_EQ(report, "");
  EXPECT_EQ(cell, "B3");
}

TEST(PropText, DisplayCodeText) {
  EXPECT_EQ(DisplayCodeText("01", "Beijing", 0), "01");
  EXPECT_EQ(DisplayCodeText("01", "Beijing", 1), "Beijing");
  EXPECT_EQ(DisplayCodeText("01", "Beijing", 2), "01 Beijing");
  EXPECT_EQ(DisplayCodeText("01", "Beijing", 3), "Beijing 01");
  EXPECT_EQ(DisplayCodeText("01", "Beijing", 4), "01(Beijing)");
  EXPECT_EQ(DisplayCodeText("01", "Beijing", 9), "Beijing(01)");
  EXPECT_EQ(DisplayCodeText("01", "", 4), "01");
  EXPECT_EQ(DisplayCodeText("01", " ", 1), "01");
}

TEST(PropText, FontStyleLettersAndColours) {
  EXPECT_EQ(ParseFontStyleLetters("BIUS"), 15);
  EXPECT_EQ(ParseFontStyleLetters("U"), 4);
  EXPECT_EQ(ParseFontStyleLetters("bx"), 0);
  EXPECT_EQ(ParseColorText("#0000FF"), 0x0000FFu);
  EXPECT_EQ(ParseColorText("255"), 255u);
  EXPECT_EQ(ParseColorText("clred"), 0x0000FFu);
  EXPECT_EQ(ParseColorText("clBlue"), 0xFF0000u);
  EXPECT_EQ(ParseColorText("clWhite"), 0xFFFFFFu);
  EXPECT_FALSE(ParseColorText(""));
  EXPECT_FALSE(ParseColorText("\x01red"));
  EXPECT_FALSE(ParseColorText("purple"));
}

}  // namespace
}  // namespace tw::model
