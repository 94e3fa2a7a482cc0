#pragma once
// TMemoGrid: named rows of text cells, read from and written to a text with one line per row,
// name=value,value,... ; and the picture file types the system accepts.
#include <memory>
#include <string>
#include <string_view>

#include "platform/vcl/object.h"

namespace vcl {
class TStringList;
}

namespace tw::core {

class TMemoGrid;

class TRow : public vcl::TObject {
 public:
  explicit TRow(TMemoGrid* grid);
  ~TRow() override;
  TMemoGrid* Grid() const { return grid_; }
  // The row's values in order.
  vcl::TStringList& Fields() { return *fields_; }
  const vcl::TStringList& Fields() const { return *fields_; }

 private:
  TMemoGrid* grid_;
  std::unique_ptr<vcl::TStringList> fields_;
};

class TMemoGrid {
 public:
  TMemoGrid();
  ~TMemoGrid();
  TMemoGrid(const TMemoGrid&) = delete;
  TMemoGrid& operator=(const TMemoGrid&) = delete;

  // Adds the name with a new empty row; in a sorted grid an existing name is not added again
  // and its index is answered.
  int AddRow(std::string_view name);
  void Clear();
  // Clear, then every row of other in order with a copy of its values.
  void Assign(const TMemoGrid& other);
  // Loads name=value,value,... lines (CR LF separated). Names compare without regard to case
  // and a repeated name keeps its last line; sorted false keeps the order of the text, true
  // gives the rows in name order. Values are cut at every "," (a trailing "," adds nothing).
  void LoadFromText(std::string_view text, bool sorted);
  // The rows as name=values lines joined by CR LF; a value holding CR LF or "=" or starting
  // with a double quote is quoted, and a repeated name replaces its earlier line's value.
  std::string GetText() const;
  int RowCount() const;
  const std::string& GetRowName(int index) const;
  TRow* GetRow(int index) const;
  // Index of the name without regard to case; -1 when absent.
  int IndexOfRow(std::string_view name) const;
  void SetSorted(bool sorted);

 private:
  std::unique_ptr<vcl::TStringList> names_;
};

// The eleven common picture extensions (.bmp, .jpg, .jpeg, .gif, .png, .tif, .tiff, .ico, .dib,
// .jpe, .jfif), each after "*" when withStar, joined by the separator.
std::string ImageFilterText(bool withStar, std::string_view separator);
// All twenty picture extensions joined by ",".
std::string ImageExtensionList();

}  // namespace tw::core
