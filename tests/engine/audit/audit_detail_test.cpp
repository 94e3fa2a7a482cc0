/*
 * Runs TAuditDetail against a report held in memory. DetailReport hands out the cells, the task
 * and a DetailData whose rows vector plays the table. A lookup arrives there as Seek on a padded
 * key, and a save arrives as addBbh, setStringByName and post, after which the tests inspect the
 * rows directly. The field map given to DetailReport decides which cells exist and how wide the
 * key parts are, so a test erases an entry to get a report without that field.
 */
#include "engine/audit/audit_detail.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/exception.h"
#include "core/interfaced_object.h"
#include "platform/vcl/string_list.h"
#include "support/model_interface_stubs.h"

namespace tw::engine {
namespace {

using namespace tw::testing;

// Objects of the derived classes live on the stack, as members or in a unique_ptr while core::Ref
// counts them, so a count that drops to zero must not end their life.
class Counted : public core::TMyInterfacedObject {
 public:
  Counted() : TMyInterfacedObject(false) {}
};

class DetailCell : public Counted, public IContextCellStub {
 public:
  DetailCell(std::string name, int length, std::string detail = "", std::string display = "")
      : name_(std::move(name)), length_(length), detail_(std::move(detail)),
        display_(std::move(display)) {}
  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }
  core::TMyInterfacedObject* GetImplementingObject() override { return this; }
  std::string getname() override { return name_; }
  int getDataLen() override { return length_; }
  std::string getDetailName() override { return detail_; }
  std::string getDisplayText() override { return display_; }

 private:
  std::string name_;
  int length_;
  std::string detail_, display_;
};

class DetailTask : public Counted, public ITaskStub {
 public:
  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }
  core::TMyInterfacedObject* GetImplementingObject() override { return this; }
  std::string MakeBbhKey(const std::string& bbq, const std::string& id,
                         const std::string& type) override {
    // Pads the id to six characters: "20240101", "U1" and "0" give "20240101U1    0". An id longer
    // than six would make the unsigned subtraction wrap.
    return bbq + id + std::string(6 - id.size(), ' ') + type;
  }
};

using Row = std::map<std::string, std::string>;

// The rows of a variable-length report whose main index is the unit key, "ISHJ" and the three
// key fields, each padded to its field.
class DetailData : public Counted, public IReportData2Stub {
 public:
  DetailData(DetailTask* task, std::map<std::string, int>* lengths)
      : task_(task), lengths_(lengths) {}
  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }
  core::TMyInterfacedObject* GetImplementingObject() override { return this; }

  std::string getStringByName(const std::string& cl) override { return Current()[cl]; }
  void setStringByName(const std::string& cl, const std::string& value) override {
    // A failed assertion leaves this method before the value is stored, but the caller runs on. A
    // name without a length counts as zero long, so it takes nothing but empty text.
    ASSERT_LE(static_cast<int>(value.size()), (*lengths_)[cl]) << cl;
    Current()[cl] = value;
  }
  bool addBbh(const std::string& bbq, const std::string& id, const std::string& type,
              const std::string&) override {
    rows.push_back({{"BBQ", bbq}, {"USERID", id}, {"BTYPE", type}, {"ISHJ", "0"}});
    // The new row becomes the current one, so the field values set next land in it.
    current = static_cast<int>(rows.size()) - 1;
    return true;
  }
  void post(bool) override { ++posts; }
  // The index stays as it was: it then means the following row, or none if the last row went. A
  // Seek or addBbh has to come before the next field access.
  void delete_() override { rows.erase(rows.begin() + current); }
  // Matches on the start of the key and takes the first hit in the order of insertion, so a
  // shorter key finds a whole group's first row. A miss leaves the current row unchanged.
  bool Seek(const std::string& key) override {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (KeyOf(rows[i]).starts_with(key)) {
        current = static_cast<int>(i);
        return true;
      }
    }
    return false;
  }

  std::vector<Row> rows;
  int current = -1;
  int posts = 0;

 private:
  // With no current row the index is -1, which at() turns into an exception instead of a stray
  // access.
  Row& Current() { return rows.at(current); }
  // Takes the row by non-const reference because looking up an absent field inserts it as empty
  // text. With the lengths of FullFields a key has 54 characters: 8 + 6 + 1 for the task's part, 1
  // for ISHJ, then 10 + 12 + 16.
  std::string KeyOf(Row& row) {
    std::string key = task_->MakeBbhKey(row["BBQ"], row["USERID"], row["BTYPE"]) + row["ISHJ"];
    for (const char* field : {"RPNAME", "PLANARKEY", "AUDITTAG"}) {
      std::string value = row[field];
      key += value + std::string((*lengths_)[field] - value.size(), ' ');
    }
    return key;
  }
  DetailTask* task_;
  std::map<std::string, int>* lengths_;
};

class DetailReport : public Counted, public IReportStub, public IReportDrawStub {
 public:
  explicit DetailReport(std::map<std::string, int> lengths)
      : lengths_(std::move(lengths)), data_(&task_, &lengths_) {
    for (auto& [field, length] : lengths_) {
      // The cell count is still 0 for the first field, so numbering starts at A2 and leaves A1 to
      // the heading. The map's order gives AUDITEXP A2 and AUDITINFO A3.
      std::string name = "A" + std::to_string(cells_.size() + 2);
      cells_.emplace(field, std::make_unique<DetailCell>(name, length, field == "AUDITNOTE" ? "说明" : ""));
    }
  }
  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }
  core::TMyInterfacedObject* GetImplementingObject() override { return this; }
  std::string getName() override { return "SHMX"; }
  core::Ref<model::IReportData2> getData2() override { return core::Ref<model::IReportData2>(&data_); }
  core::Ref<model::IReportDraw> getDraw() override { return core::Ref<model::IReportDraw>(this); }
  core::Ref<model::ITask> getTask() override { return core::Ref<model::ITask>(&task_); }
  core::Ref<model::IContextCell> getContextCellByDbFieldName(const std::string& name) override {
    auto it = cells_.find(name);
    return it == cells_.end() ? core::Ref<model::IContextCell>() : core::Ref<model::IContextCell>(it->second.get());
  }
  core::Ref<model::IContextCell> getContextCellByName(const std::string& name) override {
    if (name == "A1") return core::Ref<model::IContextCell>(&heading_);
    return {};
  }

  DetailData& Data() { return data_; }

 private:
  // The data object keeps pointers to the lengths and the task, so both are declared before it and
  // outlive it, and a report must stay where it was built.
  std::map<std::string, int> lengths_;
  DetailTask task_;
  DetailData data_;
  DetailCell heading_{"A1", 0, "", "审核标识"};
  std::map<std::string, std::unique_ptr<DetailCell>> cells_;
};

// Lengths count bytes. The odd 5 of AUDITNOTE makes a text of two-byte characters end in the
// middle of one.
std::map<std::string, int> FullFields() {
  return {{"RPNAME", 10},    {"PLANARKEY", 12}, {"AUDITTAG", 16}, {"AUDITEXP", 40},
          {"AUDITINFO", 40}, {"AUDITNOTE", 5},  {"AUDITNOTE2", 20}, {"AUDITOK", 1},
          {"AUDITTIME", 19}};
}

// Used as *Notes(...) within a call: the temporary list lives until that full expression ends, so
// it must not be kept beyond the call.
std::unique_ptr<vcl::TStringList> Notes(std::initializer_list<std::string> lines) {
  auto list = std::make_unique<vcl::TStringList>();
  for (const std::string& line : lines) list->Add(line);
  return list;
}

TEST(TAuditDetail, FixedReportFailureStoredAsNullAndFoundWithEmptyKey) {
  DetailReport report(FullFields());
  TAuditDetail detail{core::Ref<model::IReport>(&report)};
  EXPECT_FALSE(detail.Locate("20240101", "U1", "0", "JB", "LJ01", "A1>0", ""));
  detail.AddDetail("20240101", "U1", "0", "JB", "LJ01", "A1>0", "  ", *Notes({"AUDITNOTE=ok"}));
  ASSERT_EQ(report.Data().rows.size(), 1u);
  // This reference survives the second save because that save adds no row; a push_back could move
  // the rows. After DeleteRow it is no longer valid.
  Row& row = report.Data().rows[0];
  EXPECT_EQ(row["PLANARKEY"], "NULL");
  EXPECT_EQ(row["AUDITEXP"], "A1>0");
  EXPECT_EQ(row["AUDITNOTE"], "ok");
  EXPECT_EQ(report.Data().posts, 1);
  // The expression is not part of the key, so another expression still finds the row. The blank
  // key was stored as "NULL", and an empty key looks for the same text.
  EXPECT_TRUE(detail.Locate("20240101", "U1", "0", "JB", "LJ01", "other", ""));
  EXPECT_FALSE(detail.Locate("20240101", "U2", "0", "JB", "LJ01", "A1>0", ""));
  EXPECT_FALSE(detail.Locate("20240101", "U1", "0", "JB", "LJ01", "A1>0", "K1"));

  // A second save of the same failure writes into the same row; the marker clears a note.
  detail.AddDetail("20240101", "U1", "0", "JB", "LJ01", "A1>0", "",
                   *Notes({"AUDITNOTE=" + AuditNoteEmptyMarker, "AUDITNOTE2=why"}));
  ASSERT_EQ(report.Data().rows.size(), 1u);
  EXPECT_EQ(row["AUDITNOTE"], "");
  EXPECT_EQ(row["AUDITNOTE2"], "why");
  detail.DeleteRow();
  EXPECT_TRUE(report.Data().rows.empty());
}

TEST(TAuditDetail, NotesAreCutOnWholeCharacters) {
  DetailReport report(FullFields());
  TAuditDetail detail{core::Ref<model::IReport>(&report)};
  detail.AddDetail("20240101", "U1", "0", "BB", "HL.ab12", "B2<9", "K1 ",
                   *Notes({"AUDITNOTE=a审核说明"}));
  Row& row = report.Data().rows[0];
  EXPECT_EQ(row["AUDITNOTE"], "a审核");  // five bytes allowed: the third character would split
  EXPECT_EQ(row["PLANARKEY"], "K1");
  // Eight bytes against a limit of five: two characters take four, and a third would need six.
  EXPECT_EQ(detail.FitToField("AUDITNOTE", "说明说明"), "说明");
  // A field the report lacks sets no limit, so the text comes back whole.
  EXPECT_EQ(detail.FitToField("MISSING", "说明说明"), "说明说明");
}

TEST(TAuditDetail, NoteListsFollowTheFieldsTheReportHas) {
  DetailReport report(FullFields());
  TAuditDetail detail{core::Ref<model::IReport>(&report)};
  vcl::TStringList empty;
  // With false the values are not taken from a row: no row exists yet, and each note field gets
  // the empty marker.
  detail.GetNotes(&empty, false);
  ASSERT_EQ(empty.Count(), 2);
  EXPECT_EQ(empty.Names(0), "AUDITNOTE");
  EXPECT_EQ(empty.Names(1), "AUDITNOTE2");
  EXPECT_EQ(empty.ValueFromIndex(1), AuditNoteEmptyMarker);

  detail.AddDetail("20240101", "U1", "0", "JB", "LJ01", "A1>0", "", *Notes({"AUDITNOTE2=x"}));
  vcl::TStringList values;
  detail.GetNotes(&values, true);
  // AUDITNOTE was never written in this row, so its empty value is listed as the marker.
  EXPECT_EQ(values.ValueFromIndex(0), AuditNoteEmptyMarker);
  EXPECT_EQ(values.ValueFromIndex(1), "x");
  vcl::TStringList lengths;
  detail.GetNoteLengths(&lengths);
  EXPECT_EQ(lengths.Values("AUDITNOTE"), "5");
  EXPECT_EQ(lengths.Values("AUDITNOTE2"), "20");
}

TEST(TAuditDetail, OptionalFieldsAndCaptions) {
  auto fields = FullFields();
  fields.erase("AUDITOK");
  fields.erase("AUDITTIME");
  DetailReport report(fields);
  TAuditDetail detail{core::Ref<model::IReport>(&report)};
  detail.AddDetail("20240101", "U1", "0", "JB", "LJ01", "A1>0", "", *Notes({}));
  EXPECT_FALSE(detail.HasAuditOk());
  EXPECT_FALSE(detail.HasAuditTime());
  detail.SetAuditOk("1");
  detail.SetAuditTime("2024-01-01 00:00:00");
  // Both reading and writing through Current() would create the entry, so a count of 0 shows that
  // the setters left the absent field alone.
  EXPECT_EQ(report.Data().rows[0].count("AUDITOK"), 0u);
  EXPECT_EQ(detail.GetAuditOk(), "");
  EXPECT_EQ(detail.GetFieldCaption("AUDITNOTE"), "说明");
  // RPNAME has no detail name in these stubs, so its caption comes from the heading cell A1 of its
  // column.
  EXPECT_EQ(detail.GetFieldCaption("RPNAME"), "审核标识");
  EXPECT_EQ(detail.GetFieldCaption("MISSING"), "");
  EXPECT_FALSE(detail.FieldCellName("RPNAME").empty());
}

TEST(TAuditDetail, KeyFieldsAreRequired) {
  for (const char* field : {"RPNAME", "PLANARKEY", "AUDITTAG"}) {
    auto fields = FullFields();
    fields.erase(field);
    DetailReport report(fields);
    TAuditDetail detail{core::Ref<model::IReport>(&report)};
    try {
      // The missing field is reported by Locate; the constructor accepts such a report, as it
      // stands outside the try block.
      detail.Locate("20240101", "U1", "0", "JB", "LJ01", "", "");
      ADD_FAILURE() << field;
    } catch (const core::Exception& e) {
      EXPECT_EQ(std::string(e.what()), std::string("审核明细表,缺少字段:") + field);
    }
  }
}

}  // namespace
}  // namespace tw::engine
