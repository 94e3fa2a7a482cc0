/*
 * Checks sort keys, which are texts that compare like the values they stand for, and the sorted
 * view that walks a table by such an order. The fixture fills a memory table through the view;
 * tests then configure the sort, switch it on and walk from First to Eof. Rows posted or deleted
 * through the view keep its list up to date, and MarkStale asks for a rebuild. The view moves the
 * current record of the table it shares with others, which the last two tests put to use.
 */
#include "model/defs/sort_dataset.h"

#include <gtest/gtest.h>

#include <map>

#include "core/exception.h"
#include "model/defs/mem_table.h"

namespace tw::model {
namespace {

TEST(SortKeyTest, KeyParts) {
  // The letter gives the sign (a negative, b zero, c positive) and eight hex digits give the
  // 32-bit value. Two's complement keeps negatives in order, since -7 ends in F9 and -1 in FF.
  // Descending keys use the negated number: 255 becomes -255, which is FFFFFF01.
  EXPECT_EQ(IntSortKey(-1, false), "aFFFFFFFF");
  EXPECT_EQ(IntSortKey(0, true), "b00000000");
  EXPECT_EQ(IntSortKey(255, false), "c000000FF");
  EXPECT_EQ(IntSortKey(255, true), "aFFFFFF01");
  // Sixteen hex digits hold the number rounded down, eight more the rest times 100000: 0.5 gives
  // 50000, hex C350. Rounding down makes -2.5 into -3 plus 0.5, so fractions of negative numbers
  // also sort upwards.
  EXPECT_EQ(FloatSortKey(2.5L, false), "d0000000000000002" "0000C350");
  EXPECT_EQ(FloatSortKey(-2.5L, false), "aFFFFFFFFFFFFFFFD" "0000C350");
  EXPECT_EQ(FloatSortKey(-2, false), "aFFFFFFFFFFFFFFFE" "00000000");
  // Both hex digits of a byte are turned round and written as letters from "a": 0x41 has 4 and 1,
  // which become 11 and 14, so "l" and "o". "B" gives "ln", which sorts before "lo".
  EXPECT_EQ(TextKeyDesc("A"), "lo");
  // Keys order like their numbers, both ways, whole numbers next to fractions of either sign.
  const long double values[] = {-30000.75L, -30000, -3,    -2.5L, -2.25L, -2, -1.5L, -1,
                                -0.75L,     -0.5L,  0,     0.25L, 1,      2,  2.5L,  3,
                                3.00001L,   1e6L};
  // The values rise strictly, so comparing neighbours is enough to prove the whole order.
  for (size_t i = 0; i + 1 < std::size(values); ++i) {
    EXPECT_LT(FloatSortKey(values[i], false), FloatSortKey(values[i + 1], false)) << i;
    EXPECT_GT(FloatSortKey(values[i], true), FloatSortKey(values[i + 1], true)) << i;
  }
  const int ints[] = {-7, -1, 0, 1, 300};
  for (size_t i = 0; i + 1 < std::size(ints); ++i) {
    EXPECT_LT(IntSortKey(ints[i], false), IntSortKey(ints[i + 1], false));
    EXPECT_GT(IntSortKey(ints[i], true), IntSortKey(ints[i + 1], true));
  }
  EXPECT_GT(TextKeyDesc("A"), TextKeyDesc("B"));
}

// A planar report's rows with a code dictionary: 01 (parent), 0101, 0102 (children), 02.
class Dictionary : public SortCodeDictionary {
 public:
  int IndexOfCode(std::string_view code) const override {
    auto it = index_.find(std::string(code));
    return it == index_.end() ? -1 : it->second;
  }
  // The fixed indexes here and in ParentIndex must match the numbers in index_: 0 is the parent of
  // 1 and 2.
  bool HasChildAfter(int index) const override { return index == 0; }
  int ParentIndex(int index) const override { return index == 1 || index == 2 ? 0 : -1; }

 private:
  std::map<std::string, int> index_{{"01", 0}, {"0101", 1}, {"0102", 2}, {"02", 3}};
};

// Supplies the two answers the sorted view asks of its report: where a field lies in the table,
// and which field holds the code with its dictionary. An empty codeField means no code order.
class ReportView : public TrpSortDataset {
 public:
  using TrpSortDataset::TrpSortDataset;
  // An unknown name returns false and leaves the three outputs untouched.
  bool FindField(std::string_view name, int& index, int& size, char& type) override {
    TFieldInfo info;
    if (!Dataset()->GetMetaData()->getFieldInfoByName(name, &info)) return false;
    index = info.index;
    size = info.size;
    type = info.type;
    return true;
  }
  void GetCodeInfo(std::string& fieldName, const SortCodeDictionary*& dictionary) override {
    fieldName = codeField;
    dictionary = codeField.empty() ? nullptr : &dict;
  }
  std::string codeField;
  Dictionary dict;
};

class SortDatasetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ds_ = NewMemTable();
    ds_->AddField("CODE", 'C', 4, 0, 0);
    ds_->AddField("NAME", 'C', 6, 0, 0);
    ds_->AddField("AMT", 'N', 12, 2, 0);
    ds_->AddField("ISHJ", 'C', 1, 0, 0);
    ds_->AddField("ROWNO", 'I', 6, 0, 0);
    // This index gives the table an order of its own, by code and then name, which the sorted
    // views have to override.
    ds_->AddIndexTag("MAIN", "CODE+NAME", false, false);
    ds_->setTag("MAIN");
    view_ = std::make_unique<ReportView>(ds_);
  }

  void Row(const char* code, const char* name, double amt, const char* ishj = "0") {
    view_->Append();
    view_->SetStringByName("CODE", code);
    view_->SetStringByName("NAME", name);
    // Written to the table directly: the row the view has appended is the table's current record,
    // so both write to the same row until Post.
    ds_->SetFloatByName("AMT", amt);
    view_->SetStringByName("ISHJ", ishj);
    view_->Post();
  }

  // Leaves the view at its end, so a test that needs a current row has to move there afterwards.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (view_->First(); !view_->Eof(); view_->Next()) names.push_back(view_->GetStringByName("NAME"));
    return names;
  }

  void Configure(const char* fields, const char* indexCell = "", const char* start = "") {
    TReport2SortInfo info;
    info.fields = ParseSortFields(fields);
    info.indexCell = indexCell;
    info.indexCellStart = start;
    view_->Configure(info);
    // Until sorting is switched on the view passes the table's own order through.
    view_->SetSorted(true);
  }

  core::Ref<IDataset> ds_;
  std::unique_ptr<ReportView> view_;
};

TEST_F(SortDatasetTest, OrdersBySortFieldsThenRecordOrder) {
  Row("02", "b", 5);
  Row("01", "a", 7);
  Row("02", "c", 5);
  Row("01", "d", -1);
  Configure("-AMT,NAME");
  view_->MarkStale(true);
  // Descending amounts are 7, 5, 5, -1; the two rows with 5 are put in order by NAME.
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c", "d"}));
  Configure("+AMT,-NAME");
  EXPECT_EQ(Names(), (std::vector<std::string>{"d", "c", "b", "a"}));
}

TEST_F(SortDatasetTest, TotalRowsStayOutOfTheView) {
  Configure("NAME");
  view_->MarkStale(true);
  Row("01", "a", 1);
  Row("01", "hj", 9, "1");
  Row("01", "b", 2);
  // The row with ISHJ "1" was posted to the table, which has three records, but did not enter the
  // list.
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ds_->RecordCount(), 3);
  // A rebuild takes every row the row filter (IncludeRow) accepts; the base accepts all.
  view_->MarkStale(true);
  EXPECT_EQ(view_->Count(), 3);
}

TEST_F(SortDatasetTest, CodeOrderPutsChildrenUnderTheirParent) {
  view_->codeField = "CODE";
  Row("02", "x", 0);
  Row("0102", "y", 0);
  Row("01", "z", 0);
  Row("0101", "w", 0);
  TReport2SortInfo info;
  // No sort fields are given, so the order comes from the dictionary alone: 01, 0101, 0102, 02,
  // whatever order the rows were added in.
  info.sortByCodeCell = true;
  view_->Configure(info);
  view_->SetSorted(true);
  EXPECT_EQ(Names(), (std::vector<std::string>{"z", "w", "y", "x"}));
  view_->codeField = "NOSUCH";
  // Caught by hand because the message has to name the missing field.
  try {
    view_->Configure(info);
    ADD_FAILURE();
  } catch (const core::Exception& e) {
    EXPECT_EQ(std::string(e.what()), std::string("字段不存在：NOSUCH"));
  }
  view_->codeField.clear();
  info.fields = ParseSortFields("NOPE");
  EXPECT_THROW(view_->Configure(info), core::Exception);
}

TEST_F(SortDatasetTest, RowNumbersFollowTheList) {
  for (const char* n : {"c", "a", "b", "d"}) Row("01", n, 0);
  Configure("NAME", "ROWNO", "10");
  view_->First();
  view_->MoveBy(2);
  EXPECT_EQ(view_->GetStringByName("NAME"), "c");
  // The list is a, b, c, d and numbering starts at 10, so c at position 2 gets 10 + 2.
  EXPECT_EQ(view_->GetStringByName("ROWNO"), "12");
  EXPECT_EQ(ds_->GetStringByName("ROWNO"), "");  // reading by name does not write
  // Reading by index stores the number in the record, which is why the check that the table is
  // still empty has to stand before it.
  EXPECT_EQ(view_->GetStringByIndex(4), "12");
  EXPECT_EQ(ds_->GetStringByName("ROWNO"), "12");
  // MoveBy stops at the last entry.
  EXPECT_EQ(view_->MoveBy(5), 1);
  EXPECT_EQ(view_->GetStringByName("NAME"), "d");
  view_->Next();
  EXPECT_TRUE(view_->Eof());
  Configure("NAME", "ROWNO", "x");
  view_->First();
  // A start text that is no number makes the numbering begin at 1.
  EXPECT_EQ(view_->GetStringByName("ROWNO"), "1");
}

TEST_F(SortDatasetTest, DeletingAPendingAppendLeavesNothingToPost) {
  Row("01", "b", 0);
  Row("02", "a", 0);
  Configure("NAME");
  ASSERT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
  view_->Append();
  view_->SetStringByName("NAME", "c");
  view_->Delete();
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(view_->Count(), 2);
  // Moving about after the delete must not bring the dropped append back, so the count is read
  // once more.
  view_->Last();
  view_->Next();
  EXPECT_EQ(view_->Count(), 2);
}

TEST_F(SortDatasetTest, PostWithoutACurrentRowAddsNothing) {
  Configure("NAME");
  // On an empty view First finds no row, and Post must not create one. The same holds below after
  // Cancel has dropped an append.
  view_->First();
  view_->Post();
  EXPECT_EQ(view_->Count(), 0);
  view_->Append();
  view_->Cancel();
  view_->Post();
  EXPECT_EQ(view_->Count(), 0);
  EXPECT_TRUE(Names().empty());
}

TEST_F(SortDatasetTest, InactiveViewPassesThroughAndDeleteDropsTheEntry) {
  Row("01", "b", 0);
  Row("02", "a", 0);
  std::vector<std::string> names;
  for (view_->First(); !view_->Eof(); view_->Next()) names.push_back(view_->GetStringByName("NAME"));
  EXPECT_EQ(names, (std::vector<std::string>{"b", "a"}));  // the record set's own order
  Configure("NAME");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
  view_->First();
  view_->Delete();
  EXPECT_EQ(view_->Count(), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"b"}));
  // Record 1 is b, the first row added; with a deleted it has moved up to position 0.
  EXPECT_TRUE(view_->GotoBookmark(1));
  EXPECT_EQ(view_->Position(), 0);
}

// Past its last row a view takes the table past its end where the table's own walk from that
// row stops, also when a second view over the table has set another scope on it since.
TEST_F(SortDatasetTest, StepPastTheLastRowEndsWhereTheTablesWalkEnds) {
  Row("02", "b", 5);
  Row("01", "a", 7);
  Row("03", "c", 1);
  Row("01", "d", -1);
  Row("02", "e", 3);
  Row("03", "f", 2);
  Configure("AMT");
  // Limits the walk to code 02, leaving e (3) before b (5).
  view_->SetScope("02", "02", true);
  EXPECT_EQ(Names(), (std::vector<std::string>{"e", "b"}));
  ReportView other(ds_);
  for (const char* scope : {"02", "01", "03", ""}) {
    // Sets the scope on the shared table, behind the back of the first view.
    other.SetScope(scope, scope, true);
    view_->Last();
    const int last = ds_->GetRecNo();
    while (!ds_->Eof()) ds_->Next();
    // Record number, end flag and start flag after the table's own walk serve as the expected
    // result. SetRecNo then puts the table back on the view's last row before the view makes the
    // same step.
    const std::vector<int> walked{ds_->GetRecNo(), ds_->Eof(), ds_->Bof()};
    ASSERT_TRUE(ds_->SetRecNo(last));
    view_->Last();
    view_->Next();
    EXPECT_TRUE(view_->Eof());
    EXPECT_EQ((std::vector<int>{ds_->GetRecNo(), ds_->Eof(), ds_->Bof()}), walked) << scope;
  }
}

// A walk that writes a row's sort field moves on from where the written row sorts now; a walk
// over a table moved elsewhere behind the view's back (another order, another record) steps
// from the view's own place.
TEST_F(SortDatasetTest, WalksFollowWritesAndTableMovesBetweenSteps) {
  Row("01", "a", 1);
  Row("01", "b", 2);
  Row("01", "c", 3);
  Row("01", "d", 4);
  Configure("AMT");
  view_->MarkStale(true);
  std::vector<std::string> walked;
  for (view_->First(); !view_->Eof(); view_->Next()) {
    walked.push_back(view_->GetStringByName("NAME"));
    if (walked.back() == "b") {
      // "b" sorts last now: the step after it ends the walk.
      view_->SetStringByName("AMT", "9");
    }
    // Puts the table on another order and its last record. The next step must still lead from a to
    // b, not on from where the table stands.
    if (walked.back() == "a") {
      ds_->setTag("MAIN");
      ds_->Last();
    }
  }
  // With 9, b sorts behind c (3) and d (4), so the walk ends without visiting them; a new walk
  // below shows the full order.
  EXPECT_EQ(walked, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "c", "d", "b"}));
}

}  // namespace
}  // namespace tw::model
