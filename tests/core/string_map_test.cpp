/*
 * Exercises a map of names and values that is built with an item separator, a name-value sign and
 * an optional flag for sharing between threads. Text goes in through parsing, merging, streams or
 * files and comes out again in the same form, with values quoted where they would otherwise be
 * misread. Names ignore ASCII case only, and a repeated name changes the value but keeps the first
 * spelling. Loading in bulk and looking up several names at once are compared with the plain
 * one-by-one calls, which serve as the reference for both.
 */
#include "core/string_map.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/vcl/errors.h"
#include "platform/vcl/string_stream.h"
#include "support/gbk_print.h"
#include "support/random_pick.h"
#include "support/temp_root.h"

namespace tw::core {
namespace {

TEST(StringMapTest, ParsesAndWritesItems) {
  struct Case {
    const char* text;
    const char* written;
  } cases[] = {
      {"a=1;;b=\"x;y\";c=", "a=1;b=\"x;y\";c="},
      {";;a=1", "a=1"},
      {"b=2;a=1;B=3", "a=1;b=3"},            // sorted; the last occurrence wins
      {"a=1;junk;c=3", "a=1;junk;c=3"},      // "junk;c" is one name
      {"a=1;novalue", "a=1"},                // no "=": parsing ends
      {"a=\"say \"\"hi\"\"\";b=2", "a=\"say \"\"hi\"\"\";b=2"},
      {"a=p=q", "a=p=q"},                    // a value with "=" reads back unquoted
      {"=5;a=1", "a=1"},                     // an empty name is ignored
      {"a= x ", "a= x "},
      {"乗=1\\2;丄=3;乤=4", "丄=3;乗=1\\2;乤=4"},
  };
  // Each text is parsed, written and parsed again, and the second writing must equal the first.
  // Double-byte names sort by their bytes: the trail bytes 0x41, 0x5C and 0x61 give the order 丄,
  // 乗, 乤.
  for (const Case& c : cases) {
    TStringMap map(";", "=");
    map.mergeStr(c.text);
    EXPECT_GBK_EQ(map.tostring(), c.written);
    TStringMap again(";", "=");
    again.mergeStr(map.tostring());
    EXPECT_GBK_EQ(again.tostring(), c.written) << "read back";
  }
  TStringMap map(";", "=");
  map.mergeStr("a=1;;b=\"x;y\";c=");
  EXPECT_EQ(map.count(), 3);
  EXPECT_EQ(map.getValueDef("b", "?"), "x;y");
  EXPECT_TRUE(map.exists("c"));
  EXPECT_EQ(map.getValueDef("c", "?"), "");
  EXPECT_EQ(map.getValueDef("d", "?"), "?");
}

TEST(StringMapTest, ValuesEndingInALoneLeadByteRoundTrip) {
  // The bar is the hard case: 0xBF 0x7C is a valid GBK pair, so a value ending in 0xBF and written
  // bare would swallow the separator. The other separators begin with bytes too low to be trail
  // bytes.
  for (const char* sep : {";", "\r\n", "|"}) {
    TStringMap map(sep, "=");
    map.setValue("a", "x\xBF");
    map.setValue("b", "\xBF");
    map.setValue("c", "3");
    TStringMap again(sep, "=");
    again.mergeStr(map.tostring());
    EXPECT_EQ(again.count(), 3) << testing::ShowGbk(map.tostring());
    EXPECT_GBK_EQ(again.getValueDef("a", "?"), "x\xBF");
    EXPECT_GBK_EQ(again.getValueDef("b", "?"), "\xBF");
    EXPECT_EQ(again.getValueDef("c", "?"), "3");
  }
}

TEST(StringMapTest, NamesIgnoreAsciiCaseOnly) {
  TStringMap map("\r\n", "=");
  // Setting returns the value it replaces, or an empty text for a new name.
  EXPECT_EQ(map.setValue("Name", "1"), "");
  EXPECT_EQ(map.setValue("NAME", "2"), "1");
  EXPECT_EQ(map.count(), 1);
  EXPECT_EQ(map.getValueName(0), "Name");  // the name as first added
  // Folding trail bytes like letters would turn 0x61 into 0x41 and make one entry of these two
  // names.
  map.setValue("乤", "lower trail");
  map.setValue("丄", "upper trail");       // differs only in a trail byte: another name
  EXPECT_EQ(map.count(), 3);
  EXPECT_EQ(map.getValueDef("乤", ""), "lower trail");
  EXPECT_EQ(map.setValue("", "x"), "");
  EXPECT_EQ(map.count(), 3);
}

TEST(StringMapTest, TypedValues) {
  TStringMap map(";", "=");
  EXPECT_EQ(map.setInt("i", 42), 0);
  EXPECT_EQ(map.setInt("i", 7), 42);
  EXPECT_EQ(map.getInt("i", -1), 7);
  map.setValue("hex", "$1F");
  // A leading $ marks a hexadecimal integer, so $1F is 31. The float reader further down does not
  // accept that form and returns its default.
  EXPECT_EQ(map.getInt("hex", -1), 31);
  map.setValue("bad", "1.5");
  EXPECT_EQ(map.getInt("bad", -1), -1);
  EXPECT_EQ(map.getInt("absent", -1), -1);

  EXPECT_EQ(map.setFlt("f", 2.5L), 0);
  EXPECT_EQ(map.getValueDef("f", ""), "2.5");
  EXPECT_EQ(map.setFlt("f", 1e20L), 2.5L);
  EXPECT_EQ(map.getFlt("f", 0), 1e20L);
  EXPECT_EQ(map.getFlt("bad", 9), 1.5L);
  EXPECT_EQ(map.getFlt("hex", 9), 9);

  EXPECT_FALSE(map.setbool("b", true));
  EXPECT_TRUE(map.getBool("b", false));
  EXPECT_TRUE(map.setbool("b", false));
  EXPECT_FALSE(map.getBool("b", true));
  map.setValue("B", "TRUE");
  EXPECT_TRUE(map.getBool("b", false));     // read lower-cased
  EXPECT_FALSE(map.setbool("b", true));      // but "TRUE" is not "true"
  map.setValue("b", "yes");
  EXPECT_TRUE(map.getBool("b", true));
  EXPECT_FALSE(map.getBool("b", false));
  EXPECT_TRUE(map.getBool("absent", true));
}

TEST(StringMapTest, RemoveAndModified) {
  TStringMap map(";", "=");
  EXPECT_FALSE(map.modified());
  map.mergeStr("a=1;b=2");
  EXPECT_TRUE(map.modified());
  map.setModified(false);
  // Removing an absent name returns an empty text and must not mark the map as modified.
  EXPECT_EQ(map.remove("zz"), "");
  EXPECT_FALSE(map.modified());
  EXPECT_EQ(map.remove("A"), "1");
  EXPECT_TRUE(map.modified());
  EXPECT_EQ(map.tostring(), "b=2");
  map.clear();
  EXPECT_EQ(map.count(), 0);
  EXPECT_EQ(map.tostring(), "");
}

TEST(StringMapTest, IndexErrors) {
  TStringMap map(";", "=", true);
  map.setValue("a", "1");
  EXPECT_EQ(map.getValue(0), "1");
  EXPECT_THROW(map.getValueName(1), vcl::EStringListError);
  EXPECT_THROW(map.getValue(-1), vcl::EStringListError);
  try {
    map.getValueName(5);
  } catch (const vcl::EStringListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (5)");
  }
}

TEST(StringMapTest, SortedAndUnsorted) {
  TStringMap map(";", "=");
  map.SetSorted(false);
  map.mergeStr("c=3;a=1;b=2");
  EXPECT_EQ(map.tostring(), "c=3;a=1;b=2");
  EXPECT_EQ(map.getValueDef("A", ""), "1");
  map.SetSorted(true);
  EXPECT_EQ(map.tostring(), "a=1;b=2;c=3");
  map.setValue("_x", "4");  // "_" sorts after the upper-case letters
  // Names compare as if upper-cased: _ is 0x5F, above C at 0x43 but below c at 0x63, so comparing
  // in lower case would put _x first.
  EXPECT_EQ(map.getValueName(3), "_x");
}

TEST(StringMapTest, Merge) {
  TStringMap a(";", "=", true), b("\r\n", "=", true);
  a.mergeStr("x=1;y=2");
  b.mergeStr("Y=20\r\nz=30");
  // The two maps have different separators, and the result is written with those of a. The value
  // of Y replaces that of y, which keeps its own spelling.
  a.merge(b);
  EXPECT_EQ(a.tostring(), "x=1;y=20;z=30");
  a.merge(a);  // a map merged into itself stays as it is
  EXPECT_EQ(a.tostring(), "x=1;y=20;z=30");
}

TEST(StringMapTest, ParseItemsKeepsRepeatsInTextOrder) {
  TStringMap map(";", "=");
  // The closing quote ends a value even without a separator, so z starts a new item. Unlike a
  // load, this keeps the repeated name and the empty one; tail has no equals sign and is dropped.
  auto items = map.parseItems(";a=1;;A=\"x;y\"z=2;=3;b=;tail");
  ASSERT_EQ(items.size(), 5u);
  const char* expected[][2] = {{"a", "1"}, {"A", "x;y"}, {"z", "2"}, {"", "3"}, {"b", ""}};
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].name, expected[i][0]) << i;
    EXPECT_EQ(items[i].value, expected[i][1]) << i;
  }
}

// Loading a text in one pass must leave the map exactly as setting its items one by one did:
// same order, same spelling of each name, same values, same bytes written back.
TEST(StringMapTest, BulkLoadMatchesItemByItem) {
  // 37 numbers in three spellings give 37 entries, so most of the 300 items meet a name that is
  // already there, often in another letter case.
  std::string many;  // enough items (and repeats) for the indexed paths
  for (int i = 0; i < 300; ++i)
    many += (i % 3 == 0 ? "Key" : i % 3 == 1 ? "KEY" : "key") + std::to_string(i % 37) + "=" +
            (i % 5 == 0 ? "" : std::to_string(i)) + "\r\n";
  struct Case {
    const char* ssep;
    const char* sequal;
    std::string text;
  } cases[] = {
      {";", "=", "b=2;a=1;B=3;a=;A=4"},
      {";", "=", ";;x=;;y=\"\";X=\"q;\"\"r\";=9;z="},
      {";", "=", "k=1;k=2;K=3;k=4;kk=5;Kk=6;kK=;k_=7;K[=8"},
      {"\r\n", "=", many},
      {"\r\n", "=", "a=1\r\n\r\n\r\nb=\"x\r\ny\"\r\nA=2\r\nlast"},
      {"|", ":", "乤:1|丄:2|乤:3|名称:报表|名稱:x|乗:\\|a:b:c"},
      {"<>", "::", "<><>p::1<>q::<>P::2<><>r::\"<>\"<>q::3"},
      {" ", "=", "w=1 W=2  h=\"a b\" 乗=乤 H= tail=end"},
      {";", "=", "a=\"open;b=1;a=2"},
  };
  // And short texts (a few items, as a report's options hold) with names repeated in any case.
  std::vector<Case> all(std::begin(cases), std::end(cases));
  const char* const names[] = {"a", "A", "b", "B", "ab", "aB", "Ab", "c", "m", "K", "y", "乤"};
  tw::testing::TRandomPick pick(3);
  for (int round = 0; round < 200; ++round) {
    std::string text;
    for (uint32_t k = 1 + pick.Below(20); k > 0; --k)
      text += std::string(pick.Of(names)) + "=" + std::to_string(pick.Below(100)) + ";";
    all.push_back({";", "=", text});
  }
  for (const Case& c : all) {
    for (bool sorted : {true, false}) {
      // Starting from a filled map checks that a load also replaces and keeps older entries as
      // single calls do, not just that it fills an empty map.
      for (const char* before : {"", "m=0;K=old;Ab=x;y=0;乤=old"}) {
        SCOPED_TRACE("case " + std::to_string(&c - all.data()) + (sorted ? " sorted" : " unsorted") +
                     (*before ? " over a filled map" : ""));
        TStringMap seed(";", "=");
        // Left unsorted so that the starting entries are handed on in the order of the text.
        seed.SetSorted(false);
        seed.mergeStr(before);
        auto prepare = [&](TStringMap* map) {
          map->SetSorted(sorted);
          for (int i = 0; i < seed.count(); ++i)
            map->setValue(seed.getValueName(i), seed.getValue(i));
          // Cleared so that the flags compared below show only what the load itself did.
          map->setModified(false);
        };
        TStringMap bulk(c.ssep, c.sequal), oneByOne(c.ssep, c.sequal);
        prepare(&bulk);
        prepare(&oneByOne);
        bulk.mergeStr(c.text);
        for (const auto& item : oneByOne.parseItems(c.text))
          oneByOne.setValue(item.name, item.value);
        ASSERT_EQ(bulk.count(), oneByOne.count());
        for (int i = 0; i < bulk.count(); ++i) {
          EXPECT_GBK_EQ(bulk.getValueName(i), oneByOne.getValueName(i)) << i;
          EXPECT_GBK_EQ(bulk.getValue(i), oneByOne.getValue(i)) << i;
        }
        EXPECT_GBK_EQ(bulk.tostring(), oneByOne.tostring());
        EXPECT_EQ(bulk.modified(), oneByOne.modified());

        TStringMap merged(c.ssep, c.sequal), mergedOneByOne(c.ssep, c.sequal);
        prepare(&merged);  // merge takes the same one-pass road
        prepare(&mergedOneByOne);
        merged.merge(bulk);
        for (int i = 0; i < bulk.count(); ++i)
          mergedOneByOne.setValue(bulk.getValueName(i), bulk.getValue(i));
        EXPECT_GBK_EQ(merged.tostring(), mergedOneByOne.tostring());
      }
    }
  }
}

// Names asked for together are found as exists and getValueDef find each of them, in sorted and
// unsorted maps of names in any case, double-byte names and names that are prefixes of others.
TEST(StringMapTest, FindEachFindsWhatEachLookupFinds) {
  const char* const pool[] = {"a", "A", "ab", "aB", "b", "ba", "c", "乤", "乤a", "z.y", "Z.Y", "", "_"};
  const TStringMap::NameList asked = {"ab", "乤", "Z.y", "b", "zz", "a", "_", "c.", "乤A"};
  // The same names in the same order as the list above, so at[k] belongs to askedNames[k]. The
  // names zz and c. are not in the pool, while Z.y and 乤A can match only by ignoring letter case.
  const std::string_view askedNames[] = {"ab", "乤", "Z.y", "b", "zz", "a", "_", "c.", "乤A"};
  tw::testing::TRandomPick pick(7);
  for (int round = 0; round < 300; ++round) {
    TStringMap map(";", "=");
    map.SetSorted(round % 3 != 0);
    for (uint32_t k = pick.Below(12); k > 0; --k)
      map.setValue(pick.Of(pool), std::to_string(pick.Below(100)));
    int at[9];
    // Writes one index for each name, negative where the name is absent, so the array needs as
    // many slots as there are names.
    map.findEach(asked, at);
    for (size_t k = 0; k < 9; ++k) {
      SCOPED_TRACE(std::to_string(round) + " " + std::string(askedNames[k]));
      ASSERT_EQ(at[k] >= 0, map.exists(askedNames[k]));
      if (at[k] >= 0) {
        EXPECT_EQ(map.valueAt(at[k]), map.getValueDef(askedNames[k], "-"));
        EXPECT_EQ(map.valueAt(at[k]), map.getValue(at[k]));
      }
    }
  }
}

TEST(StringMapTest, Streams) {
  TStringMap map(";", "=");
  vcl::TStringStream in("skip;a=1;b=\"p;q\"");
  // Loading starts at the stream's position, so the first five bytes are not parsed.
  in.SetPosition(5);
  map.loadFromStream(in);
  EXPECT_FALSE(map.modified());
  EXPECT_EQ(map.getValueDef("b", ""), "p;q");
  map.setValue("c", "3");
  EXPECT_TRUE(map.modified());
  vcl::TStringStream atEnd("z=9");
  atEnd.SetPosition(3);
  map.loadFromStream(atEnd);  // nothing read, but the flag is cleared
  EXPECT_FALSE(map.modified());
  EXPECT_FALSE(map.exists("z"));

  vcl::TStringStream out;
  map.saveToStream(out);
  EXPECT_EQ(out.DataString(), "a=1;b=\"p;q\";c=3");
  TStringMap empty(";", "=");
  vcl::TStringStream none;
  empty.saveToStream(none);
  EXPECT_EQ(none.Size(), 0);
}

class StringMapFileTest : public tw::testing::TempRootTest {};

TEST_F(StringMapFileTest, SaveAndLoadFiles) {
  WriteLocal("c/maps/other.txt", "");  // the folder exists; saving does not create folders
  TStringMap map("\r\n", "=");
  map.setValue("名称", "报表\\乗");
  map.setValue("lines", "a\r\nb");
  map.saveToFile("c:\\maps\\one.ini");
  // The value with a line break is quoted because it contains the separator, while the backslash
  // is written as it is. The name lines comes first, since a GBK lead byte is above any ASCII
  // letter.
  EXPECT_EQ(ReadLocal("c/maps/one.ini"), "lines=\"a\r\nb\"\r\n名称=报表\\乗");

  TStringMap back("\r\n", "=");
  back.loadFromFile("C:\\MAPS\\ONE.INI");  // names are looked up without regard to case
  EXPECT_GBK_EQ(back.getValueDef("名称", ""), "报表\\乗");
  EXPECT_EQ(back.getValueDef("lines", ""), "a\r\nb");

  TStringMap empty("\r\n", "=");
  // Saving an empty map empties the older file instead of leaving its content.
  empty.saveToFile("c:\\maps\\one.ini");
  EXPECT_EQ(ReadLocal("c/maps/one.ini"), "");
  EXPECT_THROW(back.loadFromFile("c:\\maps\\missing.ini"), vcl::EFOpenError);
}

TEST(StringMapTest, LockedMapIsSharedBetweenThreads) {
  TStringMap map(";", "=", true);
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop) {
      // The count and the reads after it are separate calls, so an index may be stale by the time
      // it is used; sharing covers single calls, not the whole loop.
      int n = map.count();
      for (int i = 0; i < n; ++i) {
        try {
          map.getValueName(i);
          map.getValue(i);
        } catch (const vcl::EStringListError&) {
          // the writer removed entries in between: allowed, never a crash
        }
      }
      map.tostring();
    }
  });
  // Each round sets k0 to k19, adds x and y and removes the ten even names. That leaves ten odd
  // names plus two, so 12 entries, with 199 from the last round in k1.
  for (int round = 0; round < 200; ++round) {
    for (int i = 0; i < 20; ++i) map.setInt("k" + std::to_string(i), round);
    map.mergeStr("x=1;y=\"a;b\"");
    for (int i = 0; i < 20; i += 2) map.remove("k" + std::to_string(i));
  }
  // Must be set before the join, or the reader would loop forever.
  stop = true;
  reader.join();
  EXPECT_EQ(map.getInt("k1", -1), 199);
  EXPECT_EQ(map.count(), 12);
}

}  // namespace
}  // namespace tw::core
