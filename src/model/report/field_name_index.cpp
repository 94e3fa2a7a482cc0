#include "model/report/field_name_index.h"

#include <algorithm>

#include "model/cell.h"
#include "model/defs/dataset.h"

namespace tw::model {

void TFieldNameIndex::Rebuild(const std::vector<TDataCell*>& cells) {
  // One pass reads each cell's name once and folds it straight into the names' text, which
  // grows by doubling (most names are short, and the text keeps its room from the last rebuild).
  namesCount_ = FieldNamesCount();
  list_ = cells.empty() ? nullptr : &cells;
  forgotten_.clear();
  forgotten_.shrink_to_fit();
  forgottenCount_ = 0;
  ends_.resize(cells.size());
  placed_ = false;
  names_.resize(std::max(names_.capacity(), cells.size() * 4));
  size_t offset = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    const std::string& name = cells[i]->GetDbFieldName();
    if (offset + name.size() > names_.size()) names_.resize(2 * (offset + name.size()));
    FoldFieldName(names_.data() + offset, name);
    offset += name.size();
    ends_[i] = static_cast<uint32_t>(offset);
  }
  names_.resize(offset);
}

bool TFieldNameIndex::Holds(const std::vector<TDataCell*>& cells) const {
  if (namesCount_ != FieldNamesCount() || forgottenCount_ || cells.size() != ends_.size())
    return false;
  return ends_.empty() ||
         (list_->size() == ends_.size() && (list_ == &cells || *list_ == cells));
}

TDataCell* TFieldNameIndex::CellOf(size_t entry) const {
  // Entries before it that were forgotten have left the list.
  size_t position = entry;
  if (forgottenCount_) {
    for (size_t word = 0; word < entry / 64; ++word)
      position -= static_cast<size_t>(__builtin_popcountll(forgotten_[word]));
    if (entry % 64)
      position -= static_cast<size_t>(
          __builtin_popcountll(forgotten_[entry / 64] & ((uint64_t{1} << (entry % 64)) - 1)));
  }
  return list_ && position < list_->size() ? (*list_)[position] : nullptr;
}

void TFieldNameIndex::PlaceNames() const {
  slots_.Reset(ends_.size());
  for (size_t i = 0; i < ends_.size(); ++i)
    if (Answers(i)) slots_.Place(i, NameOfEntry());
  placed_ = true;
}

TDataCell* TFieldNameIndex::Find(std::string_view upperName) const {
  if (!placed_) PlaceNames();
  const int entry = slots_.Find(upperName, NameOfEntry());
  return entry < 0 || !Answers(static_cast<size_t>(entry)) ? nullptr
                                                           : CellOf(static_cast<size_t>(entry));
}

void TFieldNameIndex::Forget(const TCell* cell) {
  if (!cell || !list_) return;
  // The cell's place among the entries that still answer: the list holds those, in order,
  // then cells appended since the rebuild.
  const auto at = std::find(list_->begin(), list_->end(), cell);
  size_t rank = static_cast<size_t>(at - list_->begin());
  if (at == list_->end() || rank >= ends_.size() - forgottenCount_) return;
  size_t i = 0;
  for (;; ++i)
    if (Answers(i) && rank-- == 0) break;
  if (forgotten_.empty()) forgotten_.assign((ends_.size() + 63) / 64, 0);
  forgotten_[i / 64] |= uint64_t{1} << (i % 64);
  ++forgottenCount_;
  if (!placed_) return;
  uint32_t& slot = slots_.Slot(NameOf(i), NameOfEntry());
  if (slot != i + 1) return;
  // The next cell of the name that still answers takes the slot.
  for (size_t j = i + 1; j < ends_.size(); ++j)
    if (Answers(j) && NameOf(j) == NameOf(i)) {
      slot = static_cast<uint32_t>(j) + 1;
      break;
    }
}

}  // namespace tw::model
