/*
 * Stores each row as an object in a string list under its key and reaches the values through one
 * current index. AddRow, Locate and SetRowIndex move that index, and CurrentRow checks it against
 * the row count at each access. Sorting can move rows while the index keeps its number, so locate
 * the wanted row again after SetSorted.
 */
#include "core/float_planar.h"

#include <vector>

#include "core/exception.h"
#include "platform/vcl/string_list.h"

namespace tw::core {

struct TFloatPlanar::Row : vcl::TObject {
  Row(int tag, int columns) : tag(tag), values(static_cast<size_t>(columns), 0.0L) {}
  int tag;
  std::vector<long double> values;
};

// A negative column count becomes 0, which makes each column index out of range.
TFloatPlanar::TFloatPlanar(int columnCount)
    : rows_(std::make_unique<vcl::TStringList>(true)), columnCount_(columnCount < 0 ? 0 : columnCount) {
  rows_->SetDuplicates(vcl::TDuplicates::dupIgnore);
}

TFloatPlanar::~TFloatPlanar() { Clear(); }

int TFloatPlanar::AddRow(std::string_view key, int tag) {
  // Looking first avoids allocating a row for a key already there. Unsorted mode skips this, so
  // one key can occur in several rows.
  if (rows_->Sorted()) {
    int index = 0;
    if (rows_->Find(key, &index)) {
      current_ = index;
      return index;
    }
  }
  current_ = rows_->AddObject(key, new Row(tag, columnCount_));
  return current_;
}

bool TFloatPlanar::Locate(std::string_view key) {
  int index = rows_->IndexOf(key);
  if (index < 0) return false;
  current_ = index;
  return true;
}

bool TFloatPlanar::SetRowIndex(int index) {
  if (index < 0 || index >= RowCount()) return false;
  current_ = index;
  return true;
}

int TFloatPlanar::RowCount() const { return rows_->Count(); }

TFloatPlanar::Row& TFloatPlanar::CurrentRow() const {
  if (current_ < 0 || current_ >= RowCount()) throw Exception("TFloatPlanar: no current row");
  // The cast holds because AddRow is the only place that puts objects into the list.
  return *static_cast<Row*>(rows_->Objects(current_));
}

const std::string& TFloatPlanar::GetRowKey() const {
  // Called only for its check, which raises before the list is indexed.
  CurrentRow();
  return rows_->Strings(current_);
}

int TFloatPlanar::GetRowTag() const { return CurrentRow().tag; }
void TFloatPlanar::SetRowTag(int tag) { CurrentRow().tag = tag; }

long double TFloatPlanar::GetColValue(int column) const {
  Row& row = CurrentRow();
  if (column < 0 || column >= columnCount_) throw Exception("TFloatPlanar: column out of range");
  return row.values[static_cast<size_t>(column)];
}

void TFloatPlanar::SetColValue(int column, long double value) {
  Row& row = CurrentRow();
  if (column < 0 || column >= columnCount_) throw Exception("TFloatPlanar: column out of range");
  row.values[static_cast<size_t>(column)] = value;
}

bool TFloatPlanar::Sorted() const { return rows_->Sorted(); }
void TFloatPlanar::SetSorted(bool sorted) { rows_->SetSorted(sorted); }
void TFloatPlanar::Clear() { rows_->Clear(); }

}  // namespace tw::core
