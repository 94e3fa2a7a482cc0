#pragma once
// A report's data cells by record-set field name, upper-cased, as of the last rebuild: sorted
// by name, equal names in data-cell order, so that a name finds its first cell. The names lie
// back to back in one text (no string per cell), and each entry carries the name's first eight
// bytes as a number, which orders most names without reading the text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw::model {

class TCell;
class TDataCell;

class TFieldNameIndex {
 public:
  void Rebuild(const std::vector<TDataCell*>& cells);
  // The first cell of the name, which is upper case already; nullptr when none has it.
  TDataCell* Find(std::string_view upperName) const;
  void Forget(const TCell* cell);

 private:
  struct Entry {
    uint64_t prefix;
    uint32_t offset, length;
    uint32_t order;  // data-cell position
    TDataCell* cell;
  };
  std::string_view NameOf(const Entry& entry) const {
    return std::string_view(names_).substr(entry.offset, entry.length);
  }

  std::string names_;
  std::vector<Entry> entries_;
};

}  // namespace tw::model
