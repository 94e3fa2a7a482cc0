#pragma once
// TStringList: an ordered list of GBK texts, each with an optional object, with the semantics
// the system relies on: a sorted mode with a duplicates policy, comparison with or without
// regard to case (ASCII letters of single-byte characters only), name=value lines, the text
// form with CR LF line ends, and loading and saving through the path mapping.
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/duplicates.h"
#include "platform/vcl/object.h"

namespace vcl {

class TStream;

class TStringList : public TObject {
 public:
  TStringList() = default;
  // With ownsObjects the list frees the objects of entries it deletes, replaces or clears.
  explicit TStringList(bool ownsObjects) : ownsObjects_(ownsObjects) {}
  ~TStringList() override;
  TStringList(const TStringList&) = delete;
  TStringList& operator=(const TStringList&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }

  // Entries; an index outside 0..Count-1 raises EStringListError "List index out of bounds (%d)".
  const std::string& Strings(int index) const;
  const std::string& operator[](int index) const { return Strings(index); }
  // Replaces a text; raises on a sorted list ("Operation not allowed on sorted list").
  void Put(int index, std::string_view s);
  TObject* Objects(int index) const;
  // Sets an entry's object; an owning list frees the object it replaces.
  void PutObject(int index, TObject* object);

  // Unsorted: appends. Sorted: inserts at the place Find gives; an existing text is ignored
  // (returns its index), raises "String list does not allow duplicates", or is added again,
  // after Duplicates. Returns the index.
  int Add(std::string_view s);
  int AddObject(std::string_view s, TObject* object);
  // Inserts at 0..Count; raises on a sorted list.
  void Insert(int index, std::string_view s);
  void InsertObject(int index, std::string_view s, TObject* object);
  void Delete(int index);
  void Clear();
  // Swaps two entries (with their objects); Move takes one entry to another place.
  void Exchange(int index1, int index2);
  void Move(int curIndex, int newIndex);
  // Appends every entry (text and object) of another list by Add.
  void AddStrings(const TStringList& other);
  // Clear, then AddStrings. Objects are shared, not copied: only one list may own them.
  void Assign(const TStringList& other);

  // Sorted: Find; unsorted: the first equal entry. -1 when absent.
  int IndexOf(std::string_view s) const;
  int IndexOfObject(const TObject* object) const;
  // The first entry whose name (the part before the separator) equals name.
  int IndexOfName(std::string_view name) const;
  // Halving search of a sorted list: true and an equal entry's index (the first equal one when
  // duplicates are accepted), or false and the insertion index.
  bool Find(std::string_view s, int* index) const;

  // Name and value of an entry: the parts before and after the first separator; a line without
  // one has an empty name and an empty value.
  std::string Names(int index) const;
  std::string ValueFromIndex(int index) const;
  // The value of the first entry with that name; empty when absent.
  std::string Values(std::string_view name) const;
  // Sets name=value (appending a line when the name is new); an empty value deletes the line.
  void SetValue(std::string_view name, std::string_view value);
  char NameValueSeparator() const { return nameValueSeparator_; }
  void SetNameValueSeparator(char c) { nameValueSeparator_ = c; }

  bool Sorted() const { return sorted_; }
  // Switching on sorts the list; switching off keeps the order.
  void SetSorted(bool sorted);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates d) { duplicates_ = d; }
  bool CaseSensitive() const { return caseSensitive_; }
  // A sorted list is sorted again by the new comparison.
  void SetCaseSensitive(bool caseSensitive);
  bool OwnsObjects() const { return ownsObjects_; }
  void SetOwnsObjects(bool owns) { ownsObjects_ = owns; }
  void Sort();
  // Sorts with a comparison of (list, index1, index2) -> <0, 0, >0.
  using TStringListSortCompare = int (*)(const TStringList& list, int index1, int index2);
  void CustomSort(TStringListSortCompare compare);
  // The list's own comparison of two texts (<0, 0, >0).
  int CompareStrings(std::string_view a, std::string_view b) const;
  int Capacity() const { return static_cast<int>(items_.capacity()); }
  void SetCapacity(int capacity);

  // Every entry followed by CR LF.
  std::string Text() const;
  // Replaces the entries by the lines of text: CR, LF and CR LF each end a line, a NUL byte ends
  // the text, and a final line end adds no empty entry.
  void SetText(std::string_view text);
  // Entries joined by the delimiter; an entry holding a byte up to blank, the quote or the
  // delimiter is quoted (inner quotes doubled); a single empty entry gives two quotes.
  std::string DelimitedText() const;
  void SetDelimitedText(std::string_view text);
  char Delimiter() const { return delimiter_; }
  void SetDelimiter(char c) { delimiter_ = c; }
  char QuoteChar() const { return quoteChar_; }
  void SetQuoteChar(char c) { quoteChar_ = c; }
  // DelimitedText with "," and a double quote.
  std::string CommaText() const;
  void SetCommaText(std::string_view text);

  // Whole-file text through the path mapping (system path, GBK). Loading a missing file raises
  // EFOpenError; saving replaces the file only once the new one is complete.
  void LoadFromFile(std::string_view fileName);
  void SaveToFile(std::string_view fileName) const;
  // From the stream's position to its end / the text at the stream's position.
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;

 private:
  struct Item {
    std::string text;
    TObject* object = nullptr;
  };
  void CheckIndex(int index) const;
  void InsertItem(int index, std::string_view s, TObject* object);
  void FreeObject(TObject* object) const;
  void SortItems();
  std::string JoinDelimited(char delimiter, char quoteChar) const;
  void SplitDelimited(std::string_view text, char delimiter, char quoteChar);

  std::vector<Item> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  bool ownsObjects_ = false;
  TDuplicates duplicates_ = TDuplicates::dupIgnore;
  char nameValueSeparator_ = '=';
  char delimiter_ = ',';
  char quoteChar_ = '"';
};

}  // namespace vcl
