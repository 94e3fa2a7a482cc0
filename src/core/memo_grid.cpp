/*
 * Keeps named rows of text cells in one string list: an entry's text is the row name, its object
 * the TRow with the cells. Rows are created in AddRow alone; Assign and LoadFromText clear the
 * list, refill it through AddRow and write the cells at the index it returns. GetText joins them
 * back into lines. Two free functions build extension texts from fixed tables.
 */
#include "core/memo_grid.h"

#include <array>
#include <vector>

#include "core/key_value.h"
#include "core/string_map.h"
#include "platform/vcl/string_list.h"

namespace tw::core {
namespace {

// The size must match the entries: a larger one leaves null pointers, which ImageExtensionList
// would append.
constexpr std::array<const char*, 20> kImageExtensions = {
    ".bmp", ".dib", ".jpg", ".jpeg", ".jpe", ".jfif", ".ico", ".gif", ".png", ".tif",
    ".tiff", ".pcx", ".psd", ".ras", ".sgi", ".tga", ".wmf", ".emf", ".raw", ".exif"};
constexpr std::array<const char*, 11> kFilterExtensions = {
    ".bmp", ".jpg", ".jpeg", ".gif", ".png", ".tif", ".tiff", ".ico", ".dib", ".jpe", ".jfif"};

std::string Join(const vcl::TStringList& list, std::string_view sep) {
  std::string out;
  for (int i = 0; i < list.Count(); ++i) {
    if (i > 0) out += sep;
    out += list[i];
  }
  return out;
}

}  // namespace

TRow::TRow(TMemoGrid* grid) : grid_(grid), fields_(std::make_unique<vcl::TStringList>()) {}
// Defined here because unique_ptr needs the complete TStringList to delete it, and the header only
// forward-declares it.
TRow::~TRow() = default;

TMemoGrid::TMemoGrid() : names_(std::make_unique<vcl::TStringList>(true)) {}
TMemoGrid::~TMemoGrid() = default;

int TMemoGrid::AddRow(std::string_view name) {
  int index = names_->Add(name);
  // A name already present in a sorted list comes back with its row attached, so its cells are
  // kept.
  if (!names_->Objects(index)) names_->PutObject(index, new TRow(this));
  return index;
}

void TMemoGrid::Clear() { names_->Clear(); }

void TMemoGrid::Assign(const TMemoGrid& other) {
  // Without this, Clear would empty the source before it is copied.
  if (&other == this) return;
  Clear();
  for (int i = 0; i < other.RowCount(); ++i) {
    // In a sorted grid the returned index can differ from i.
    int index = AddRow(other.GetRowName(i));
    GetRow(index)->Fields().Assign(other.GetRow(i)->Fields());
  }
}

void TMemoGrid::LoadFromText(std::string_view text, bool sorted) {
  Clear();
  TStringMap map("\r\n", "=", false);
  if (!sorted) map.SetSorted(false);
  map.mergeStr(text);
  for (int i = 0; i < map.count(); ++i) {
    int index = AddRow(map.getValueName(i));
    std::vector<std::string> pieces;
    CutStrToList(map.getValue(i), ",", &pieces);
    vcl::TStringList& fields = GetRow(index)->Fields();
    for (const std::string& piece : pieces) fields.Add(piece);
  }
}

std::string TMemoGrid::GetText() const {
  std::string text;
  for (int i = 0; i < RowCount(); ++i)
    setValue(&text, GetRowName(i), Join(GetRow(i)->Fields(), ","), "\r\n", "=");
  return text;
}

int TMemoGrid::RowCount() const { return names_->Count(); }

const std::string& TMemoGrid::GetRowName(int index) const { return names_->Strings(index); }

// The cast holds because AddRow stores nothing but TRow objects.
TRow* TMemoGrid::GetRow(int index) const { return static_cast<TRow*>(names_->Objects(index)); }

int TMemoGrid::IndexOfRow(std::string_view name) const { return names_->IndexOf(name); }

void TMemoGrid::SetSorted(bool sorted) { names_->SetSorted(sorted); }

std::string ImageFilterText(bool withStar, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < kFilterExtensions.size(); ++i) {
    if (i > 0) out += separator;
    if (withStar) out += '*';
    out += kFilterExtensions[i];
  }
  return out;
}

std::string ImageExtensionList() {
  std::string out;
  for (size_t i = 0; i < kImageExtensions.size(); ++i) {
    if (i > 0) out += ',';
    out += kImageExtensions[i];
  }
  return out;
}

}  // namespace tw::core
