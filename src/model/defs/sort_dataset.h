#pragma once
// A sorted view over a record set: a list of (sort key, bookmark) pairs, one per row that takes
// part, through which the view navigates the record set without reordering it. The report
// variant builds its keys from a variable-length report's sort settings (code order, sort
// fields, record order) and numbers its rows.
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/ref.h"
#include "model/defs/dataset.h"
#include "model/defs/report_records.h"

namespace tw::model {

class TSortDataset {
 public:
  explicit TSortDataset(core::Ref<IDataset> dataset);
  virtual ~TSortDataset();
  TSortDataset(const TSortDataset&) = delete;
  TSortDataset& operator=(const TSortDataset&) = delete;

  // Overridable steps.
  virtual std::string GetSortKey() { return ""; }
  virtual bool IncludeRow() { return true; }
  virtual std::string GetStringByIndex(int index);
  virtual std::string GetStringByName(std::string_view name);
  virtual void SetStringByIndex(int index, std::string_view value);
  virtual void SetStringByName(std::string_view name, std::string_view value);

  // Rebuilds the list from the record set's rows (only when active), then goes to the first.
  virtual void Rebuild();

  void First();
  void Last();
  int MoveBy(int n);
  void Next();
  void Prior();
  bool Eof();
  bool Bof();
  int Bookmark();
  bool GotoBookmark(int bookmark);
  bool Seek(std::string_view key);
  void Append();
  void InsertRow();
  void Post();
  void Cancel();
  void Delete();
  void SetScope(std::string_view low, std::string_view high, bool force);
  void MarkStale(bool rebuildNow);
  // A value of the current row was written to the record set directly: the next move posts it.
  void MarkModified() { modified_ = true; }
  TSortDataset* SetSorted(bool value);
  bool Sorted() const { return sorted_; }
  void SetActive(bool value) { active_ = value; }
  bool Active() const { return active_; }
  void SetDataset(core::Ref<IDataset> dataset);
  const core::Ref<IDataset>& Dataset() const { return dataset_; }
  void ClearAll();

  int Position() const { return position_; }
  int Count() const { return static_cast<int>(list_.size()); }
  const std::string& KeyAt(int index) const { return list_[index].first; }
  int BookmarkAt(int index) const { return list_[index].second; }
  // List index of a bookmark; -1 when the row is not in the list.
  int IndexOfBookmark(int bookmark) const;

 protected:
  void PostPending();
  void AddEntry(std::string key, int bookmark, bool appended);
  // Every change of list_ other than an append at its end calls this.
  void ListReordered() { indexStale_ = true; }
  // Every step of a walk calls these three: inline in sort_dataset.cpp, their only user.
  inline void RebuildIfStale();
  inline void MoveToEntry(int index);
  // The record set's Eof, without the call through the interface for the table.
  inline bool DatasetEof();

  core::Ref<IDataset> dataset_;
  std::vector<std::pair<std::string, int>> list_;
  int position_ = -1;
  int insertPosition_ = -1;
  bool active_ = false;
  bool sorted_ = false;
  bool stale_ = false;
  bool appending_ = false;
  bool modified_ = false;
  std::string scopeLow_;
  std::string scopeHigh_;

 private:
  // The record set when it is the in-memory table itself: walks move it without the calls
  // through the interface.
  TMemTabDataSet* table_ = nullptr;
  void FindTable();
  // bookmark -> list index, so that finding a row costs the same at any list size; made again
  // on the next lookup after the list was reordered.
  mutable std::unordered_map<int, int> bookmarkIndex_;
  mutable bool indexStale_ = true;
};

// What the report's sorted view needs of a code dictionary.
class SortCodeDictionary {
 public:
  virtual ~SortCodeDictionary();
  // Index of a code in dictionary order; -1 when the dictionary lacks it.
  virtual int IndexOfCode(std::string_view code) const = 0;
  // True when the entry after index is a child of it.
  virtual bool HasChildAfter(int index) const = 0;
  // Index of the parent of index; -1 for a top-level code.
  virtual int ParentIndex(int index) const = 0;
};

// Sort key parts: a letter and upper-case hexadecimal digits that order like the numbers.
std::string IntSortKey(int n, bool descending);
std::string FloatSortKey(long double x, bool descending);
// Every byte as two letters of "abcdefghijklmnop" for 15 minus its high and low halves.
std::string TextKeyDesc(std::string_view s);

class TrpSortDataset : public TSortDataset {
 public:
  struct SortField {
    std::string name;
    bool descending = false;
    int index = -1;
    int size = 0;
    char type = 'C';
  };

  explicit TrpSortDataset(core::Ref<IDataset> dataset);
  ~TrpSortDataset() override;

  // Overridable lookups of the task's subclass.
  virtual bool FindField(std::string_view name, int& index, int& size, char& type);
  virtual bool AcceptSortField(std::string_view /*name*/) { return true; }
  virtual void GetCodeInfo(std::string& fieldName, const SortCodeDictionary*& dictionary);

  // Takes the sort settings. Raises "字段不存在：" + name for a missing code field and
  // "can not find field :" + name for a missing sort field. Marks the view stale.
  void Configure(const TReport2SortInfo& info);

  std::string GetSortKey() override;
  std::string GetStringByIndex(int index) override;
  std::string GetStringByName(std::string_view name) override;

  const std::vector<SortField>& SortFields() const { return fields_; }
  int CodeField() const { return codeField_; }
  int RowNumberField() const { return rowNumberField_; }

 private:
  std::string RowNumberText();

  TReport2SortInfo info_;
  std::vector<SortField> fields_;
  const SortCodeDictionary* dictionary_ = nullptr;
  int codeField_ = -1;
  int rowNumberField_ = -1;
  std::string rowNumberStart_;
};

}  // namespace tw::model
