#pragma once
// A report's data cells by record-set field name, upper-cased, as of the last rebuild: a name
// finds its first data cell. The names lie back to back in one text (no string per cell), and
// the first cell of each name is found through name slots.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/defs/name_slots.h"

namespace tw::model {

class TCell;
class TDataCell;

class TFieldNameIndex {
 public:
  void Rebuild(const std::vector<TDataCell*>& cells);
  // The first cell of the name, which is upper case already; nullptr when none has it.
  TDataCell* Find(std::string_view upperName) const;
  // The cell no longer answers; a later cell of its name does.
  void Forget(const TCell* cell);
  // Whether the index holds the field names of exactly these cells, in order: they are the
  // cells it was rebuilt from, none forgotten, and no field name changed since. Then
  // FoldedName(i) is cells[i]'s field name as UpperFieldName gives it.
  bool Holds(const std::vector<TDataCell*>& cells) const;
  std::string_view FoldedName(size_t i) const { return NameOf(entries_[i]); }

 private:
  struct Entry {
    uint32_t offset, length;
  };
  std::string_view NameOf(const Entry& entry) const {
    return std::string_view(names_.data() + entry.offset, entry.length);
  }
  auto NameOfEntry() const {
    return [this](size_t index) { return NameOf(entries_[index]); };
  }

  // The entries that answer placed in the slots, in order.
  void PlaceNames() const;

  std::string names_;
  uint64_t namesCount_ = 0;  // FieldNamesCount() when the names were read
  std::vector<Entry> entries_;  // in data-cell order
  std::vector<TDataCell*> cells_;  // by entry; nullptr when forgotten
  // Per name the first entry that answers; a forgotten one when no later entry of the name
  // answers. Placed at the first lookup: a report read from its file may never be asked.
  mutable TNameSlots slots_;
  mutable bool placed_ = false;
};

}  // namespace tw::model
