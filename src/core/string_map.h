#pragma once
// TStringMap: names to text values, sorted by name (case-insensitive for ASCII letters), that
// reads and writes the key=value item syntax with the separators chosen at creation, loads and
// saves itself, and merges other maps.
//
// A map made with sync guards every operation (also count, getValueName and getValue) with its
// own re-entrant lock, so a worker job and the user-interface thread can share it. Walking a
// shared map by index still needs an outside agreement: the map may change between two calls.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {
class TStream;
}

namespace tw::core {

class TCriticalSection;

class TStringMap {
 public:
  // An empty sorted map with item separator ssep (not empty) and pair separator sequal.
  TStringMap(std::string_view ssep, std::string_view sequal, bool sync = false);
  ~TStringMap();
  TStringMap(const TStringMap&) = delete;
  TStringMap& operator=(const TStringMap&) = delete;

  void clear();
  bool exists(std::string_view name) const;
  int count() const;
  // Name and value at an index (sorted order); raises vcl::EStringListError
  // "List index out of bounds (i)" outside 0..count-1.
  std::string getValueName(int index) const;
  std::string getValue(int index) const;
  // The value, or def when the name is absent.
  std::string getValueDef(std::string_view name, std::string_view def) const;
  // The value as a whole integer; def when absent or not an integer.
  int getInt(std::string_view name, int def) const;
  // The value as a float; def when absent or not a number.
  long double getFlt(std::string_view name, long double def) const;
  // "true" / "false" ignoring case; def for anything else and an absent name.
  bool getBool(std::string_view name, bool def) const;

  // Stores value under name (added when new) and returns the previous value ('' when new).
  // An empty name does nothing and returns ''. Sets modified.
  std::string setValue(std::string_view name, std::string_view value);
  // Stores the decimal text; returns the previous value as an integer (0 when none).
  int setInt(std::string_view name, int value);
  // Stores FloatToPlainText(18, value); returns the previous value as a float (0 when none).
  long double setFlt(std::string_view name, long double value);
  // Stores "true" or "false"; returns true exactly when the previous value was "true".
  bool setbool(std::string_view name, bool value);
  // Deletes name and returns its value; '' (and nothing changes) when absent.
  std::string remove(std::string_view name);

  // Names a reader asks for together (at most 32, no two alike as the map compares names),
  // sorted once as the map sorts them.
  class NameList {
   public:
    NameList(std::initializer_list<std::string_view> names);

   private:
    friend class TStringMap;
    std::string_view names_[32];
    uint8_t order_[32];  // the list's positions in the map's order
    size_t count_ = 0;
  };
  // indexes[k] := the index of names' k-th name (-1 when absent), as exists and getValueDef
  // find each: a sorted map is walked once. An index stays valid until the map changes.
  void findEach(const NameList& names, int* indexes) const;
  // The value at an index from findEach, not copied.
  const std::string& valueAt(int index) const;

  struct Pair {
    std::string name;
    std::string value;
  };
  // The key=value items of text in order, repeated names included. Never raises: a missing
  // pair separator ends parsing.
  std::vector<Pair> parseItems(std::string_view text) const;
  // Sets every item of parseItems(text) in one pass: the same result as setValue item by item
  // (the last occurrence of a name wins, a new name keeps its first spelling), in time linear
  // in the items (plus sorting the new names).
  void mergeStr(std::string_view text);
  // Sets every pair of other here.
  void merge(const TStringMap& other);
  // All pairs in list order; a value holding ssep or a double quote is quoted.
  std::string tostring() const;

  // Merges the bytes from the stream's position to its end, then clears modified.
  void loadFromStream(vcl::TStream& stream);
  // Writes tostring(); nothing for an empty map.
  void saveToStream(vcl::TStream& stream) const;
  // Through the path mapping; a missing file raises vcl::EFOpenError.
  void loadFromFile(std::string_view fileName);
  // Replaces the file only once the new one is complete (an empty map gives an empty file).
  void saveToFile(std::string_view fileName) const;

  // Off keeps the current order, appends new names and searches one by one; on sorts.
  void SetSorted(bool sorted);
  bool sorted() const;

  // Changes since creation or the last loadFromStream.
  bool modified() const;
  void setModified(bool modified);
  const std::string& ssep() const { return ssep_; }
  const std::string& sequal() const { return sequal_; }

 private:
  class Guard;

  // Index of name, or -1; *insertAt gets the place a new name goes.
  int Find(std::string_view name, size_t* insertAt) const;
  std::string SetLocked(std::string_view name, std::string_view value);
  // Sets the items in order, as SetLocked would one by one.
  void SetAllLocked(std::vector<Pair> items);
  void SetAllSorted(std::vector<Pair> items);
  void SetAllUnsorted(std::vector<Pair> items);
  const Pair& At(int index) const;

  std::string ssep_;
  std::string sequal_;
  std::unique_ptr<TCriticalSection> lock_;
  std::vector<Pair> pairs_;
  bool sorted_ = true;
  bool modified_ = false;
};

}  // namespace tw::core
