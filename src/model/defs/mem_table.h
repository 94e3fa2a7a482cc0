#pragma once
// The in-memory table: the system's implementation of IDataset. Values are texts held column by
// column; a record is a physical row number across all value lists, never removed physically
// (deleting marks it). Index tags keep sorted entry texts (fixed-width key + "%8d" record
// number) that serve ordering, seeking and uniqueness. Navigation, counting and seeking work
// through the current tag. Used on the UI thread only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/interfaced_object.h"
#include "model/defs/dataset.h"
#include "model/defs/name_slots.h"

namespace tw::core {
class TListenerMgr;
}  // namespace tw::core

namespace tw::model {

// A list of texts kept in blocks, so that inserting into or removing from the middle of a long
// list stays cheap while positions stay addressable.
class TEntryList {
 public:
  int Count() const { return count_; }
  const std::string& At(int index) const;
  void Insert(int index, std::string text);
  void Erase(int index);
  void Clear();

 private:
  // Block holding index and the index's offset in it.
  std::pair<size_t, int> Find(int index) const;
  void Restart(size_t fromBlock);

  std::vector<std::vector<std::string>> blocks_;
  std::vector<int> starts_;
  int count_ = 0;
};

// A field's definition. Its name lies in the table's one text of names and its values in the
// table's value lists, made with the first record: a table of many fields and no records holds
// no text or list per field, to make or to free.
struct TMemField {
  uint32_t nameOffset = 0;
  uint32_t nameLength = 0;
  int size = 0;
  char type = 'C';
  uint8_t decimals = 0;
  uint8_t flag = 0;
};

struct TTagDef {
  std::string name;  // upper case
  std::string currentEntry;
  std::string expression;
  std::vector<int> keyFields;
  TEntryList entries;
  bool unique = false;
  bool ascending = true;
  int lastSeekHit = -1;
  std::vector<bool> keyFieldSet;  // by field index
  int lastFoundPos = -1;

  bool HasKeyField(int field) const {
    return field >= 0 && field < static_cast<int>(keyFieldSet.size()) && keyFieldSet[field];
  }
};

class TMemTabDataSet : public core::TMyInterfacedObject, public IDataset {
 public:
  TMemTabDataSet();
  ~TMemTabDataSet() override;

  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }

  // IDataBrowse
  void First() override;
  void Last() override;
  int MoveBy(int n) override;
  void Skip(int n) override { MoveBy(n); }
  void Next() override;
  // Where calling Next until Eof comes to rest, reached without visiting the records between:
  // the last record after the current one the walk accepts (the current one when none), Eof set.
  void NextToEnd();
  void Prior() override;
  bool Eof() override { return eof_; }
  bool Bof() override { return bof_; }
  IDataBrowse* setFilter(DatasetFilter filter) override;
  void SetScope(std::string_view a, std::string_view b) override;
  int GetRecNo() override;
  // Inline: a sorted view's walk sets every record it visits.
  bool SetRecNo(int n) override {
    if (n == CurrentRecNo()) {
      eof_ = bof_ = false;
      return true;
    }
    if (n < 1) return false;
    if (n - 1 >= ValuedRecords()) {
      eof_ = bof_ = true;
      return false;
    }
    if (appendPending_) Post(true);
    SetCurrentRecord(n - 1);
    // Moving through the rows of another order only reads: the place in this one waits until
    // something needs it.
    posDue_ = true;
    eof_ = bof_ = false;
    return true;
  }
  core::Ref<IMetaData> GetMetaData() override;
  int RecordCount() override;
  std::string GetStringByIndex(int index) override;
  // The text GetStringByIndex gives, without a copy: good until the field of the current
  // record is written or the current record changes. Walks over many rows read through it.
  std::string_view CurrentText(int index) const {
    // Texts stored as they are read, of fields that have values up to the current record, are
    // read here; the rest (numbers trimmed, logicals, no value, a bad index) out of line.
    if (curRec_ >= 0 && static_cast<size_t>(index) < values_.size()) {
      const std::vector<std::string>& values = values_[static_cast<size_t>(index)];
      const char type = fields_[static_cast<size_t>(index)].type;
      if (static_cast<size_t>(curRec_) < values.size() && type != 'I' && type != 'N' && type != 'L')
        return values[static_cast<size_t>(curRec_)];
    }
    return ConvertedText(index);
  }
  // The current record's stored text of the field when it starts with a visible character:
  // it reads as itself in any kind of field (a number field's GetFloatByIndex parses it).
  // nullptr otherwise.
  const std::string* VisibleStoredText(int field) const {
    if (curRec_ < 0 || static_cast<size_t>(field) >= values_.size()) return nullptr;
    const std::vector<std::string>& values = values_[static_cast<size_t>(field)];
    if (static_cast<size_t>(curRec_) >= values.size()) return nullptr;
    const std::string& stored = values[static_cast<size_t>(curRec_)];
    return !stored.empty() && static_cast<unsigned char>(stored[0]) > ' ' ? &stored : nullptr;
  }
  std::string GetStringByName(std::string_view name) override;
  int GetIntegerByIndex(int index) override;
  int GetIntegerByName(std::string_view name) override;
  long double GetFloatByIndex(int index) override;
  long double GetFloatByName(std::string_view name) override;
  bool GetBooleanByIndex(int index) override;
  bool GetBooleanByName(std::string_view name) override;
  bool Seek(std::string_view key) override;
  bool SeekNext(std::string_view key) override;
  bool setTag(std::string_view name) override;
  uint64_t KeyChangeStamp(std::string_view key) override;
  std::string expValue(std::string_view exp) override { return GetStringByName(exp); }
  void addListener(bool queued, DatasetListener listener, const void* owner) override;
  void delListener(const void* owner) override;
  IDataBrowse* SetOnBeforeDelete(BeforeDeleteHandler handler) override;
  IDataBrowse* SetOwnerData(int a, int b) override;

  // IDataset
  void SetStringByIndex(int index, std::string_view value) override;
  // SetStringByIndex, except that a text field no index tag keys is left alone when the current
  // record holds that text already: marks rewritten on every pass cost no copy.
  void SetChangedString(int index, std::string_view value);
  void SetStringByName(std::string_view name, std::string_view value) override;
  void SetIntegerByIndex(int index, int value) override;
  void SetIntegerByName(std::string_view name, int value) override;
  void SetFloatByIndex(int index, double value) override;
  void SetFloatByName(std::string_view name, double value) override;
  void SetBooleanByIndex(int index, bool value) override;
  void SetBooleanByName(std::string_view name, bool value) override;
  void Delete() override;
  void Append() override;
  void Cancel() override;
  void Post(bool check) override;
  // The deleted records' places are given, lowest first, to the records of that key posted
  // next: a unit's rows replaced again and again take no more room, keep their order among
  // rows of equal keys in every tag, and a bookmark of a replaced row finds its successor.
  void DeleteForReplacement(std::string_view key) override;
  void ReserveFields(int count) override;
  void AddField(std::string_view name, char type, int size, uint8_t decimals,
                uint8_t flag) override;
  void AddFields(const std::vector<TFieldDef>& fields) override;
  void AddFoldedFields(const std::vector<TFieldDef>& fields) override;
  void AddIndexTag(std::string_view name, std::string_view expression, bool unique,
                   bool descending) override;
  void ClearAll() override;

  // Delivers a change notice to every listener, queued or not, in registration order. A
  // listener may remove itself or others while it runs; removed ones are not called again, and
  // a listener's exception does not stop the delivery.
  void NotifyListeners(std::string_view change);

  // Index of a field by name (ignoring case); -1 when none.
  int FieldIndex(std::string_view name) const;
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  const TMemField& Field(int index) const { return fields_[index]; }
  // The field's name, upper case.
  std::string_view FieldName(int index) const {
    const TMemField& field = fields_[index];
    return std::string_view(fieldNames_.data() + field.nameOffset, field.nameLength);
  }
  // The field's stored texts by physical record; shorter than the records when the field was
  // added after them and not written since.
  const std::vector<std::string>& Values(int field) const {
    static const std::vector<std::string> none;
    return static_cast<size_t>(field) < values_.size() ? values_[field] : none;
  }
  int TagCount() const { return static_cast<int>(tags_.size()); }
  const TTagDef& Tag(int index) const { return *tags_[index]; }
  const TTagDef* CurrentTag() const { return curTag_; }
  int CurrentRecord() const { return curRec_; }
  bool AppendPending() const { return appendPending_; }
  // "1" live, "0" deleted or cancelled, per physical record.
  char RecordState(int record) const { return states_[record]; }
  int PhysicalCount() const { return static_cast<int>(states_.size()); }

 private:
  class MetaData;
  int CheckedFieldIndex(std::string_view name) const;
  void CheckFieldIndex(int index) const;
  template <bool Folded>
  void AppendFields(const std::vector<TFieldDef>& fields);
  const std::string* StoredValue(int field) const;
  std::string_view ConvertedText(int index) const;
  void StoreValue(int field, std::string_view value);
  void RequireCurrentRecord() const;

  std::string BuildKey(const TTagDef& tag, int record) const;
  std::string BuildEntry(const TTagDef& tag, int record) const;
  static int EntryRecord(const std::string& entry);
  // The tags' entries of the record are made when something needs them (a write or a post):
  // moving through the rows only reads.
  void SetCurrentRecord(int record) {
    curRec_ = record;
    keyWritten_ = false;
    if (record >= 0) currentEntriesDue_ = true;
    else ClearCurrentEntries();
  }
  void ClearCurrentEntries();
  int FindInsertPosition(const TTagDef& tag, const std::string& entry, bool check) const;
  // knownEntry nullptr: made from the record when the quick probes miss.
  int LocateForChange(TTagDef& tag, int record, const std::string* knownEntry, int hint);
  void MakeCurrentEntries();
  bool IsKeyField(int field) const { return field < static_cast<int>(anyKeyField_.size()) && anyKeyField_[field]; }
  int LocateForMove(TTagDef& tag, int record);
  // The current record's place in the current order, located first when it is due.
  int CurPos();
  void SetPos(int pos);
  int SearchEntry(const TTagDef& tag, const std::string& entry, int record) const;
  bool Accepted(int position);
  // The same of an entry and its record, read already.
  bool Accepted(const std::string& entry, int record);
  // No entry from this one on falls inside the scope.
  bool PastScope(const std::string& entry) const;
  // The first position from `from` on whose entry is past the scope; the entry count when none.
  int FirstPastScope(int from) const;
  bool DoSeek(std::string_view key, int start, bool clearBof);
  void ChangeHook() {}
  // The appended record, about to be posted, moved into the first place kept for its key.
  void TakeKeptPlace();

  // Places of deleted records kept for the records of a key, in a tag; lowest first.
  struct KeptPlaces {
    const TTagDef* tag;
    std::string key;
    std::vector<int> records;
  };
  std::vector<KeptPlaces> keptPlaces_;

  std::vector<TMemField> fields_;
  std::string fieldNames_;  // the fields' upper-cased names back to back
  // By field; the fields past its end have no values yet.
  std::vector<std::vector<std::string>> values_;
  std::vector<std::string>& WritableValues(int field);
  bool IsOwnName(std::string_view name) const {
    return std::less_equal<const char*>()(fieldNames_.data(), name.data()) &&
           std::less<const char*>()(name.data(), fieldNames_.data() + fieldNames_.size());
  }
  std::vector<char> states_;
  // By record: the stamp of its last change; and the stamp of the last change that may move
  // records between keys (KeyChangeStamp).
  std::vector<uint64_t> stamps_;
  uint64_t shapeStamp_ = 0;
  void StampRecord(int record);
  void StampShape();
  // The records the first field has values for: the records a record number may name.
  int ValuedRecords() const { return values_.empty() ? 0 : static_cast<int>(values_[0].size()); }
  int CurrentRecNo() const { return curRec_ < 0 || curRec_ >= ValuedRecords() ? -1 : curRec_ + 1; }
  // The first field of each upper-cased name, placed when a name is looked up beyond the first
  // few fields: a definition adds many fields and looks up a few of the first.
  mutable TNameSlots nameSlots_;
  mutable size_t placedFields_ = 0;
  void PlaceFieldNames() const;
  auto NameOfField() const {
    return [this](size_t index) { return FieldName(static_cast<int>(index)); };
  }
  std::vector<std::unique_ptr<TTagDef>> tags_;
  TTagDef* curTag_ = nullptr;
  bool eof_ = true;
  bool bof_ = true;
  bool appendPending_ = false;
  int curRec_ = -1;
  int curPos_ = -1;
  bool posDue_ = false;             // curPos_ not located yet for curRec_ (see CurPos)
  bool currentEntriesDue_ = false;  // the tags' currentEntry not made yet for curRec_
  bool keyWritten_ = false;         // a key field of curRec_ written since its entries were made
  std::vector<bool> anyKeyField_;   // by field index: a key field of some tag
  std::unique_ptr<MetaData> metaData_;
  std::unique_ptr<core::TListenerMgr> listeners_;  // one listener per owner
  DatasetFilter filter_;
  std::string scopeA_;
  std::string scopeB_;
  BeforeDeleteHandler beforeDelete_;
  int ownerA_ = 0;
  int ownerB_ = 0;
};

class TMemTabDataFactory : public core::TMyInterfacedObject, public IDatasetFactory {
 public:
  TMemTabDataFactory() : TMyInterfacedObject(true) {}
  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }
  core::Ref<IDataset> CreateDataset() override;
};

// A new in-memory table as IDataset.
core::Ref<IDataset> NewMemTable();

}  // namespace tw::model
