#pragma once
// Record-set interfaces: reading and navigating rows (IDataBrowse), editing them with fields and
// index tags (IDataset), their descriptions (IMetaData), the values of one report row as the
// report engine sees them (IRpData, IRpData2), and the one registered data-set factory.
//
// Field values are texts; numeric access converts them. Field names compare without regard to
// case. Interfaces pass as counted references (core::Ref); record sets returned by setters are
// borrowed pointers to the same object.
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ref.h"

namespace tw::model {

// A field name as record sets keep it: AnsiUpperCase, without a second pass for the names that
// are upper case already (most are).
std::string UpperFieldName(std::string_view name);
// The same appended to a text.
void AppendUpperFieldName(std::string* text, std::string_view name);
// The same written over name.size() bytes at out (which may be the name itself).
void FoldGbkFieldName(char* out, std::string_view name);
// Names of eight bytes and more.
void FoldLongFieldName(char* out, std::string_view name);

namespace field_fold {
inline constexpr uint64_t kOnes = 0x0101010101010101ull;
inline constexpr uint64_t kHigh = 0x8080808080808080ull;
// Single-byte letters of a word of bytes below 0x80 to upper case: a byte's high bit marks it at
// or past 'a' and not past 'z' (no sum carries into the next byte), and shifted down it is the
// case bit to clear.
inline uint64_t UpperWord(uint64_t word) {
  const uint64_t fromA = (word + kOnes * (0x80 - 'a')) & kHigh;
  const uint64_t pastZ = (word + kOnes * (0x80 - 'z' - 1)) & kHigh;
  return word ^ ((fromA & ~pastZ) >> 2);
}
template <typename Part>
Part Load(const char* at) {
  Part part;
  std::memcpy(&part, at, sizeof part);
  return part;
}
}  // namespace field_fold

// Short names go in two overlapping parts of one word (folding a byte twice folds it once).
[[gnu::always_inline]] inline void FoldFieldName(char* out, std::string_view name) {
  using namespace field_fold;
  const size_t n = name.size();
  const char* in = name.data();
  if (n >= 8) return FoldLongFieldName(out, name);
  if (n >= 4) {
    const uint64_t word = Load<uint32_t>(in) | uint64_t{Load<uint32_t>(in + n - 4)} << 32;
    if (word & kHigh) return FoldGbkFieldName(out, name);
    const uint64_t upper = UpperWord(word);
    const auto low = static_cast<uint32_t>(upper), high = static_cast<uint32_t>(upper >> 32);
    std::memcpy(out, &low, 4);
    std::memcpy(out + n - 4, &high, 4);
  } else if (n >= 2) {
    const uint64_t word = Load<uint16_t>(in) | uint64_t{Load<uint16_t>(in + n - 2)} << 16;
    if (word & kHigh) return FoldGbkFieldName(out, name);
    const uint64_t upper = UpperWord(word);
    const auto low = static_cast<uint16_t>(upper), high = static_cast<uint16_t>(upper >> 16);
    std::memcpy(out, &low, 2);
    std::memcpy(out + n - 2, &high, 2);
  } else if (n == 1) {
    const auto c = static_cast<unsigned char>(*in);
    if (c >= 0x80) return FoldGbkFieldName(out, name);
    *out = static_cast<char>(UpperWord(c));
  }
}

// A field as AddField takes it.
struct TFieldDef {
  std::string_view name;
  char type = 'C';
  int size = 0;
  uint8_t decimals = 0;
  uint8_t flag = 0;
};

class TSortDataset;
class TMemTabDataSet;

// Description of one field.
struct TFieldInfo {
  int index = 0;
  std::string name;
  char type = 'C';  // C text, N number, I integer, L logical, D date, M memo ...
  int size = 0;
  uint8_t decimals = 0;
  uint8_t flag = 0;
};

// Description of one index tag.
struct TTagInfo {
  std::string name;
  std::string expression;
  bool unique = false;
  bool descending = false;
};

class IDataBrowse;

// Row filter: may change accept (true on entry unless an earlier test rejected the row).
using DatasetFilter = std::function<void(IDataBrowse& dataset, bool& accept)>;
// Called before a row is deleted.
using BeforeDeleteHandler = std::function<void()>;
// A change listener; `change` names what happened.
using DatasetListener = std::function<void(IDataBrowse& dataset, std::string_view change)>;

class IMetaData : public virtual core::IInterface {
 public:
  virtual int getFieldCount() = 0;
  // Raises tw::core::Exception "字段序号非法！" for an index outside the fields.
  virtual TFieldInfo getFieldInfo(int index) = 0;
  // False (info untouched) when no field has that name; info may be nullptr.
  virtual bool getFieldInfoByName(std::string_view name, TFieldInfo* info) = 0;
  virtual int getTagCount() = 0;
  virtual bool getTagInfo(int index, TTagInfo* info) = 0;
  virtual bool getTagInfoByName(std::string_view name, TTagInfo* info) = 0;
};

class IDataBrowse : public virtual core::IInterface {
 public:
  virtual void First() = 0;
  virtual void Last() = 0;
  // Moves n rows, stopping at either end; the rows passed, negative backwards.
  virtual int MoveBy(int n) = 0;
  virtual void Skip(int n) = 0;
  virtual void Next() = 0;
  virtual void Prior() = 0;
  virtual bool Eof() = 0;
  virtual bool Bof() = 0;
  virtual IDataBrowse* setFilter(DatasetFilter filter) = 0;
  virtual void SetScope(std::string_view low, std::string_view high) = 0;
  virtual int GetRecNo() = 0;
  virtual bool SetRecNo(int n) = 0;
  virtual core::Ref<IMetaData> GetMetaData() = 0;
  virtual int RecordCount() = 0;
  virtual std::string GetStringByIndex(int index) = 0;
  virtual std::string GetStringByName(std::string_view name) = 0;
  virtual int GetIntegerByIndex(int index) = 0;
  virtual int GetIntegerByName(std::string_view name) = 0;
  virtual long double GetFloatByIndex(int index) = 0;
  virtual long double GetFloatByName(std::string_view name) = 0;
  virtual bool GetBooleanByIndex(int index) = 0;
  virtual bool GetBooleanByName(std::string_view name) = 0;
  // First row of the current index whose key begins with key.
  virtual bool Seek(std::string_view key) = 0;
  virtual bool SeekNext(std::string_view key) = 0;
  // A number that changes whenever what Seek(key) and SeekNext(key) find may have changed: a
  // value of such a record written, a record added, any record removed or moved to another key,
  // the order, scope or filter changed. A number is never given twice in the process, whatever
  // the data set. 0: not kept (only the records can tell). Moves the current record.
  virtual uint64_t KeyChangeStamp(std::string_view /*key*/) { return 0; }
  virtual bool setTag(std::string_view name) = 0;
  virtual std::string expValue(std::string_view exp) = 0;
  // A listener is known by its owner; one listener per owner.
  virtual void addListener(bool queued, DatasetListener listener, const void* owner) = 0;
  virtual void delListener(const void* owner) = 0;
  virtual IDataBrowse* SetOnBeforeDelete(BeforeDeleteHandler handler) = 0;
  virtual IDataBrowse* SetOwnerData(int a, int b) = 0;
};

class IDataset : public virtual IDataBrowse {
 public:
  virtual void ReservedProc33() {}
  virtual void ReservedProc34() {}
  virtual void SetStringByIndex(int index, std::string_view value) = 0;
  virtual void SetStringByName(std::string_view name, std::string_view value) = 0;
  virtual void SetIntegerByIndex(int index, int value) = 0;
  virtual void SetIntegerByName(std::string_view name, int value) = 0;
  virtual void SetFloatByIndex(int index, double value) = 0;
  virtual void SetFloatByName(std::string_view name, double value) = 0;
  virtual void SetBooleanByIndex(int index, bool value) = 0;
  virtual void SetBooleanByName(std::string_view name, bool value) = 0;
  virtual void Delete() = 0;
  virtual void Append() = 0;
  virtual void Cancel() = 0;
  virtual void Post(bool check) = 0;
  // Deletes every record the key seeks in the current tag, for records of the same key that
  // take their place: the records appended next whose key in that tag begins with it.
  virtual void DeleteForReplacement(std::string_view key) = 0;
  virtual void ReservedProc47() {}
  // Room for that many more fields, asked before adding them; a hint only.
  virtual void ReserveFields(int /*count*/) {}
  virtual void AddField(std::string_view name, char type, int size, uint8_t decimals,
                        uint8_t flag) = 0;
  // AddField of each in order.
  virtual void AddFields(const std::vector<TFieldDef>& fields);
  // The same of fields whose names are folded already, as UpperFieldName gives them.
  virtual void AddFoldedFields(const std::vector<TFieldDef>& fields) { AddFields(fields); }
  virtual void AddIndexTag(std::string_view name, std::string_view expression, bool unique,
                           bool descending) = 0;
  virtual void ReservedProc50(std::string_view /*text*/) {}
  // Raises "to do".
  virtual void ReservedRaise51();
  virtual void ReservedProc52() {}
  virtual void ReservedProc53() {}
  virtual void ReservedProc54() {}
  // Removes every row: current record and position -1, Eof and Bof true. Fields, index tags
  // and the current tag deliberately stay (not a reset to a blank record set), so rows can be
  // appended again at once: clearing a report's data and emptying the balance copy rely on it.
  virtual void ClearAll() = 0;
  virtual void ReservedProc56() {}
};

// The values of one report row as the report engine sees them. Indexes count data fields.
class IRpData : public virtual core::IInterface {
 public:
  virtual std::string GetStringByName(std::string_view name) = 0;
  virtual void SetStringByName(std::string_view name, std::string_view value) = 0;
  virtual std::string GetStringByIndex(int index) = 0;
  // False when GetStringByIndex gives an empty text; else *number is GetFloatByIndex (a walk
  // reading numbers asks once, without a copy of the text where the data holds it).
  virtual bool GetFloatIfAnyByIndex(int index, long double* number) {
    if (GetStringByIndex(index).empty()) return false;
    *number = GetFloatByIndex(index);
    return true;
  }
  // The in-memory table whose current record's stored text of *tableField is what the field of
  // that index reads, when the data adds nothing to reading it; none otherwise. Good while the
  // record set and the bound unit stay: a walk over the rows asks once.
  virtual const TMemTabDataSet* DirectField(int /*index*/, int* /*tableField*/) { return nullptr; }
  virtual void SetStringByIndex(int index, std::string_view value) = 0;
  virtual long double GetFloatByName(std::string_view name) = 0;
  virtual void SetFloatByName(std::string_view name, double value) = 0;
  virtual long double GetFloatByIndex(int index) = 0;
  virtual void SetFloatByIndex(int index, double value) = 0;
  virtual int GetFieldCount() = 0;
  // The index the ...ByIndex calls take for the field a name reads and writes, so that a walk
  // over many rows finds the name once; none when the name is read some other way. Good while
  // the record set stays (switching it moves the cell binding generation) and no cell's field
  // name changes (FieldNamesCount).
  virtual std::optional<int> FieldIndexOf(std::string_view /*name*/) { return std::nullopt; }
  // Sets every field (index 0 .. count - 1) to an empty text.
  virtual void ClearValues() = 0;
  // "SHTAG" other than "0".
  virtual bool GetShTag() = 0;
  virtual void SetShTag(bool value) = 0;
  // SetShTag, answering what GetShTag answered before (a walk marking every row asks once).
  virtual bool ExchangeShTag(bool value) {
    const bool was = GetShTag();
    SetShTag(value);
    return was;
  }
  virtual std::string GetOption() = 0;
  virtual void SetOption(std::string_view value) = 0;
  // The in-memory table whose current record holds the current row's marks, with the fields
  // of "SHTAG" and "OPTION" (-1: not there), when they are read and written there as the calls
  // above do; none otherwise. Good while the record set and the bound unit stay.
  virtual TMemTabDataSet* DirectMarks(int* /*shTag*/, int* /*option*/) { return nullptr; }
  // Installs the record set when it differs; returns the previous one.
  virtual core::Ref<IDataset> SetDataset(core::Ref<IDataset> dataset) = 0;
  virtual void ReservedProc18() {}
};

// The rows of a planar report for the current unit, over the sorted view.
class IRpData2 : public virtual IRpData {
 public:
  virtual bool GetSorted() = 0;
  virtual TSortDataset* SetSorted(bool value) = 0;
  virtual int First() = 0;
  virtual int Last() = 0;
  virtual int MoveBy(int n) = 0;
  virtual void Next() = 0;
  virtual void Prior() = 0;
  virtual bool Eof() = 0;
  virtual bool Bof() = 0;
  virtual int GetRecNo() = 0;
  virtual bool SetRecNo(int bookmark) = 0;
  virtual bool SeekHjRow(bool append) = 0;
  virtual bool SeekRow(std::string_view key) = 0;
  virtual bool IsOptionSet() = 0;
  virtual bool HasChildCodeRows() = 0;
  virtual bool SeekCode(std::string_view code, bool append) = 0;
  virtual void Delete() = 0;
  virtual void AppendRow() = 0;
  virtual void InsertRow() = 0;
  virtual void Cancel() = 0;
  virtual void Post() = 0;
  virtual void Resort() = 0;
  virtual void ForwardOp33() = 0;
  virtual void ForwardOp34() = 0;
};

class IDatasetFactory : public virtual core::IInterface {
 public:
  // A new empty record set.
  virtual core::Ref<IDataset> CreateDataset() = 0;
};

// The one registered data-set factory (the in-memory table registers its own at start-up).
void SetDatasetFactory(core::Ref<IDatasetFactory> factory);
core::Ref<IDatasetFactory> GetDatasetFactory();

// data->ClearValues(); nothing for nullptr.
void ClearRpDataValues(IRpData* data);

}  // namespace tw::model
