#include "model/task/calc/calc_sequence.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "model/task/calc/calc_sequence_order_memory.h"
#include "model/task/calc/name_numbers.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

bool LessNoCase(std::string_view a, std::string_view b) {
  return text::AnsiCompareText(a, b) < 0;
}

}  // namespace

bool TExpCell::Reads(std::string_view name) const {
  const TKeptName* const end = ReadList() + ReadCount_;
  const TKeptName* const at = std::lower_bound(
      ReadList(), end, name, [](TKeptName read, std::string_view n) { return LessNoCase(read.View(), n); });
  return at != end && text::AnsiSameText(at->View(), name);
}

TExpCalcSequence::TExpCalcSequence() = default;
TExpCalcSequence::~TExpCalcSequence() { Clear(); }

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
  const std::string_view name = Entries_[index]->Name;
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
  std::vector<TKeptName> kept;
  kept.reserve(reads.size());
  for (const std::string& read : reads) kept.push_back(KeepName(read));
  return AddKeptEntry(name, kept);
}

TKeptName TExpCalcSequence::KeepName(std::string_view name) {
  const auto size = static_cast<uint32_t>(name.size());
  char* const at = static_cast<char*>(Storage_.allocate(sizeof size + name.size(), 1));
  std::memcpy(at, &size, sizeof size);
  std::memcpy(at + sizeof size, name.data(), name.size());
  return TKeptName(at);
}

TExpCell& TExpCalcSequence::AddKeptEntry(TKeptName name, std::span<const TKeptName> reads) {
  static_assert(sizeof(TExpCell) % alignof(TKeptName) == 0, "the reads follow the entry");
  void* const block =
      Storage_.allocate(sizeof(TExpCell) + reads.size_bytes(), alignof(TExpCell));
  Entries_.push_back(new (block) TExpCell());
  TExpCell& entry = *Entries_.back();
  entry.Name = name;
  std::copy(reads.begin(), reads.end(), reinterpret_cast<TKeptName*>(&entry + 1));
  entry.ReadCount_ = static_cast<uint32_t>(reads.size());
  entry.Position = Count() - 1;
  if (IndexValid_) IndexEntry(entry.Position);
  ReadersValid_ = false;
  return entry;
}

void TExpCalcSequence::Reserve(size_t count, size_t reads, size_t nameBytes) {
  Storage_.Reserve(count * (sizeof(TExpCell*) + sizeof(TExpCell)) +
                   reads * (sizeof(TKeptName) + sizeof(uint32_t)) + nameBytes);
  Entries_.reserve(count);
}

void TExpCalcSequence::Clear() {
  for (TExpCell* entry : Entries_) entry->~TExpCell();
  GiveBackRoom(Entries_);
  Storage_.Rewind({});
  IndexSlots_.clear();
  IndexValid_ = false;
  NameNumbers_.Clear();
  Walked_.clear();
  Named_.clear();
  Readers_.clear();
  ReadersValid_ = false;
}

void TExpCalcSequence::PrepareDependents() const {
  if (!ReadersValid_) MakeReaders();
}

void TExpCalcSequence::MakeReaders() const {
  // Each entry's name and reads numbered, entry by entry (the entries read once, where their
  // names are).
  const size_t count = Entries_.size();
  // The working lists in the order build's scratch memory; the tables kept are not grown
  // while it is held.
  const TOrderScratch scratch;
  std::pmr::memory_resource* const memory = scratch.Resource();
  size_t nameCount = count;
  for (const TExpCell* entry : Entries_) nameCount += entry->ReadCount();
  // The tables made before are given up whole, and their room taken from the front again.
  NameNumbers_.Release();
  GiveBackRoom(Named_);
  GiveBackRoom(Readers_);
  TableRoom_.Rewind({});
  // About the bytes the tables take per name.
  TableRoom_.Reserve(nameCount * 48);
  scratch.Reserve(nameCount * 64);  // about what the numbering works with at most
  std::pmr::vector<std::string_view> names(memory);
  names.reserve(nameCount);
  std::pmr::vector<uint32_t> ends(count, memory);  // of each entry's names
  std::pmr::vector<int> positions(count, memory);
  for (size_t i = 0; i < count; ++i) {
    positions[i] = Entries_[i]->Position;
    names.push_back(Entries_[i]->Name);
    for (size_t r = 0; r < Entries_[i]->ReadCount(); ++r) names.push_back(Entries_[i]->ReadName(r));
    ends[i] = static_cast<uint32_t>(names.size());
  }
  std::pmr::vector<uint32_t> numbers(names.size(), memory);
  NameNumbers_.Assign(names, numbers);
  const uint32_t numberCount = NameNumbers_.Count();
  // The numbering's working room goes back before the tables are made, but for about what
  // the lists below take.
  const size_t readCount = names.size() - count;
  scratch.GiveBackUnused(sizeof(uint32_t) * (count + 6 * size_t{numberCount} + 2 * readCount) + 4096);
  // The readers of each number (entry indexes), in the order of the entries.
  std::pmr::vector<uint32_t> named(count, memory), from(numberCount + 1, 0, memory);
  for (size_t i = 0, at = 0; i < count; at = ends[i++]) {
    named[i] = numbers[at];
    while (++at < ends[i]) ++from[numbers[at] + 1];
  }
  for (uint32_t n = 0; n < numberCount; ++n) from[n + 1] += from[n];
  std::pmr::vector<uint32_t> readers(readCount, memory);
  std::pmr::vector<uint32_t> placed(from.begin(), from.end() - 1, memory);
  for (size_t i = 0, at = 0; i < count; at = ends[i++])
    while (++at < ends[i]) readers[placed[numbers[at]]++] = static_cast<uint32_t>(i);
  // Slots depth first from each number in turn, a name's readers in their order.
  constexpr uint32_t kNone = UINT32_MAX;
  std::pmr::vector<uint32_t> slotOf(numberCount, kNone, memory);
  std::pmr::vector<uint32_t> numberAt(numberCount, memory), stack(memory);
  uint32_t slots = 0;
  for (uint32_t root = 0; root < numberCount; ++root) {
    stack.push_back(root);
    while (!stack.empty()) {
      const uint32_t number = stack.back();
      stack.pop_back();
      if (slotOf[number] != kNone) continue;
      slotOf[number] = slots;
      numberAt[slots++] = number;
      for (uint32_t r = from[number + 1]; r-- > from[number];)
        if (const uint32_t next = named[readers[r]]; slotOf[next] == kNone) stack.push_back(next);
    }
  }
  // Per slot its record and its readers, slot after slot.
  std::pmr::vector<int> firstPosition(numberCount, 0, memory);  // of each number's first entry
  for (size_t i = count; i-- > 0;) firstPosition[named[i]] = positions[i];
  Named_.assign(numberCount, TNamed());
  Readers_.resize(readers.size());
  uint32_t end = 0;
  for (uint32_t slot = 0; slot < numberCount; ++slot) {
    const uint32_t number = numberAt[slot];
    TNamed& each = Named_[slot];
    each.Position = firstPosition[number];
    each.ReadersFrom = end;
    for (uint32_t r = from[number]; r < from[number + 1]; ++r)
      Readers_[end++] = {readers[r], slotOf[named[readers[r]]]};
  }
  // Names are found by their slots from now on.
  NameNumbers_.Renumber(slotOf);
  Walks_ = 0;
  ReadersValid_ = true;
}

int TExpCalcSequence::SlotOf(std::string_view name) const {
  return NameNumbers_.Find(name);
}

const std::vector<TExpCalcSequence::TReader>& TExpCalcSequence::DependentIndexes(
    const std::string& name, const std::vector<std::string>& known) const {
  // Depth first over the readers, as a walk of the whole order would meet them; a name is
  // taken once (entries of one name in other cases count once).
  if (!ReadersValid_) MakeReaders();
  if (++Walks_ == 0) {  // the marks wrapped round: none counts as this walk's
    for (TNamed& each : Named_) each.TakenIn = 0;
    Walks_ = 1;
  }
  const uint32_t walk = Walks_;
  std::vector<TReader>& found = Walked_;
  found.clear();
  const int start = SlotOf(name);
  if (start < 0) return found;
  // A known name that no entry has is read by no entry either: marking it changes nothing.
  for (const std::string& known_name : known)
    if (const int slot = SlotOf(known_name); slot >= 0) Named_[slot].TakenIn = walk;
  std::vector<TFrame>& stack = WalkStack_;
  stack.assign(1, {Named_[start].ReadersFrom, ReadersEnd(static_cast<uint32_t>(start))});
  while (!stack.empty()) {
    TFrame& top = stack.back();
    if (top.Next >= top.End) {
      stack.pop_back();
      continue;
    }
    const TReader reader = Readers_[top.Next++];
    TNamed& named = Named_[reader.Named];
    if (named.TakenIn == walk) continue;
    named.TakenIn = walk;
    found.push_back(reader);
    stack.push_back({named.ReadersFrom, ReadersEnd(reader.Named)});
  }
  return found;
}

void TExpCalcSequence::CollectDependents(const std::string& name,
                                         std::vector<std::string>* out) const {
  for (const TReader& reader : DependentIndexes(name, *out))
    out->emplace_back(Entries_[reader.Entry]->Name.View());
}

void TExpCalcSequence::CollectSortedDependentEntries(const std::string& name,
                                                     std::vector<const TExpCell*>* out) const {
  // By the positions of the entries the names find, as SortByPosition orders the names: keys
  // of the position (its sign bit turned, so they order as numbers) and the place in the walk,
  // which keeps the walk's order among equal positions.
  const std::vector<TReader>& found = DependentIndexes(name, {});
  std::vector<uint64_t>& keys = SortKeys_;
  keys.resize(found.size());
  for (size_t i = 0; i < found.size(); ++i) {
    const auto position = static_cast<uint32_t>(Named_[found[i].Named].Position) ^ 0x80000000u;
    keys[i] = uint64_t{position} << 32 | i;
  }
  std::sort(keys.begin(), keys.end());
  out->resize(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) (*out)[i] = Entries_[found[static_cast<uint32_t>(keys[i])].Entry];
}

void TExpCalcSequence::CollectSortedDependents(const std::string& name,
                                               std::vector<std::string>* out) const {
  std::vector<const TExpCell*> found;
  CollectSortedDependentEntries(name, &found);
  out->clear();
  for (const TExpCell* entry : found) out->emplace_back(entry->Name.View());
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
    text += Entries_[i]->Name.View();
    text += '=';
    for (size_t r = 0; r < Entries_[i]->ReadCount(); ++r) {
      if (r > 0) text += ',';
      text += Entries_[i]->ReadName(r);
    }
  }
  return text;
}

void TExpCalcSequence::LoadFromText(const std::string& text) {
  Clear();
  // Room for at most a line per line break and a read per separator.
  const auto lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  Reserve(lines, lines + static_cast<size_t>(std::count(text.begin(), text.end(), ',')), text.size());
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
