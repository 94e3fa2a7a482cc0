#include "model/report/field_name_index.h"

#include "model/cell.h"
#include "model/defs/dataset.h"

namespace tw::model {

void TFieldNameIndex::Rebuild(const std::vector<TDataCell*>& cells) {
  // One pass reads each cell's name once and folds it straight into the names' text, which
  // grows by doubling (most names are short, and the text keeps its room from the last rebuild).
  namesCount_ = FieldNamesCount();
  cells_ = cells;
  entries_.resize(cells.size());
  placed_ = false;
  names_.resize(std::max(names_.capacity(), cells.size() * 4));
  size_t offset = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    const std::string& name = cells[i]->GetDbFieldName();
    if (offset + name.size() > names_.size()) names_.resize(2 * (offset + name.size()));
    FoldFieldName(names_.data() + offset, name);
    entries_[i] = {static_cast<uint32_t>(offset), static_cast<uint32_t>(name.size())};
    offset += name.size();
  }
  names_.resize(offset);
}

bool TFieldNameIndex::Holds(const std::vector<TDataCell*>& cells) const {
  return namesCount_ == FieldNamesCount() && cells == cells_;
}

void TFieldNameIndex::PlaceNames() const {
  slots_.Reset(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i)
    if (cells_[i]) slots_.Place(i, NameOfEntry());
  placed_ = true;
}

TDataCell* TFieldNameIndex::Find(std::string_view upperName) const {
  if (!placed_) PlaceNames();
  const int entry = slots_.Find(upperName, NameOfEntry());
  return entry < 0 ? nullptr : cells_[static_cast<size_t>(entry)];
}

void TFieldNameIndex::Forget(const TCell* cell) {
  if (!cell) return;
  for (size_t i = 0; i < cells_.size(); ++i) {
    if (cells_[i] != cell) continue;
    cells_[i] = nullptr;
    if (!placed_) continue;
    uint32_t& slot = slots_.Slot(NameOf(entries_[i]), NameOfEntry());
    if (slot != i + 1) continue;
    // The next cell of the name that still answers takes the slot.
    for (size_t j = i + 1; j < cells_.size(); ++j)
      if (cells_[j] && NameOf(entries_[j]) == NameOf(entries_[i])) {
        slot = static_cast<uint32_t>(j) + 1;
        break;
      }
  }
}

}  // namespace tw::model
