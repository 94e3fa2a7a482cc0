/*
 * Walks a TTxtDataset over tab-separated text and checks its cursor, its field lookup and the
 * operations it refuses. The getters read the current row, so each expectation depends on the
 * moves made before it. Records and field indices count from 0, while default column names count
 * from 1.
 */
#include "model/defs/txt_dataset.h"

#include <gtest/gtest.h>

#include "core/exception.h"

namespace tw::model {
namespace {

// Callers pass string literals, whose bytes outlive the dataset, so the view stays valid for the
// whole test.
core::Ref<TTxtDataset> Make(std::string_view text) {
  return core::Ref<TTxtDataset>(new TTxtDataset(text, "\t", "\r\n"));
}

// The first line fixes the field count at three. The short second row gives an empty third value;
// the fourth value of the last row is reachable by index 3 but has no column4 name.
TEST(TxtDatasetTest, LinesFieldsAndValues) {
  auto d = Make("a\tb\tc\r\n1\t2\r\nx\ty\tz\textra");
  EXPECT_EQ(d->RecordCount(), 3);
  EXPECT_EQ(d->getFieldCount(), 3);
  EXPECT_EQ(d->GetStringByName("COLUMN2"), "b");
  d->Next();
  EXPECT_EQ(d->GetRecNo(), 1);
  EXPECT_EQ(d->GetStringByIndex(2), "");
  EXPECT_EQ(d->GetIntegerByIndex(1), 2);
  d->Last();
  EXPECT_EQ(d->GetStringByIndex(3), "extra");
  EXPECT_EQ(d->GetStringByName("column4"), "");
  d->Next();
  EXPECT_TRUE(d->Eof());
  // Stepping past the end sets Eof yet leaves the last row current, so its values can still be
  // read; Prior at the first row does the same with Bof.
  EXPECT_EQ(d->GetStringByIndex(0), "x");
  d->First();
  d->Prior();
  EXPECT_TRUE(d->Bof());
  EXPECT_EQ(d->GetStringByIndex(0), "a");
  EXPECT_EQ(d->MoveBy(2), 0);
  EXPECT_EQ(d->GetRecNo(), 1);
}

// A row or field that ends in a broken double-byte character keeps its separator.
TEST(TxtDatasetTest, BrokenCharacterBeforeASeparator) {
  // A tab or CR cannot be the second byte of a GBK character, so the lone \xBF must not swallow
  // it, whereas \xB1\xED is one whole character.
  auto d = Make("a\xBF\tb\r\nc\td\xBF\r\n\xB1\xED\te");
  EXPECT_EQ(d->RecordCount(), 3);
  EXPECT_EQ(d->getFieldCount(), 2);
  EXPECT_EQ(d->GetStringByIndex(0), "a\xBF");
  EXPECT_EQ(d->GetStringByIndex(1), "b");
  d->Next();
  EXPECT_EQ(d->GetStringByIndex(1), "d\xBF");
  d->Next();
  EXPECT_EQ(d->GetStringByIndex(0), "\xB1\xED");
  EXPECT_EQ(d->GetStringByIndex(1), "e");
}

TEST(TxtDatasetTest, EmptyAndSingleLineTexts) {
  auto empty = Make("");
  EXPECT_EQ(empty->RecordCount(), 0);
  // Even with no rows there is one field, column1.
  EXPECT_EQ(empty->getFieldCount(), 1);
  EXPECT_TRUE(empty->Eof());
  EXPECT_FALSE(empty->Bof());
  TFieldInfo info;
  ASSERT_TRUE(empty->GetMetaData()->getFieldInfoByName("Column1", &info));
  EXPECT_EQ(info.name, "column1");
  EXPECT_EQ(info.type, 'C');
  EXPECT_EQ(info.size, 100);
  EXPECT_EQ(info.flag, 1);
  auto one = Make("p\tq");
  EXPECT_EQ(one->RecordCount(), 1);
  one->SetFieldName(1, "名称");
  // Index 5 is past the two fields and is passed over without an exception.
  one->SetFieldName(5, "ignored");
  EXPECT_EQ(one->GetStringByName("名称"), "q");
}

TEST(TxtDatasetTest, NumbersAndUnsupportedOperations) {
  auto d = Make(" 2.75 \tx");
  EXPECT_EQ(d->GetFloatByIndex(0), 2.75L);
  // Cut, not rounded: 2.75 gives 2.
  EXPECT_EQ(d->GetIntegerByIndex(0), 2);
  EXPECT_THROW(d->GetFloatByIndex(1), core::Exception);
  // The name is the one found in the message, not always the method called: Seek, SeekNext and
  // GetIntegerByName all report GetString.
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"GetString", [&] { d->Seek("x"); }},
      {"GetString", [&] { d->SeekNext("x"); }},
      {"GetString", [&] { d->GetIntegerByName("column1"); }},
      {"setFilter", [&] { d->setFilter(nullptr); }},
      {"SetScope", [&] { d->SetScope("", ""); }},
      {"setTag", [&] { d->setTag("x"); }},
      {"expValue", [&] { d->expValue("x"); }},
      {"addListener", [&] { d->addListener(false, nullptr, nullptr); }},
      {"delListener", [&] { d->delListener(nullptr); }},
      {"getFieldInfo", [&] { d->getFieldInfo(0); }},
      {"getTagCount", [&] { d->getTagCount(); }},
  };
  for (const auto& [name, call] : calls) {
    try {
      call();
      ADD_FAILURE() << name << " did not raise";
    } catch (const core::Exception& e) {
      EXPECT_EQ(std::string(e.what()), std::string("not surported method :") + name);
    }
  }
  EXPECT_EQ(d->SetOwnerData(1, 2), static_cast<IDataBrowse*>(d.get()));
}

}  // namespace
}  // namespace tw::model
