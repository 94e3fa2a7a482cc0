/*
 * Shows another dataset in a chosen order through a list of pairs, sort key and record number,
 * while the rows themselves stay in that dataset. Keys are texts built so that comparing them as
 * text gives the wanted order, whatever the field type or direction. A move picks a list entry and
 * sets the wrapped dataset to its record, so position_ and the current record have to change
 * together. Changes of scope or settings just mark the list stale, and a later move rebuilds it.
 * Edits and appended rows reach the list in Post. While the view is not active, moves pass
 * straight to the wrapped dataset.
 */
#include "model/defs/sort_dataset.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <typeinfo>

#include "core/exception.h"
#include "core/number_text.h"
#include "core/strfunc.h"
#include "model/defs/mem_table.h"
#include "model/defs/task_vocabulary.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

// The fixed width with leading zeros makes text order equal to numeric order; Hex(255, 4) is
// "00FF". Higher digits that do not fit are dropped.
std::string Hex(uint64_t v, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i) {
    s[static_cast<size_t>(i)] = kDigits[v & 15];
    v >>= 4;
  }
  return s;
}

// Compares keys alone, not record numbers. Sorting and inserting have to share this order, or the
// binary search in AddEntry would land in the wrong place.
bool KeyLess(const std::pair<std::string, int>& a, const std::pair<std::string, int>& b) {
  return text::AnsiCompareText(a.first, b.first) < 0;
}

}  // namespace

// --- key parts ---------------------------------------------------------------------------

std::string IntSortKey(int n, bool descending) {
  // The cast gives the two's complement, in which -2 (FFFFFFFE) sorts before -1 (FFFFFFFF). The
  // leading letter keeps negative, zero and positive numbers apart: -1 is "aFFFFFFFF", 0 is
  // "b00000000", 5 is "c00000005".
  const auto hex = [](int64_t v) { return Hex(static_cast<uint32_t>(v), 8); };
  if (!descending) {
    if (n < 0) return "a" + hex(n);
    if (n == 0) return "b" + hex(0);
    return "c" + hex(n);
  }
  // Descending order is the ascending key of the negated number: 5 gives "aFFFFFFFB" and sorts
  // before 3 with "aFFFFFFFD". The negation is done in 64 bits because the smallest int has no
  // positive counterpart in 32.
  if (n > 0) return "a" + hex(-static_cast<int64_t>(n));
  if (n == 0) return "b" + hex(0);
  return "c" + hex(-static_cast<int64_t>(n));
}

// The key is a letter for the sign group, 16 hex digits of the whole part and 8 of the fraction,
// so it always has 25 characters. Ascending, 2.5 gives "d", then 0000000000000002, then 0000C350
// (50000). Digits beyond 1/100000 do not count.
std::string FloatSortKey(long double x, bool descending) {
  const long double ax = std::fabs(x);
  const long double whole = std::trunc(ax);
  // Converting a value beyond the int64_t range would be undefined, so larger magnitudes share the
  // highest whole part.
  int64_t ip = whole >= 9.2e18L ? INT64_MAX : static_cast<int64_t>(whole);
  // The fraction of the magnitude in 1/100000 steps (0..99999), for either sign.
  int64_t f = static_cast<int64_t>(std::trunc((ax - whole) * 100000.0L));
  char letter;
  // In descending order the positive numbers take the negated form, so 2.5 sorts before 2.
  const bool negativeOrder = descending ? x > 0 : x < 0;
  if (negativeOrder) {
    // The negated fixed-point value, borrowing from the whole part when there is a fraction:
    // -2.5 becomes (-3, 50000), which sorts before -2 as (-2, 0).
    letter = ip == 0 ? 'b' : 'a';
    ip = -ip - (f > 0 ? 1 : 0);
    f = f > 0 ? 100000 - f : 0;
  } else if (x == 0) {
    letter = 'c';
  } else {
    letter = 'd';
  }
  return letter + Hex(static_cast<uint64_t>(ip), 16) + Hex(static_cast<uint32_t>(f), 8);
}

// Writes a byte as two letters for its inverted halves, so a higher byte gives a smaller text: "B"
// becomes "ln" and sorts before "A", which becomes "lo". Texts of unequal length need padding
// first, because a shorter one would still sort before its own extension.
std::string TextKeyDesc(std::string_view s) {
  static const char kLetters[] = "abcdefghijklmnop";
  std::string out;
  out.reserve(s.size() * 2);
  for (unsigned char c : s) {
    out += kLetters[15 - (c >> 4)];
    out += kLetters[15 - (c & 15)];
  }
  return out;
}

SortCodeDictionary::~SortCodeDictionary() = default;

// --- the sorted view ---------------------------------------------------------------------

void TSortDataset::RebuildIfStale() {
  if (!stale_) return;
  // Cleared before the rebuild, because Rebuild ends in First, which comes back here and would
  // otherwise recurse without end.
  stale_ = false;
  Rebuild();
}

// The index must lie inside the list. The qualified call skips virtual dispatch, which holds
// because FindTable sets table_ for exactly that class.
void TSortDataset::MoveToEntry(int index) {
  position_ = index;
  if (table_) table_->TMemTabDataSet::SetRecNo(list_[index].second);
  else dataset_->SetRecNo(list_[index].second);
}

bool TSortDataset::DatasetEof() {
  return table_ ? table_->TMemTabDataSet::Eof() : dataset_->Eof();
}

TSortDataset::TSortDataset(core::Ref<IDataset> dataset) : dataset_(std::move(dataset)) {
  FindTable();
}

void TSortDataset::FindTable() {
  // Only the table itself: a kind derived from it may move otherwise.
  IDataset* dataset = dataset_.get();
  table_ = dataset && typeid(*dataset) == typeid(TMemTabDataSet)
               ? static_cast<TMemTabDataSet*>(dataset)
               : nullptr;
}


TSortDataset::~TSortDataset() = default;

std::string TSortDataset::GetStringByIndex(int index) { return dataset_->GetStringByIndex(index); }

std::string TSortDataset::GetStringByName(std::string_view name) {
  return dataset_->GetStringByName(name);
}

// The write goes to the current row of the wrapped dataset. The flag makes the next PostPending
// post it, and in a sorted view Post then files the row under its new key.
void TSortDataset::SetStringByIndex(int index, std::string_view value) {
  dataset_->SetStringByIndex(index, value);
  modified_ = true;
}

void TSortDataset::SetStringByName(std::string_view name, std::string_view value) {
  dataset_->SetStringByName(name, value);
  modified_ = true;
}

int TSortDataset::IndexOfBookmark(int bookmark) const {
  // Walks through the rows ask for the current row or a neighbour: no lookup needed.
  for (int i : {position_, position_ + 1, position_ - 1})
    if (i >= 0 && i < Count() && list_[i].second == bookmark) return i;
  // The map is filled on the first lookup that needs it after the list was reordered, so a run of
  // changes does not pay for it each time.
  if (indexStale_) {
    bookmarkIndex_.clear();
    bookmarkIndex_.reserve(list_.size());
    for (size_t i = 0; i < list_.size(); ++i) bookmarkIndex_.emplace(list_[i].second, static_cast<int>(i));
    indexStale_ = false;
  }
  auto it = bookmarkIndex_.find(bookmark);
  return it == bookmarkIndex_.end() ? -1 : it->second;
}

void TSortDataset::PostPending() {
  if (modified_) Post();
}

// Walks the whole wrapped dataset, since IncludeRow and GetSortKey look at its current row. It
// ends on the first entry, so the former position is lost.
void TSortDataset::Rebuild() {
  if (!active_) return;
  list_.clear();
  ListReordered();
  position_ = -1;
  dataset_->First();
  while (!dataset_->Eof()) {
    if (IncludeRow()) list_.emplace_back(GetSortKey(), dataset_->GetRecNo());
    const int before = dataset_->GetRecNo();
    dataset_->Next();
    // A Next that stays on the same record without reaching the end would keep this loop running
    // forever.
    if (!dataset_->Eof() && dataset_->GetRecNo() == before) break;
  }
  // A stable sort leaves rows with equal keys in the order of the table.
  if (sorted_) std::stable_sort(list_.begin(), list_.end(), KeyLess);
  First();
}

void TSortDataset::First() {
  if (!active_) {
    dataset_->First();
    return;
  }
  RebuildIfStale();
  if (list_.empty()) {
    position_ = -1;
    return;
  }
  MoveToEntry(0);
}

void TSortDataset::Last() {
  if (!active_) {
    dataset_->Last();
    return;
  }
  PostPending();
  RebuildIfStale();
  if (list_.empty()) {
    position_ = -1;
    return;
  }
  MoveToEntry(Count() - 1);
}

// Returns the steps really taken: with 5 entries and position 3, MoveBy(4) goes to 4 and returns
// 1. Next and Prior read 0 as "already at the edge".
int TSortDataset::MoveBy(int n) {
  if (!active_ || position_ == -1) return dataset_->MoveBy(n);
  PostPending();
  RebuildIfStale();
  if (list_.empty()) return 0;
  // Read after posting and rebuilding, since both can change position_ and the length of the list.
  const int old = std::min(position_, Count() - 1);
  const int target = std::clamp(old + n, 0, Count() - 1);
  MoveToEntry(target);
  return target - old;
}

void TSortDataset::Next() {
  // The step of a walk: a current list, nothing to post, a next entry.
  if (active_ && !stale_ && !modified_ && position_ >= 0 && position_ + 1 < Count() &&
      !DatasetEof()) {
    MoveToEntry(position_ + 1);
    return;
  }
  // On the last entry position_ stays where it is; Eof turns true because the wrapped dataset has
  // reached its end.
  if (Eof() || MoveBy(1) != 0) return;
  // Past the view's last row the table goes past its own end, as its own walk would take it.
  if (auto* table = dynamic_cast<TMemTabDataSet*>(dataset_.get())) {
    table->NextToEnd();
  } else {
    while (!dataset_->Eof()) dataset_->Next();
  }
}

void TSortDataset::Prior() {
  // The first entry of the view may stand anywhere in the table, so the wrapped dataset is walked
  // back to its beginning, which is what Bof looks at.
  if (!Bof() && MoveBy(-1) == 0) {
    while (!dataset_->Bof()) dataset_->Prior();
  }
}

bool TSortDataset::Eof() {
  if (!active_) return dataset_->Eof();
  RebuildIfStale();
  // A view without a position counts as ended, so a loop that runs until Eof stops on an empty
  // list.
  return list_.empty() || position_ < 0 || position_ >= Count() || DatasetEof();
}

bool TSortDataset::Bof() {
  if (!active_) return dataset_->Bof();
  return list_.empty() || dataset_->Bof();
}

// The bookmark is the record number in the wrapped dataset, not the place in the list, so sorting
// again does not change it.
int TSortDataset::Bookmark() { return dataset_->GetRecNo(); }

bool TSortDataset::GotoBookmark(int bookmark) {
  // Pending changes belong to the row being left.
  if (active_) PostPending();
  const bool moved = dataset_->SetRecNo(bookmark);
  if (!active_) return moved;
  RebuildIfStale();
  position_ = IndexOfBookmark(bookmark);
  // False also for a record that exists but is not in the view; position_ is then -1.
  return moved && position_ >= 0;
}

bool TSortDataset::Seek(std::string_view key) {
  PostPending();
  const bool found = dataset_->Seek(key);
  // The answer is that of the wrapped dataset: a record found there but not in the list gives true
  // and leaves position_ at -1.
  position_ = found ? IndexOfBookmark(dataset_->GetRecNo()) : -1;
  return found;
}

void TSortDataset::Append() {
  if (active_) {
    PostPending();
    RebuildIfStale();
    // An appended row that was never written to is not marked modified, so PostPending passes over
    // it; it is posted here before the next one starts.
    if (appending_) Post();
    // The new row enters the list in Post, when the values its key is made of have been written.
    appending_ = true;
  }
  dataset_->Append();
  insertPosition_ = -1;
}

void TSortDataset::InsertRow() {
  Append();
  // Taken after Append, which resets insertPosition_ and may change position_ by posting. It
  // counts in an unsorted view; a sorted one places the row by its key.
  insertPosition_ = position_;
}

void TSortDataset::AddEntry(std::string key, int bookmark, bool appended) {
  int at;
  if (!sorted_ && appended && insertPosition_ >= 0 && insertPosition_ < Count()) {
    at = insertPosition_;
  } else if (sorted_) {
    const std::pair<std::string, int> entry(key, bookmark);
    // Finds the place behind entries with an equal key, as the stable sort would leave a later
    // row.
    at = static_cast<int>(std::upper_bound(list_.begin(), list_.end(), entry, KeyLess) -
                          list_.begin());
  } else {
    at = Count();
  }
  if (at == Count()) {
    // An entry at the end shifts no other, so the lookup map can be extended; an insertion further
    // up changes the indexes behind it.
    if (!indexStale_) bookmarkIndex_.emplace(bookmark, at);
  } else {
    ListReordered();
  }
  list_.insert(list_.begin() + at, {std::move(key), bookmark});
  position_ = at;
}

void TSortDataset::Post() {
  dataset_->Post(true);
  const int bookmark = dataset_->GetRecNo();
  if (active_ && bookmark < 0) {
    // No current row: nothing was written, so nothing enters the list.
    appending_ = false;
  } else if (active_ && (appending_ || sorted_)) {
    // Total rows ("ISHJ" = "1") never enter the list.
    const core::Ref<IMetaData> meta = dataset_->GetMetaData();
    // The field is looked up before it is read, because a table need not have it.
    const bool totalRow = meta && meta->getFieldInfoByName("ISHJ", nullptr) &&
                          dataset_->GetStringByName("ISHJ") == "1";
    if (appending_) {
      appending_ = false;
      if (!totalRow) AddEntry(GetSortKey(), bookmark, true);
    } else if (sorted_) {
      // An edited row in a sorted view is taken out and entered again, since its key may have
      // changed. In an unsorted view an edit leaves the list as it is.
      const int old = IndexOfBookmark(bookmark);
      if (old >= 0) {
        list_.erase(list_.begin() + old);
        ListReordered();
      }
      if (!totalRow) {
        AddEntry(GetSortKey(), bookmark, false);
      } else if (old >= 0) {
        // The row has become a total row and left the list, so the view has no position.
        position_ = -1;
      }
    }
  }
  modified_ = false;
}

void TSortDataset::Cancel() {
  dataset_->Cancel();
  appending_ = false;
  modified_ = false;
}

void TSortDataset::Delete() {
  // Read before deleting, because afterwards the dataset stands on another row.
  const int bookmark = Bookmark();
  dataset_->Delete();
  // The deleted row takes its pending append and changes with it; posting them later would
  // enter whichever row is current then a second time.
  appending_ = false;
  modified_ = false;
  if (!active_) return;
  RebuildIfStale();
  const int index = IndexOfBookmark(bookmark);
  // A list rebuilt just above no longer holds the row, so there may be nothing to remove.
  if (index >= 0) {
    list_.erase(list_.begin() + index);
    ListReordered();
  }
  position_ = IndexOfBookmark(dataset_->GetRecNo());
}

void TSortDataset::SetScope(std::string_view low, std::string_view high, bool force) {
  // Compared before the kept bounds are overwritten below. Setting the same scope again keeps the
  // list unless force is given.
  if (force || low != scopeLow_ || high != scopeHigh_) stale_ = true;
  dataset_->SetScope(low, high);
  scopeLow_ = std::string(low);
  scopeHigh_ = std::string(high);
}

// Without rebuildNow the work waits for the next move, so several changes in a row cost one
// rebuild.
void TSortDataset::MarkStale(bool rebuildNow) {
  stale_ = true;
  if (rebuildNow) RebuildIfStale();
}

// Sorting makes the view active, but switching it off does not make it inactive again. The list is
// not rebuilt here; MarkStale does that. Returns the view itself so that calls can be chained.
TSortDataset* TSortDataset::SetSorted(bool value) {
  sorted_ = value;
  if (value) active_ = true;
  return this;
}

void TSortDataset::SetDataset(core::Ref<IDataset> dataset) {
  if (dataset.get() == dataset_.get()) return;
  dataset_ = std::move(dataset);
  // table_ has to follow dataset_, or moves would go on driving the former table.
  FindTable();
}

void TSortDataset::ClearAll() {
  list_.clear();
  ListReordered();
  position_ = -1;
  dataset_->ClearAll();
  First();
}

// --- the report's sorted view ------------------------------------------------------------

TrpSortDataset::TrpSortDataset(core::Ref<IDataset> dataset) : TSortDataset(std::move(dataset)) {}

TrpSortDataset::~TrpSortDataset() = default;

// Knows no field: with this answer Configure raises an exception for a sort field that
// AcceptSortField lets through.
bool TrpSortDataset::FindField(std::string_view, int&, int&, char&) { return false; }

// Names no code field, so Configure leaves codeField_ at -1 and the keys get no code part.
void TrpSortDataset::GetCodeInfo(std::string& fieldName, const SortCodeDictionary*& dictionary) {
  fieldName.clear();
  dictionary = nullptr;
}

// Resolves names to field indexes once, so that building a key for a row needs no lookup by name.
// An unknown code or sort field raises an exception. The dictionary is kept as a plain pointer and
// must live as long as the view uses it.
void TrpSortDataset::Configure(const TReport2SortInfo& info) {
  info_ = info;
  dictionary_ = nullptr;
  codeField_ = -1;
  rowNumberField_ = -1;
  rowNumberStart_.clear();

  std::string codeName;
  const SortCodeDictionary* dictionary = nullptr;
  GetCodeInfo(codeName, dictionary);
  if (!codeName.empty() && dictionary) {
    int index = -1, size = 0;
    char type = 'C';
    if (!FindField(codeName, index, size, type)) throw core::Exception("字段不存在：" + codeName);
    dictionary_ = dictionary;
    codeField_ = index;
  }

  fields_.clear();
  for (const auto& f : info.fields) {
    if (!AcceptSortField(f.fieldName)) continue;
    SortField field;
    field.name = f.fieldName;
    field.descending = f.descending;
    if (!FindField(f.fieldName, field.index, field.size, field.type)) {
      throw core::Exception("can not find field :" + f.fieldName);
    }
    fields_.push_back(field);
  }

  if (!info.indexCell.empty()) {
    // The row number column is optional: a name that is not found, or a lookup that raises, just
    // means no numbering.
    try {
      int index = -1, size = 0;
      char type = 'C';
      if (FindField(info.indexCell, index, size, type)) rowNumberField_ = index;
    } catch (const core::Exception&) {
      rowNumberField_ = -1;
    }
    if (rowNumberField_ >= 0) rowNumberStart_ = info.indexCellStart;
  }
  stale_ = true;
}

// Joins the parts from the most to the least important. They need a fixed width so that a later
// part begins at the same place in all keys and cannot outweigh an earlier one.
std::string TrpSortDataset::GetSortKey() {
  if (!sorted_) return "";
  std::string key;
  if (codeField_ >= 0 && dictionary_) {
    int c = dictionary_->IndexOfCode(dataset_->GetStringByIndex(codeField_));
    if (info_.sortByCodeCell) {
      // Rows follow the order of the dictionary; a code with index -1 sorts before the others.
      key += IntSortKey(c, false);
    } else if (info_.sortInCodeCell) {
      // A code without children takes the place right after its parent, so siblings share one key
      // part and the sort fields decide among them: under a parent at 4, the leaves 5, 6 and 7 all
      // count as 5.
      if (c != -1 && !dictionary_->HasChildAfter(c)) c = dictionary_->ParentIndex(c) + 1;
      key += IntSortKey(c, false);
    }
  }
  for (const auto& f : fields_) {
    switch (f.type) {
      case 'B':
      case 'N':
        key += FloatSortKey(dataset_->GetFloatByIndex(f.index), f.descending);
        break;
      case 'I':
        key += IntSortKey(dataset_->GetIntegerByIndex(f.index), f.descending);
        break;
      default: {
        std::string v = dataset_->GetStringByIndex(f.index);
        // Brought to the field's width for the fixed layout, and because TextKeyDesc needs equal
        // lengths.
        v = FitToWidth(v, f.size, ' ');
        key += f.descending ? TextKeyDesc(v) : v;
      }
    }
  }
  // The record number comes last, so rows equal in all other parts keep the order of the table and
  // no two records share a key.
  key += IntSortKey(dataset_->GetRecNo(), false);
  return key;
}

// The 0-based place in the list plus the start value: the third row with start "5" is numbered 7.
// A start that is no number counts as 1, and a row outside the list has no number.
std::string TrpSortDataset::RowNumberText() {
  const int index = IndexOfBookmark(dataset_->GetRecNo());
  if (index < 0) return "";
  int start = 1;
  if (!core::TryParseInt(rowNumberStart_, &start)) start = 1;
  return std::to_string(static_cast<int64_t>(index) + start);
}

std::string TrpSortDataset::GetStringByIndex(int index) {
  if (rowNumberField_ < 0 || index != rowNumberField_) return TSortDataset::GetStringByIndex(index);
  const std::string number = RowNumberText();
  // Reading the number column also stores the number when the row holds another text. That marks
  // the row modified, so it is posted when left; the comparison spares rows that are already
  // right.
  if (!number.empty() && dataset_->GetStringByIndex(index) != number) {
    SetStringByIndex(index, number);
  }
  return number;
}

std::string TrpSortDataset::GetStringByName(std::string_view name) {
  // By name the number is just answered, not stored in the row. The name must match indexCell
  // exactly.
  if (rowNumberField_ >= 0 && name == info_.indexCell) return RowNumberText();
  return TSortDataset::GetStringByName(name);
}

}  // namespace tw::model
