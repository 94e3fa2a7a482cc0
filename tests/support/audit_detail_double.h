/*
 * Answers the report model's interfaces from plain maps and a vector of rows. The report owns the
 * task, the cells and the data, and the data points back at the report's task and field lengths. A
 * caller adds a row or moves to one by key or bookmark, then reads and writes the fields of that
 * current row by name. The rows and counters are public, so a test can check what the code under
 * test did with them.
 */
#pragma once
// An audit-detail report in memory for the audit tests: a variable-length report whose main
// index is the unit key, "ISHJ" and the three key fields, each padded to its field.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/interfaced_object.h"
#include "platform/vcl/string_list.h"
#include "support/model_interface_stubs.h"

namespace tw::testing {

class Counted : public core::TMyInterfacedObject {
 public:
  Counted() : TMyInterfacedObject(false) {}
};

class DetailCell : public Counted, public IContextCellStub {
 public:
  DetailCell(std::string name, int length, std::string detail = "", std::string display = "")
      : name_(std::move(name)), length_(length), detail_(std::move(detail)),
        display_(std::move(display)) {}
  // Goes to the count in the Counted base, so that references taken through the interface and
  // through the object share one count.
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
    // Pads the id to six characters so that the type stands at a fixed place: "202401--", "U1" and
    // "0" give "202401--U1    0". The id must not be longer than six, as the subtraction is
    // unsigned.
    return bbq + id + std::string(6 - id.size(), ' ') + type;
  }
};

using DetailRow = std::map<std::string, std::string>;

class DetailData : public Counted, public IReportData2Stub {
 public:
  DetailData(DetailTask* task, std::map<std::string, int>* lengths)
      : task_(task), lengths_(lengths) {}
  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }
  core::TMyInterfacedObject* GetImplementingObject() override { return this; }

  std::string getStringByName(const std::string& cl) override { return Current()[cl]; }
  void setStringByName(const std::string& cl, const std::string& value) override {
    // A failed assertion returns from here, so a value that is too long is reported and not
    // stored. A field without a length counts as length 0 and takes only an empty value.
    ASSERT_LE(static_cast<int>(value.size()), (*lengths_)[cl]) << cl;
    Current()[cl] = value;
  }
  bool addBbh(const std::string& bbq, const std::string& id, const std::string& type,
              const std::string&) override {
    // The row goes to the end without a look for an equal one and becomes the current row. Its
    // other fields read as empty until they are set.
    rows.push_back({{"BBQ", bbq}, {"USERID", id}, {"BTYPE", type}, {"ISHJ", "0"}});
    current = static_cast<int>(rows.size()) - 1;
    return true;
  }
  void post(bool) override { ++posts; }
  // Needs a current row. The index stays as it is, so it then names the row that followed, and
  // bookmarks of later rows are off by one because a bookmark is just the index.
  void delete_() override { rows.erase(rows.begin() + current); }
  int GetBookMark() override { return current; }
  bool gotoBookmark(int bookmark) override {
    current = bookmark;
    return true;
  }
  // Matches the start of the key, so a unit key with "0" finds that unit's first such row in the
  // order added. A miss leaves the current row alone but still counts as a seek.
  bool Seek(const std::string& key) override {
    ++seeks;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (KeyOf(rows[i]).starts_with(key)) {
        current = static_cast<int>(i);
        return true;
      }
    }
    return false;
  }

  std::vector<DetailRow> rows;
  int current = -1;
  int posts = 0;
  int seeks = 0;

 private:
  // The checked access throws when no row is current, since -1 turns into a huge index.
  DetailRow& Current() { return rows.at(current); }
  std::string KeyOf(DetailRow& row) {
    std::string key = task_->MakeBbhKey(row["BBQ"], row["USERID"], row["BTYPE"]) + row["ISHJ"];
    for (const char* field : {"RPNAME", "PLANARKEY", "AUDITTAG"}) {
      std::string value = row[field];
      // Pads with spaces to the field's length: "JB" in a field of 10 gets 8. Values set by name
      // already fit; rows a test fills directly must keep to the lengths too.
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
      // Names start at A2 because A1 is the heading, and follow the map's alphabetical order: with
      // the full fields AUDITEXP is A2 and RPNAME A10. Adding a field shifts the names after it.
      std::string name = "A" + std::to_string(cells_.size() + 2);
      cells_.emplace(field, std::make_unique<DetailCell>(name, length, field == "AUDITNOTE" ? "说明" : ""));
    }
  }
  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }
  core::TMyInterfacedObject* GetImplementingObject() override { return this; }
  std::string getName() override { return "SHMX"; }
  // The reference points at a member, so the report has to outlive its users.
  core::Ref<model::IReportData2> getData2() override { return core::Ref<model::IReportData2>(&data_); }
  core::Ref<model::IReportDraw> getDraw() override { return core::Ref<model::IReportDraw>(this); }
  core::Ref<model::ITask> getTask() override { return core::Ref<model::ITask>(&task_); }
  core::Ref<model::IContextCell> getContextCellByDbFieldName(const std::string& name) override {
    // Lookups of unknown fields, which answer an empty reference, count as well.
    ++fieldLookups;
    auto it = cells_.find(name);
    return it == cells_.end() ? core::Ref<model::IContextCell>() : core::Ref<model::IContextCell>(it->second.get());
  }
  core::Ref<model::IContextCell> getContextCellByName(const std::string& name) override {
    // Only the heading is found by cell name; the field cells are reached by their field names
    // alone.
    if (name == "A1") return core::Ref<model::IContextCell>(&heading_);
    return {};
  }

  DetailData& Data() { return data_; }
  int fieldLookups = 0;

 private:
  std::map<std::string, int> lengths_;
  DetailTask task_;
  DetailData data_;
  DetailCell heading_{"A1", 0, "", "审核标识"};
  std::map<std::string, std::unique_ptr<DetailCell>> cells_;
};

// Comes by value, so a test can drop or shorten fields before building the report; a dropped field
// then has no cell.
inline std::map<std::string, int> FullFields() {
  return {{"RPNAME", 10},    {"PLANARKEY", 12}, {"AUDITTAG", 16}, {"AUDITEXP", 40},
          {"AUDITINFO", 40}, {"AUDITNOTE", 5},  {"AUDITNOTE2", 20}, {"AUDITOK", 1},
          {"AUDITTIME", 19}};
}

inline std::unique_ptr<vcl::TStringList> Notes(std::initializer_list<std::string> lines) {
  auto list = std::make_unique<vcl::TStringList>();
  for (const std::string& line : lines) list->Add(line);
  return list;
}

}  // namespace tw::testing
