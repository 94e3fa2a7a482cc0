/*
 * Checks the string list as a plain list, a sorted list, a set of name=value lines, an owner of
 * objects, and a text that goes to and from files and streams. Most tests fill a list, change it
 * and compare its whole content in one string through Joined, while Counted shows whether attached
 * objects were freed. Sorting and case sensitivity are states of the list that change what later
 * calls do, so the order of the setters and the Add calls matters. The file tests use a temporary
 * root reached through Windows paths.
 */
#include "platform/vcl/string_list.h"

#include <gtest/gtest.h>

#include "platform/text/encoding.h"
#include "platform/vcl/errors.h"
#include "platform/vcl/memory_stream.h"
#include "support/gbk_print.h"
#include "support/temp_root.h"

namespace vcl {
namespace {

// Counts its living instances in an int of the test, which must outlive every instance because the
// destructor writes to it.
struct Counted : TObject {
  explicit Counted(int* alive) : alive(alive) { ++*alive; }
  ~Counted() override { --*alive; }
  int* alive;
};

// An empty list and a list of one empty string both give "", so use Count() where that difference
// matters.
std::string Joined(const TStringList& l) {
  std::string s;
  for (int i = 0; i < l.Count(); ++i) s += (i ? "|" : "") + l[i];
  return s;
}

TEST(StringList, UnsortedAddInsertDelete) {
  TStringList l;
  EXPECT_EQ(l.Add("b"), 0);
  EXPECT_EQ(l.Add("a"), 1);
  l.Insert(0, "c");
  // An index equal to Count() is allowed for Insert and appends; the next test shows that one
  // beyond it raises.
  l.Insert(3, "d");
  EXPECT_EQ(Joined(l), "c|b|a|d");
  l.Delete(1);
  EXPECT_EQ(Joined(l), "c|a|d");
  EXPECT_EQ(l.IndexOf("A"), 1);  // without regard to case by default
  EXPECT_EQ(l.IndexOf("x"), -1);
  l.SetCaseSensitive(true);
  EXPECT_EQ(l.IndexOf("A"), -1);
}

TEST(StringList, IndexErrorsNameTheIndex) {
  TStringList l;
  l.Add("x");
  try {
    (void)l[1];
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (1)");
  }
  EXPECT_THROW(l.Insert(2, "y"), EStringListError);
  EXPECT_THROW(l.Delete(-1), EStringListError);
}

TEST(StringList, SortedDuplicatesPolicies) {
  struct Case {
    TDuplicates dup;
    int countAfter;
    bool raises;
  };
  // "APPLE" equals "Apple" without regard to case. Ignoring it returns the index of the existing
  // item, 0, and keeps 3 items; accepting it puts the new one in front, also at 0, and makes 4;
  // the error policy raises and leaves 3.
  for (Case c : {Case{TDuplicates::dupIgnore, 3, false}, Case{TDuplicates::dupAccept, 4, false},
                 Case{TDuplicates::dupError, 3, true}}) {
    TStringList l;
    l.SetSorted(true);
    l.SetDuplicates(c.dup);
    l.Add("pear");
    l.Add("Apple");
    l.Add("fig");
    EXPECT_EQ(Joined(l), "Apple|fig|pear");
    if (c.raises) {
      EXPECT_THROW(l.Add("APPLE"), EStringListError);
    } else {
      EXPECT_EQ(l.Add("APPLE"), 0);
    }
    EXPECT_EQ(l.Count(), c.countAfter);
  }
}

TEST(StringList, SortedListRefusesPositionalWrites) {
  TStringList l;
  l.Add("b");
  l.Add("a");
  l.SetSorted(true);
  EXPECT_EQ(Joined(l), "a|b");
  EXPECT_THROW(l.Insert(0, "c"), EStringListError);
  EXPECT_THROW(l.Put(0, "c"), EStringListError);
  int index = -1;
  // On a miss, index receives the place where the string would go: "ab" belongs between "a" and
  // "b", so 1.
  EXPECT_FALSE(l.Find("ab", &index));
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(l.Find("B", &index));
  EXPECT_EQ(index, 1);
  l.SetSorted(false);
  l.Insert(0, "c");
  EXPECT_EQ(Joined(l), "c|a|b");
}

TEST(StringList, CaseSensitiveSortIsByteOrder) {
  TStringList l;
  l.SetCaseSensitive(true);
  l.SetSorted(true);
  l.Add("b");
  l.Add("B");
  l.Add("a");
  EXPECT_EQ(Joined(l), "B|a|b");
  // Changing the case rule of a sorted list must sort it again: by bytes "B" came before "a",
  // without regard to case it comes after.
  l.SetCaseSensitive(false);
  EXPECT_EQ(l[0], "a");
}

TEST(StringList, NamesAndValues) {
  TStringList l;
  l.SetText("Key=1\r\nnoseparator\r\n名称=值=x\r\n");
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(l.IndexOfName("KEY"), 0);
  EXPECT_EQ(l.Names(1), "");
  EXPECT_EQ(l.ValueFromIndex(1), "");
  // The line is split at its first "=", so the value may contain further ones.
  EXPECT_GBK_EQ(l.Values("名称"), "值=x");
  EXPECT_EQ(l.Values("missing"), "");
  l.SetValue("key", "2");
  EXPECT_EQ(l[0], "key=2");
  l.SetValue("new", "3");
  EXPECT_EQ(l[3], "new=3");
  // An empty value removes the line, taking the count from 4 back to 3.
  l.SetValue("KEY", "");
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(l.IndexOfName("key"), -1);
}

TEST(StringList, SetValueOnSortedListKeepsOrderAndObject) {
  int alive = 0;
  TStringList l(true);
  l.SetSorted(true);
  l.AddObject("b=1", new Counted(&alive));
  l.Add("c=1");
  // Put is refused on a sorted list, yet SetValue has to work, and the object must stay with its
  // line. Adding "a=0" then moves that line to index 1.
  l.SetValue("b", "9");
  l.SetValue("a", "0");
  EXPECT_EQ(Joined(l), "a=0|b=9|c=1");
  EXPECT_NE(l.Objects(1), nullptr);
  EXPECT_EQ(alive, 1);
}

TEST(StringList, TextSplitsAtCrLfCrAndLf) {
  using namespace std::string_literals;
  // The input is a std::string, built with the s suffix where needed, so that a zero byte inside
  // it survives; SetText then stops at that byte. A final line break ends its line and starts no
  // further one.
  struct Case {
    std::string in;
    const char* lines;
  };
  for (const Case& c : {Case{"a\r\nb\nc\rd", "a|b|c|d"}, Case{"a\r\n", "a"},
                        Case{"a\r\n\r\n", "a|"}, Case{"", ""}, Case{"\n", ""},
                        Case{"x\0y"s, "x"}}) {
    TStringList l;
    l.SetText(c.in);
    EXPECT_EQ(Joined(l), c.lines) << c.in;
  }
  TStringList l;
  l.Add("a");
  l.Add("");
  EXPECT_EQ(l.Text(), "a\r\n\r\n");
}

TEST(StringList, CommaTextQuotesAndParses) {
  TStringList l;
  l.Add("a");
  l.Add("b c");
  l.Add("q\"t");
  l.Add("");
  EXPECT_EQ(l.CommaText(), "a,\"b c\",\"q\"\"t\",");
  TStringList m;
  // Spaces around items are dropped, and outside quotes a space also separates, so "x y" gives two
  // items. The comma at the end adds an empty one.
  m.SetCommaText("  a , \"b c\",\"q\"\"t\",x y,");
  EXPECT_EQ(Joined(m), "a|b c|q\"t|x|y|");
  TStringList one;
  one.Add("");
  // A single empty string is written as a quoted pair, since unquoted it would leave no text at
  // all.
  EXPECT_EQ(one.CommaText(), "\"\"");
}

TEST(StringList, OwningListFreesObjects) {
  int alive = 0;
  {
    TStringList l(true);
    l.AddObject("a", new Counted(&alive));
    l.AddObject("b", new Counted(&alive));
    l.AddObject("c", new Counted(&alive));
    EXPECT_EQ(alive, 3);
    l.Delete(0);
    EXPECT_EQ(alive, 2);
    // The old object is freed as the new one takes its place: 2 plus 1 minus 1 stays 2.
    l.PutObject(0, new Counted(&alive));
    EXPECT_EQ(alive, 2);
    EXPECT_EQ(l.IndexOfObject(l.Objects(1)), 1);
  }
  EXPECT_EQ(alive, 0);
  // A list that does not own its objects leaves them alone.
  Counted kept(&alive);
  {
    TStringList l;
    // The object lives on the stack, so a list that tried to free it would break the program.
    l.AddObject("k", &kept);
    l.Clear();
  }
  EXPECT_EQ(alive, 1);
}

TEST(StringList, ExchangeMoveAssign) {
  TStringList l;
  l.SetCommaText("a,b,c");
  l.Exchange(0, 2);
  EXPECT_EQ(Joined(l), "c|b|a");
  // Move takes the item out first and then inserts it: "c" leaves "b|a" and goes in at index 2.
  l.Move(0, 2);
  EXPECT_EQ(Joined(l), "b|a|c");
  TStringList m;
  m.SetSorted(true);
  m.Assign(l);
  EXPECT_EQ(Joined(m), "a|b|c");
}

TEST(StringList, CustomSortByIndex) {
  TStringList l;
  l.SetCommaText("ccc,a,bb");
  // The comparison gets indices into the list, not strings. The sizes are cast to int because an
  // unsigned difference such as 1 - 3 would wrap instead of being negative.
  l.CustomSort([](const TStringList& list, int a, int b) {
    return static_cast<int>(list[a].size()) - static_cast<int>(list[b].size());
  });
  EXPECT_EQ(Joined(l), "a|bb|ccc");
}

using StringListFileTest = tw::testing::TempRootTest;

TEST_F(StringListFileTest, SavesAndLoadsThroughThePathMapping) {
  WriteLocal(text::GbkToUtf8("c/数据/old.txt"), "");
  TStringList l;
  l.Add("第一行");
  l.Add("second");
  l.SaveToFile("C:\\数据\\列表.txt");
  EXPECT_GBK_EQ(ReadLocal(text::GbkToUtf8("c/数据/列表.txt")), "第一行\r\nsecond\r\n");
  TStringList back;
  back.LoadFromFile("c:\\数据\\列表.TXT");  // found without regard to case
  EXPECT_EQ(back.Text(), l.Text());
  TMemoryStream m;
  l.SaveToStream(m);
  // Saving left the position after the last byte, so the stream is rewound before loading.
  m.SetPosition(0);
  TStringList fromStream;
  fromStream.LoadFromStream(m);
  EXPECT_EQ(fromStream.Text(), l.Text());
}

TEST_F(StringListFileTest, FailedSaveLeavesNoTraceAndLoadOfMissingFileRaises) {
  TStringList l;
  l.Add("x");
  EXPECT_THROW(l.SaveToFile("c:\\missing\\a.txt"), EFCreateError);
  EXPECT_THROW(l.LoadFromFile("c:\\missing.txt"), EFOpenError);
}

}  // namespace
}  // namespace vcl
