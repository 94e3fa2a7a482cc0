#include "model/report/field_name_index.h"

#include "model/cell.h"
#include "model/defs/dataset.h"

namespace tw::model {

void TFieldNameIndex::Rebuild(const std::vector<TDataCell*>& cells) {
  // The names' text grows once; each name is folded straight into it.
  size_t length = 0;
  for (const TDataCell* cell : cells) length += cell->GetDbFieldName().size();
  names_.resize(length);
  entries_.clear();
  entries_.reserve(cells.size());
  placed_ = false;
  size_t offset = 0;
  for (TDataCell* cell : cells) {
    const std::string& name = cell->GetDbFieldName();
    FoldFieldName(names_.data() + offset, name);
    entries_.push_back({static_cast<uint32_t>(offset), static_cast<uint32_t>(name.size()), cell});
    offset += name.size();
  }
}

void TFieldNameIndex::PlaceNames() const {
  slots_.Reset(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].cell) slots_.Place(i, NameOfEntry());
  placed_ = true;
}

TDataCell* TFieldNameIndex::Find(std::string_view upperName) const {
  if (!placed_) PlaceNames();
  const int entry = slots_.Find(upperName, NameOfEntry());
  return entry < 0 ? nullptr : entries_[static_cast<size_t>(entry)].cell;
}

void TFieldNameIndex::Forget(const TCell* cell) {
  if (!cell) return;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].cell != cell) continue;
    entries_[i].cell = nullptr;
    if (!placed_) continue;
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
