#pragma once
// The data-fetch configuration the server hands out for a configured fetch: items grouped by
// data set, each with a filter formula and a cell mapping, and the builder of one data request
// per data set (TQsDataProcess).
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tw::server {

struct TQsItem {
  std::string Name;
  std::string Filter;  // a formula; empty: always
  std::string Dataset = "main";
  std::string Cells;  // the mapping text
};

// The items of one data set, in the order they were added; owns them.
class TQsItems {
 public:
  void Add(std::unique_ptr<TQsItem> item);
  int Count() const { return static_cast<int>(Items_.size()); }
  // The item at an index; none outside.
  TQsItem* GetItem(int index) const;
  void Delete(int index);
  void Clear() { Items_.clear(); }

 private:
  std::vector<std::unique_ptr<TQsItem>> Items_;
};

class TQsDataConfig {
 public:
  // Reads the configuration file (name=value lines): every name whose text after its first
  // "." is "filter" (any case) makes an item named by the text before that "."; its
  // ".dataset" ("main" when empty) and ".cells" follow. Items go to their data set's group, made
  // on first need, in the names' sorted order. A missing file raises its reader's error.
  void LoadFromText(const std::string& fileName);
  // The same from the configuration's text.
  void LoadFromString(const std::string& text);
  int Count() const { return static_cast<int>(Groups_.size()); }
  const std::string& GetDatasetName(int index) const { return Groups_.at(index).first; }
  TQsItems& GetItems(int index) const { return *Groups_.at(index).second; }
  // The group of exactly that name; none.
  TQsItems* FindItems(const std::string& dataset) const;

 private:
  std::vector<std::pair<std::string, std::unique_ptr<TQsItems>>> Groups_;
};

// One mapped cell: the left name and its right names in first-appearance order.
using TQsMapping = std::vector<std::pair<std::string, std::vector<std::string>>>;
// Adds the pieces of a mapping text ("L->R" pieces joined by ","; "L->R1:L->R2" maps L to
// "R1:R2"; pieces without "->", with an empty side, or whose halves name different left names
// are left out) to the mapping; a right name is listed once per left name.
void ParseQsMapping(const std::string& cells, TQsMapping* mapping);

class TQsDataProcess {
 public:
  // sender, filter text, out: the filter holds.
  using FilterHandler = std::function<void(TQsDataProcess& sender, const std::string& filter,
                                           bool& holds)>;

  // True for an empty filter; else the handler's answer (false without a handler).
  bool FilterHolds(const std::string& filter);
  // "dataset" and one pair per left name of the items whose filter holds (right names joined
  // by ","), written as a ";"-joined text in sorted name order; '' when no item maps a cell.
  std::string BuildRequest(const std::string& dataset, const TQsItems& items);

  FilterHandler OnFilter;
};

}  // namespace tw::server
