/*
 * Keeps each name and its record pointer side by side in one string list, so a name's index also
 * finds its record. Every lookup by name goes through Key first, which makes names differing only
 * in ASCII case the same entry when upperCase_ is set. Records are untyped here; only the two
 * callbacks know what they are.
 */
#include "core/record_map.h"

#include "platform/text/gbk.h"
#include "platform/vcl/string_list.h"

namespace tw::core {
namespace {

// Records ride in the name list as its objects; the map, not the list, frees them.
vcl::TObject* AsObject(void* record) { return static_cast<vcl::TObject*>(record); }
void* AsRecord(vcl::TObject* object) { return static_cast<void*>(object); }

}  // namespace

TRecordMap::TRecordMap(CreateRecord create, FreeRecord free, bool upperCase, bool sorted)
    : names_(std::make_unique<vcl::TStringList>()),
      create_(std::move(create)),
      free_(std::move(free)),
      upperCase_(upperCase) {
  names_->SetSorted(sorted);
}

TRecordMap::~TRecordMap() { Clear(); }

std::string TRecordMap::Key(std::string_view name) const {
  return upperCase_ ? text::AnsiUpperCase(name) : std::string(name);
}

void TRecordMap::Put(std::string_view name, const void* value) {
  std::string key = Key(name);
  // Made before the old record is freed, so value may still point into that one. Without a create
  // callback the name is stored with a null record.
  void* record = create_ ? create_(value) : nullptr;
  int i = names_->IndexOf(key);
  if (i >= 0) {
    void* old = AsRecord(names_->Objects(i));
    names_->PutObject(i, AsObject(record));
    if (old && free_) free_(old);
  } else {
    names_->AddObject(key, AsObject(record));
  }
}

void* TRecordMap::Find(std::string_view name) const {
  int i = names_->IndexOf(Key(name));
  // A name stored with a null record looks the same as an absent one.
  return i < 0 ? nullptr : AsRecord(names_->Objects(i));
}

void TRecordMap::Remove(std::string_view name) {
  int i = names_->IndexOf(Key(name));
  if (i < 0) return;
  // Fetched before Delete, which takes the entry and its pointer out of the list.
  void* record = AsRecord(names_->Objects(i));
  names_->Delete(i);
  if (record && free_) free_(record);
}

void TRecordMap::Clear() {
  for (int i = 0; i < names_->Count(); ++i) {
    void* record = AsRecord(names_->Objects(i));
    if (record && free_) free_(record);
  }
  names_->Clear();
}

int TRecordMap::Count() const { return names_->Count(); }

const std::string& TRecordMap::NameAt(int index) const { return names_->Strings(index); }

void* TRecordMap::RecordAt(int index) const { return AsRecord(names_->Objects(index)); }

// The iterator keeps a plain pointer and an index: the map must outlive it, and removing an
// earlier name during a walk makes it skip a record.
Ref<IIterator> TRecordMap::GetIterator() { return Ref<IIterator>(new TRecordMapIterator(this)); }

}  // namespace tw::core
