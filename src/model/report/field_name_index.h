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
  // Reads the names of the list's cells. The index follows that list (it keeps no copy): the
  // list must stay alive while the index is used, and change only by cells appended (which the
  // index does not hold) and by cells leaving it after Forget was told of them.
  void Rebuild(const std::vector<TDataCell*>& cells);
  // The first cell of the name, which is upper case already; nullptr when none has it.
  TDataCell* Find(std::string_view upperName) const;
  // The cell no longer answers; a later cell of its name does. Told before the cell leaves
  // the list.
  void Forget(const TCell* cell);
  // Whether the index holds the field names of exactly these cells, in order: they are the
  // cells it was rebuilt from, none forgotten, and no field name changed since. Then
  // FoldedName(i) is cells[i]'s field name as UpperFieldName gives it.
  bool Holds(const std::vector<TDataCell*>& cells) const;
  std::string_view FoldedName(size_t i) const { return NameOf(i); }

 private:
  // Entry i's name lies from ends_[i - 1] (0 for the first) to ends_[i].
  std::string_view NameOf(size_t entry) const {
    const uint32_t from = entry ? ends_[entry - 1] : 0;
    return std::string_view(names_.data() + from, ends_[entry] - from);
  }
  auto NameOfEntry() const {
    return [this](size_t index) { return NameOf(index); };
  }
  bool Answers(size_t entry) const {
    return forgotten_.empty() || !(forgotten_[entry / 64] >> (entry % 64) & 1);
  }
  // The list's cell of an entry that answers.
  TDataCell* CellOf(size_t entry) const;

  // The entries that answer placed in the slots, in order.
  void PlaceNames() const;

  std::string names_;
  uint64_t namesCount_ = 0;  // FieldNamesCount() when the names were read
  std::vector<uint32_t> ends_;  // in data-cell order
  const std::vector<TDataCell*>* list_ = nullptr;
  // A bit per entry forgotten (made on the first), and how many are.
  std::vector<uint64_t> forgotten_;
  size_t forgottenCount_ = 0;
  // Per name the first entry that answers; a forgotten one when no later entry of the name
  // answers. Placed at the first lookup: a report read from its file may never be asked.
  mutable TNameSlots slots_;
  mutable bool placed_ = false;
};

}  // namespace tw::model
