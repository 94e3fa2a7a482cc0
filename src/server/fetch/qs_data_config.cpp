/*
 * Turns a fetch configuration into request texts. Loading sorts the configured items into groups
 * by data set; building a request then takes one group, asks the filter handler which items apply,
 * and merges their cell mappings into one list. The configuration and the request builder share no
 * state, so the caller passes the group from one to the other.
 */
#include "server/fetch/qs_data_config.h"

#include <algorithm>

#include "core/file_funcs.h"
#include "core/string_map.h"
#include "platform/text/gbk.h"

namespace tw::server {

void TQsItems::Add(std::unique_ptr<TQsItem> item) { Items_.push_back(std::move(item)); }

TQsItem* TQsItems::GetItem(int index) const {
  return index >= 0 && index < Count() ? Items_[index].get() : nullptr;
}

// Destroys the item and moves later ones down by one, so pointers got from GetItem for it become
// invalid.
void TQsItems::Delete(int index) {
  if (index >= 0 && index < Count()) Items_.erase(Items_.begin() + index);
}

void TQsDataConfig::LoadFromText(const std::string& fileName) {
  LoadFromString(core::file2str(fileName));
}

// Nothing is cleared first: a second load appends to the groups already there.
void TQsDataConfig::LoadFromString(const std::string& text) {
  core::TStringMap map("\r\n", "=");
  map.mergeStr(text);
  for (int i = 0; i < map.count(); ++i) {
    const std::string key = map.getValueName(i);
    const size_t dot = key.find('.');
    // Only the first dot counts. "q1.filter" makes item "q1", while "a.b.filter" leaves "b.filter"
    // and is skipped. An item without a filter line is not created, even if it has cells.
    if (dot == std::string::npos || !text::AnsiSameText(key.substr(dot + 1), "filter")) continue;
    auto item = std::make_unique<TQsItem>();
    item->Name = key.substr(0, dot);
    item->Filter = map.getValue(i);
    const std::string dataset = map.getValueDef(item->Name + ".dataset", "");
    if (!dataset.empty()) item->Dataset = dataset;
    item->Cells = map.getValueDef(item->Name + ".cells", "");
    TQsItems* group = FindItems(item->Dataset);
    if (!group) {
      Groups_.emplace_back(item->Dataset, std::make_unique<TQsItems>());
      group = Groups_.back().second.get();
    }
    group->Add(std::move(item));
  }
}

TQsItems* TQsDataConfig::FindItems(const std::string& dataset) const {
  for (const auto& [name, items] : Groups_)
    if (name == dataset) return items.get();
  return nullptr;
}

namespace {

// "L->R" into its two names; false without "->".
bool SplitArrow(const std::string& piece, std::string* left, std::string* right) {
  const size_t arrow = piece.find("->");
  if (arrow == std::string::npos) return false;
  *left = piece.substr(0, arrow);
  *right = piece.substr(arrow + 2);
  return true;
}

}  // namespace

// "A1->B1,A1->B2:A1->C2" gives A1 the names "B1" and "B2:C2". Blanks are not trimmed, so " A1" is
// a different name. Repeated calls add to the same mapping.
void ParseQsMapping(const std::string& cells, TQsMapping* mapping) {
  size_t pos = 0;
  while (pos <= cells.size()) {
    size_t comma = cells.find(',', pos);
    // The last piece ends at the text's end; pos then becomes size + 1, which stops the loop.
    if (comma == std::string::npos) comma = cells.size();
    const std::string piece = cells.substr(pos, comma - pos);
    pos = comma + 1;
    std::string left, right;
    const size_t colon = piece.find(':');
    if (colon == std::string::npos) {
      if (!SplitArrow(piece, &left, &right)) continue;
    } else {
      std::string left2, right2;
      if (!SplitArrow(piece.substr(0, colon), &left, &right) ||
          !SplitArrow(piece.substr(colon + 1), &left2, &right2) || left != left2 ||
          right.empty() || right2.empty())
        continue;
      right += ":" + right2;
    }
    if (left.empty() || right.empty()) continue;
    auto entry = std::find_if(mapping->begin(), mapping->end(),
                              [&left](const auto& e) { return e.first == left; });
    if (entry == mapping->end()) {
      mapping->emplace_back(left, std::vector<std::string>());
      // Looked up anew because the insertion may have moved the vector's storage.
      entry = mapping->end() - 1;
    }
    if (std::find(entry->second.begin(), entry->second.end(), right) == entry->second.end())
      entry->second.push_back(right);
  }
}

bool TQsDataProcess::FilterHolds(const std::string& filter) {
  if (filter.empty()) return true;
  // Starts as false, so a handler that sets nothing rejects the item.
  bool holds = false;
  if (OnFilter) OnFilter(*this, filter, holds);
  return holds;
}

std::string TQsDataProcess::BuildRequest(const std::string& dataset, const TQsItems& items) {
  core::TStringMap request(";", "=");
  request.setValue("dataset", dataset);
  TQsMapping mapping;
  for (int i = 0; i < items.Count(); ++i) {
    const TQsItem* item = items.GetItem(i);
    if (FilterHolds(item->Filter)) ParseQsMapping(item->Cells, &mapping);
  }
  // Without any mapped cell the answer is empty rather than a request holding just the data set
  // name.
  if (mapping.empty()) return {};
  for (const auto& [left, rights] : mapping) {
    std::string joined;
    for (const std::string& right : rights) joined += (joined.empty() ? "" : ",") + right;
    request.setValue(left, joined);
  }
  return request.tostring();
}

}  // namespace tw::server
