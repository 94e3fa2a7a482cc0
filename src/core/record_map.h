#pragma once
// TRecordMap: names mapped to records that callbacks make and free. The map never copies a
// record: the create callback makes one from a value, the free callback disposes of it.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/interfaced_object.h"
#include "core/iterator.h"

namespace vcl {
class TStringList;
}

namespace tw::core {

class TRecordMap {
 public:
  using CreateRecord = std::function<void*(const void* value)>;
  using FreeRecord = std::function<void(void* record)>;

  // upperCase: names are upper-cased (ASCII letters only) before every use.
  TRecordMap(CreateRecord create, FreeRecord free, bool upperCase, bool sorted);
  ~TRecordMap();
  TRecordMap(const TRecordMap&) = delete;
  TRecordMap& operator=(const TRecordMap&) = delete;

  // Stores the record made from value; a record already under the name is freed and replaced.
  void Put(std::string_view name, const void* value);
  // The record, nullptr when absent.
  void* Find(std::string_view name) const;
  // Frees the record and removes the name; nothing when absent.
  void Remove(std::string_view name);
  // Frees every record, then the names.
  void Clear();
  int Count() const;
  const std::string& NameAt(int index) const;
  void* RecordAt(int index) const;
  // A new iterator over the records in name-list order.
  Ref<IIterator> GetIterator();

 private:
  std::string Key(std::string_view name) const;

  std::unique_ptr<vcl::TStringList> names_;
  CreateRecord create_;
  FreeRecord free_;
  bool upperCase_;
};

// Walks a map's records by index from 0.
class TRecordMapIterator : public TMyInterfacedObject, public IIterator {
 public:
  explicit TRecordMapIterator(TRecordMap* map) : TMyInterfacedObject(true), map_(map) {}
  bool HasNext() override { return index_ < map_->Count(); }
  void* Next() override { return map_->RecordAt(index_++); }

 private:
  TRecordMap* map_;
  int index_ = 0;
};

}  // namespace tw::core
