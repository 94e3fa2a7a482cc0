/*
 * Keeps texts with optional object pointers in one vector, and builds searching, sorting,
 * name=value lines and delimited or line-based text on it. AddStrings, SetText and the delimited
 * setters fill the list through AddObject, so the sorted flag and duplicates policy decide what is
 * kept and where. Find relies on the order CompareStrings gives. FreeObject looks at ownsObjects_
 * at the time of the call to decide whether a dropped object is deleted.
 */
#include "platform/vcl/string_list.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/text/gbk.h"
#include "platform/vcl/errors.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/stream.h"

namespace vcl {
namespace {

[[noreturn]] void RaiseIndexError(int index) {
  throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

[[noreturn]] void RaiseSortedError() {
  throw EStringListError("Operation not allowed on sorted list");
}

// Position of the first separator outside double-byte characters, npos when none.
size_t SeparatorPos(std::string_view s, char separator) {
  // The second byte of a GBK character can equal an ASCII character such as '|' (0x7C), so the
  // scan steps over whole characters and accepts a match of length 1 only.
  for (size_t i = 0; i < s.size(); i += text::CharLengthAt(s, i))
    if (s[i] == separator && text::CharLengthAt(s, i) == 1) return i;
  return std::string_view::npos;
}

int CompareBytes(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  // memcmp must not get a null pointer, which an empty view may hold. When the common length is
  // equal, the shorter text comes first: "ab" before "abc".
  int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace

TStringList::~TStringList() { Clear(); }

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) RaiseIndexError(index);
}

void TStringList::FreeObject(TObject* object) const {
  if (ownsObjects_) std::unique_ptr<TObject> freed(object);
}

const std::string& TStringList::Strings(int index) const {
  CheckIndex(index);
  return items_[index].text;
}

void TStringList::Put(int index, std::string_view s) {
  if (sorted_) RaiseSortedError();
  CheckIndex(index);
  items_[index].text = std::string(s);
}

TObject* TStringList::Objects(int index) const {
  CheckIndex(index);
  return items_[index].object;
}

void TStringList::PutObject(int index, TObject* object) {
  CheckIndex(index);
  TObject* old = items_[index].object;
  items_[index].object = object;
  // Setting the same object again must not free it, since the entry still points to it.
  if (old != object) FreeObject(old);
}

int TStringList::Add(std::string_view s) { return AddObject(s, nullptr); }

int TStringList::AddObject(std::string_view s, TObject* object) {
  int index = Count();
  // Find sets index either way: to an equal entry or to the place for a new one. Under dupAccept
  // it is the first equal entry, so a new duplicate goes in front of the older ones.
  if (sorted_ && Find(s, &index)) {
    if (duplicates_ == TDuplicates::dupIgnore) {
      // The entry stays as it is; an object handed to an owning list must not leak.
      if (object != items_[index].object) FreeObject(object);
      return index;
    }
    if (duplicates_ == TDuplicates::dupError) {
      FreeObject(object);
      throw EStringListError("String list does not allow duplicates");
    }
  }
  InsertItem(index, s, object);
  return index;
}

void TStringList::Insert(int index, std::string_view s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, std::string_view s, TObject* object) {
  if (sorted_) RaiseSortedError();
  if (index < 0 || index > Count()) RaiseIndexError(index);
  InsertItem(index, s, object);
}

// Checks neither index nor sorting; callers pass a place in 0..Count. The text is copied before
// the vector changes, so s may view an entry of this list.
void TStringList::InsertItem(int index, std::string_view s, TObject* object) {
  items_.insert(items_.begin() + index, Item{std::string(s), object});
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  TObject* object = items_[index].object;
  items_.erase(items_.begin() + index);
  // Freed after the erase, so a destructor that looks at the list no longer finds the entry.
  FreeObject(object);
}

void TStringList::Clear() {
  std::vector<Item> old;
  old.swap(items_);
  for (Item& item : old) FreeObject(item.object);
}

void TStringList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  std::swap(items_[index1], items_[index2]);
}

void TStringList::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  if (sorted_) RaiseSortedError();
  Item item = std::move(items_[curIndex]);
  items_.erase(items_.begin() + curIndex);
  // newIndex counts in the list without the moved entry: Move(0, 2) on A B C D leaves B C D, then
  // gives B C A D.
  items_.insert(items_.begin() + newIndex, std::move(item));
}

void TStringList::AddStrings(const TStringList& other) {
  if (&other == this) return;
  for (const Item& item : other.items_) AddObject(item.text, item.object);
}

void TStringList::Assign(const TStringList& other) {
  // Clear would empty the source too. The sorting, duplicates and separator settings are not taken
  // over.
  if (&other == this) return;
  Clear();
  AddStrings(other);
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
  if (caseSensitive_) return CompareBytes(a, b);
  int c = text::AnsiCompareText(a, b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Needs the entries in CompareStrings order and does not check it. Looking for "b" in a b b c
// starts at mid 1, an equal entry: under dupAccept the search goes on to the left and ends with lo
// 1, the first equal one; otherwise lo = mid ends the loop at once. Looking for "bb" in a b c goes
// to mid 1, then 2, and ends with lo 2, the place to insert.
bool TStringList::Find(std::string_view s, int* index) const {
  bool found = false;
  int lo = 0;
  int hi = Count() - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = CompareStrings(items_[mid].text, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        if (duplicates_ != TDuplicates::dupAccept) lo = mid;
      }
    }
  }
  if (index) *index = lo;
  return found;
}

int TStringList::IndexOf(std::string_view s) const {
  if (sorted_) {
    int index = -1;
    return Find(s, &index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(items_[i].text, s) == 0) return i;
  return -1;
}

int TStringList::IndexOfObject(const TObject* object) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[i].object == object) return i;
  return -1;
}

int TStringList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& line = items_[i].text;
    size_t p = SeparatorPos(line, nameValueSeparator_);
    if (p != std::string_view::npos && CompareStrings(std::string_view(line).substr(0, p), name) == 0)
      return i;
  }
  return -1;
}

std::string TStringList::Names(int index) const {
  const std::string& line = Strings(index);
  size_t p = SeparatorPos(line, nameValueSeparator_);
  return p == std::string::npos ? std::string() : line.substr(0, p);
}

std::string TStringList::ValueFromIndex(int index) const {
  const std::string& line = Strings(index);
  size_t p = SeparatorPos(line, nameValueSeparator_);
  return p == std::string::npos ? std::string() : line.substr(p + 1);
}

std::string TStringList::Values(std::string_view name) const {
  int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValue(std::string_view name, std::string_view value) {
  int i = IndexOfName(name);
  std::string line = std::string(name) + nameValueSeparator_ + std::string(value);
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  if (i < 0) {
    Add(line);
  } else if (sorted_) {
    // A sorted list cannot be written in place: the entry moves to the new text's place and
    // keeps its object.
    TObject* object = items_[i].object;
    // Erased directly, since Delete would free the object in an owning list. InsertItem is used
    // because AddObject could drop or refuse the line under the duplicates policy.
    items_.erase(items_.begin() + i);
    int at = 0;
    Find(line, &at);
    InsertItem(at, line, object);
  } else {
    items_[i].text = line;
  }
}

void TStringList::SortItems() {
  std::stable_sort(items_.begin(), items_.end(), [this](const Item& a, const Item& b) {
    return CompareStrings(a.text, b.text) < 0;
  });
}

void TStringList::SetSorted(bool sorted) {
  if (sorted && !sorted_) SortItems();
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
  if (caseSensitive == caseSensitive_) return;
  caseSensitive_ = caseSensitive;
  // Find would go wrong in the old order: by bytes "B" comes before "a", without regard to case
  // after it.
  if (sorted_) SortItems();
}

void TStringList::Sort() { SortItems(); }

void TStringList::CustomSort(TStringListSortCompare compare) {
  // Compare by index as callers expect: sort a permutation, then apply it.
  std::vector<int> order(items_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return compare(*this, a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(items_.size());
  // order[k] is the old index of the entry for place k: 2, 0, 1 puts the third entry first.
  // Entries move only after the sort has ended, because compare reads them by index.
  for (int i : order) sorted.push_back(std::move(items_[i]));
  items_.swap(sorted);
}

void TStringList::SetCapacity(int capacity) {
  if (capacity < Count()) throw EStringListError("List capacity out of bounds (" +
                                                 std::to_string(capacity) + ")");
  items_.reserve(static_cast<size_t>(capacity));
}

std::string TStringList::Text() const {
  std::string out;
  size_t total = 0;
  for (const Item& item : items_) total += item.text.size() + 2;
  out.reserve(total);
  for (const Item& item : items_) {
    out += item.text;
    out += "\r\n";
  }
  return out;
}

void TStringList::SetText(std::string_view text) {
  Clear();
  size_t i = 0;
  size_t n = text.size();
  while (i < n && text[i] != '\0') {
    size_t start = i;
    while (i < n && text[i] != '\0' && text[i] != '\r' && text[i] != '\n') ++i;
    Add(text.substr(start, i - start));
    // Taking an LF right after a CR makes CR LF one end: "a\r\n\nb" gives "a", "" and "b".
    if (i < n && text[i] == '\r') ++i;
    if (i < n && text[i] == '\n') ++i;
  }
}

std::string TStringList::DelimitedText() const { return JoinDelimited(delimiter_, quoteChar_); }

void TStringList::SetDelimitedText(std::string_view text) {
  SplitDelimited(text, delimiter_, quoteChar_);
}

std::string TStringList::CommaText() const { return JoinDelimited(',', '"'); }

void TStringList::SetCommaText(std::string_view text) { SplitDelimited(text, ',', '"'); }

std::string TStringList::JoinDelimited(char delimiter, char quote) const {
  // An empty result would be read back as no entries at all; two empty entries need no quotes, as
  // "," reads back as two.
  if (Count() == 1 && items_[0].text.empty()) return std::string(2, quote);
  std::string out;
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = items_[i].text;
    bool needsQuotes = false;
    // Compared unsigned: as signed chars, GBK bytes from 0x80 up would fall below blank and force
    // quotes.
    for (unsigned char c : s)
      if (c <= ' ' || c == static_cast<unsigned char>(quote) ||
          c == static_cast<unsigned char>(delimiter)) {
        needsQuotes = true;
        break;
      }
    if (i > 0) out += delimiter;
    if (!needsQuotes) {
      out += s;
      continue;
    }
    out += quote;
    for (char c : s) {
      if (c == quote) out += quote;
      out += c;
    }
    out += quote;
  }
  return out;
}

// Blanks separate pieces as the delimiter does: "a b" gives two entries. With a comma and double
// quotes, the text a, "b c", gives the entries a, b c and an empty one. A quote has its special
// meaning only at the start of a piece.
void TStringList::SplitDelimited(std::string_view text, char delimiter, char quote) {
  Clear();
  size_t n = text.size();
  size_t i = 0;
  auto isBlank = [&](size_t k) {
    unsigned char c = static_cast<unsigned char>(text[k]);
    return c >= 1 && c <= ' ';
  };
  while (i < n && isBlank(i)) ++i;
  while (i < n && text[i] != '\0') {
    std::string piece;
    if (text[i] == quote) {
      // A quoted piece: doubled quotes stand for one; an unclosed piece runs to the end.
      ++i;
      while (i < n) {
        if (text[i] == quote) {
          if (i + 1 < n && text[i + 1] == quote) {
            piece += quote;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        piece += text[i++];
      }
    } else {
      size_t start = i;
      while (i < n && static_cast<unsigned char>(text[i]) > ' ' && text[i] != delimiter) ++i;
      piece = std::string(text.substr(start, i - start));
    }
    Add(piece);
    while (i < n && isBlank(i)) ++i;
    if (i < n && text[i] == delimiter) {
      // The loop stops after a final delimiter, so the empty entry behind it is added here.
      if (i + 1 >= n || text[i + 1] == '\0') Add("");
      ++i;
      while (i < n && isBlank(i)) ++i;
    }
  }
}

// The file is read before SetText clears the list, so a raise from the read leaves the old
// entries.
void TStringList::LoadFromFile(std::string_view fileName) { SetText(ReadFileBytes(fileName)); }

void TStringList::SaveToFile(std::string_view fileName) const {
  WriteFileBytes(fileName, Text());
}

void TStringList::LoadFromStream(TStream& stream) {
  int64_t rest = stream.Size() - stream.Position();
  std::string bytes;
  if (rest > 0) {
    bytes.resize(static_cast<size_t>(rest));
    // Cuts off the unfilled part when the stream gave less than its size promised.
    bytes.resize(static_cast<size_t>(stream.ReadAll(bytes.data(), rest)));
  }
  SetText(bytes);
}

void TStringList::SaveToStream(TStream& stream) const {
  std::string bytes = Text();
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

}  // namespace vcl
