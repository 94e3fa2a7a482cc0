#include "model/task/calc/calc_sequence.h"

#include <algorithm>
#include <cstring>

#include "model/task/calc/name_numbers.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

bool LessNoCase(const std::string& a, const std::string& b) {
  return text::AnsiCompareText(a, b) < 0;
}

}  // namespace

bool TExpCell::Reads(const std::string& name) const {
  auto it = std::lower_bound(ReadNames.begin(), ReadNames.end(), name, LessNoCase);
  return it != ReadNames.end() && text::AnsiSameText(*it, name);
}

TExpCalcSequence::TExpCalcSequence() = default;
TExpCalcSequence::~TExpCalcSequence() = default;

TExpCell* TExpCalcSequence::Get(int index) const {
  return index >= 0 && index < Count() ? Entries_[index] : nullptr;
}

TExpCell* TExpCalcSequence::Find(const std::string& name) const {
  return Get(IndexOfName(name));
}

int TExpCalcSequence::IndexOfName(const std::string& name) const {
  EnsureIndex();
  if (IndexSlots_.empty()) return -1;
  const size_t mask = IndexSlots_.size() - 1;
  for (size_t at = NoCaseHash(name) & mask; IndexSlots_[at]; at = (at + 1) & mask)
    if (SameName(Entries_[IndexSlots_[at] - 1]->Name, name)) return IndexSlots_[at] - 1;
  return -1;
}

void TExpCalcSequence::EnsureIndex() const {
  if (IndexValid_) return;
  IndexValid_ = true;
  IndexSlots_.clear();
  Indexed_ = 0;
  for (int i = 0; i < Count(); ++i) IndexEntry(i);
}

void TExpCalcSequence::IndexEntry(int index) const {
  if ((Indexed_ + 1) * 2 > IndexSlots_.size()) {
    // Twice the room; the entries indexed so far go in again in their order.
    size_t size = 16;
    while (size < (Indexed_ + 1) * 4) size *= 2;
    IndexSlots_.assign(size, 0);
    Indexed_ = 0;
    for (int i = 0; i < index; ++i) IndexEntry(i);
  }
  const std::string& name = Entries_[index]->Name;
  const size_t mask = IndexSlots_.size() - 1;
  size_t at = NoCaseHash(name) & mask;
  for (; IndexSlots_[at]; at = (at + 1) & mask)
    if (SameName(Entries_[IndexSlots_[at] - 1]->Name, name)) return;
  IndexSlots_[at] = index + 1;
  ++Indexed_;
}

void SortReadNames(std::vector<std::string>& names, std::vector<int>* companion) {
  // Names in order already (as the builder and stored lines give them) stay as they are.
  bool ordered = true;
  for (size_t i = 1; i < names.size() && ordered; ++i)
    ordered = text::AnsiCompareText(names[i - 1], names[i]) < 0;
  if (ordered) return;
  std::vector<size_t> order(names.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&names](size_t a, size_t b) { return LessNoCase(names[a], names[b]); });
  std::vector<std::string> sorted;
  std::vector<int> items;
  sorted.reserve(names.size());
  for (size_t i : order) {
    if (!sorted.empty() && text::AnsiSameText(sorted.back(), names[i])) continue;
    sorted.push_back(std::move(names[i]));
    if (companion) items.push_back((*companion)[i]);
  }
  names = std::move(sorted);
  if (companion) *companion = std::move(items);
}

TExpCell& TExpCalcSequence::AddEntry(const std::string& name, std::vector<std::string> reads) {
  SortReadNames(reads, nullptr);
  TExpCell& entry = Storage_.emplace_back();
  entry.Name = name;
  entry.ReadNames = std::move(reads);
  entry.Position = Count();
  Entries_.push_back(&entry);
  if (IndexValid_) IndexEntry(entry.Position);
  ReadersValid_ = false;
  return entry;
}

void TExpCalcSequence::Reserve(size_t count) { Entries_.reserve(count); }

void TExpCalcSequence::Clear() {
  Storage_.clear();
  Entries_.clear();
  IndexSlots_.clear();
  IndexValid_ = false;
  NameNumbers_.Clear();
  Named_.clear();
  Readers_.clear();
  ReadersValid_ = false;
}

void TExpCalcSequence::PrepareDependents() const {
  if (!ReadersValid_) MakeReaders();
}

void TExpCalcSequence::MakeReaders() const {
  // Each entry's name and reads numbered, entry by entry (the entries read once, where their
  // names are); then the readers of each number in the order of the entries.
  const size_t count = Entries_.size();
  std::vector<std::string_view> names;
  names.reserve(count * 4);
  std::vector<uint32_t> ends(count);  // of each entry's names
  for (size_t i = 0; i < count; ++i) {
    names.push_back(Entries_[i]->Name);
    for (const std::string& read : Entries_[i]->ReadNames) names.push_back(read);
    ends[i] = static_cast<uint32_t>(names.size());
  }
  std::vector<uint32_t> numbers;
  NameNumbers_.Assign(names, &numbers);
  Named_.assign(NameNumbers_.Count(), TNamed());
  std::vector<uint32_t> named(count);
  for (size_t i = 0, at = 0; i < count; at = ends[i++]) {
    named[i] = numbers[at];
    while (++at < ends[i]) ++Named_[numbers[at]].ReadersEnd;
  }
  for (size_t i = count; i-- > 0;) Named_[named[i]].FirstEntry = static_cast<uint32_t>(i);
  uint32_t from = 0;
  for (TNamed& each : Named_) {
    each.ReadersFrom = from;
    from += each.ReadersEnd;
    each.ReadersEnd = each.ReadersFrom;  // moved on as the readers are placed
  }
  Readers_.resize(names.size() - count);
  for (size_t i = 0, at = 0; i < count; at = ends[i++])
    while (++at < ends[i])
      Readers_[Named_[numbers[at]].ReadersEnd++] = {static_cast<uint32_t>(i), named[i]};
  Walks_ = 0;
  ReadersValid_ = true;
}

int TExpCalcSequence::NumberOf(std::string_view name) const { return NameNumbers_.Find(name); }

std::vector<TExpCalcSequence::TReader> TExpCalcSequence::DependentIndexes(
    const std::string& name, const std::vector<std::string>& known) const {
  // Depth first over the readers, as a walk of the whole order would meet them; a name is
  // taken once (entries of one name in other cases count once).
  if (!ReadersValid_) MakeReaders();
  if (++Walks_ == 0) {  // the marks wrapped round: none counts as this walk's
    for (TNamed& each : Named_) each.TakenIn = 0;
    Walks_ = 1;
  }
  const uint32_t walk = Walks_;
  std::vector<TReader> found;
  const int start = NumberOf(name);
  if (start < 0) return found;
  // A known name that no entry has is read by no entry either: marking it changes nothing.
  for (const std::string& known_name : known)
    if (const int number = NumberOf(known_name); number >= 0) Named_[number].TakenIn = walk;
  struct Frame {
    uint32_t next, end;  // in Readers_
  };
  std::vector<Frame> stack{{Named_[start].ReadersFrom, Named_[start].ReadersEnd}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next >= top.end) {
      stack.pop_back();
      continue;
    }
    const TReader reader = Readers_[top.next++];
    TNamed& named = Named_[reader.Named];
    if (named.TakenIn == walk) continue;
    named.TakenIn = walk;
    found.push_back(reader);
    // The entry is read when the dependents are sorted and used: asked for now.
    __builtin_prefetch(Entries_[reader.Entry]);
    stack.push_back({named.ReadersFrom, named.ReadersEnd});
  }
  return found;
}

void TExpCalcSequence::CollectDependents(const std::string& name,
                                         std::vector<std::string>* out) const {
  for (const TReader& reader : DependentIndexes(name, *out))
    out->push_back(Entries_[reader.Entry]->Name);
}

void TExpCalcSequence::CollectSortedDependentEntries(const std::string& name,
                                                     std::vector<const TExpCell*>* out) const {
  // By the positions of the entries the names find, as SortByPosition orders the names.
  std::vector<std::pair<int, const TExpCell*>> keyed;
  for (const TReader& reader : DependentIndexes(name, {}))
    keyed.emplace_back(Entries_[Named_[reader.Named].FirstEntry]->Position, Entries_[reader.Entry]);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  out->clear();
  out->reserve(keyed.size());
  for (const auto& [position, entry] : keyed) out->push_back(entry);
}

void TExpCalcSequence::CollectSortedDependents(const std::string& name,
                                               std::vector<std::string>* out) const {
  std::vector<const TExpCell*> found;
  CollectSortedDependentEntries(name, &found);
  out->clear();
  for (const TExpCell* entry : found) out->push_back(entry->Name);
}

void TExpCalcSequence::SortByPosition(std::vector<std::string>& names) const {
  std::vector<std::pair<int, std::string>> keyed;
  keyed.reserve(names.size());
  for (std::string& name : names) {
    const TExpCell* entry = Find(name);
    keyed.emplace_back(entry ? entry->Position : -1, std::move(name));
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  names.clear();
  for (auto& [position, name] : keyed) names.push_back(std::move(name));
}

void TExpCalcSequence::SortEntriesByPosition() {
  std::stable_sort(Entries_.begin(), Entries_.end(),
                   [](const auto& a, const auto& b) { return a->Position < b->Position; });
  Reindex();
}

void TExpCalcSequence::Reindex() {
  IndexValid_ = false;
  ReadersValid_ = false;
}

std::string TExpCalcSequence::SaveToText() const {
  std::string text;
  for (int i = 0; i < Count(); ++i) {
    if (i > 0) text += "\r\n";
    text += Entries_[i]->Name;
    text += '=';
    for (size_t r = 0; r < Entries_[i]->ReadNames.size(); ++r) {
      if (r > 0) text += ',';
      text += Entries_[i]->ReadNames[r];
    }
  }
  return text;
}

void TExpCalcSequence::LoadFromText(const std::string& text) {
  Clear();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const size_t eq = line.find('=');
    std::vector<std::string> reads;
    if (eq != std::string::npos) {
      size_t start = eq + 1;
      while (start < line.size()) {
        size_t comma = line.find(',', start);
        if (comma == std::string::npos) comma = line.size();
        if (comma > start) reads.push_back(line.substr(start, comma - start));
        start = comma + 1;
      }
    }
    AddEntry(line.substr(0, eq), std::move(reads));
  }
}

}  // namespace tw::model
