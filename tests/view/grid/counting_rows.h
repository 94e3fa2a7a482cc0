#pragma once
// The in-memory rows of a variable-length report for the grid tests, with what the grid needs
// beyond the plain rows: fields by index, stable record numbers (counting from 1 in the order
// rows were made), the record-set flags of the in-memory table (Eof after a Next past the last
// row, Bof after a Prior before the first, the cursor staying on the edge row), appending,
// inserting, deleting, posting and cancelling. It counts field reads and cursor steps and logs
// the calls that change the rows.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/exception.h"
#include "support/memory_rows.h"

namespace tw::testing {

class CountingRows : public MemoryRows {
 public:
  explicit CountingRows(std::vector<std::string> names) : Names(std::move(names)) {}

  std::vector<std::string> Names;  // field names by index
  std::vector<int> Ids;            // record numbers, beside rows
  std::vector<std::string> Log;    // "AppendRow", "InsertRow 4", "Post 7", "Delete 3" ...
  int FieldReads = 0;              // GetStringByIndex calls
  int Steps = 0;                   // First, Last, Next, Prior and SetRecNo calls
  bool FailPost = false;           // Post raises "写入失败"

  // Appends a stored row; answers its record number.
  int Add(const std::vector<std::string>& values, bool option = false) {
    Row row;
    for (size_t i = 0; i < values.size() && i < Names.size(); ++i) row.fields[Names[i]] = values[i];
    row.option = option;
    rows.push_back(std::move(row));
    Ids.push_back(++lastId_);
    dirty_ = true;
    return lastId_;
  }
  // Rows 1..count whose first field is "r<n>" and the others "<n>.<field index>".
  void Fill(int count) {
    for (int n = 1; n <= count; ++n) {
      std::vector<std::string> values{"r" + std::to_string(n)};
      for (size_t i = 1; i < Names.size(); ++i) values.push_back(std::to_string(n) + "." + std::to_string(i));
      Add(values);
    }
  }
  // The field of a record, empty when there is no such record.
  std::string ValueOf(int recNo, int field) {
    int i = IndexOf(recNo);
    if (i < 0) return {};
    auto it = rows[static_cast<size_t>(i)].fields.find(Names.at(static_cast<size_t>(field)));
    return it == rows[static_cast<size_t>(i)].fields.end() ? std::string() : it->second;
  }
  // The first fields of the rows in data order.
  std::vector<std::string> FirstFields() {
    std::vector<std::string> out;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) out.push_back(ValueOf(Ids[static_cast<size_t>(i)], 0));
    return out;
  }
  void ResetCounts() {
    FieldReads = Steps = 0;
    Log.clear();
  }

  std::string GetStringByIndex(int index) override {
    ++FieldReads;
    if (!Valid() || index < 0 || index >= static_cast<int>(Names.size())) return {};
    return GetStringByName(Names[static_cast<size_t>(index)]);
  }
  void SetStringByIndex(int index, std::string_view value) override {
    if (!Valid() || index < 0 || index >= static_cast<int>(Names.size())) return;
    rows[static_cast<size_t>(at)].fields[Names[static_cast<size_t>(index)]] = std::string(value);
  }
  int GetFieldCount() override { return static_cast<int>(Names.size()); }
  void ClearValues() override {
    Log.push_back("ClearValues");
    rows.clear();
    Ids.clear();
    at = 0;
    dirty_ = true;
  }
  std::string GetOption() override { return Valid() && rows[static_cast<size_t>(at)].option ? "1" : ""; }
  void SetOption(std::string_view value) override {
    if (Valid()) rows[static_cast<size_t>(at)].option = !value.empty() && value[0] == '1';
  }

  int First() override {
    ++Steps;
    at = 0;
    eof_ = rows.empty();
    bof_ = false;
    return 0;
  }
  int Last() override {
    ++Steps;
    at = std::max(static_cast<int>(rows.size()) - 1, 0);
    eof_ = bof_ = rows.empty();
    return 0;
  }
  void Next() override {
    ++Steps;
    bof_ = false;
    if (at + 1 >= static_cast<int>(rows.size())) eof_ = true;
    else ++at;
  }
  void Prior() override {
    ++Steps;
    eof_ = false;
    if (at < 1) bof_ = true;
    else --at;
  }
  int MoveBy(int n) override {
    int moved = 0;
    for (; n > 0 && !Eof(); --n) Next(), moved += Eof() ? 0 : 1;
    for (; n < 0 && !Bof(); ++n) Prior(), moved -= Bof() ? 0 : 1;
    return moved;
  }
  bool Eof() override { return eof_ || rows.empty(); }
  bool Bof() override { return bof_ || rows.empty(); }
  int GetRecNo() override { return Valid() ? Ids[static_cast<size_t>(at)] : -1; }
  bool SetRecNo(int recNo) override {
    ++Steps;
    int i = IndexOf(recNo);
    if (i < 0) return false;
    at = i;
    eof_ = bof_ = false;
    return true;
  }
  bool IsOptionSet() override { return Valid() && rows[static_cast<size_t>(at)].option; }

  void Delete() override {
    if (!Valid()) return;
    Log.push_back("Delete " + std::to_string(GetRecNo()));
    rows.erase(rows.begin() + at);
    Ids.erase(Ids.begin() + at);
    dirty_ = true;
    at = std::min(at, std::max(static_cast<int>(rows.size()) - 1, 0));
  }
  void AppendRow() override {
    Log.push_back("AppendRow");
    rows.push_back({});
    Ids.push_back(++lastId_);
    at = static_cast<int>(rows.size()) - 1;
    pending_ = true;
    dirty_ = true;
  }
  void InsertRow() override {
    Log.push_back("InsertRow " + std::to_string(GetRecNo()));
    rows.insert(rows.begin() + at, Row{});
    Ids.insert(Ids.begin() + at, ++lastId_);
    pending_ = true;
    dirty_ = true;
  }
  void Post() override {
    if (FailPost) throw core::Exception("写入失败");
    Log.push_back("Post " + std::to_string(GetRecNo()));
    pending_ = false;
  }
  void Cancel() override {
    Log.push_back("Cancel");
    if (pending_ && Valid()) {
      rows.erase(rows.begin() + at);
      Ids.erase(Ids.begin() + at);
      dirty_ = true;
      at = std::min(at, std::max(static_cast<int>(rows.size()) - 1, 0));
    }
    pending_ = false;
  }
  void Resort() override { Log.push_back("Resort"); }
  void ForwardOp33() override { Log.push_back("ForwardOp33"); }
  void ForwardOp34() override { Log.push_back("ForwardOp34"); }

 private:
  bool Valid() const { return at >= 0 && at < static_cast<int>(rows.size()); }
  int IndexOf(int recNo) {
    if (dirty_) {
      index_.clear();
      for (size_t i = 0; i < Ids.size(); ++i) index_[Ids[i]] = static_cast<int>(i);
      dirty_ = false;
    }
    auto it = index_.find(recNo);
    return it == index_.end() ? -1 : it->second;
  }

  int lastId_ = 0;
  bool eof_ = false, bof_ = false, pending_ = false, dirty_ = true;
  std::unordered_map<int, int> index_;
};

}  // namespace tw::testing
