#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/folder_funcs.h"
#include "core/string_map.h"
#include "model/task/data/report_data.h"
#include "model/task/data/report_data2.h"
#include "model/task/data/report_data_factory.h"
#include "model/task/report_data_fixture.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "support/raised_message.h"
#include "support/temp_root.h"

namespace tw::model {
namespace {

using testing::DataTask;
using tw::testing::RaisedMessage;

std::vector<std::string> FieldLayout(IDataset& dataset) {
  core::Ref<IMetaData> meta = dataset.GetMetaData();
  std::vector<std::string> out;
  for (int i = 0; i < meta->getFieldCount(); ++i) {
    const TFieldInfo info = meta->getFieldInfo(i);
    out.push_back(info.name + ":" + info.type + std::to_string(info.size));
  }
  return out;
}

std::string TagText(IDataset& dataset, const char* name) {
  TTagInfo info;
  if (!dataset.GetMetaData()->getTagInfoByName(name, &info)) return "-";
  return info.expression + (info.unique ? " unique" : "");
}

TEST(ReportDatasetDefTest, FieldsFollowTheKeyFieldsInOrder) {
  DataTask task;
  EXPECT_EQ(FieldLayout(task.Data(0)),
            (std::vector<std::string>{"BBQ:C8", "USERID:C6", "BTYPE:C1", "OPTION:C12",
                                      "SHTAG:C1", "A1:C10", "B1:N12", "C1:C4"}));
  EXPECT_EQ(FieldLayout(task.Data(1)),
            (std::vector<std::string>{"BBQ:C8", "USERID:C6", "BTYPE:C1", "OPTION:C12",
                                      "SHTAG:C1", "ISHJ:C1", "A1:C4", "B1:N12"}));
  EXPECT_EQ(FieldLayout(task.Data(2)),
            (std::vector<std::string>{"BBQ:C8", "USERID:C6", "BTYPE:C1", "OPTION:C12",
                                      "SHTAG:C1", "UPID:C6", "USERNAME:C20", "B1:N12",
                                      "SUBMITDATE:C30"}));
  EXPECT_EQ(ReportFieldOffset("basic"), 5);
  EXPECT_EQ(ReportFieldOffset("planar"), 6);
  EXPECT_EQ(ReportFieldOffset("xxb"), 6);
}

TEST(ReportDatasetDefTest, IndexTagsByReportKind) {
  DataTask task;
  EXPECT_EQ(TagText(task.Data(0), "MAININDEX"), "BBQ+USERID+BTYPE unique");
  EXPECT_EQ(TagText(task.Data(0), "TREEINDEX"), "-");
  EXPECT_EQ(TagText(task.Data(2), "TREEINDEX"), "BBQ+UPID+USERID");
  // Planar: the code field always; key cells and uniqueness from the report's options.
  EXPECT_EQ(TagText(task.Data(1), "MAININDEX"), "BBQ+USERID+BTYPE+ISHJ+A1");
  TReport2& plan = task.Plan();
  plan.Properties().setValue("D2KeyCells", "B1;ZZ");
  plan.Properties().setValue("D2KeyUnique", "true");
  core::Ref<IDataset> fresh(new TMemTabDataSet());
  TDefineRpDataset(6).DefineFields(&plan, fresh.get(), false, "");
  EXPECT_EQ(TagText(*fresh, "MAININDEX"), "BBQ+USERID+BTYPE+ISHJ+A1+B1 unique");
}

TEST(ReportDatasetDefTest, KeyCellSeparatorsAndMissingCells) {
  DataTask task;
  TDataReport& basic = *task.Reports[0];
  struct Case {
    const char* names;
    const char* fields;
  } cases[] = {{"A1,C1", "A1+C1"}, {"A1;C1", "A1+C1"}, {"A1,ZZ,C1", "A1+C1"},
               {"A1;C1,B1", "B1"},  // a comma makes ";" part of a name
               {"", ""}};
  for (const Case& c : cases)
    EXPECT_EQ(TDefineRpDataset::KeyCellFields(basic, c.names), c.fields) << c.names;
}

TEST(ReportDatasetDefTest, TypeLettersAndErrors) {
  const std::string letters = "AGNTCDIMLX";
  std::string mapped;
  for (char c : letters) mapped += TDefineRpDataset::MapDataType(c);
  EXPECT_EQ(mapped, "MMNCCDIMLX");
  DataTask task;
  core::Ref<IDataset> dataset(new TMemTabDataSet());
  TDefineRpDataset definer;
  EXPECT_EQ(RaisedMessage([&] { definer.DefineFields(nullptr, dataset.get(), false, ""); }),
            "rpt is nil");
  EXPECT_EQ(RaisedMessage([&] { definer.DefineFields(task.Reports[0].get(), nullptr, false, ""); }),
            "iset is nil");
  EXPECT_EQ(RaisedMessage([&] { TReportDataImpl(task, nullptr, dataset); }), "unknown rpt");
}

// A record set that notes whether it was given its names folded already.
class TNotingTable : public TMemTabDataSet {
 public:
  void AddFoldedFields(const std::vector<TFieldDef>& fields) override {
    folded = true;
    TMemTabDataSet::AddFoldedFields(fields);
  }
  bool folded = false;
};

// Fields and tags of a definition, and whether its names came folded.
std::vector<std::string> Definition(TReport& report, bool* folded) {
  core::Ref<TNotingTable> table(new TNotingTable());
  TDefineRpDataset(6).DefineFields(&report, table.get(), false, "");
  *folded = table->folded;
  std::vector<std::string> lines = FieldLayout(*table);
  lines.push_back(TagText(*table, "MAININDEX"));
  return lines;
}

// A definition takes the cells' names from the report's field-name index only while it holds
// them (the index keeps the names of its last rebuild): after a rename, a fixed field name, a
// DBFieldName set or dropped, a cell replaced or placed, it reads the cells themselves. Either
// way the fields are those of a definition that reads the cells, for generated reports of
// names in any case, duplicates, GBK names, DBFieldName keys, fixed names and detail fields.
TEST(ReportDatasetDefTest, NamesFromTheFieldNameIndexAreTheCellsOwn) {
  const std::vector<std::string> names = {
      "A1", "a1", "Ab", "aB", "LONGNAME_1", "longname_1", "Z9", "", "\xB1\xED",
      "\xB1\xED" "a", "\x81\x61", "\xB1\xED\xB1\xED\xB1\xED\xB1\xED" "b", "x"};
  const std::string letters = "NICTGADL";
  const std::vector<std::function<void(TReport&, TDataCell&)>> changes = {
      nullptr,
      [](TReport&, TDataCell& cell) { cell.SetDataLen(7); },
      [](TReport&, TDataCell& cell) { cell.SetName(cell.Name() + "r"); },
      [](TReport&, TDataCell& cell) { cell.SetFieldName("renamed"); },
      [](TReport&, TDataCell& cell) { cell.FixFieldName("fixed"); },
      [](TReport&, TDataCell& cell) { cell.SetPropText("id=1\r\nDBFieldName=dbName"); },
      [](TReport&, TDataCell& cell) { cell.SetPropText("id=1"); },
      [](TReport& report, TDataCell&) { report.PlaceNewCell("N", 1, 0); },  // in the first's place
      [](TReport& report, TDataCell&) {
        static_cast<TDataCell&>(report.PlaceNewCell("N", 0, 0)).SetFieldName("placed");
      },
  };
  std::mt19937 random(11);
  for (int round = 0; round < 40; ++round) {
    TDataReport report;
    const int count = 1 + static_cast<int>(random() % 30);
    report.SetRowCount(count + 1);
    report.SetColCount(1);
    for (int i = 0; i < count; ++i) {
      const char letter = letters[random() % letters.size()];
      auto& cell = static_cast<TDataCell&>(report.PlaceNewCell(std::string(1, letter), i + 1, 0));
      cell.SetDataType(letter);
      const std::string& name = names[random() % names.size()];
      std::string text = "id=" + std::to_string(i + 1);
      if (letter == 'G' || letter == 'A') text += "\r\ndetailfield=d" + name;
      if (random() % 5 == 0) text += "\r\nDBFieldName=" + names[random() % names.size()];
      cell.SetPropText(text);
      if (random() % 2) cell.SetNameAndFieldName(name);
      else cell.SetFieldName(name);
      if (random() % 7 == 0) cell.FixFieldName(names[random() % names.size()]);
      cell.SetDataLen(1 + static_cast<int>(random() % 20));
    }
    report.RebuildIndexes();
    const size_t change = static_cast<size_t>(round) % changes.size();
    SCOPED_TRACE("round " + std::to_string(round));
    if (changes[change])
      changes[change](report, *report.DataCells()[random() % report.DataCells().size()]);
    bool folded = false;
    const std::vector<std::string> taken = Definition(report, &folded);
    EXPECT_EQ(folded, change <= 1);
    // Any change of a field name makes the next definition read the cells.
    FieldNamesChanged();
    const std::vector<std::string> read = Definition(report, &folded);
    EXPECT_FALSE(folded);
    EXPECT_EQ(taken, read);
    for (size_t i = 0; i < report.DataCells().size(); ++i)
      EXPECT_EQ(read[5 + i].substr(0, read[5 + i].rfind(':')),
                text::AnsiUpperCase(report.DataCells()[i]->GetDbFieldName()));
  }
}

class ReportDataFolderTest : public tw::testing::TempRootTest {};

// Record-set files named one after another, mostly in the folder of the one before, in its
// subfolders, beside it, and with double-byte names whose trail byte is a backslash: the folder
// of every file exists once the definer made it.
TEST_F(ReportDataFolderTest, TheFolderOfEveryFileIsMade) {
  std::mt19937 random(4);
  const char* parts[] = {"main", "LG", "a.b", "\xB1\x5C", "\xB1\xED", "\xD6\x5C" "x"};
  for (int round = 0; round < 12; ++round) {
    TDefineRpDataset definer;
    std::string folder = "C:\\d" + std::to_string(round) + "\\";
    for (int i = 0; i < 40; ++i) {
      const unsigned pick = random() % 6;
      if (pick == 0) folder += std::string(parts[random() % 6]) + (random() % 2 ? "\\" : "/");
      if (pick == 1 && folder.size() > 6) folder = "C:\\d" + std::to_string(round) + "\\";
      std::string name = folder + parts[random() % 6];
      if (pick == 2) name += std::string("\\") + parts[random() % 6];
      if (pick == 3) name += std::string("/") + parts[random() % 6];
      name += ".dbf";
      definer.ForceFolderOf(name);
      const std::string made = name.substr(0, text::FileNameStart(name));
      ASSERT_TRUE(core::DirectoryExists(made)) << round << " " << i << " " << made;
    }
  }
}

TEST(ReportDataFactoryTest, RecordSetFactoryReadsAndWritesTheUnitRow) {
  DataTask task;
  TReportDataFactory_db factory(task);
  factory.Install();
  IRpData* basic = factory.FindData("BASIC");
  ASSERT_NE(basic, nullptr);
  EXPECT_EQ(task.Reports[0]->BoundData(), basic);
  EXPECT_EQ(factory.FindData("basic"), nullptr);  // exact names only

  // Binding touches no row; the first access appends the unit's row.
  EXPECT_EQ(task.Data(0).RecordCount(), 0);
  EXPECT_EQ(basic->GetStringByName("A1"), "");
  ASSERT_EQ(task.Data(0).RecordCount(), 1);
  EXPECT_EQ(task.Data(0).GetStringByName("USERID"), "U1");

  basic->SetStringByName("A1", "甲");
  basic->SetFloatByIndex(1, 2.5);
  basic->SetShTag(true);
  basic->SetOption("1");
  EXPECT_EQ(task.Filtered, (std::vector<std::string>{"BASIC", "BASIC"}));
  EXPECT_EQ(basic->GetStringByIndex(0), "甲");
  EXPECT_EQ(basic->GetFloatByName("B1"), 2.5L);
  EXPECT_TRUE(basic->GetShTag());
  EXPECT_EQ(basic->GetFieldCount(), 3);

  // Another unit gets its own row; going back finds the first one again.
  factory.BindUnit("20240101", TBbh{"U2", "", "0", "", 0}, false);
  EXPECT_EQ(basic->GetStringByName("A1"), "");
  EXPECT_EQ(task.Data(0).RecordCount(), 2);
  factory.BindUnit("20240101", task.Bbh, false);
  task.Data(0).First();  // someone else moved the cursor meanwhile
  task.Data(0).Next();
  EXPECT_EQ(basic->GetStringByName("A1"), "甲");
  basic->ClearValues();
  EXPECT_EQ(basic->GetStringByName("C1"), "");
  EXPECT_EQ(basic->GetStringByIndex(0), "");
}

TEST(ReportDataFactoryTest, TagsAndUnitNameOfTheInformationTable) {
  DataTask task;
  TReportDataFactory_db factory(task);
  factory.Install();
  IRpData* xxb = factory.FindData("XXB");
  xxb->SetStringByName("a1", "单位甲");  // the unit-name cell, any case
  EXPECT_EQ(task.Data(2).GetStringByName("USERNAME"), "单位甲");
  EXPECT_EQ(xxb->GetStringByName("A1"), "单位甲");
  task.Data(2).SetStringByName("SHTAG", "");
  EXPECT_TRUE(xxb->GetShTag());  // only "0" is false
  xxb->SetShTag(false);
  EXPECT_EQ(task.Data(2).GetStringByName("SHTAG"), "0");
  EXPECT_FALSE(xxb->GetShTag());
}

TEST(ReportDataFactoryTest, NoUnitMeansNoRow) {
  DataTask task;
  task.Bbh = TBbh{};
  TReportDataFactory_db factory(task);
  factory.Install();
  IRpData* basic = factory.FindData("BASIC");
  basic->SetStringByName("A1", "x");
  EXPECT_EQ(basic->GetStringByName("A1"), "");
  EXPECT_EQ(task.Data(0).RecordCount(), 0);
}

TEST(ReportDataFactoryTest, DefaultFactoryCopiesRowsIntoTheReports) {
  DataTask task;
  TReportDataFactory_default factory(task);
  factory.Install();
  // Fixed reports keep their own values; planar reports still get their rows object.
  EXPECT_EQ(factory.FindData("BASIC"), static_cast<IRpData*>(task.Reports[0].get()));
  EXPECT_NE(dynamic_cast<TReportData2Impl*>(factory.FindData("PLAN")), nullptr);
  EXPECT_EQ(task.Plan().PlanarData(), dynamic_cast<IRpData2*>(factory.FindData("PLAN")));
  EXPECT_EQ(task.Copied, (std::vector<std::string>{"BASIC:20240101:U1", "XXB:20240101:U1"}));

  // No unit: each fixed report takes the no unit's (empty) row, never keeps the unit bound before.
  task.Copied.clear();
  factory.BindUnit("20240101", TBbh{}, false);
  EXPECT_EQ(task.Copied, (std::vector<std::string>{"BASIC:20240101:", "XXB:20240101:"}));
  task.Copied.clear();
  factory.BindUnit("20240101", task.Bbh, true);  // data only: rows of planar reports alone
  EXPECT_TRUE(task.Copied.empty());
}

class PlanarDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    task_.Host.Codes.Entries = {{"01", "一"}, {"0101", "一一"}, {"02", "二"}};
    factory_.Install();
    rows_ = dynamic_cast<TReportData2Impl*>(factory_.FindData("PLAN"));
    ASSERT_NE(rows_, nullptr);
  }

  void AddRow(const char* code, const char* value) {
    rows_->AppendRow();
    rows_->SetStringByName("A1", code);
    rows_->SetStringByName("B1", value);
    rows_->Post();
  }

  std::vector<std::string> Codes() {
    std::vector<std::string> out;
    for (rows_->First(); !rows_->Eof(); rows_->Next())
      out.push_back(TrimCode(rows_->GetStringByName("A1")));
    return out;
  }

  static std::string TrimCode(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  DataTask task_;
  TReportDataFactory_db factory_{task_};
  TReportData2Impl* rows_ = nullptr;
};

TEST_F(PlanarDataTest, RowsOfTheUnitOnlyWithoutTheTotalRow) {
  AddRow("02", "2");
  AddRow("01", "1");
  EXPECT_EQ(task_.Data(1).GetStringByName("ISHJ"), "0");
  EXPECT_EQ(task_.Data(1).GetStringByName("OPTION"), "          ");
  EXPECT_FALSE(rows_->SeekHjRow(false));
  EXPECT_TRUE(rows_->SeekHjRow(true));
  EXPECT_EQ(task_.Data(1).GetStringByName("ISHJ"), "1");
  EXPECT_TRUE(rows_->SeekHjRow(false));
  rows_->Resort();
  EXPECT_EQ(Codes(), (std::vector<std::string>{"01", "02"}));  // index order, no total row

  factory_.BindUnit("20240101", TBbh{"U2", "", "0", "", 0}, false);
  EXPECT_TRUE(Codes().empty());
  AddRow("01", "9");
  EXPECT_EQ(Codes(), (std::vector<std::string>{"01"}));
  factory_.BindUnit("20240101", TBbh{}, false);
  EXPECT_TRUE(Codes().empty());
  EXPECT_EQ(rows_->GetStringByName("B1"), "");
  EXPECT_EQ(task_.Data(1).RecordCount(), 4);
}

TEST_F(PlanarDataTest, SortedByTheSortFields) {
  AddRow("01", "5");
  AddRow("02", "7");
  AddRow("0101", "6");
  TReport2SortInfo info = task_.Plan().SortInfo();
  info.fields = {{"B1", true}};
  task_.Plan().SetSortInfo(info);
  rows_->ApplySortSettings();
  EXPECT_TRUE(rows_->GetSorted());
  // Within the code order first: a leaf sorts under its parent's successor.
  EXPECT_EQ(Codes(), (std::vector<std::string>{"02", "01", "0101"}));
  info.sortInCodeCell = false;
  task_.Plan().SetSortInfo(info);
  rows_->ApplySortSettings();
  EXPECT_EQ(Codes(), (std::vector<std::string>{"02", "0101", "01"}));
}

TEST_F(PlanarDataTest, CodesMadeBySeekCodeAndTheirChildren) {
  EXPECT_FALSE(rows_->SeekCode("01", false));
  EXPECT_TRUE(rows_->SeekCode("01", true));
  EXPECT_TRUE(rows_->IsOptionSet());
  EXPECT_EQ(task_.Data(1).GetStringByName("A1"), "01  ");
  EXPECT_FALSE(rows_->HasChildCodeRows());
  AddRow("0101", "1");
  AddRow("02", "2");
  EXPECT_FALSE(rows_->IsOptionSet());
  EXPECT_FALSE(rows_->HasChildCodeRows());  // only rows made by SeekCode are asked
  ASSERT_TRUE(rows_->SeekCode("01", false));
  const int bookmark = rows_->GetRecNo();
  EXPECT_TRUE(rows_->HasChildCodeRows());
  EXPECT_EQ(rows_->GetRecNo(), bookmark);
  EXPECT_EQ(task_.Data(1).RecordCount(), 3);
}

TEST_F(PlanarDataTest, FieldIndexesReadAndWriteWhatTheNamesDo) {
  AddRow("01", "5");
  AddRow("02", "7");
  rows_->First();
  for (const char* name : {"A1", "B1", "ISHJ", "SHTAG", "OPTION", "b1"}) {
    const std::optional<int> index = rows_->FieldIndexOf(name);
    ASSERT_TRUE(index) << name;
    EXPECT_EQ(rows_->GetStringByIndex(*index), rows_->GetStringByName(name)) << name;
  }
  const int b1 = *rows_->FieldIndexOf("B1");
  rows_->SetStringByIndex(b1, "9");
  EXPECT_EQ(rows_->GetStringByName("B1"), "9");
  EXPECT_EQ(rows_->GetFloatByIndex(b1), rows_->GetFloatByName("B1"));
  EXPECT_FALSE(rows_->FieldIndexOf("NOSUCH"));

  // The view's row-number field is read by name only (by index the view writes it).
  TReport2SortInfo info = task_.Plan().SortInfo();
  info.indexCell = "B1";
  task_.Plan().SetSortInfo(info);
  rows_->ApplySortSettings();
  EXPECT_FALSE(rows_->FieldIndexOf("B1"));
  EXPECT_TRUE(rows_->FieldIndexOf("A1"));
}

// A kind of the table that answers reads by index with its own texts.
class TMarkingTable : public TMemTabDataSet {
 public:
  std::string GetStringByIndex(int index) override {
    return TMemTabDataSet::GetStringByIndex(index) + "*";
  }
};

// Reads by index give what the view gives: the row number in the view's row-number field, the
// marks and cells of the current row as stored, and a kind of the table is asked itself.
TEST_F(PlanarDataTest, ReadsByIndexAreTheViewsReads) {
  AddRow("02", "7");
  AddRow("01", "5");
  const int a1 = *rows_->FieldIndexOf("A1"), b1 = *rows_->FieldIndexOf("B1");
  rows_->First();
  rows_->SetShTag(false);
  EXPECT_EQ(rows_->GetStringByIndex(a1), "02");  // rows appended stay in their order
  EXPECT_EQ(rows_->GetStringByIndex(b1), "7");
  EXPECT_FALSE(rows_->GetShTag());
  rows_->Next();
  EXPECT_EQ(rows_->GetStringByIndex(a1), "01");
  EXPECT_TRUE(rows_->GetShTag());

  TReport2SortInfo info = task_.Plan().SortInfo();
  info.indexCell = "B1";
  info.indexCellStart = "10";
  task_.Plan().SetSortInfo(info);
  rows_->ApplySortSettings();
  rows_->First();
  rows_->Next();
  EXPECT_EQ(rows_->GetStringByIndex(b1), "11");
  EXPECT_EQ(task_.Data(1).GetStringByName("B1"), "11");  // the view writes the number it reads

  core::Ref<IDataset> marking(new TMarkingTable());
  TDefineRpDataset(6).DefineFields(&task_.Plan(), marking.get(), false, "");
  marking->setTag("MAININDEX");
  rows_->SetDataset(marking);
  factory_.BindUnit("20240101", task_.Bbh, false);
  AddRow("03", "4");
  rows_->First();
  EXPECT_EQ(rows_->GetStringByIndex(a1), "03*");
  rows_->SetOption("1");
  EXPECT_TRUE(rows_->IsOptionSet());
  EXPECT_EQ(rows_->GetOption(), "1*");
  rows_->SetShTag(false);
  EXPECT_TRUE(rows_->GetShTag());  // "0*" is not "0"
}

TEST_F(PlanarDataTest, FilterSwitchesAndConditions) {
  AddRow("01", "1");
  AddRow("02", "2");
  rows_->SetShTag(false);  // row 02 not audited
  rows_->First();
  rows_->SetShTag(true);
  rows_->Post();

  struct Case {
    bool audited, unaudited;
    const char* condition;
    const char* switchResult;
    std::vector<std::string> codes;
  } cases[] = {
      {false, false, "", "", {"01", "02"}},
      {true, false, "", "", {"01"}},
      {false, true, "", "", {"02"}},
      {true, true, "", "", {}},
      {false, false, "cond", "T", {}},           // the condition gives nothing: no row
      {false, false, "cond", "F", {"01", "02"}},  // switched off by its switch formula
  };
  for (const Case& c : cases) {
    TReport2SortInfo info;
    info.onlyShowAudited = c.audited;
    info.onlyShowUnAudited = c.unaudited;
    info.visibleConditionHz = c.condition;
    task_.Plan().SetSortInfo(info);
    task_.Plan().ConditionSwitchZz = "sw";
    task_.Plan().ConditionSwitchHz = "swhz";
    task_.Host.Results["swhz"] = c.switchResult;
    rows_->ApplySortSettings();
    EXPECT_EQ(Codes(), c.codes) << c.audited << c.unaudited << c.condition << c.switchResult;
  }
}

}  // namespace
}  // namespace tw::model
