#pragma once
// TFloatPlanar: a small table of extended-precision rows addressed by a text key. Each row has
// a key, an integer tag and a fixed number of values; all value access goes through the
// current row. Keys compare without regard to case.
#include <memory>
#include <string>
#include <string_view>

namespace vcl {
class TStringList;
}

namespace tw::core {

class TFloatPlanar {
 public:
  explicit TFloatPlanar(int columnCount);
  ~TFloatPlanar();
  TFloatPlanar(const TFloatPlanar&) = delete;
  TFloatPlanar& operator=(const TFloatPlanar&) = delete;

  // Adds a row with the tag and zero values (at its sorted place in sorted mode) and makes it
  // current; answers its index. In sorted mode an existing key adds nothing: its row becomes
  // current and its index is answered.
  int AddRow(std::string_view key, int tag);
  // Makes the key's row current; false (current row unchanged) when absent.
  bool Locate(std::string_view key);
  // Makes a row current; false and no change outside 0..RowCount-1.
  bool SetRowIndex(int index);
  int RowIndex() const { return current_; }
  int RowCount() const;
  int ColCount() const { return columnCount_; }

  // Key and tag of the current row. Without a current row (empty table) these and the value
  // accessors raise Exception, as do column indexes outside 0..ColCount-1.
  const std::string& GetRowKey() const;
  int GetRowTag() const;
  void SetRowTag(int tag);
  long double GetColValue(int column) const;
  void SetColValue(int column, long double value);

  bool Sorted() const;
  // Switching on sorts the rows by key.
  void SetSorted(bool sorted);
  // Frees all rows; the current index stays as it was.
  void Clear();

 private:
  struct Row;
  Row& CurrentRow() const;

  std::unique_ptr<vcl::TStringList> rows_;
  int columnCount_;
  int current_ = 0;
};

}  // namespace tw::core
