#include "model/defs/mem_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <tuple>
#include <string>
#include <vector>

#include "core/exception.h"
#include "platform/text/gbk.h"
#include "support/gbk_print.h"
#include "support/raised_message.h"

namespace tw::model {
namespace {

using tw::testing::RaisedMessage;

// The first field of an upper-cased name by a plain walk.
int FirstOfName(const std::vector<std::string>& names, const std::string& name) {
  const std::string upper = text::AnsiUpperCase(name);
  for (size_t j = 0; j < names.size(); ++j)
    if (text::AnsiUpperCase(names[j]) == upper) return static_cast<int>(j);
  return -1;
}

// A name finds the first field of that name in any case (GBK names by their own bytes, names
// short and long), with and without room reserved, with lookups among the additions (names among
// the first fields, names placed while later fields of the same name come after), added one by
// one or at once.
TEST(MemTableNames, ANameFindsItsFirstFieldInAnyCase) {
  std::mt19937 random(3);
  for (const int reserve : {0, 5, 300}) {
    for (const bool atOnce : {false, true}) {
      core::Ref<TMemTabDataSet> table(new TMemTabDataSet());
      if (reserve > 0) table->ReserveFields(reserve);
      std::vector<std::string> names;
      std::vector<TFieldDef> pending;
      for (int i = 0; i < 200; ++i) {
        std::string name = (i % 3 == 0 ? "f" : "F") + std::to_string(i % 70);
        if (i % 17 == 0) name = "\xB1\xED" + std::to_string(i % 34);  // a GBK name, twice
        if (i % 29 == 5) name = "f" + std::to_string(i % 4);             // a name of the first few
        if (i % 13 == 4) name = std::string(30 + i % 5, i % 2 ? 'q' : 'Q');  // around 32 bytes
        names.push_back(name);
        if (atOnce) {
          pending.push_back({names.back(), 'C', 4, 0, 0});
          if (i % 23 != 22 && i != 199) continue;
          std::vector<std::string> kept(names.end() - static_cast<long>(pending.size()), names.end());
          for (size_t k = 0; k < pending.size(); ++k) pending[k].name = kept[k];
          table->AddFields(pending);
          pending.clear();
        } else {
          table->AddField(name, 'C', 4, 0, 0);
        }
        if (i % 7 == 0) {
          const std::string& asked = names[random() % names.size()];
          EXPECT_EQ(table->FieldIndex(asked), FirstOfName(names, asked)) << i;
        }
      }
      ASSERT_EQ(table->FieldCount(), 200);
      for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(table->FieldIndex(names[i]), FirstOfName(names, names[i])) << testing::ShowGbk(names[i]);
        EXPECT_EQ(table->FieldIndex(text::AnsiLowerCase(names[i])), FirstOfName(names, names[i]));
        EXPECT_EQ(table->FieldName(static_cast<int>(i)), text::AnsiUpperCase(names[i]));
      }
      EXPECT_EQ(table->FieldIndex("F70"), -1);
      EXPECT_EQ(table->FieldIndex(""), -1);
    }
  }
  EXPECT_EQ(core::Ref<TMemTabDataSet>(new TMemTabDataSet())->FieldIndex("A"), -1);
}

// Fields given at once are the fields given one by one: names (also the table's own names
// given back), types, sizes, decimals and flags, as the metadata tells them. So are fields whose
// names come folded already, back to back in one text or the table's own.
TEST(MemTableNames, FieldsGivenAtOnceAreFieldsGivenOneByOne) {
  std::mt19937 random(9);
  const std::vector<std::string> names = {"BBQ", "userid", "A1", "a1", "\xB1\xED", "\xB1\xED" "a",
                                          "\x81\x61", "LONG_FIELD_NAME", "", "Z9"};
  for (int round = 0; round < 20; ++round) {
    core::Ref<TMemTabDataSet> one(new TMemTabDataSet()), all(new TMemTabDataSet()),
        folded(new TMemTabDataSet());
    for (int part = 0; part < 3; ++part) {
      std::vector<TFieldDef> defs;
      std::vector<std::string> held;
      std::vector<int> own;  // the table's field whose name is given back, or -1
      held.reserve(40);
      for (int i = 0; i < 12; ++i) {
        if (part > 0 && i % 5 == 0 && all->FieldCount() > 0) {
          // A name the table holds itself.
          own.push_back(static_cast<int>(random() % all->FieldCount()));
          defs.push_back({all->FieldName(own.back()), 'C', 3, 0, 1});
          held.emplace_back(defs.back().name);
          continue;
        }
        own.push_back(-1);
        held.push_back(names[random() % names.size()]);
        defs.push_back({held.back(), "CNIDLM"[random() % 6], static_cast<int>(random() % 20),
                        static_cast<uint8_t>(random() % 5), static_cast<uint8_t>(random() % 2)});
      }
      std::string joined;
      for (const std::string& name : held) joined += UpperFieldName(name);
      std::vector<TFieldDef> foldedDefs = defs;
      for (size_t i = 0, at = 0; i < defs.size(); at += held[i].size(), ++i)
        foldedDefs[i].name = own[i] >= 0 ? folded->FieldName(own[i])
                                         : std::string_view(joined).substr(at, held[i].size());
      for (size_t i = 0; i < defs.size(); ++i)
        one->AddField(held[i], defs[i].type, defs[i].size, defs[i].decimals, defs[i].flag);
      all->AddFields(defs);
      folded->AddFoldedFields(foldedDefs);
    }
    for (TMemTabDataSet* other : {all.get(), folded.get()}) {
      core::Ref<IMetaData> a = one->GetMetaData(), b = other->GetMetaData();
      ASSERT_EQ(a->getFieldCount(), b->getFieldCount());
      for (int i = 0; i < a->getFieldCount(); ++i) {
        const TFieldInfo x = a->getFieldInfo(i), y = b->getFieldInfo(i);
        EXPECT_EQ(std::tie(x.index, x.name, x.type, x.size, x.decimals, x.flag),
                  std::tie(y.index, y.name, y.type, y.size, y.decimals, y.flag));
        EXPECT_EQ(one->FieldIndex(x.name), other->FieldIndex(x.name));
      }
    }
  }
}

// Fields added before, among and after records hold exactly what was written to them (a field
// added after records holds nothing until written or until the next record), through clearing;
// a tag over a field added late keeps its order as that field is edited, and fields added
// after the tag are not its keys.
TEST(MemTableValues, FieldsAddedAmongRecordsKeepTheirValuesAndKeys) {
  std::mt19937 random(5);
  for (int round = 0; round < 30; ++round) {
    core::Ref<TMemTabDataSet> table(new TMemTabDataSet());
    std::vector<std::vector<std::string>> model;  // by field, as stored
    int records = 0, keyField = -1;
    auto addField = [&] {
      table->AddField("f" + std::to_string(model.size()), 'C', 6, 0, 0);
      model.emplace_back();
    };
    if (round % 3 == 0) table->ReserveFields(4);
    addField();
    for (int step = 0; step < 80; ++step) {
      const unsigned pick = random() % 6;
      if (step == 40) {
        table->ClearAll();
        records = 0;
        for (auto& values : model) values.clear();
        keyField = static_cast<int>(model.size()) - 1;
        table->AddIndexTag("byk", "F" + std::to_string(keyField), false, false);
        ASSERT_TRUE(table->setTag("BYK"));
      } else if (pick == 0) {
        addField();
      } else if (pick == 1 || records == 0) {
        table->Append();
        ++records;
        for (auto& values : model) values.resize(static_cast<size_t>(records));
        table->Post(true);
      } else if (pick <= 3) {
        const int field = static_cast<int>(random() % model.size());
        const std::string text = "v" + std::to_string(random() % 1000);
        table->SetStringByIndex(field, text);
        table->Post(true);
        auto& values = model[static_cast<size_t>(field)];
        const auto record = static_cast<size_t>(table->CurrentRecord());
        if (record >= values.size()) values.resize(record + 1);
        values[record] = text;
      } else if (pick == 4 && step < 40 && random() % 3 == 0) {
        table->ClearAll();
        records = 0;
        for (auto& values : model) values.clear();
      } else {
        ASSERT_TRUE(table->SetRecNo(1 + static_cast<int>(random() % records)));
      }
      ASSERT_EQ(table->FieldCount(), static_cast<int>(model.size()));
      for (size_t f = 0; f < model.size(); ++f)
        ASSERT_EQ(table->Values(static_cast<int>(f)), model[f]) << round << " " << step << " " << f;
    }
    // The tag's order: the key field's text, padded, then the record.
    std::vector<std::pair<std::string, int>> expected;
    for (int r = 0; r < records; ++r) {
      const auto& values = model[static_cast<size_t>(keyField)];
      std::string key = static_cast<size_t>(r) < values.size() ? values[static_cast<size_t>(r)] : "";
      key.resize(6, ' ');
      expected.emplace_back(key, r);
    }
    std::sort(expected.begin(), expected.end());
    std::vector<int> walked;
    for (table->First(); !table->Eof(); table->Next()) walked.push_back(table->CurrentRecord());
    ASSERT_EQ(walked.size(), expected.size()) << round;
    for (size_t i = 0; i < walked.size(); ++i) EXPECT_EQ(walked[i], expected[i].second) << round;
  }
}

// A value given as a view of the table's own texts lands whole: its own field's text trimmed in
// place, and another record's text of a field added after the records, which grows to reach
// the record (short texts, held inside their strings, and long ones).
TEST(MemTableValues, ValuesReadFromTheTableItselfAreWrittenWhole) {
  for (const std::string text : {" 7.25 ", " 1234567890.123456789 "}) {
    core::Ref<TMemTabDataSet> table(new TMemTabDataSet());
    table->AddField("N", 'N', 30, 9, 0);
    for (int i = 0; i < 3; ++i) {
      table->Append();
      table->Post(true);
    }
    table->AddField("LATE", 'C', 30, 0, 0);
    table->SetRecNo(1);
    table->SetStringByIndex(0, text);  // stored trimmed
    table->SetStringByIndex(1, text);
    const std::string trimmed = table->Values(0)[0];
    EXPECT_EQ(" " + trimmed + " ", text);
    table->SetStringByIndex(0, table->CurrentText(1));
    EXPECT_EQ(table->Values(0)[0], trimmed);
    ASSERT_TRUE(table->SetRecNo(3));
    table->SetStringByIndex(1, table->Values(1)[0]);
    EXPECT_EQ(table->Values(1), (std::vector<std::string>{text, "", text}));
  }
}

class MemTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = core::Ref<TMemTabDataSet>(new TMemTabDataSet());
    ds_ = table_;
    ds_->AddField("bbq", 'C', 8, 0, 0);
    ds_->AddField("userid", 'C', 6, 0, 0);
    ds_->AddField("btype", 'C', 1, 0, 0);
    ds_->AddField("shtag", 'L', 1, 0, 0);
    ds_->AddField("v1", 'N', 10, 2, 0);
    ds_->AddField("cnt", 'I', 5, 0, 0);
    ds_->AddIndexTag("byuser", "USERID", false, false);
    ds_->AddIndexTag("MAININDEX", "BBQ+USERID+BTYPE", true, false);
    ASSERT_TRUE(ds_->setTag("mainindex"));
  }

  void AddRow(const std::string& bbq, const std::string& user, const std::string& type,
              int cnt = 0) {
    ds_->Append();
    ds_->SetStringByName("BBQ", bbq);
    ds_->SetStringByName("USERID", user);
    ds_->SetStringByName("BTYPE", type);
    ds_->SetIntegerByName("CNT", cnt);
    ds_->Post(true);
  }

  // The entries of every tag, to compare before and after an operation.
  static std::vector<std::vector<std::string>> Snapshot(const TMemTabDataSet& table) {
    std::vector<std::vector<std::string>> all;
    for (int t = 0; t < table.TagCount(); ++t) {
      std::vector<std::string> entries;
      const auto& list = table.Tag(t).entries;
      for (int i = 0; i < list.Count(); ++i) entries.push_back(list.At(i));
      all.push_back(entries);
    }
    return all;
  }
  std::vector<std::vector<std::string>> Snapshot() const { return Snapshot(*table_); }

  // USERID values in navigation order.
  std::vector<std::string> Walk() {
    std::vector<std::string> users;
    ds_->First();
    while (!ds_->Eof()) {
      users.push_back(ds_->GetStringByName("USERID"));
      ds_->Next();
    }
    return users;
  }

  core::Ref<TMemTabDataSet> table_;
  core::Ref<IDataset> ds_;
};

TEST_F(MemTableTest, DuplicateKeyOnAppendLeavesEveryTagUnchanged) {
  AddRow("2023----", "A01", "0");
  AddRow("2023----", "B02", "0");
  const auto before = Snapshot();
  ds_->Append();
  ds_->SetStringByName("BBQ", "2023----");
  ds_->SetStringByName("USERID", "A01");
  ds_->SetStringByName("BTYPE", "0");
  EXPECT_GBK_EQ(RaisedMessage([&] { ds_->Post(true); }), "关键字冲突！");
  EXPECT_EQ(Snapshot(), before);  // BYUSER, handled first, was put back too
  EXPECT_TRUE(table_->AppendPending());
  EXPECT_EQ(ds_->RecordCount(), 3);
  ds_->Cancel();
  EXPECT_EQ(table_->RecordState(2), '0');
  EXPECT_EQ(ds_->RecordCount(), 2);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(Walk(), (std::vector<std::string>{"A01", "B02"}));
}

TEST_F(MemTableTest, DuplicateKeyOnEditRestoresTheTags) {
  AddRow("2023----", "A01", "0");
  AddRow("2023----", "B02", "0");
  ASSERT_TRUE(ds_->Seek("2023----B02"));
  const auto before = Snapshot();
  // USERID is a key field of the current tag: the write posts at once and conflicts.
  EXPECT_GBK_EQ(RaisedMessage([&] { ds_->SetStringByName("USERID", "A01"); }), "关键字冲突！");
  EXPECT_EQ(Snapshot(), before);
  // Putting the value back leaves nothing to move.
  ds_->SetStringByName("USERID", "B02");
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(Walk(), (std::vector<std::string>{"A01", "B02"}));
}

TEST_F(MemTableTest, TextKeyFieldsResortAtOnceIntegerKeysWaitForPost) {
  ds_->AddIndexTag("BYCNT", "CNT", false, false);
  AddRow("2023----", "A01", "0", 5);
  AddRow("2023----", "B02", "0", 7);
  ASSERT_TRUE(ds_->Seek("2023----A01"));
  ds_->SetStringByName("USERID", "C03");
  EXPECT_EQ(Walk(), (std::vector<std::string>{"B02", "C03"}));

  ASSERT_TRUE(ds_->setTag("BYCNT"));
  ASSERT_TRUE(ds_->Seek("    7"));
  const auto before = Snapshot();
  ds_->SetStringByName("CNT", "3");
  EXPECT_EQ(Snapshot(), before);  // still ordered 5, 7
  ds_->Post(true);
  EXPECT_NE(Snapshot(), before);
  EXPECT_EQ(Walk(), (std::vector<std::string>{"B02", "C03"}));
}

TEST_F(MemTableTest, DeletedRecordsKeepTheirNumbers) {
  AddRow("2023----", "A01", "0");
  AddRow("2023----", "B02", "0");
  AddRow("2023----", "C03", "0");
  ASSERT_TRUE(ds_->Seek("2023----A01"));
  ds_->Delete();
  EXPECT_EQ(ds_->RecordCount(), 2);
  EXPECT_EQ(ds_->GetStringByName("USERID"), "B02");  // the entry now at the removed place
  ds_->Last();
  EXPECT_EQ(ds_->GetRecNo(), 3);
  EXPECT_GT(ds_->GetRecNo(), ds_->RecordCount());
  EXPECT_TRUE(ds_->SetRecNo(1));  // a deleted record can be made current
  EXPECT_EQ(ds_->GetStringByName("USERID"), "A01");
  EXPECT_FALSE(ds_->SetRecNo(0));
  EXPECT_FALSE(ds_->SetRecNo(9));
  EXPECT_TRUE(ds_->Eof());
  EXPECT_EQ(Walk(), (std::vector<std::string>{"B02", "C03"}));
  // Deleting every row leaves no current record.
  ds_->First();
  ds_->Delete();
  ds_->Delete();
  EXPECT_EQ(ds_->RecordCount(), 0);
  EXPECT_EQ(ds_->GetRecNo(), -1);
  EXPECT_TRUE(ds_->Eof());
  EXPECT_TRUE(ds_->Bof());
}

// A unit's rows replaced by new ones again and again (as many, fewer, more): the new rows take
// the places of the old (the table does not grow past its largest set), come in the order they
// were added, keep the places of the old among rows of equal keys in another tag, and a
// bookmark of a replaced row finds the row that took its place.
TEST(MemTableReplacement, ReplacedRowsTakeTheirPlacesInOrder) {
  core::Ref<TMemTabDataSet> table(new TMemTabDataSet());
  for (const char* name : {"BBQ", "USERID", "BTYPE", "CNT", "V1"}) table->AddField(name, 'C', 8, 0, 0);
  table->AddIndexTag("BYCNT", "CNT", false, false);
  table->AddIndexTag("MAININDEX", "BBQ+USERID+BTYPE", false, false);
  auto add = [&](const std::string& user, const std::string& cnt, const std::string& v1) {
    table->Append();
    for (const auto& [field, value] : {std::pair{"BBQ", "2023----"}, {"USERID", user.c_str()},
                                      {"BTYPE", "0"}, {"CNT", cnt.c_str()}, {"V1", v1.c_str()}})
      table->SetStringByName(field, value);
    table->Post(true);
  };
  auto walk = [&](const char* tag) {
    table->setTag(tag);
    std::vector<std::string> rows;
    for (table->First(); !table->Eof(); table->Next())
      rows.push_back(table->GetStringByName("USERID") + table->GetStringByName("V1"));
    table->setTag("MAININDEX");
    return rows;
  };
  add("B02", "5", "b");
  add("A01", "5", "1");
  add("A01", "7", "2");
  add("B02", "5", "c");
  add("A01", "5", "3");
  ASSERT_TRUE(table->setTag("MAININDEX"));
  ASSERT_TRUE(table->Seek("2023----A01"));
  const int firstOfA = table->GetRecNo();
  const std::vector<std::string> byCount = walk("BYCNT");
  const struct {
    std::vector<std::string> values;
    std::vector<std::string> walked;
    int rows;
  } rounds[] = {
      {{"1", "2", "3"}, {"A011", "A012", "A013", "B02b", "B02c"}, 5},
      {{"4", "5"}, {"A014", "A015", "B02b", "B02c"}, 5},
      {{"6", "7", "8", "9"}, {"A016", "A017", "A018", "A019", "B02b", "B02c"}, 6},
      {{"1", "2", "3"}, {"A011", "A012", "A013", "B02b", "B02c"}, 6},
  };
  for (const auto& round : rounds) {
    table->DeleteForReplacement("2023----A01");
    EXPECT_FALSE(table->Seek("2023----A01"));
    for (size_t i = 0; i < round.values.size(); ++i) add("A01", i == 1 ? "7" : "5", round.values[i]);
    EXPECT_EQ(walk("MAININDEX"), round.walked) << round.values.size();
    EXPECT_EQ(table->PhysicalCount(), round.rows) << round.values.size();
    ASSERT_TRUE(table->SetRecNo(firstOfA));
    EXPECT_EQ(table->GetStringByName("V1"), round.values[0]);
  }
  // The same rows as at first: every tag's order as at first.
  EXPECT_EQ(walk("BYCNT"), byCount);
}

TEST_F(MemTableTest, BeforeDeleteRunsFirstAndAppendedRowsAreDroppedInstead) {
  AddRow("2023----", "A01", "0");
  int calls = 0;
  std::string seen;
  ds_->SetOnBeforeDelete([&] {
    ++calls;
    seen = ds_->GetStringByName("USERID");
  });
  ds_->Append();
  ds_->Delete();  // only cancels
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(ds_->RecordCount(), 1);
  ds_->First();
  ds_->Delete();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, "A01");
}

TEST_F(MemTableTest, PrefixSeekAndSeekNext) {
  AddRow("2023----", "B02", "0");
  AddRow("2022----", "A01", "0");
  AddRow("2023----", "A01", "9");
  AddRow("2023----", "A01", "0");
  AddRow("2024----", "A01", "0");
  ASSERT_TRUE(ds_->Seek("2023"));
  EXPECT_EQ(ds_->GetStringByName("USERID"), "A01");
  EXPECT_EQ(ds_->GetStringByName("BTYPE"), "0");
  ASSERT_TRUE(ds_->SeekNext("2023"));
  EXPECT_EQ(ds_->GetStringByName("BTYPE"), "9");
  ASSERT_TRUE(ds_->SeekNext("2023"));
  EXPECT_EQ(ds_->GetStringByName("USERID"), "B02");
  EXPECT_FALSE(ds_->SeekNext("2023"));
  EXPECT_EQ(ds_->GetStringByName("USERID"), "B02");
  EXPECT_FALSE(ds_->Seek("2025"));
  EXPECT_TRUE(ds_->Seek("2023----A01   0"));
  EXPECT_FALSE(ds_->Seek("2023----A01   1"));
}

// A key's stamp stays while nothing its records hold changes, whatever another key's records do,
// and changes with every change that may touch them: a value written, a record added, a record
// moved between keys or removed (any key's), the order changed. With a filter nothing is stamped.
TEST_F(MemTableTest, AKeysStampChangesWithWhatItsRecordsMayHold) {
  AddRow("2023----", "A01", "0");
  AddRow("2023----", "B02", "0");
  const std::string mine = "2023----A01", other = "2023----B02";
  const auto write = [this](const std::string& key, const char* field, const std::string& value) {
    ASSERT_TRUE(ds_->Seek(key));
    ds_->SetStringByName(field, value);
    ds_->Post(true);
  };
  const struct {
    const char* name;
    std::function<void()> make;
    bool touchesMine;
  } changes[] = {
      {"another key's value", [&] { write(other, "V1", "2"); }, false},
      {"another key's record added", [&] { AddRow("2024----", "A01", "0"); }, false},
      {"a value", [&] { write(mine, "V1", "1"); }, true},
      {"a record added", [&] { AddRow("2023----", "A01", "9"); }, true},
      {"another key's record moved", [&] { write(other, "USERID", "C03"); }, true},
      {"another key's record removed",
       [&] {
         ASSERT_TRUE(ds_->Seek("2024----"));
         ds_->Delete();
       },
       true},
      {"the order changed and back",
       [&] {
         ds_->setTag("byuser");
         ds_->setTag("MAININDEX");
       },
       true},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.name);
    const uint64_t before = ds_->KeyChangeStamp(mine);
    ASSERT_NE(before, 0u);
    EXPECT_EQ(ds_->KeyChangeStamp(mine), before);
    change.make();
    EXPECT_EQ(ds_->KeyChangeStamp(mine) != before, change.touchesMine);
  }
  ds_->setFilter([](IDataBrowse&, bool& accept) { accept = true; });
  EXPECT_EQ(ds_->KeyChangeStamp(mine), 0u);
  ds_->setFilter(nullptr);
  EXPECT_NE(ds_->KeyChangeStamp(mine), 0u);
}

// A record added where a replacement left a place takes that place: its key's stamp moves as
// for any record added, though the place was stamped before.
TEST_F(MemTableTest, ARecordTakingAPlaceAReplacementLeftMovesItsKeysStamp) {
  AddRow("2023----", "A01", "0");
  AddRow("2023----", "B02", "0");
  const std::string mine = "2023----A01";
  ds_->DeleteForReplacement(mine);
  const int rows = table_->PhysicalCount();
  const uint64_t before = ds_->KeyChangeStamp(mine);
  AddRow("2023----", "A01", "0", 5);
  ASSERT_EQ(table_->PhysicalCount(), rows);  // the place left, not a new one
  EXPECT_NE(ds_->KeyChangeStamp(mine), before);
}

TEST_F(MemTableTest, DescendingTagOrdersAndSeeks) {
  ds_->AddIndexTag("DOWN", "USERID", false, true);
  for (const char* u : {"B", "D", "A", "C"}) AddRow("2023----", u, "0");
  ASSERT_TRUE(ds_->setTag("down"));
  EXPECT_EQ(Walk(), (std::vector<std::string>{"D", "C", "B", "A"}));
  ASSERT_TRUE(ds_->Seek("B"));
  EXPECT_EQ(ds_->GetStringByName("USERID"), "B");
}

// After a change of order a walk goes on from the current record in the new order, also when
// that record is then made current again by its number (which finds it current already).
TEST_F(MemTableTest, WalkAfterATagChangeFollowsTheNewOrderFromTheCurrentRecord) {
  ds_->AddIndexTag("DOWN", "USERID", false, true);
  for (const char* u : {"B", "D", "A", "C"}) AddRow("2023----", u, "0");
  struct TCase {
    bool setRecNo, forward;
    std::vector<std::string> expected;
  };
  for (const TCase& c : {TCase{false, true, {"A"}}, TCase{true, true, {"A"}},
                         TCase{false, false, {"C", "D"}}, TCase{true, false, {"C", "D"}}}) {
    ASSERT_TRUE(ds_->setTag("mainindex"));
    ASSERT_TRUE(ds_->Seek("2023----B"));  // second of A B C D
    ASSERT_TRUE(ds_->setTag("down"));     // third of D C B A
    if (c.setRecNo) { ASSERT_TRUE(ds_->SetRecNo(ds_->GetRecNo())); }
    std::vector<std::string> walked;
    for (c.forward ? ds_->Next() : ds_->Prior(); c.forward ? !ds_->Eof() : !ds_->Bof();
         c.forward ? ds_->Next() : ds_->Prior())
      walked.push_back(ds_->GetStringByName("USERID"));
    EXPECT_EQ(walked, c.expected) << c.setRecNo << c.forward;
  }
}

TEST_F(MemTableTest, FilterAndScope) {
  for (int i = 1; i <= 6; ++i) AddRow("2023----", "U0" + std::to_string(i), "0", i);
  ds_->setFilter([](IDataBrowse& d, bool& accept) {
    accept = accept && d.GetIntegerByName("CNT") % 2 == 0;
  });
  EXPECT_EQ(Walk(), (std::vector<std::string>{"U02", "U04", "U06"}));
  ds_->Last();
  EXPECT_EQ(ds_->GetStringByName("USERID"), "U06");
  EXPECT_EQ(ds_->MoveBy(-5), -2);
  EXPECT_EQ(ds_->GetStringByName("USERID"), "U02");
  ds_->setFilter(nullptr);
  // Keys compare by prefix: not above the first bound, not below the second.
  ds_->SetScope("2023----U04", "2023----U02");
  EXPECT_EQ(Walk(), (std::vector<std::string>{"U02", "U03", "U04"}));
  ds_->SetScope("", "");
  EXPECT_EQ(Walk().size(), 6u);
}

TEST_F(MemTableTest, FirstWithEveryRowRejected) {
  AddRow("2023----", "A01", "0");
  AddRow("2023----", "B02", "0");
  ds_->setFilter([](IDataBrowse&, bool& accept) { accept = false; });
  ds_->First();
  EXPECT_TRUE(ds_->Eof());
  EXPECT_EQ(ds_->MoveBy(1), 0);
}

// The one-step end of a walk leaves the table as Next called until Eof does, from every record
// (those outside the scope too): with and without a scope, a scope that holds nothing, one that
// leaves the table's last record out, a filter, a tag that descends.
TEST_F(MemTableTest, NextToEndStopsWhereTheWalkStops) {
  ds_->AddIndexTag("USERDESC", "USERID", false, true);
  const struct {
    const char *bbq, *user, *type;
    int cnt;
  } rows[] = {{"2024----", "U03", "0", 3}, {"2023----", "U05", "0", 5}, {"2023----", "U01", "0", 1},
              {"2025----", "U02", "0", 2}, {"2023----", "U04", "0", 4}, {"2024----", "U06", "0", 6},
              {"2023----", "U02", "1", 8}};
  for (const auto& row : rows) AddRow(row.bbq, row.user, row.type, row.cnt);
  const auto evenCounts = [](IDataBrowse& d, bool& accept) {
    accept = accept && d.GetIntegerByName("CNT") % 2 == 0;
  };
  const struct {
    const char *tag, *high, *low;
    bool filtered;
  } cases[] = {{"MAININDEX", "", "", false},         {"MAININDEX", "2023", "2023", false},
               {"MAININDEX", "2024", "2024", false}, {"MAININDEX", "2022", "2022", false},
               {"MAININDEX", "", "", true},          {"MAININDEX", "2023", "2023", true},
               {"MAININDEX", "2024", "", false},     {"BYUSER", "U04", "U02", false},
               {"USERDESC", "", "", false},          {"USERDESC", "U04", "U02", false},
               {"USERDESC", "U05", "U03", true}};
  // Where the table stands, and where one step back from there takes it.
  const auto state = [&] {
    std::vector<int> seen{ds_->GetRecNo(), ds_->Eof(), ds_->Bof()};
    ds_->Prior();
    seen.insert(seen.end(), {ds_->GetRecNo(), ds_->Eof(), ds_->Bof()});
    return seen;
  };
  // Both start alike: the table placed in the tag's order first.
  const auto startAt = [&](int record) {
    ds_->First();
    ASSERT_TRUE(ds_->SetRecNo(record));
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(ds_->setTag(c.tag));
    ds_->SetScope(c.high, c.low);
    ds_->setFilter(c.filtered ? DatasetFilter(evenCounts) : nullptr);
    for (int start = 1; start <= static_cast<int>(std::size(rows)); ++start) {
      startAt(start);
      while (!ds_->Eof()) ds_->Next();
      const std::vector<int> walked = state();
      startAt(start);
      table_->NextToEnd();
      EXPECT_EQ(state(), walked) << c.tag << " [" << c.high << "," << c.low << "] filtered "
                                 << c.filtered << " from record " << start;
    }
  }
}

TEST_F(MemTableTest, MoveByCountsTheRowsPassed) {
  for (int i = 1; i <= 4; ++i) AddRow("2023----", "U0" + std::to_string(i), "0");
  ds_->First();
  EXPECT_EQ(ds_->MoveBy(2), 2);
  EXPECT_EQ(ds_->MoveBy(5), 1);
  EXPECT_TRUE(ds_->Eof());
  EXPECT_EQ(ds_->GetStringByName("USERID"), "U04");
  EXPECT_EQ(ds_->MoveBy(-9), -3);
  EXPECT_TRUE(ds_->Bof());
  EXPECT_EQ(ds_->GetStringByName("USERID"), "U01");
}

// Rows are moved to and edited at random (key fields of the current tag post at once, the
// integer key of the other tag is posted): every tag ends as a table built from the final
// values in record order.
TEST_F(MemTableTest, EditsAfterMovesKeepEveryTagInStep) {
  ds_->AddIndexTag("BYCNT", "CNT", false, true);
  constexpr int kRows = 300;
  for (int i = 0; i < kRows; ++i) AddRow("2023----", "U" + std::to_string(1000 + i), "0", i % 17);
  std::mt19937 rng(11);
  for (int step = 0; step < 3000; ++step) {
    switch (rng() % 5) {
      case 0: ds_->SetRecNo(1 + static_cast<int>(rng() % kRows)); break;
      case 1: ds_->Next(); break;
      case 2: ds_->Prior(); break;
      case 3:
        ds_->SetIntegerByName("CNT", static_cast<int>(rng() % 500));
        ds_->Post(true);
        break;
      default: {
        const std::string before = ds_->GetStringByName("USERID");
        try {
          ds_->SetStringByName("USERID", "U" + std::to_string(rng() % 5000));
        } catch (const core::Exception&) {  // a key another row has: the value goes back
          ds_->SetStringByName("USERID", before);
        }
      }
    }
  }
  ds_->Post(true);
  core::Ref<TMemTabDataSet> freshTable(new TMemTabDataSet());
  core::Ref<IDataset> fresh = freshTable;
  for (const char* f : {"bbq", "userid", "btype", "shtag", "v1", "cnt"}) {
    const TMemField& field = table_->Field(table_->FieldIndex(f));
    fresh->AddField(f, field.type, field.size, field.decimals, 0);
  }
  fresh->AddIndexTag("byuser", "USERID", false, false);
  fresh->AddIndexTag("MAININDEX", "BBQ+USERID+BTYPE", true, false);
  fresh->AddIndexTag("BYCNT", "CNT", false, true);
  for (int record = 1; record <= kRows; ++record) {
    ASSERT_TRUE(ds_->SetRecNo(record));
    fresh->Append();
    for (const char* f : {"BBQ", "USERID", "BTYPE", "CNT"}) fresh->SetStringByName(f, ds_->GetStringByName(f));
    fresh->Post(true);
  }
  EXPECT_EQ(Snapshot(), Snapshot(*freshTable));
}

struct CoercionCase {
  const char* field;
  const char* written;
  const char* stored;
  const char* read;
};

TEST_F(MemTableTest, ValueCoercionByTypeLetter) {
  ds_->AddField("day", 'D', 8, 0, 0);
  AddRow("2023----", "A01", "0");
  const CoercionCase cases[] = {
      {"SHTAG", "1", "1", "T"},   {"SHTAG", "Y", "1", "T"},     {"SHTAG", "T", "1", "T"},
      {"SHTAG", "no", "0", "F"},  {"SHTAG", "", "", ""},        {"CNT", " 42 ", "42", "42"},
      {"CNT", "-", "", ""},       {"V1", " 1.50", "1.50", "1.50"}, {"DAY", "2023-01-02", "20230102", "20230102"},
  };
  for (const auto& c : cases) {
    ds_->SetStringByName(c.field, c.written);
    const int f = table_->FieldIndex(c.field);
    EXPECT_EQ(table_->Values(f)[table_->CurrentRecord()], c.stored) << c.field << c.written;
    EXPECT_EQ(ds_->GetStringByName(c.field), c.read) << c.field << c.written;
    EXPECT_EQ(table_->CurrentText(f), c.read) << c.field << c.written;
  }
  ds_->SetStringByName("SHTAG", "");
  EXPECT_FALSE(ds_->GetBooleanByName("SHTAG"));
  ds_->SetStringByName("CNT", "2.6");
  EXPECT_EQ(ds_->GetIntegerByName("CNT"), 3);
  ds_->SetFloatByName("V1", 2.345);
  EXPECT_EQ(ds_->GetStringByName("V1"), "2.35");
  ds_->SetBooleanByName("SHTAG", true);
  EXPECT_TRUE(ds_->GetBooleanByName("SHTAG"));
}

// Writing only what changed leaves the table as writing every time does: key fields (which
// reorder the tags), numbers, logical and text fields, the same text and a new one.
TEST_F(MemTableTest, ChangedStringsLeaveTheTableAsEveryWriteDoes) {
  core::Ref<TMemTabDataSet> twin(new TMemTabDataSet());
  for (TMemTabDataSet* table : {table_.get(), twin.get()}) {
    if (table == twin.get()) {
      for (int f = 0; f < table_->FieldCount(); ++f) {
        const TMemField& field = table_->Field(f);
        twin->AddField(table_->FieldName(f), field.type, field.size, field.decimals, 0);
      }
      twin->AddIndexTag("byuser", "USERID", false, false);
      twin->AddIndexTag("MAININDEX", "BBQ+USERID+BTYPE", true, false);
      twin->setTag("MAININDEX");
    }
    table->AddField("note", 'C', 4, 0, 0);
    for (const char* user : {"A02", "A01"}) {
      table->Append();
      table->SetStringByName("BBQ", "2023----");
      table->SetStringByName("USERID", user);
      table->SetStringByName("NOTE", "x");
      table->Post(true);
    }
  }
  const std::pair<const char*, const char*> writes[] = {
      {"NOTE", "x"}, {"NOTE", "y"}, {"USERID", "A01"}, {"USERID", "A03"}, {"SHTAG", "1"},
      {"SHTAG", "1"}, {"V1", " 2.5"}, {"V1", "2.5"}, {"NOTE", ""}, {"NOTE", ""}};
  table_->First();
  twin->First();
  for (const auto& [name, value] : writes) {
    const int field = table_->FieldIndex(name);
    table_->SetStringByIndex(field, value);
    twin->SetChangedString(field, value);
    EXPECT_EQ(Snapshot(*twin), Snapshot(*table_)) << name << value;
    EXPECT_EQ(twin->CurrentRecord(), table_->CurrentRecord()) << name << value;
    EXPECT_EQ(twin->GetStringByIndex(field), table_->GetStringByIndex(field)) << name << value;
  }
}

TEST_F(MemTableTest, NumericKeysAreRightAligned) {
  ds_->AddIndexTag("BYCNT", "CNT", false, false);
  AddRow("2023----", "A01", "0", 42);
  const TTagDef& tag = table_->Tag(2);
  ASSERT_EQ(tag.entries.Count(), 1);
  EXPECT_EQ(tag.entries.At(0), "   42       0");
}

TEST_F(MemTableTest, GettersWithoutACurrentRecord) {
  EXPECT_EQ(ds_->GetStringByName("NOSUCH"), "");
  EXPECT_EQ(ds_->GetStringByIndex(99), "");
  EXPECT_EQ(ds_->GetIntegerByName("CNT"), 0);
  EXPECT_EQ(ds_->GetFloatByIndex(4), 0);
  EXPECT_FALSE(ds_->GetBooleanByName("SHTAG"));
  EXPECT_GBK_EQ(RaisedMessage([&] { ds_->GetIntegerByName("NOSUCH"); }), "字段序号非法！");
  EXPECT_GBK_EQ(RaisedMessage([&] { ds_->SetStringByName("USERID", "x"); }),
                "数据库中记录数为0！");
  EXPECT_GBK_EQ(RaisedMessage([&] { ds_->SetIntegerByName("CNT", 1); }), "数据库中记录数为0！");
  EXPECT_GBK_EQ(RaisedMessage([&] { ds_->ReservedRaise51(); }), "to do");
  EXPECT_EQ(ds_->GetRecNo(), -1);
  ds_->First();
  EXPECT_TRUE(ds_->Eof());
}

TEST_F(MemTableTest, TagAndFieldDefinitionErrors) {
  EXPECT_GBK_EQ(RaisedMessage([&] { ds_->AddIndexTag("mainindex", "BBQ", false, false); }),
                "索引Tag名重复！");
  EXPECT_GBK_EQ(RaisedMessage([&] { ds_->AddIndexTag("X", "BBQ+NOSUCH", false, false); }),
                "关键字字段名非法！");
  EXPECT_FALSE(ds_->setTag("nosuch"));
  AddRow("2023----", "A01", "0");
  EXPECT_GBK_EQ(RaisedMessage([&] { ds_->SetFloatByName("V1", 1.0 / 0.0); }), "非法的数值串！");
}

TEST_F(MemTableTest, ClearAllKeepsFieldsAndTags) {
  AddRow("2023----", "A01", "0");
  AddRow("2023----", "B02", "0");
  ds_->ClearAll();
  EXPECT_EQ(ds_->RecordCount(), 0);
  EXPECT_TRUE(ds_->Eof());
  AddRow("2024----", "C03", "0");
  EXPECT_EQ(Walk(), (std::vector<std::string>{"C03"}));
  EXPECT_EQ(ds_->GetRecNo(), 1);
}

TEST_F(MemTableTest, MetaDataDescribesFieldsAndTags) {
  core::Ref<IMetaData> meta = ds_->GetMetaData();
  EXPECT_EQ(meta->getFieldCount(), 6);
  const TFieldInfo info = meta->getFieldInfo(4);
  EXPECT_EQ(info.name, "V1");
  EXPECT_EQ(info.type, 'N');
  EXPECT_EQ(info.decimals, 2);
  TFieldInfo byName;
  EXPECT_TRUE(meta->getFieldInfoByName("userid", &byName));
  EXPECT_EQ(byName.name, "userid");
  EXPECT_EQ(byName.index, 1);
  EXPECT_FALSE(meta->getFieldInfoByName("nosuch", &byName));
  EXPECT_THROW(meta->getFieldInfo(6), core::Exception);
  EXPECT_EQ(meta->getTagCount(), 2);
  TTagInfo tag;
  EXPECT_TRUE(meta->getTagInfoByName("mainindex", &tag));
  EXPECT_EQ(tag.expression, "BBQ+USERID+BTYPE");
  EXPECT_TRUE(tag.unique);
}

TEST_F(MemTableTest, MetaDataKeepsItsTableAlive) {
  core::Ref<IMetaData> meta = ds_->GetMetaData();
  ds_ = nullptr;
  table_ = nullptr;
  EXPECT_EQ(meta->getFieldCount(), 6);
}

TEST_F(MemTableTest, ListenersMayRemoveThemselvesDuringDelivery) {
  std::vector<std::string> heard;
  int a = 0, b = 0, c = 0;
  ds_->addListener(false, [&](IDataBrowse& d, std::string_view change) {
    heard.push_back("a:" + std::string(change));
    d.delListener(&a);
  }, &a);
  ds_->addListener(true, [&](IDataBrowse&, std::string_view) {
    heard.push_back("b");
    throw core::Exception("listener failed");
  }, &b);
  ds_->addListener(false, [&](IDataBrowse&, std::string_view) { heard.push_back("c"); }, &c);
  ds_->addListener(false, [&](IDataBrowse&, std::string_view) { heard.push_back("dup"); }, &c);
  table_->NotifyListeners("post");
  table_->NotifyListeners("delete");
  EXPECT_EQ(heard, (std::vector<std::string>{"a:post", "b", "c", "b", "c"}));
}

TEST_F(MemTableTest, ListenersAndMetaDataComeWhenFirstAskedFor) {
  // Before any listener: removing one and telling of a change do nothing.
  int a = 0;
  ds_->delListener(&a);
  table_->NotifyListeners("post");
  std::vector<std::string> heard;
  ds_->addListener(false, [&](IDataBrowse&, std::string_view change) {
    heard.emplace_back(change);
  }, &a);
  table_->NotifyListeners("post");
  ds_->delListener(&a);
  table_->NotifyListeners("delete");
  EXPECT_EQ(heard, (std::vector<std::string>{"post"}));
  // The metadata view is one object for the table's life.
  core::Ref<IMetaData> first = ds_->GetMetaData(), second = ds_->GetMetaData();
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(first->getFieldCount(), 6);
}

TEST(MemTabFactoryTest, RegisteredFactoryMakesTables) {
  core::Ref<IDatasetFactory> factory = GetDatasetFactory();
  ASSERT_TRUE(factory);
  core::Ref<IDataset> d = factory->CreateDataset();
  d->AddField("A", 'C', 2, 0, 0);
  d->AddIndexTag("T", "A", true, false);
  d->setTag("T");
  d->Append();
  d->SetStringByIndex(0, "x");
  d->Post(true);
  EXPECT_EQ(d->RecordCount(), 1);
  SetDatasetFactory(nullptr);
  EXPECT_TRUE(GetDatasetFactory());
}

TEST(EntryListTest, MatchesAPlainVectorUnderRandomEdits) {
  TEntryList list;
  std::vector<std::string> plain;
  std::mt19937 rng(7);
  for (int step = 0; step < 5000; ++step) {
    const bool erase = !plain.empty() && rng() % 3 == 0;
    if (erase) {
      const int at = static_cast<int>(rng() % plain.size());
      list.Erase(at);
      plain.erase(plain.begin() + at);
    } else {
      const int at = static_cast<int>(rng() % (plain.size() + 1));
      const std::string v = std::to_string(step);
      list.Insert(at, v);
      plain.insert(plain.begin() + at, v);
    }
  }
  ASSERT_EQ(list.Count(), static_cast<int>(plain.size()));
  for (int i = 0; i < list.Count(); ++i) ASSERT_EQ(list.At(i), plain[i]) << i;
}

}  // namespace
}  // namespace tw::model
