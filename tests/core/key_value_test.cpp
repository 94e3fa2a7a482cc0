/*
 * Pins down the text format of name/value lists, in which one separator splits items, another
 * splits name from value, and quotes protect values that contain either. The tests mostly run
 * tables of cases, and KeyValueIndex is held against the plain functions on the same text, so that
 * each checks the other. Takes are compared in sequence, because removing an item changes what
 * later lookups find. Many cases use GBK characters whose second byte equals a letter or a
 * separator, which a search byte by byte would misread. The last tests cover the quoting,
 * splitting and joining helpers.
 */
#include "core/key_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gbk_print.h"

namespace tw::core {
namespace {

using Strings = std::vector<std::string>;

// An item's name runs up to the next pair separator, even across item separators: in "abc;d=1" the
// only name is "abc;d". A value counts as quoted only if another quote follows the opening one,
// and after its closing quote the next item may start without a separator, as "tail" does. In GBK
// 乤 is 81 61 and 丄 is 81 41, so folding the second byte like a letter would make them the same
// name.
TEST(KeyValueTest, LoadValueFindsNamesIgnoringAsciiCase) {
  struct Case {
    const char* s;
    const char* name;
    const char* sep;
    bool found;
    // Looked at only where found is true.
    const char* value;
  } cases[] = {
      {"A=1\r\nb=2", "a", "\r\n", true, "1"},
      {"A=1\r\nb=2", "B", "\r\n", true, "2"},
      {"a =1", "a", "\r\n", false, ""},          // blanks belong to the name
      {"a= 1 ", "a", "\r\n", true, " 1 "},       // and to the value
      {"\r\n\r\na=1", "a", "\r\n", true, "1"},   // leading separators are skipped
      {"a=1;;;b=2", "b", ";", true, "2"},
      {"abc;d=1", "d", ";", false, ""},          // an item without "=" joins the next one
      {"abc;d=1", "abc;d", ";", true, "1"},
      {"a=\"x;b=2\";b=3", "b", ";", true, "3"},  // a quoted value hides its separators
      {"a=\"x;b=2\";b=3", "a", ";", true, "x;b=2"},
      {"a=\"say \"\"hi\"\"\";b=1", "a", ";", true, "say \"hi\""},
      {"a=\"open;b=2", "b", ";", true, "2"},     // no later quote: not quoted
      {"a=\"x\"\"y;b=2", "a", ";", true, "x\"y;b=2"},  // only doubled quotes: to the end
      {"a=\"x\"tail=5;b=2", "tail", ";", true, "5"},   // text after the closing quote
      {"", "a", ";", false, ""},
      {"a=", "a", ";", true, ""},
      {"乤=1;丄=2", "乤", ";", true, "1"},       // trail bytes are never case-folded
      {"乤=1;丄=2", "丄", ";", true, "2"},
      {"乗=1\\2;b=3", "乗", ";", true, "1\\2"},
      {"x=乗;y=2", "y", ";", true, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::ShowGbk(c.s) + " name " + testing::ShowGbk(c.name));
    // A failed lookup has to leave the output alone, which an empty start value could not show.
    std::string v = "unchanged";
    EXPECT_EQ(loadValue(c.s, c.name, &v, c.sep, "="), c.found);
    if (c.found) {
      EXPECT_GBK_EQ(v, c.value);
    } else {
      EXPECT_EQ(v, "unchanged");
    }
  }
}

// The table repeats the awkward texts of the plain lookup, so an index that parses items
// differently shows up as a different start position or value.
TEST(KeyValueTest, IndexAnswersAsTheLookups) {
  struct Case {
    const char* s;
    const char* sep;
    const char* name;
    bool found;
    const char* value;
  } cases[] = {
      {"a=1;A=2", ";", "a", true, "1"},            // the first of duplicate names
      {"a=;b=2", ";", "a", true, ""},              // an empty value is still found
      {"a=;b=2", ";", "b", true, "2"},
      {"ab=1;a=2", ";", "a", true, "2"},           // a name is never matched by its prefix
      {"a=1;ab=2", ";", "ab", true, "2"},
      {"a=1;ab=2", ";", "abc", false, ""},
      {";;a=1;;", ";", "a", true, "1"},            // runs of separators
      {"abc;d=1", ";", "abc;d", true, "1"},        // an item without "=" joins the next one
      {"a=\"x;b=2\";b=3", ";", "b", true, "3"},   // a quoted value hides its separators
      {"a=\"x;b=2\";b=3", ";", "a", true, "x;b=2"},
      {"a=1;tail", ";", "tail", false, ""},        // no "=" after the last item
      {"r=0 c=1 t=N l=14", " ", "L", true, "14"},
      {"r=0 c=1 t=N l=14", " ", "w", false, ""},
      {"乤=1;丄=2", ";", "丄", true, "2"},
      {"", ";", "a", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::ShowGbk(c.s) + " name " + testing::ShowGbk(c.name));
    const KeyValueIndex index(c.s, c.sep, "=");
    // The positions are compared for absent names too, so both must report "not found" in the same
    // way.
    EXPECT_EQ(index.FindValueStart(c.name), FindValueStart(c.s, c.name, c.sep, "="));
    std::string v = "unchanged";
    EXPECT_EQ(index.Load(c.name, &v), c.found);
    EXPECT_GBK_EQ(v, c.found ? c.value : "unchanged");
    // Several names at once: each as its own lookup, an absent one empty.
    std::string each[3] = {"x", "x", "x"};
    // Unlike Load, LoadEach overwrites the output of an absent name with an empty text, hence the
    // "x" in each slot. Asking for the same name twice fills both slots, since loading does not
    // consume the item.
    index.LoadEach({"zz", c.name, c.name}, each);
    EXPECT_EQ(each[0], "");
    EXPECT_GBK_EQ(each[1], c.found ? c.value : "");
    EXPECT_GBK_EQ(each[2], c.found ? c.value : "");
  }
}

// For "a=1, b=2, a=3" on three lines, taking a, a, b gives 1, 3 and 2: the first take uncovers the
// second item of that name.
TEST(KeyValueTest, IndexTakesAsExtractValueDoes) {
  // Each text has its names taken in order, through the index and through ExtractValue on a
  // copy: values, later lookups and the rest agree.
  struct Case {
    const char* s;
    Strings names;
  } cases[] = {
      {"id=1\r\nHavesprt=true", {"id", "Prefix", "Havesprt"}},
      {"a=1\r\nb=2\r\na=3", {"a", "a", "b"}},                   // duplicates: first, then next
      {"\r\n\r\nx=1\r\n\r\ny=2\r\n", {"y", "x"}},             // runs of separators
      {"q=\"v\r\nw=1\"\r\nw=2", {"w", "q"}},                      // a quoted value hides an item
      {"q=\"v\"junk\r\nw=2\r\nz=3", {"q", "w"}},                  // text behind a closing quote
      {"乤=1\r\nK=\"a\"\"b\"\r\nk=3", {"k", "乤"}},
      {"tail without equal", {"tail without equal"}},
      {"", {"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::ShowGbk(c.s));
    KeyValueIndex index(c.s);
    std::string copy = c.s;
    // The index and the copy are changed in step, and after each take the names are looked up in
    // both, so a wrong removal shows at the take that caused it and not only in the final rest.
    for (const std::string& name : c.names) {
      EXPECT_EQ(index.Take(name), ExtractValue(&copy, name));
      for (const std::string& other : c.names) {
        std::string expected = "none", got = "none";
        // Both outputs start as "none", so they also agree when neither lookup writes anything.
        EXPECT_EQ(index.Load(other, &got), loadValue(copy, other, &expected));
        EXPECT_EQ(got, expected);
      }
    }
    EXPECT_EQ(index.Rest(), copy);
  }
}

TEST(KeyValueTest, TakingSeveralNamesAtOnceIsTakingThemInTurn) {
  // Names told apart only by case count as one: a text takes each distinct name once.
  const char* texts[] = {"id=1\r\nHavesprt=true",
                         "ID=7\r\nid=8\r\nprefix=p\r\nSuffix=\"s\r\nx\"\r\nrest=1",
                         "\r\n\r\nSwOption=false\r\n\r\nDBFieldName=F1\r\n",
                         "乤=1\r\nid=\"a\"\"b\"\r\nk=3",
                         "tail without equal",
                         ""};
  for (const char* text : texts) {
    SCOPED_TRACE(testing::ShowGbk(text));
    KeyValueIndex inTurn(text), atOnce(text);
    const char* names[] = {"id", "Prefix", "Suffix", "乤", "DBFieldName", "swoption"};
    std::string values[6] = {"x", "x", "x", "x", "x", "x"};
    atOnce.TakeEach({names[0], names[1], names[2], names[3], names[4], names[5]}, values);
    // The sequential takes happen inside the comparison, in the order in which the names were
    // passed to TakeEach.
    for (size_t k = 0; k < 6; ++k) EXPECT_GBK_EQ(values[k], inTurn.Take(names[k])) << names[k];
    EXPECT_GBK_EQ(atOnce.Rest(), inTurn.Rest());
    // In the second text "ID=7" was taken as the first item named id, so this take gets 8 from
    // both.
    EXPECT_GBK_EQ(atOnce.Take("id"), inTurn.Take("id"));  // a second item of a taken name
  }
}

// The lengths from 1 to 20 and the change at each position are meant to catch a comparison that
// works on blocks of bytes and skips some at the start or the end.
TEST(KeyValueTest, NamesOfAnyLengthMatchOnlyWhole) {
  // Names of 1 to 20 bytes, asked for as written, in another case, and with any one byte
  // changed: only the first two find the item, in every way of looking.
  for (size_t length = 1; length <= 20; ++length) {
    std::string name;
    for (size_t i = 0; i < length; ++i) name += static_cast<char>('a' + i % 26);
    // The leading item keeps the wanted name from standing at the very start of the text.
    const std::string text = "q=0\r\n" + name + "=v";
    std::vector<std::string> others;
    for (size_t at = 0; at < length; ++at) {
      std::string changed = name;
      // An underscore is no letter, so the changed name differs by more than case.
      changed[at] = '_';
      others.push_back(changed);
    }
    std::string upper = name;
    // Lower and upper case ASCII letters lie 32 apart, and the name holds nothing but lower case
    // letters.
    for (char& c : upper) c = static_cast<char>(c - 32);
    for (const std::string& asked : {name, upper}) {
      std::string value;
      EXPECT_TRUE(loadValue(text, asked, &value)) << asked;
      KeyValueIndex index(text), plain(text, KeyValueIndex::PlainText{});
      EXPECT_EQ(index.Value(asked), "v") << asked;
      EXPECT_EQ(plain.Value(asked), "v") << asked;
    }
    for (const std::string& asked : others) {
      std::string value;
      EXPECT_FALSE(loadValue(text, asked, &value)) << asked;
      KeyValueIndex index(text), plain(text, KeyValueIndex::PlainText{});
      EXPECT_FALSE(index.Has(asked)) << asked;
      EXPECT_FALSE(plain.Has(asked)) << asked;
      const KeyValueIndex::NameTable table = {std::string_view(asked)};
      // Starts at 0, a possible item number, so that the -1 expected below must have been written
      // by the constructor.
      int item = 0;
      KeyValueIndex classified(text, KeyValueIndex::PlainText{}, table, &item);
      EXPECT_EQ(item, -1) << asked;
    }
  }
}

// Classify looks up a whole table of names in one go and gives an item number for each, negative
// if absent. The numbers are checked against Load, then used for taking.
TEST(KeyValueTest, ClassifyingFindsWhatEachLookupFinds) {
  // "ab" and "H" share a name bit; the table answers for each name the item Find answers,
  // also for names given twice, in another case, after a take, and double-byte names.
  const KeyValueIndex::NameTable table = {"ab", "H", "id", "Havesprt", "乤", "x"};
  // Must keep the order of the table, because items[k] is compared with the lookup of names[k].
  const char* names[] = {"ab", "H", "id", "Havesprt", "乤", "x"};
  const char* texts[] = {"id=1\r\nHavesprt=true",
                         "h=1\r\nAB=2\r\nab=3\r\nH=4",
                         "\r\n\r\nq=\"ab=5\r\nH=6\"\r\nx=7\r\n",
                         "乤=1\r\nX=\"a\"\"b\"\r\nid=3\r\nID=4",
                         "tail without equal",
                         ""};
  for (const char* text : texts) {
    SCOPED_TRACE(testing::ShowGbk(text));
    KeyValueIndex index(text);
    // In "h=1, AB=2, ab=3, H=4" the first round finds h=1 for "H" and takes it, so the second
    // round finds H=4.
    for (int round = 0; round < 2; ++round) {
      int items[6];
      index.Classify(table, items);
      for (size_t k = 0; k < 6; ++k) {
        std::string expected = "none", got = "none";
        const bool found = index.Load(names[k], &expected);
        // A negative number must not reach ReadItem, so a mismatch ends the test here.
        ASSERT_EQ(items[k] >= 0, found) << names[k];
        if (!found) continue;
        index.ReadItem(items[k], &got);
        EXPECT_GBK_EQ(got, expected) << names[k];
        std::string scratch;
        // The result may refer to scratch, so it is turned into a string of its own before
        // comparing.
        EXPECT_GBK_EQ(std::string(index.ItemValue(items[k], &scratch)), expected) << names[k];
      }
      // Taking by number is taking by name: the next round sees the next item of a name.
      if (items[1] >= 0) index.TakeItem(items[1]);
      if (items[2] >= 0) index.TakeItem(items[2]);
    }
    KeyValueIndex byName(text);
    // Two rounds took "H" and then "id", which is repeated here by name; a take of an absent name
    // changes nothing.
    byName.Take("H");
    byName.Take("id");
    byName.Take("H");
    byName.Take("id");
    EXPECT_GBK_EQ(index.Rest(), byName.Rest());
    // Taking as a view takes what Take takes, quoted values unquoted.
    KeyValueIndex byView(text), byTake(text);
    std::string scratch;
    // "x" is asked for twice, so the second take meets a text from which its item is already gone.
    for (const char* name : {"x", "H", "x", "ab"}) {
      // Copied at once, because the next take reuses scratch.
      const std::string value(byView.TakeValue(name, &scratch));
      EXPECT_GBK_EQ(value, byTake.Take(name)) << name;
    }
    EXPECT_GBK_EQ(byView.Rest(), byTake.Rest());
  }
}

TEST(KeyValueTest, SeparatorsAreNeverTrailBytes) {
  // "亅" ends with the byte of "|": with "|" as item separator it must not cut the item.
  std::string v;
  // In GBK 亅 is 81 7C and "|" is 7C, so the search has to step over whole characters to reach the
  // real separator after the x.
  EXPECT_TRUE(loadValue("a=亅x|b=2", "a", &v, "|", "="));
  EXPECT_GBK_EQ(v, "亅x");
  EXPECT_TRUE(loadValue("a=亅x|b=2", "b", &v, "|", "="));
  EXPECT_EQ(v, "2");
  // "\" as pair separator: the trail byte of 乗 does not end the name.
  EXPECT_TRUE(loadValue("乗x\\1;y\\2", "乗x", &v, ";", "\\"));
  EXPECT_EQ(v, "1");
}

// A value is quoted if it contains a separator or begins with a quote, and quotes inside a quoted
// value are doubled: "q with its leading quote becomes """q". A quote in the middle alone needs no
// quoting, as x"y shows. When a new item is appended, a separator is put in front unless the text
// is empty or already ends with one.
TEST(KeyValueTest, SetValueReplacesInPlaceOrAppends) {
  struct Case {
    const char* before;
    const char* name;
    const char* value;
    const char* after;
  } cases[] = {
      {"x=1;y=2", "Y", "a;b", "x=1;y=\"a;b\""},  // the name stays as written
      {"", "n", "v", "n=v"},
      {"a=1;", "n", "v", "a=1;n=v"},
      {"a=1", "n", "v", "a=1;n=v"},
      {"a=1;b=2", "a", "", "a=;b=2"},
      {"a=\"x;y\";b=2", "a", "z", "a=z;b=2"},     // the whole quoted old value is replaced
      {"a=1", "a", "p=q", "a=\"p=q\""},
      {"a=1", "a", "\"q", "a=\"\"\"q\""},
      {"a=1", "a", "x\"y", "a=x\"y"},
      {"a=1;乗=2", "乗", "乗;", "a=1;乗=\"乗;\""},
  };
  for (const Case& c : cases) {
    std::string s = c.before;
    setValue(&s, c.name, c.value, ";", "=");
    EXPECT_GBK_EQ(s, c.after) << "set " << c.name << " in " << c.before;
  }
}

// The three separators make different values need quoting; " blank ", for example, needs it only
// where the blank separates items.
TEST(KeyValueTest, ValuesRoundTrip) {
  const char* values[] = {"", "plain", "a;b", "a=b", "\"lead", "mid\"dle\"", "\"\"", "乗\\",
                          "x\r\ny", " blank "};
  for (const char* sep : {";", "\r\n", " "}) {
    std::string s = "first=1";
    for (const char* v : values) {
      // The same text is kept for the whole list of values, so each write replaces the previous
      // value, quoted or not, and must find its exact end.
      setValue(&s, "k", v, sep, "=");
      setValue(&s, "last", "z", sep, "=");
      std::string back;
      ASSERT_TRUE(loadValue(s, "k", &back, sep, "=")) << s;
      EXPECT_GBK_EQ(back, v);
      // The items before and after "k" are read back as well, because a wrongly quoted value would
      // damage its neighbours first.
      ASSERT_TRUE(loadValue(s, "last", &back, sep, "="));
      EXPECT_EQ(back, "z");
      ASSERT_TRUE(loadValue(s, "first", &back, sep, "="));
      EXPECT_EQ(back, "1");
    }
  }
}

// An item is removed together with the separator behind it, so "a=1;b=2;c=3" without b is
// "a=1;c=3". The last item has none behind it, which leaves the one before it in place. If the
// name is absent, the result is empty and the text stays as it was.
TEST(KeyValueTest, ExtractValueRemovesTheItem) {
  struct Case {
    const char* before;
    const char* name;
    const char* value;
    const char* after;
  } cases[] = {
      {"a=1;b=2;c=3", "b", "2", "a=1;c=3"},
      {"a=1;b=2", "b", "2", "a=1;"},  // the separator before the item stays
      {"a=1;b=2", "A", "1", "b=2"},
      {"a=\"x;y\";b=2", "a", "x;y", "b=2"},
      {"a=1", "z", "", "a=1"},
  };
  for (const Case& c : cases) {
    std::string s = c.before;
    EXPECT_EQ(ExtractValue(&s, c.name, ";", "="), c.value);
    EXPECT_EQ(s, c.after);
  }
}

TEST(KeyValueTest, SeparatorSpecs) {
  // A spec gives the item separator, then "|", then the pair separator: " |=" means a blank and
  // "=". An empty spec stands for line breaks and "=".
  EXPECT_EQ(GetSepValue("a=1 b=\"x y\"", "b", " |="), "x y");
  EXPECT_EQ(GetSepValue("a:1;b:2", "b", ";|:"), "2");
  EXPECT_EQ(GetSepValue("a=1\r\nb=2", "b", ""), "2");
  EXPECT_EQ(GetSepValue("a=1", "z", " |="), "");
  std::string s;
  SetSepValue(&s, "caption", "two words", " |=");
  SetSepValue(&s, "id", "7", " |=");
  EXPECT_EQ(s, "caption=\"two words\" id=7");
  EXPECT_EQ(GetSepValue(s, "caption", " |="), "two words");
}

// Integers may have leading blanks and a sign, or one of the hex prefixes $, 0x and X; trailing
// blanks make them invalid. Decimal numbers must fit 32 signed bits, so 2147483648 fails, while
// $FFFFFFFF is taken as a bit pattern and gives -1.
TEST(KeyValueTest, TypedMembers) {
  struct IntCase {
    const char* value;
    bool ok;
    int expected;
  } ints[] = {{" 12", true, 12},  {"-7", true, -7},   {"$1F", true, 31},     {"0x1F", true, 31},
              {"X1f", true, 31},  {"12 ", false, 0},  {"1.5", false, 0},     {"", false, 0},
              {"+5", true, 5},    {"2147483647", true, 2147483647},          {"2147483648", false, 0},
              {"-2147483648", true, -2147483647 - 1}, {"$FFFFFFFF", true, -1}, {"$", false, 0}};
  for (const IntCase& c : ints) {
    std::string s = "n=";
    s += c.value;
    // Both a missing name and an unreadable number must leave this 99 untouched.
    int v = 99;
    EXPECT_EQ(LoadIntValue(s, "n", &v, ";", "="), c.ok) << c.value;
    EXPECT_EQ(v, c.ok ? c.expected : 99) << c.value;
  }
  int v = 99;
  EXPECT_FALSE(LoadIntValue("m=1", "n", &v));
  EXPECT_EQ(v, 99);

  std::string s;
  SetIntValue(&s, "i", -42, ";", "=");
  // 2.5 has an exact binary form, so the value read back can be compared with ==.
  SetFltValue(&s, "f", 2.5L, ";", "=");
  SetBoolValue(&s, "b", true, ";", "=");
  EXPECT_EQ(s, "i=-42;f=2.5;b=true");
  long double f = 0;
  EXPECT_TRUE(LoadFltValue(s, "f", &f, ";", "="));
  EXPECT_EQ(f, 2.5L);
  f = 7;
  EXPECT_FALSE(LoadFltValue("f=x", "f", &f, ";", "="));
  EXPECT_EQ(f, 7);
  bool b = false;
  EXPECT_TRUE(LoadBoolValue(s, "b", &b, ";", "="));
  EXPECT_TRUE(b);
  b = true;
  // The return value tells that the name was found, not that the text was valid: "True" gives a
  // successful load of false.
  EXPECT_TRUE(LoadBoolValue("flag=True", "flag", &b, ";", "="));  // only "true" is true
  EXPECT_FALSE(b);
  b = true;
  // An absent name leaves the caller's default, here true.
  EXPECT_FALSE(LoadBoolValue("x=1", "flag", &b, ";", "="));
  EXPECT_TRUE(b);

  IntRect r;
  // The four numbers are separated by dots in the order left, top, right, bottom, and the minus
  // sign belongs to the number.
  EXPECT_TRUE(LoadRectValue("r=1.2.30.-4", "r", &r, ";", "="));
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.right, 30);
  EXPECT_EQ(r.bottom, -4);
  // The rectangle still holds 1, 2, 30, -4 from the load above, so the zeros show that unreadable
  // and missing parts are overwritten and not kept.
  EXPECT_TRUE(LoadRectValue("r=5.x", "r", &r, ";", "="));
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 0);
  EXPECT_FALSE(LoadRectValue("q=1", "r", &r, ";", "="));
}

// The parameter functions take no separators; the text built here shows that they use ";" and "=",
// with the same quoting as setValue.
TEST(KeyValueTest, ParameterTexts) {
  std::string p;
  SetParam(&p, "a", "1");
  PutParam(&p, "b", "x;y");
  SetIntParam(&p, "c", 3);
  SetBoolParam(&p, "d", false);
  SetFltParam(&p, "e", 0.25L);
  EXPECT_EQ(p, "a=1;b=\"x;y\";c=3;d=false;e=0.25");
  // Names are matched without regard to case here too.
  EXPECT_EQ(GetParam(p, "B"), "x;y");
  EXPECT_EQ(GetParam(p, "zz"), "");
  std::string v;
  EXPECT_TRUE(LoadParam(p, "a", &v));
  EXPECT_EQ(v, "1");
  int i = 0;
  EXPECT_TRUE(LoadIntParam(p, "c", &i));
  EXPECT_EQ(i, 3);
  bool b = true;
  EXPECT_TRUE(LoadBoolParam(p, "d", &b));
  EXPECT_FALSE(b);
  long double f = 0;
  EXPECT_TRUE(LoadFltParam(p, "e", &f));
  EXPECT_EQ(f, 0.25L);
}

// DequoteText stops at the closing quote and ignores what follows. Without a closing quote it
// returns the rest of the text, and without an opening one it returns an empty text.
TEST(KeyValueTest, Quoting) {
  EXPECT_EQ(QuoteText("a\"b", '"'), "\"a\"\"b\"");
  EXPECT_EQ(QuoteText("", '\''), "''");
  EXPECT_EQ(DequoteText("\"a\"\"b\"rest", '"'), "a\"b");
  EXPECT_EQ(DequoteText("\"\"", '"'), "");
  EXPECT_EQ(DequoteText("\"open", '"'), "open");
  EXPECT_EQ(DequoteText("plain", '"'), "");
  EXPECT_GBK_EQ(DequoteText(QuoteText("乗\"", '"'), '"'), "乗\"");
  // A value ending in a broken character keeps its closing quote.
  for (const char* v : {"\xBF", "ab\xBF", "\xB1\xED\xBF", "\xBF\"", "\xBF\"\xBF"}) {
    // A scan that pairs the lead byte BF with whatever comes next would swallow the closing quote
    // and run on into the tail.
    std::string quoted = QuoteText(v, '"');
    EXPECT_GBK_EQ(DequoteText(quoted + "tail", '"'), v);
    std::string back;
    // The result is the position just behind the closing quote, where the ";" stands.
    EXPECT_EQ(ReadQuotedText(quoted + ";x", 0, quoted.size() + 2, '"', &back), quoted.size());
    EXPECT_GBK_EQ(back, v);
  }
}

// Every writer's output reads back whole, also for values that end in a lead byte whose trail
// byte is missing, whatever the separators (some of which can be trail bytes themselves).
TEST(KeyValueTest, ValuesEndingInALoneLeadByteRoundTrip) {
  // B1 ED is a complete character, so only the BF behind it is alone; of three BF bytes the first
  // two pair up and the third is left over.
  const char* values[] = {"\xBF", "ab\xBF", "\xB1\xED\xBF", "\xBF\xBF\xBF", "x\xBF\t"};
  // In GBK a second byte may be 40 or higher, so "|" (7C), "\" (5C) and "@" (40) could complete a
  // lone lead byte, while ";", "=", the blank and the line break cannot.
  const char* specs[][2] = {{";", "="}, {"\r\n", "="}, {" ", "="}, {"|", "="}, {"\\", "@"}};
  for (const auto& spec : specs) {
    for (const char* v : values) {
      SCOPED_TRACE(testing::ShowGbk(v) + " sep " + testing::ShowGbk(spec[0]));
      std::string s;
      setValue(&s, "k", v, spec[0], spec[1]);
      // This item lands right behind the broken value, so it would be lost if the lead byte
      // absorbed the quote or the separator.
      setValue(&s, "next", "z", spec[0], spec[1]);
      std::string back;
      ASSERT_TRUE(loadValue(s, "k", &back, spec[0], spec[1]));
      EXPECT_GBK_EQ(back, v);
      ASSERT_TRUE(loadValue(s, "next", &back, spec[0], spec[1]));
      EXPECT_EQ(back, "z");
      // Replacing the broken value must also find its end, or it would cut into the following
      // item.
      setValue(&s, "k", "new", spec[0], spec[1]);
      ASSERT_TRUE(loadValue(s, "next", &back, spec[0], spec[1]));
      EXPECT_EQ(back, "z");
    }
  }
  std::string p;
  PutParam(&p, "a", "\xBF");
  PutParam(&p, "b", "2");
  EXPECT_GBK_EQ(GetParam(p, "a"), "\xBF");
  EXPECT_EQ(GetParam(p, "b"), "2");
}

TEST(KeyValueTest, QuotedFields) {
  std::string_view csv = "a,\"b,c\",\"d\"\"e\",,f";
  size_t cur = 0;
  // The loop ends when cur becomes npos, which happens with the last field and not on a further
  // call, so the field "f" is still collected.
  Strings got;
  while (cur != std::string::npos) got.push_back(NextQuotedField(csv, &cur, ',', '"'));
  EXPECT_EQ(got, (Strings{"a", "b,c", "d\"e", "", "f"}));

  cur = 0;
  got.clear();
  // A separator at the very end promises one more field, which is empty.
  std::string_view trailing = "\"x\",";
  while (cur != std::string::npos) got.push_back(NextQuotedField(trailing, &cur, ',', '"'));
  EXPECT_EQ(got, (Strings{"x", ""}));

  // A call after the end gives an empty field.
  cur = std::string::npos;
  EXPECT_EQ(NextQuotedField("a,b", &cur, ',', '"'), "");

  // NextField stops its searches at the length bound.
  std::string_view tsv = "a\tb\tc";
  cur = 0;
  // The bound counts from cur. From 0 it covers "a", tab and "b", so the tab at 1 is found and cur
  // moves to 2.
  EXPECT_EQ(NextField(tsv, &cur, '\t', 3), "a");
  EXPECT_EQ(cur, 2u);
  // From 2 a bound of 1 covers only "b"; the tab at 3 is not seen, so the walk ends although "c"
  // follows.
  EXPECT_EQ(NextField(tsv, &cur, '\t', 1), "b");
  EXPECT_EQ(cur, std::string::npos);
}

TEST(KeyValueTest, RecordTexts) {
  // The line break inside the quoted field does not end the record. The quotes stay in the
  // returned text, ready for a later split into fields, and the blank line counts as an empty
  // record.
  std::string_view data = "a\t\"x\ny\"\tb\nc\td\n\ne";
  size_t cur = 0;
  Strings got;
  while (cur != std::string::npos) got.push_back(NextRecordText(data, &cur, '\t', '\n'));
  EXPECT_EQ(got, (Strings{"a\t\"x\ny\"\tb", "c\td", "", "e"}));
  cur = 0;
  // Empty data still yields one empty record, so a loop like the one above always runs once.
  EXPECT_EQ(NextRecordText("", &cur, '\t', '\n'), "");
  EXPECT_EQ(cur, std::string::npos);
}

TEST(KeyValueTest, Splitting) {
  // Only the first "=" splits; without one the whole text is the first part.
  EXPECT_EQ(SplitAtChar("k=v=w", '='), std::make_pair(std::string("k"), std::string("v=w")));
  EXPECT_EQ(SplitAtChar("kv", '='), std::make_pair(std::string("kv"), std::string()));

  std::string s = "a::b::c";
  EXPECT_EQ(strCut(&s, "::"), "a");
  EXPECT_EQ(s, "b::c");
  s = "abc";
  // Without the separator strCut hands over the whole text and leaves the source empty, so a loop
  // of cuts comes to an end.
  EXPECT_EQ(strCut(&s, "::"), "abc");
  EXPECT_EQ(s, "");

  s = "c:\\dir\\乗";
  // The separator in front of the token is removed along with it.
  EXPECT_GBK_EQ(TakeLastToken(&s, '\\'), "乗");
  EXPECT_EQ(s, "c:\\dir");
  s = "乗";  // its trail byte is not the separator
  EXPECT_GBK_EQ(TakeLastToken(&s, '\\'), "乗");
  EXPECT_EQ(s, "");

  EXPECT_EQ(TextBefore("a=b", "="), "a");
  EXPECT_EQ(TextAfter("a=b=c", "="), "b=c");
  // A missing separator gives an empty text on either side, whereas SplitAtChar would return the
  // whole text as its first part.
  EXPECT_EQ(TextBefore("ab", "="), "");
  EXPECT_EQ(TextAfter("ab", "="), "");
  // The closing mark is looked for behind the opening one, and the first match counts.
  EXPECT_EQ(TextBetween("[", "]", "x[in]y]"), "in");
  EXPECT_EQ(TextBetween("[", "]", "x[in"), "");
  EXPECT_EQ(TextBetween("(", ")", "x[in]"), "");

  Strings list = {"old"};
  // The items are appended to what the list holds; the separator at the end adds no empty item.
  CutStrToList("a;;b;", ";", &list);
  EXPECT_EQ(list, (Strings{"old", "a", "", "b"}));

  Strings arr = {"old"};
  // This one appends too, but a separator at the end does add an empty entry.
  SplitToArray(&arr, "a;", ";");
  EXPECT_EQ(arr, (Strings{"old", "a", ""}));
  // An empty text empties the array instead of appending to it.
  SplitToArray(&arr, "", ";");
  EXPECT_TRUE(arr.empty());
  SplitToArray(&arr, "a", ";");
  EXPECT_EQ(arr, (Strings{"a"}));
  arr.clear();
  // The view is 6 bytes long and includes the zero byte, at which the splitting stops, so "z" is
  // not reached.
  SplitToArray(&arr, std::string_view("x,y\0,z", 6), ",");
  EXPECT_EQ(arr, (Strings{"x", "y"}));
  arr.clear();
  // An empty separator never matches, and the text becomes a single entry.
  SplitToArray(&arr, "a;b", "");
  EXPECT_EQ(arr, (Strings{"a;b"}));
  arr.clear();
  SplitToArray(&arr, "乗\\x\\", "\\");
  // The entries are 乗, "x" and an empty one; counting the 5C inside 乗 as a separator would give a
  // fourth.
  EXPECT_EQ(arr.size(), 3u);
  EXPECT_GBK_EQ(arr[0], "乗");

  std::vector<int> ints = {9};
  // The old 9 is replaced, not kept. Fractions are rounded, 2.6 to 3 and 2.5 to 2, and an entry
  // that is no number becomes 0.
  SplitToIntArray(&ints, "1,2.6,x,-3,2.5", ",");
  EXPECT_EQ(ints, (std::vector<int>{1, 3, 0, -3, 2}));
}

TEST(KeyValueTest, Joining) {
  Strings list = {"a", "", "c"};
  EXPECT_EQ(JoinArray(list, ","), "a,,c");
  EXPECT_EQ(JoinStrings(list, "\r\n"), "a\r\n\r\nc");
  EXPECT_EQ(strList2Str(list, ";"), "a;;c");
  // The first two entries are "a" and the empty one, hence the separator at the end. A negative
  // count means the whole list, and a count beyond its size does no harm.
  EXPECT_EQ(JoinFirstStrings(list, ",", 2), "a,");
  EXPECT_EQ(JoinFirstStrings(list, ",", -1), "a,,c");
  EXPECT_EQ(JoinFirstStrings(list, ",", 0), "");
  EXPECT_EQ(JoinFirstStrings({}, ",", 5), "");
  EXPECT_EQ(JoinOpenArray(list, ",", true), "a,c");
  // With true, empty entries are skipped, but not the first one: it still puts a separator in
  // front of "b".
  EXPECT_EQ(JoinOpenArray({"", "b", "c"}, ",", true), ",b,c");
  EXPECT_EQ(JoinOpenArray({"", "b"}, ",", false), ",b");
}

}  // namespace
}  // namespace tw::core
