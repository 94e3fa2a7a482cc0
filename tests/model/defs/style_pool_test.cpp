/*
 * Checks a pool that stores equal fixed-size records once and counts their users, the cell styles
 * kept in such a pool, the packing of text layouts and the parser for style sequences. Records are
 * compared by their bytes. A reference gained through Intern or Share is given back with Release,
 * and the entry disappears when its count reaches zero. The style pool is shared by its callers,
 * so that test compares the entry count with the one it started from.
 */
#include "model/defs/style_pool.h"

#include <gtest/gtest.h>

#include <cstring>

#include "model/defs/style_sequence.h"
#include "support/gbk_print.h"

namespace tw::model {
namespace {

struct Rec {
  int a;
  char name[8];
};

TEST(ResMgrTest, EqualRecordsShareOneCountedEntry) {
  TResMgr pool(sizeof(Rec));
  // The braces zero the whole record. Unset bytes would count as content and keep equal records
  // apart.
  Rec r{};
  r.a = 7;
  TResEntry* first = pool.Intern(&r);
  TResEntry* second = pool.Intern(&r);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->refCount, 2);
  EXPECT_EQ(pool.EntryCount(), 1);
  pool.Release(first);
  EXPECT_EQ(pool.EntryCount(), 1);
  pool.Release(second);
  EXPECT_EQ(pool.EntryCount(), 0);
  // Releasing null is allowed and does nothing.
  pool.Release(nullptr);
}

TEST(ResMgrTest, SharingCountsOwnEntriesAndInternsOthers) {
  TResMgr pool(sizeof(Rec)), other(sizeof(Rec));
  Rec r{};
  r.a = 3;
  TResEntry* own = pool.Intern(&r);
  EXPECT_EQ(pool.Share(own), own);
  EXPECT_EQ(own->refCount, 2);
  TResEntry* foreign = other.Intern(&r);
  // An entry of another pool is not taken over: its record is looked up here, the match gains a
  // reference (3) and the foreign count stays 1.
  EXPECT_EQ(pool.Share(foreign), own);  // the equal record of this pool
  EXPECT_EQ(own->refCount, 3);
  EXPECT_EQ(foreign->refCount, 1);
  r.a = 4;
  TResEntry* fresh = pool.Share(other.Intern(&r));
  EXPECT_EQ(fresh->owner, &pool);
  EXPECT_EQ(pool.EntryCount(), 2);
  // Three references to give back: one from Intern and two from Share.
  for (int i = 0; i < 3; ++i) pool.Release(own);
  pool.Release(fresh);
  EXPECT_EQ(pool.EntryCount(), 0);
}

TEST(ResMgrTest, ABytePastTheNameMakesADifferentEntry) {
  TResMgr pool(sizeof(Rec));
  Rec a{};
  std::strcpy(a.name, "ab");
  Rec b = a;
  b.name[5] = 'x';  // behind the terminating zero
  TResEntry* ea = pool.Intern(&a);
  TResEntry* eb = pool.Intern(&b);
  EXPECT_NE(ea, eb);
  EXPECT_EQ(pool.EntryCount(), 2);
  pool.Release(ea);
  EXPECT_EQ(pool.EntryCount(), 1);
  // Interning b again adds a second reference, hence the two releases below.
  EXPECT_EQ(pool.Intern(&b), eb);
  pool.Release(eb);
  pool.Release(eb);
}

TEST(ResMgrTest, HashRotatesAndXors) {
  const unsigned char one[] = {1};
  EXPECT_EQ(TResMgr::Hash(one, 1), 1);
  const unsigned char two[] = {1, 2};
  // The hash so far is rotated left by 5 bits before the next byte is mixed in: 1 becomes 32, and
  // 32 xor 2 is 34.
  EXPECT_EQ(TResMgr::Hash(two, 2), (1 << 5) ^ 2);
  // A full rotation: 16 bytes of zero after a 1 bring the bit round 80 places (= 0 mod 16).
  unsigned char many[17] = {1};
  EXPECT_EQ(TResMgr::Hash(many, 17), 1);
}

TEST(TextLayoutTest, PackAndUnpack) {
  TTextLayout l;
  l.wrap = 1;
  l.noWrap = 0;
  l.horizontal = 1;
  l.vertAlign = 2;
  l.horzAlign = 2;
  // Alignments are stored one higher, two bits apiece: 2 is stored as 3, giving 3 + 3 * 4 = 15.
  // Wrap adds 64, making 79; in the 47 below noWrap adds 32 instead.
  EXPECT_EQ(PackTextLayout(l), 79);

  TTextLayout u;
  UnpackTextLayout(47, u);
  EXPECT_EQ(u.wrap, 0);
  EXPECT_EQ(u.noWrap, 1);
  EXPECT_EQ(u.horizontal, 1);
  EXPECT_EQ(u.vertAlign, 2);
  EXPECT_EQ(u.horzAlign, 2);
  EXPECT_EQ(PackTextLayout(u), 0x2F);

  // Zero alignment bits leave the alignments alone; bit 4 is vertical text.
  TTextLayout keep;
  keep.vertAlign = 1;
  keep.horzAlign = 1;
  UnpackTextLayout(0x10, keep);
  EXPECT_EQ(keep.vertAlign, 1);
  EXPECT_EQ(keep.horzAlign, 1);
  EXPECT_EQ(keep.horizontal, 0);
  keep.horzAlign = 7;
  // An alignment outside the range is packed as zero bits, which unpacking takes as "leave alone".
  EXPECT_EQ(PackTextLayout(keep) & 3, 0);
}

TEST(CellStyleTest, DefaultStyleAndPooling) {
  const TCellStyle d = DefaultCellStyle();
  EXPECT_EQ(d.bkColor, 0xFF00000Fu);
  EXPECT_EQ(d.textFormat, 0x2F);
  EXPECT_EQ(d.fontSize, 9);
  EXPECT_GBK_EQ(d.FontName(), "宋体");
  const TTextLayout l = d.Layout();
  EXPECT_EQ(l.wrap, 0);
  EXPECT_EQ(l.horzAlign, 2);

  const int before = StylePool().EntryCount();
  TResEntry* a = InternStyle(d);
  TCellStyle copy = DefaultCellStyle();
  TResEntry* b = InternStyle(copy);
  EXPECT_EQ(a, b);
  // A changed copy is a new entry; the shared one loses one reference.
  TCellStyle red = StyleOf(b);
  red.bkColor = 0x0000FF;
  TResEntry* c = InternStyle(red);
  StylePool().Release(b);
  EXPECT_NE(c, a);
  EXPECT_EQ(a->refCount, 1);
  EXPECT_EQ(StyleOf(a).bkColor, 0xFF00000Fu);
  StylePool().Release(a);
  StylePool().Release(c);
  EXPECT_EQ(StylePool().EntryCount(), before);
}

TEST(CellStyleTest, FontNameIsCutAtWholeCharacters) {
  TCellStyle s{};
  std::string longName(33, 'a');
  longName += "宋";  // would need bytes 34 and 35
  s.SetFontName(longName);
  // Half of a two-byte character would be unreadable, so the character that does not fit is left
  // out whole.
  EXPECT_EQ(s.FontName(), std::string(33, 'a'));
  TCellStyle t{};
  t.SetFontName("宋体");
  TFontRec f = t.Font();
  f.style = kFontBold | kFontUnderline;
  t.SetFont(f);
  EXPECT_EQ(t.Font(), f);
}

TEST(StyleExpSequenceTest, ParsesNamesAndValues) {
  TStyleExpSequence seq;
  // "b=" is a name with no values, while "c" without an equals sign is no name at all.
  seq.SetText("a=1,2;b=;c");
  ASSERT_EQ(seq.NameCount(), 2);
  EXPECT_EQ(seq.NameAt(0), "a");
  EXPECT_EQ(*seq.ValuesAt(0), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(seq.NameAt(1), "b");
  EXPECT_TRUE(seq.ValuesAt(1)->empty());
  EXPECT_EQ(seq.NameAt(2), "");
  EXPECT_EQ(seq.ValuesAt(2), nullptr);

  seq.AddText("Red=x,,y,;");
  ASSERT_EQ(seq.NameCount(), 3);
  // AddText appends to the names already there. An empty value between commas is kept, the one
  // after the last comma is not.
  EXPECT_EQ(*seq.ValuesAt(2), (std::vector<std::string>{"x", "", "y"}));
  EXPECT_TRUE(seq.HasValue(2, "X"));
  EXPECT_FALSE(seq.HasValue(2, "z"));
  seq.SetText(" ");
  EXPECT_EQ(seq.NameCount(), 0);
}

}  // namespace
}  // namespace tw::model
