#pragma once
// The calculation order of a task's formula cells: every entry comes after the entries it reads.
// The order is kept as text in the task file (one "name=read,read" line per entry), searched by
// name without regard to case, and answers which entries depend on a changed cell.
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/task/calc/calc_sequence_order_memory.h"
#include "model/task/calc/name_numbers.h"

namespace tw::model {

class TDataCell;
class TReport;

// A name kept once by an order for all the entries that read it: its length and bytes lie
// where it points.
class TKeptName {
 public:
  TKeptName() = default;
  explicit TKeptName(const char* at) : At_(at) {}
  explicit operator bool() const { return At_ != nullptr; }
  std::string_view View() const {
    if (!At_) return {};
    uint32_t size = 0;
    std::memcpy(&size, At_, sizeof size);
    return {At_ + sizeof size, size};
  }
  operator std::string_view() const { return View(); }

 private:
  const char* At_ = nullptr;
};

// A cell binding generation as an entry notes it: in half a word (an order holds one per
// entry), so a generation past that range is noted as none, and a note never answers for
// another generation than its own. Generations start at 1; none is 0.
class TGenerationMark {
 public:
  TGenerationMark& operator=(uint64_t generation) {
    Mark_ = generation <= UINT32_MAX ? static_cast<uint32_t>(generation) : 0;
    return *this;
  }
  bool operator==(uint64_t generation) const { return Mark_ != 0 && Mark_ == generation; }

 private:
  uint32_t Mark_ = 0;
};

// One formula cell of the order. What walks of the order read of an entry (Found, Cell and
// Position) comes first; the name after, and the read names right behind the entry, in the
// same block (entries are made by their order alone).
class TExpCell {
 public:
  // What the name found when last looked up from a report, kept by the one looking up: the
  // cell and its report (none when not found) while the cell binding generation is At, and
  // the cell's plan slot as a hint only.
  struct TFound {
    const TReport* From = nullptr;
    TGenerationMark At;
    uint32_t Slot = UINT32_MAX;
    TDataCell* Cell = nullptr;
    TReport* Owner = nullptr;
  };

  mutable TFound Found;
  TDataCell* Cell = nullptr;  // bound by the task; none when not found
  int Position = 0;           // walks of dependents see a changed one after SortEntriesByPosition

 private:
  uint32_t ReadCount_ = 0;  // beside Position, in the room it leaves

 public:
  // "report->cell", kept by the order (an entry's name and the reads of it share one).
  TKeptName Name;

  // Direct reads, sorted without regard to case, unique.
  size_t ReadCount() const { return ReadCount_; }
  std::string_view ReadName(size_t index) const { return ReadList()[index].View(); }
  // True when the name (any case) is among the direct reads.
  bool Reads(std::string_view name) const;

 private:
  friend class TExpCalcSequence;
  TExpCell() = default;
  const TKeptName* ReadList() const { return reinterpret_cast<const TKeptName*>(this + 1); }
};

// Read names as entries keep them: sorted without regard to case (equal names keep their
// order) and each once (the first of equal names stays). companion, when given, holds one item
// per name and is reordered and thinned with the names.
void SortReadNames(std::vector<std::string>& names, std::vector<int>* companion);

class TExpCalcSequence {
 public:
  TExpCalcSequence();
  ~TExpCalcSequence();
  TExpCalcSequence(const TExpCalcSequence&) = delete;
  TExpCalcSequence& operator=(const TExpCalcSequence&) = delete;

  int Count() const { return static_cast<int>(Entries_.size()); }
  // The entry at an index of the order; none outside.
  TExpCell* Get(int index) const;
  // Get for a walk of the order from its first entry on: asks the memory for the cell of an
  // entry some places on (the entries lie apart, each with its reads), which a walk of a long
  // order would otherwise wait for at each entry.
  TExpCell* GetInWalk(int index) const {
    if (index >= 0 && static_cast<size_t>(index) + kWalkAhead < Entries_.size())
      __builtin_prefetch(&Entries_[index + kWalkAhead]->Cell);
    return Get(index);
  }
  // The entry of a name (any case); none.
  TExpCell* Find(const std::string& name) const;
  // Index of a name in the order, -1 when absent.
  int IndexOfName(const std::string& name) const;
  // Appends an entry at the end; its position is its index. Reads are sorted and made unique.
  TExpCell& AddEntry(const std::string& name, std::vector<std::string> reads);
  // A read name kept for entries to share (until Clear).
  TKeptName KeepName(std::string_view name);
  // Appends an entry reading kept names, in the order entries keep them (sorted and unique as
  // SortReadNames leaves them).
  TExpCell& AddKeptEntry(std::string_view name, std::span<const TKeptName> reads) {
    return AddKeptEntry(KeepName(name), reads);
  }
  TExpCell& AddKeptEntry(TKeptName name, std::span<const TKeptName> reads);
  // Room for entries, the reads of all, and kept names of the bytes given.
  void Reserve(size_t count, size_t reads = 0, size_t nameBytes = 0);
  void Clear();

  // Every entry that reads the name directly or through other entries, each once, in the
  // order of the walk (a cycle in the stored reads ends the walk).
  void CollectDependents(const std::string& name, std::vector<std::string>* out) const;
  // CollectDependents of an empty list, then SortByPosition of the names found.
  void CollectSortedDependents(const std::string& name, std::vector<std::string>* out) const;
  // The entries of those names, in that order.
  void CollectSortedDependentEntries(const std::string& name,
                                     std::vector<const TExpCell*>* out) const;
  // Makes the tables the walk of dependents reads now, when they are not current, rather than
  // on the first walk (binding an order does, so a first change costs what later ones do).
  void PrepareDependents() const;
  // Orders names by their entries' positions (names without an entry first, as given).
  void SortByPosition(std::vector<std::string>& names) const;
  // Reorders the entries by their positions (the builder sets them); indexes follow.
  void SortEntriesByPosition();

  // One line per entry: name, "=", reads joined by ","; lines joined by CR LF.
  std::string SaveToText() const;
  // Replaces all entries by the lines of a text; positions follow the line order.
  void LoadFromText(const std::string& text);

 private:
  static constexpr size_t kWalkAhead = 8;
  // Makes the readers (below) when they are not current.
  void MakeReaders() const;
  // The walk slot of a name (any case) among the read and entry names; -1 when none has it.
  int SlotOf(std::string_view name) const;
  // An entry (its index) that reads a name, with the walk slot of its own name (below).
  struct TReader {
    uint32_t Entry;
    uint32_t Named;
  };
  // The entries CollectDependents lists, in its order; known names count as taken. Valid
  // until the next walk.
  const std::vector<TReader>& DependentIndexes(const std::string& name,
                                               const std::vector<std::string>& known) const;
  void Reindex();
  // The name index: made on first need, kept up by AddEntry from then on.
  void EnsureIndex() const;
  void IndexEntry(int index) const;

  // The list of the entries, then the entries, each followed by its reads and the names first
  // kept for it, in regions kept from one filling of the order to the next.
  TRegionArena Storage_;
  std::pmr::vector<TExpCell*> Entries_{&Storage_};  // in the order
  // Open table of entry indexes + 1 (0: free) by the hash of the upper-case name; an entry
  // whose name (any case) is there already is left out, so a name finds its first entry.
  mutable TLargeVector<int> IndexSlots_;
  mutable size_t Indexed_ = 0;
  mutable bool IndexValid_ = false;
  // The readers, for the walk of dependents: the read names and the entries' names numbered
  // (any case) by walk slots. Slots go depth first along the readers, as a walk meets the
  // names, so a walk reads its tables one after another. Per slot what the walk reads of it
  // together (the walk that took it last, where its readers begin, the position of the first
  // entry of that name, which dependents are sorted by), and the readers of all slots in one
  // block, slot after slot (a slot's end is where the next one's begin), each with its own
  // name's slot. The numbers keep views of the entries' names; positions are read when the
  // tables are made.
  struct TNamed {
    uint32_t TakenIn = 0;      // the walk that took it
    int Position = 0;          // of its first entry; a read name only: 0
    uint32_t ReadersFrom = 0;  // in Readers_
  };
  uint32_t ReadersEnd(uint32_t slot) const {
    return slot + 1 < Named_.size() ? Named_[slot + 1].ReadersFrom
                                    : static_cast<uint32_t>(Readers_.size());
  }
  // Room for the tables, kept from one making to the next (they are made whole each time).
  mutable TRegionArena TableRoom_;
  mutable TNameNumbers NameNumbers_{&TableRoom_};
  mutable std::pmr::vector<TNamed> Named_{&TableRoom_};     // per slot
  mutable std::pmr::vector<TReader> Readers_{&TableRoom_};
  mutable bool ReadersValid_ = false;
  mutable uint32_t Walks_ = 0;
  // What a walk leaves and works with, kept with their room from walk to walk: a change then
  // asks for no memory.
  struct TFrame {
    uint32_t Next, End;  // in Readers_
  };
  mutable std::vector<TReader> Walked_;
  mutable std::vector<TFrame> WalkStack_;
  mutable std::vector<uint64_t> SortKeys_;
};

}  // namespace tw::model
