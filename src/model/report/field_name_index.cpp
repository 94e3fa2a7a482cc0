#include "model/report/field_name_index.h"

#include "model/cell.h"
#include "model/defs/dataset.h"

namespace tw::model {

void TFieldNameIndex::Rebuild(const std::vector<TDataCell*>& cells) {
  // Each cell's name is read once; the names' text grows once and each name is folded straight
  // into it.
  namesCount_ = FieldNamesCount();
  std::vector<const std::string*> cellNames(cells.size());
  size_t length = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    cellNames[i] = &cells[i]->GetDbFieldName();
    length += cellNames[i]->size();
  }
  names_.resize(length);
  entries_.clear();
  entries_.reserve(cells.size());
  placed_ = false;
  size_t offset = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    const std::string& name = *cellNames[i];
    FoldFieldName(names_.data() + offset, name);
    entries_.push_back({static_cast<uint32_t>(offset), static_cast<uint32_t>(name.size()), cells[i]});
    offset += name.size();
  }
}

bool TFieldNameIndex::Holds(const std::vector<TDataCell*>& cells) const {
  if (cells.size() != entries_.size() || namesCount_ != FieldNamesCount()) return false;
  for (size_t i = 0; i < cells.size(); ++i)
    if (entries_[i].cell != cells[i]) return false;
  return true;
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
