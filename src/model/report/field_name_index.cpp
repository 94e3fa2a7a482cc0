#include "model/report/field_name_index.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "model/cell.h"
#include "model/defs/dataset.h"

namespace tw::model {

namespace {

// The first eight bytes, big-endian and padded with zeros: a smaller number is a smaller name
// as std::string orders them (bytes unsigned, a prefix first); equal numbers need the names.
uint64_t NamePrefix(std::string_view name) {
  static_assert(std::endian::native == std::endian::little);
  uint64_t bytes = 0;
  std::memcpy(&bytes, name.data(), std::min<size_t>(name.size(), 8));
  return __builtin_bswap64(bytes);
}

}  // namespace

void TFieldNameIndex::Rebuild(const std::vector<TDataCell*>& cells) {
  names_.clear();
  entries_.clear();
  entries_.reserve(cells.size());
  names_.reserve(cells.size() * 4);  // most field names are short cell names
  for (TDataCell* cell : cells) {
    const size_t offset = names_.size();
    AppendUpperFieldName(&names_, cell->GetDbFieldName());
    const auto order = static_cast<uint32_t>(entries_.size());
    entries_.push_back({0, static_cast<uint32_t>(offset),
                        static_cast<uint32_t>(names_.size() - offset), order, cell});
  }
  for (Entry& entry : entries_) entry.prefix = NamePrefix(NameOf(entry));
  std::sort(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const int c = NameOf(a).compare(NameOf(b));
    return c != 0 ? c < 0 : a.order < b.order;
  });
}

TDataCell* TFieldNameIndex::Find(std::string_view upperName) const {
  const uint64_t prefix = NamePrefix(upperName);
  auto it = std::lower_bound(entries_.begin(), entries_.end(), upperName,
                             [&](const Entry& entry, std::string_view name) {
                               if (entry.prefix != prefix) return entry.prefix < prefix;
                               return NameOf(entry) < name;
                             });
  return it != entries_.end() && NameOf(*it) == upperName ? it->cell : nullptr;
}

void TFieldNameIndex::Forget(const TCell* cell) {
  std::erase_if(entries_, [cell](const Entry& entry) { return entry.cell == cell; });
}

}  // namespace tw::model
