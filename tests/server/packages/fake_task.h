#pragma once
// An in-memory task behind the model interfaces, enough for the data package maker and
// reader: reports with typed data cells, fixed rows and variable-length rows per unit, cell
// properties, and the task's identity and current unit. Two fakes made by MakeFixtureTask are
// alike, so a package made from one can be loaded into the other and compared.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/interfaced_object.h"
#include "core/iterator.h"
#include "support/model_interface_stubs.h"

namespace tw::server::testing {

using tw::testing::ICellStub;
using tw::testing::IContextCellStub;
using tw::testing::IReportData2Stub;
using tw::testing::IReportDataStub;
using tw::testing::IReportDrawStub;
using tw::testing::IReportStub;
using tw::testing::ITaskStub;
using tw::testing::Unused;

class FakeTask;
class FakeReport;

struct FakeRow {
  std::string bbq, id, type;
  std::vector<std::string> values;  // by data-cell index
  // The row's other fields (OPTION, SHTAG, ISHJ, USERNAME, UPID, ...), in the order first set.
  std::vector<std::pair<std::string, std::string>> fields;
  std::string Get(const std::string& name) const;
  void Set(const std::string& name, const std::string& value);
  bool operator==(const FakeRow&) const = default;
};

class FakeCell : public core::TMyInterfacedObject, public IContextCellStub {
 public:
  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }
  core::TMyInterfacedObject* GetImplementingObject() override { return this; }
  std::string getProperty(const std::string& nm) override;
  void setProperty(const std::string& nm, const std::string& value) override;
  bool getPropertyBool(const std::string& nm) override { return getProperty(nm) == "true"; }
  bool IsHiddenByExp() override { return hidden; }

  std::map<std::string, std::string> properties;
  bool hidden = false;
};

class FakeData : public core::TMyInterfacedObject, public IReportData2Stub {
 public:
  explicit FakeData(FakeReport* report) : report_(report) {}
  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }
  core::TMyInterfacedObject* GetImplementingObject() override { return this; }

  std::string getStringByName(const std::string& cl) override;
  void setStringByName(const std::string& cl, const std::string& value) override;
  std::string getStringByIndex(int idx) override;
  void setStringByIndex(int idx, const std::string& value) override;
  std::string getCellValueByIndex(int idx) override { return getStringByIndex(idx); }
  std::string getOption() override { return Field("OPTION"); }
  std::string getShTag() override { return Field("SHTAG"); }
  void setOption(const std::string& value) override { SetField("OPTION", value); }
  void setShTag(const std::string& value) override { SetField("SHTAG", value); }
  void setUpid(const std::string& v) override { SetField("UPID", v); }
  std::string getUpid() override { return Field("UPID"); }
  void setUsername(const std::string& v) override { SetField("USERNAME", v); }
  std::string getUsername() override { return Field("USERNAME"); }
  std::string getAllReportShTag() override { return Field("OPTION"); }
  bool addBbh(const std::string& bbq, const std::string& id, const std::string& type_,
              const std::string& name) override;
  bool seekBbh(const std::string& bbq, const std::string& id, const std::string& type_) override;
  void post(bool) override { ++posts; }
  void delete_() override;
  bool Seek(const std::string& key) override;
  bool SeekNext(const std::string& key) override;
  bool First() override;
  bool next() override;
  bool AppendRow(const std::string& bbq, const std::string& id, const std::string& type_) override;
  bool seekBbh(const std::string& bbq, const std::string& id, const std::string& type_,
               bool withHj) override;
  std::string getHjTag() override { return Field("ISHJ"); }
  void setHjTag(const std::string& value) override { SetField("ISHJ", value); }
  void clear() override;

  std::deque<FakeRow> rows;  // no relocation while rows are appended
  int current = -1;
  int posts = 0;
  int failAppendAfter = -1;  // AppendRow fails once this many rows exist

 private:
  std::string Field(const std::string& name);
  void SetField(const std::string& name, const std::string& value);
  FakeRow& Row();
  bool FindFrom(size_t start, const std::string& key);
  bool UnitFrom(size_t start);

  FakeReport* report_;
  std::string unitKey_;
};

class FakeReport : public core::TMyInterfacedObject, public IReportStub, public IReportDrawStub {
 public:
  FakeReport(FakeTask* task, std::string name, std::string type);
  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }
  core::TMyInterfacedObject* GetImplementingObject() override { return this; }

  std::string getName() override { return name; }
  std::string getCaption() override { return caption; }
  std::string getType() override { return type; }
  bool isReport2() override { return type == "planar"; }
  std::string getStructureHash() override { return hash; }
  int getDataCellCount() override { return static_cast<int>(cells.size()); }
  model::TRpDataCellInfo getDataCellInfoByIndex(int i) override { return cells.at(i); }
  bool getDataCellInfoByName(const std::string& nm, model::TRpDataCellInfo* info) override;
  bool IsBlobDataCell(int i) override;
  core::Ref<model::IReportData> getData() override;
  core::Ref<model::IReportData2> getData2() override;
  core::Ref<model::IReportDraw> getDraw() override { return core::Ref<model::IReportDraw>(this); }
  bool IsGatherReport2() override { return gatherType == 1 || gatherType == 2; }
  bool HasHjRow() override { return hasTotalRow; }
  int GetD2GatherType() override { return gatherType; }
  std::string getProperty(const std::string& nm) override {
    auto it = properties.find(nm);
    return it == properties.end() ? "" : it->second;
  }
  core::Ref<model::IContextCell> getContextCellByName(const std::string& clname) override;

  // Adds a data cell (ids run on from 1 unless given).
  FakeCell& AddCell(const std::string& cellName, char dataType, int length, int id = 0);
  int IndexOf(const std::string& cellName) const;

  FakeTask* task;
  std::string name, type, hash = "h1";
  std::string caption;  // its tab's name
  std::vector<model::TRpDataCellInfo> cells;
  std::map<std::string, std::unique_ptr<FakeCell>> contextCells;
  std::map<std::string, std::string> properties;
  int gatherType = 0;
  bool hasTotalRow = false;
  FakeData data{this};
};

class FakeTask : public core::TMyInterfacedObject, public ITaskStub {
 public:
  FakeTask() = default;
  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }
  core::TMyInterfacedObject* GetImplementingObject() override { return this; }

  std::string getGuid() override { return guid; }
  std::string getMajorVersion() override { return major; }
  std::string getCaption() override { return caption; }
  std::string getTaskdir() override { return taskdir; }
  std::string getRegUpid() override { return unit.upid; }
  std::string getRegId() override { return unit.id; }
  std::string getRegName() override { return unit.name; }
  model::TBbh getBbh() override { return unit; }
  std::string MakeBbhKey(const std::string& bbq, const std::string& id,
                         const std::string& type_) override {
    return bbq + "|" + id + "|" + type_;
  }
  std::string getCurrentBbq() override { return bbq; }
  std::string getBbqDisplayText(const std::string& b) override { return b + "期"; }
  int getReportCount() override { return static_cast<int>(reports.size()); }
  core::Ref<model::IReport> getXxb() override;
  core::Ref<model::IReport> getReportbyIndex(int i) override;
  core::Ref<model::IReport> getReportByName(const std::string& nm) override;
  bool getPropertyBool(const std::string& nm) override { return properties[nm] == "true"; }
  bool SetBbhOptionFlag(const std::string& bbq, const std::string& id, const std::string& type_,
                        bool flag) override;

  FakeReport& AddReport(const std::string& name, const std::string& type);
  FakeReport& Report(const std::string& name);
  // Every row of every report, for before / after comparisons.
  std::map<std::string, std::vector<FakeRow>> Snapshot() const;

  std::string guid = "G-5", major = "2", caption = "月报", taskdir, bbq = "202601";
  model::TBbh unit;
  std::map<std::string, std::string> properties;
  std::vector<std::unique_ptr<FakeReport>> reports;
};

// Yields the units given, as the package maker's unit iterator does.
class FakeUnits : public core::TMyInterfacedObject, public core::IIterator {
 public:
  explicit FakeUnits(std::vector<model::TBbh> units)
      : core::TMyInterfacedObject(true), units_(std::move(units)) {}
  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }
  bool HasNext() override { return next_ < units_.size(); }
  void* Next() override { return &units_[next_++]; }

 private:
  std::vector<model::TBbh> units_;
  size_t next_ = 0;
};

// The fixture task: an information table "XXB" (C name, N staff), a fixed report "A" (N, I, C,
// D, M memo, A attachment whose detail field is "FILE1", a hidden-able N) and a planar report "P"
// (C, N), in the task folder taskdir. With values: unit 0101 (current) and 0102 get rows.
std::unique_ptr<FakeTask> MakeFixtureTask(const std::string& taskdir, bool withValues);

}  // namespace tw::server::testing
