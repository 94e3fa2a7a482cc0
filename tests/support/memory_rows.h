#pragma once
// The rows of one unit of a variable-length report in memory, for tests of what walks planar
// data (drawing, calculation, audit): field values, "OPTION" flag and "SHTAG" per row.
// Record numbers count from 1. With LastIsTotal the last row is the unit's total row: the walk
// over the unit's rows stops before it and SeekHjRow goes to it. SeekRow finds the first row
// whose KeyField holds the key.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/defs/dataset.h"

namespace tw::testing {

class MemoryRows : public model::IRpData2 {
 public:
  struct Row {
    std::map<std::string, std::string> fields;
    bool option = false;
    bool shtag = true;
  };

  std::vector<Row> rows;
  int at = 0;  // index of the current row
  bool LastIsTotal = false;
  std::string KeyField = "A2";

  void AddRow(std::map<std::string, std::string> fields, bool option = false,
              bool shtag = true) {
    rows.push_back({std::move(fields), option, shtag});
  }

  int AddRef() override { return 1; }
  int Release() override { return 1; }
  std::string GetStringByName(std::string_view name) override {
    if (!Current()) return {};
    auto it = Current()->fields.find(std::string(name));
    return it == Current()->fields.end() ? std::string() : it->second;
  }
  void SetStringByName(std::string_view name, std::string_view value) override {
    rows.at(at).fields[std::string(name)] = std::string(value);
  }
  std::string GetStringByIndex(int) override { return {}; }
  void SetStringByIndex(int, std::string_view) override {}
  long double GetFloatByName(std::string_view) override { return 0; }
  void SetFloatByName(std::string_view, double) override {}
  long double GetFloatByIndex(int) override { return 0; }
  void SetFloatByIndex(int, double) override {}
  int GetFieldCount() override { return 0; }
  void ClearValues() override {}
  bool GetShTag() override { return Current() && Current()->shtag; }
  void SetShTag(bool value) override { rows.at(at).shtag = value; }
  std::string GetOption() override { return {}; }
  void SetOption(std::string_view) override {}
  core::Ref<model::IDataset> SetDataset(core::Ref<model::IDataset>) override { return {}; }
  bool GetSorted() override { return false; }
  model::TSortDataset* SetSorted(bool) override { return nullptr; }
  int First() override { return at = 0; }
  int Last() override { return at = UnitRowCount() - 1; }
  int MoveBy(int n) override {
    at += n;
    return n;
  }
  void Next() override { ++at; }
  void Prior() override { --at; }
  bool Eof() override { return at >= UnitRowCount(); }
  bool Bof() override { return at <= 0; }
  int GetRecNo() override { return at + 1; }
  bool SetRecNo(int recNo) override {
    at = recNo - 1;
    return true;
  }
  bool SeekHjRow(bool) override {
    if (!LastIsTotal) return false;
    at = static_cast<int>(rows.size()) - 1;
    return true;
  }
  bool SeekRow(std::string_view key) override {
    for (int i = 0; i < UnitRowCount(); ++i) {
      auto it = rows[i].fields.find(KeyField);
      if (it != rows[i].fields.end() && it->second == key) {
        at = i;
        return true;
      }
    }
    return false;
  }
  bool IsOptionSet() override { return Current() && Current()->option; }
  bool HasChildCodeRows() override { return false; }
  bool SeekCode(std::string_view, bool) override { return false; }
  void Delete() override {}
  void AppendRow() override {}
  void InsertRow() override {}
  void Cancel() override {}
  void Post() override {}
  void Resort() override {}
  void ForwardOp33() override {}
  void ForwardOp34() override {}

 private:
  Row* Current() { return at >= 0 && at < static_cast<int>(rows.size()) ? &rows[at] : nullptr; }
  int UnitRowCount() const {
    return static_cast<int>(rows.size()) - (LastIsTotal && !rows.empty() ? 1 : 0);
  }
};

}  // namespace tw::testing
