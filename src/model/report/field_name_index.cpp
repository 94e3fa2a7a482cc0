#include "model/report/field_name_index.h"

#include "model/cell.h"
#include "model/defs/dataset.h"

namespace tw::model {

void TFieldNameIndex::Rebuild(const std::vector<TDataCell*>& cells) {
  names_.clear();
  entries_.clear();
  entries_.reserve(cells.size());
  names_.reserve(cells.size() * 4);  // most field names are short cell names
  slots_.Reset(cells.size());
  for (TDataCell* cell : cells) {
    const size_t offset = names_.size();
    AppendUpperFieldName(&names_, cell->GetDbFieldName());
    entries_.push_back({static_cast<uint32_t>(offset),
                        static_cast<uint32_t>(names_.size() - offset), cell});
    slots_.Place(entries_.size() - 1, NameOfEntry());
  }
}

TDataCell* TFieldNameIndex::Find(std::string_view upperName) const {
  const int entry = slots_.Find(upperName, NameOfEntry());
  return entry < 0 ? nullptr : entries_[static_cast<size_t>(entry)].cell;
}

void TFieldNameIndex::Forget(const TCell* cell) {
  if (!cell) return;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].cell != cell) continue;
    entries_[i].cell = nullptr;
    uint32_t& slot = slots_.Slot(NameOf(entries_[i]), NameOfEntry());
    if (slot != i + 1) continue;
    // The next cell of the name that still answers takes the slot.
    for (size_t j = i + 1; j < entries_.size(); ++j)
      if (entries_[j].cell && NameOf(entries_[j]) == NameOf(entries_[i])) {
        slot = static_cast<uint32_t>(j) + 1;
        break;
      }
  }
}

}  // namespace tw::model
