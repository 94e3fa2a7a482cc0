#include "model/defs/mem_table.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/exception.h"
#include "core/listeners.h"
#include "core/number_text.h"
#include "core/strfunc.h"
#include "model/defs/task_vocabulary.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

constexpr int kBlockSize = 512;
constexpr size_t kRecordDigits = 8;
// Fields a name is looked for among before the names are placed in their slots.
constexpr size_t kFewFields = 8;

const char kMsgBadField[] = "字段序号非法！";
const char kMsgNoRecord[] = "数据库中记录数为0！";
const char kMsgKeyConflict[] = "关键字冲突！";
const char kMsgReindexFailed[] = "修改数据后，重建索引失败！";
const char kMsgBadTagName[] = "索引Tag名重复！";
const char kMsgBadKeyField[] = "关键字字段名非法！";
const char kMsgBadNumber[] = "非法的数值串！";
const std::string kNoEntry;

// Leading and trailing characters up to the blank removed.
std::string_view TrimmedView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// A record number as "%8d" writes it, without the printf machinery: every move of the table
// builds one.
std::string RecordText(int record) {
  char digits[12];
  char* const end = digits + sizeof digits;
  char* p = end;
  unsigned rest = record < 0 ? 0u - static_cast<unsigned>(record) : static_cast<unsigned>(record);
  do {
    *--p = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (record < 0) *--p = '-';
  const size_t length = static_cast<size_t>(end - p);
  std::string text(length < kRecordDigits ? kRecordDigits - length : 0, ' ');
  text.append(p, length);
  return text;
}

// Ordinal comparison of the first n characters of an entry with a text of length n.
int ComparePrefix(const std::string& entry, std::string_view text) {
  return std::string_view(entry).substr(0, text.size()).compare(text);
}

}  // namespace

// --- the entry list ----------------------------------------------------------------------

std::pair<size_t, int> TEntryList::Find(int index) const {
  // starts_ is ascending; the block is the last one starting at or before index.
  auto it = std::upper_bound(starts_.begin(), starts_.end(), index);
  const size_t b = static_cast<size_t>(it - starts_.begin()) - 1;
  return {b, index - starts_[b]};
}

const std::string& TEntryList::At(int index) const {
  const auto [b, off] = Find(index);
  return blocks_[b][off];
}

void TEntryList::Restart(size_t fromBlock) {
  starts_.resize(blocks_.size());
  int start = fromBlock == 0 ? 0 : starts_[fromBlock - 1] + static_cast<int>(blocks_[fromBlock - 1].size());
  for (size_t b = fromBlock; b < blocks_.size(); ++b) {
    starts_[b] = start;
    start += static_cast<int>(blocks_[b].size());
  }
}

void TEntryList::Insert(int index, std::string text) {
  if (blocks_.empty()) {
    blocks_.emplace_back();
    starts_.push_back(0);
  }
  size_t b;
  int off;
  if (index >= count_) {
    b = blocks_.size() - 1;
    off = static_cast<int>(blocks_[b].size());
  } else {
    std::tie(b, off) = Find(index);
  }
  auto& block = blocks_[b];
  block.insert(block.begin() + off, std::move(text));
  ++count_;
  if (block.size() > 2 * kBlockSize) {
    std::vector<std::string> tail(std::make_move_iterator(block.begin() + kBlockSize),
                                  std::make_move_iterator(block.end()));
    block.resize(kBlockSize);
    blocks_.insert(blocks_.begin() + static_cast<long>(b) + 1, std::move(tail));
  }
  Restart(b);
}

void TEntryList::Erase(int index) {
  auto [b, off] = Find(index);
  auto& block = blocks_[b];
  block.erase(block.begin() + off);
  --count_;
  if (block.empty() && blocks_.size() > 1) {
    blocks_.erase(blocks_.begin() + static_cast<long>(b));
    if (b > 0) --b;
  }
  Restart(b);
}

void TEntryList::Clear() {
  blocks_.clear();
  starts_.clear();
  count_ = 0;
}

// --- metadata ----------------------------------------------------------------------------

// Lives with its table; its references count on the table, so a metadata reference keeps the
// table alive instead of pointing into a freed one.
class TMemTabDataSet::MetaData : public IMetaData {
 public:
  explicit MetaData(TMemTabDataSet& table) : table_(table) {}
  int AddRef() override { return table_.AddRef(); }
  int Release() override { return table_.Release(); }

  int getFieldCount() override { return table_.FieldCount(); }
  TFieldInfo getFieldInfo(int index) override {
    table_.CheckFieldIndex(index);
    const TMemField& f = table_.Field(index);
    return {index, std::string(table_.FieldName(index)), f.type, f.size, f.decimals, f.flag};
  }
  bool getFieldInfoByName(std::string_view name, TFieldInfo* info) override {
    const int index = table_.FieldIndex(name);
    if (index < 0) return false;
    if (info) {
      const TMemField& f = table_.Field(index);
      *info = {index, std::string(name), f.type, f.size, f.decimals, f.flag};
    }
    return true;
  }
  int getTagCount() override { return table_.TagCount(); }
  bool getTagInfo(int index, TTagInfo* info) override {
    if (index < 0 || index >= table_.TagCount()) return false;
    if (info) Fill(table_.Tag(index), info);
    return true;
  }
  bool getTagInfoByName(std::string_view name, TTagInfo* info) override {
    for (int i = 0; i < table_.TagCount(); ++i) {
      if (text::AnsiSameText(table_.Tag(i).name, name)) {
        if (info) Fill(table_.Tag(i), info);
        return true;
      }
    }
    return false;
  }

 private:
  static void Fill(const TTagDef& tag, TTagInfo* info) {
    *info = {tag.name, tag.expression, tag.unique, !tag.ascending};
  }
  TMemTabDataSet& table_;
};

// --- the table ---------------------------------------------------------------------------

// The metadata view and the listeners are made on first need: most tables of a task are never
// asked for either.
TMemTabDataSet::TMemTabDataSet() : TMyInterfacedObject(true) {}

TMemTabDataSet::~TMemTabDataSet() = default;

int TMemTabDataSet::FieldIndex(std::string_view name) const {
  // Most names are short: they are folded on the stack.
  char folded[32];
  std::string longName;
  std::string_view upper;
  if (name.size() <= sizeof folded) {
    FoldFieldName(folded, name);
    upper = std::string_view(folded, name.size());
  } else {
    longName = UpperFieldName(name);
    upper = longName;
  }
  if (placedFields_ < fields_.size()) {
    // The first of a name among the first few fields is the first of all.
    const size_t few = std::min(fields_.size(), kFewFields);
    for (size_t i = 0; i < few; ++i)
      if (FieldName(static_cast<int>(i)) == upper) return static_cast<int>(i);
    PlaceFieldNames();
  }
  return nameSlots_.Find(upper, NameOfField());
}

void TMemTabDataSet::PlaceFieldNames() const {
  nameSlots_.Reserve(fields_.size(), placedFields_, NameOfField());
  for (; placedFields_ < fields_.size(); ++placedFields_) nameSlots_.Place(placedFields_, NameOfField());
}

int TMemTabDataSet::CheckedFieldIndex(std::string_view name) const {
  const int index = FieldIndex(name);
  if (index < 0) throw core::Exception(kMsgBadField);
  return index;
}

void TMemTabDataSet::CheckFieldIndex(int index) const {
  if (index < 0 || index >= FieldCount()) throw core::Exception(kMsgBadField);
}

void TMemTabDataSet::RequireCurrentRecord() const {
  if (curRec_ < 0) throw core::Exception(kMsgNoRecord);
}

// The stored text of a field of the current record; nullptr without one or when the field was
// added after the record.
const std::string* TMemTabDataSet::StoredValue(int field) const {
  if (curRec_ < 0) return nullptr;
  const auto& values = Values(field);
  return curRec_ < static_cast<int>(values.size()) ? &values[curRec_] : nullptr;
}

namespace {

// Stamps of changes, one count for every data set of the process: a stamp names one change.
uint64_t NextStamp() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

}  // namespace

void TMemTabDataSet::StampRecord(int record) {
  if (record < 0) return;
  if (stamps_.size() <= static_cast<size_t>(record)) stamps_.resize(static_cast<size_t>(record) + 1);
  stamps_[static_cast<size_t>(record)] = NextStamp();
}

void TMemTabDataSet::StampShape() { shapeStamp_ = NextStamp(); }

uint64_t TMemTabDataSet::KeyChangeStamp(std::string_view key) {
  // A filter may answer otherwise without a call here: what it lets through cannot be stamped.
  if (filter_) return 0;
  uint64_t stamp = shapeStamp_;
  for (bool found = Seek(key); found; found = SeekNext(key))
    if (curRec_ >= 0 && static_cast<size_t>(curRec_) < stamps_.size())
      stamp = std::max(stamp, stamps_[static_cast<size_t>(curRec_)]);
  return stamp;
}

void TMemTabDataSet::StoreValue(int field, std::string_view value) {
  StampRecord(curRec_);
  // A key written may take a record to another key's records (a record appended joins its key's
  // with its own stamp).
  if (!appendPending_ && IsKeyField(field)) StampShape();
  // The entries before a key changes find the record in the tags when it is posted.
  if (!appendPending_ && IsKeyField(field)) {
    MakeCurrentEntries();
    keyWritten_ = true;
  }
  auto& values = WritableValues(field);
  // Written over in place: a rewritten value reuses the room of the one before.
  if (curRec_ < static_cast<int>(values.size())) {
    values[curRec_].assign(value.data(), value.size());
    return;
  }
  // A field added after records existed grows to reach the record; the value may lie in one of
  // the texts that growing moves.
  std::string copy(value);
  values.resize(curRec_ + 1);
  values[curRec_] = std::move(copy);
}

std::string TMemTabDataSet::BuildKey(const TTagDef& tag, int record) const {
  std::string key;
  for (int f : tag.keyFields) {
    const TMemField& field = fields_[f];
    const auto& values = Values(f);
    std::string v = record < static_cast<int>(values.size()) ? values[record] : "";
    if (field.type == 'I' || field.type == 'N') {
      core::PadLeftToWidth(&v, field.size, ' ');
    } else {
      v = FitToWidth(v, field.size, ' ');
    }
    key += v;
  }
  return key;
}

std::string TMemTabDataSet::BuildEntry(const TTagDef& tag, int record) const {
  return BuildKey(tag, record) + RecordText(record);
}

int TMemTabDataSet::EntryRecord(const std::string& entry) {
  // The record-number tail read as atoi reads it: blanks, a sign, digits.
  size_t i = entry.size() >= kRecordDigits ? entry.size() - kRecordDigits : 0;
  while (i < entry.size() && (entry[i] == ' ' || (entry[i] >= '\t' && entry[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < entry.size() && (entry[i] == '-' || entry[i] == '+')) negative = entry[i++] == '-';
  int value = 0;
  for (; i < entry.size() && entry[i] >= '0' && entry[i] <= '9'; ++i) value = value * 10 + (entry[i] - '0');
  return negative ? -value : value;
}

void TMemTabDataSet::ClearCurrentEntries() {
  currentEntriesDue_ = false;
  for (auto& tag : tags_) tag->currentEntry.clear();
}

void TMemTabDataSet::MakeCurrentEntries() {
  if (!currentEntriesDue_) return;
  currentEntriesDue_ = false;
  CurPos();  // a place still due is found by the key the record has before a write changes it
  for (auto& tag : tags_) tag->currentEntry = BuildEntry(*tag, curRec_);
}

// Where a new entry goes: after every entry whose compared text is not greater (ascending) or
// not smaller (descending). A unique tag compares the key part alone and, with check, refuses
// an equal key.
int TMemTabDataSet::FindInsertPosition(const TTagDef& tag, const std::string& entry,
                                       bool check) const {
  const int n = tag.entries.Count();
  if (n == 0) return 0;
  const std::string_view text =
      tag.unique ? std::string_view(entry).substr(0, entry.size() - kRecordDigits)
                 : std::string_view(entry);
  auto before = [&](int pos) {  // true while the entry at pos sorts before the text
    const int c = ComparePrefix(tag.entries.At(pos), text);
    return tag.ascending ? c <= 0 : c >= 0;
  };
  // Cheap ends first: most appends land at the end.
  if (before(n - 1)) {
    if (tag.unique && check && ComparePrefix(tag.entries.At(n - 1), text) == 0) {
      throw core::Exception(kMsgKeyConflict);
    }
    return n;
  }
  int lo = 0, hi = n;  // first position that does not sort before the text
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (before(mid)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (tag.unique && check && lo > 0 && ComparePrefix(tag.entries.At(lo - 1), text) == 0) {
    throw core::Exception(kMsgKeyConflict);
  }
  return lo;
}

// Position of the entry that carries record, searched by its entry text in the tag's order;
// -1 when it is not there.
int TMemTabDataSet::SearchEntry(const TTagDef& tag, const std::string& entry, int record) const {
  const int n = tag.entries.Count();
  if (!entry.empty()) {
    int lo = 0, hi = n;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      const int c = tag.entries.At(mid).compare(entry);
      if (tag.ascending ? c < 0 : c > 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (lo < n && tag.entries.At(lo) == entry) return lo;
  }
  // The entry text is unknown or stale: look for the record number.
  const std::string rec = RecordText(record);
  for (int i = 0; i < n; ++i) {
    const std::string& e = tag.entries.At(i);
    if (e.compare(e.size() - kRecordDigits, kRecordDigits, rec) == 0) return i;
  }
  return -1;
}

int TMemTabDataSet::LocateForChange(TTagDef& tag, int record, const std::string* knownEntry,
                                    int hint) {
  const int n = tag.entries.Count();
  const std::string rec = RecordText(record);
  auto carries = [&](int pos) {
    if (pos < 0 || pos >= n) return false;
    const std::string& e = tag.entries.At(pos);
    return e.size() >= kRecordDigits &&
           e.compare(e.size() - kRecordDigits, kRecordDigits, rec) == 0;
  };
  int found = -1;
  // Walks through the rows land next to the last place found.
  const int last = tag.lastFoundPos;
  for (int probe : {hint, record < n ? record : -1, record < n ? n - 1 : -1, last, last >= 0 ? last + 1 : -1,
                    last > 0 ? last - 1 : -1}) {
    if (carries(probe)) {
      found = probe;
      break;
    }
  }
  if (found < 0) found = SearchEntry(tag, knownEntry ? *knownEntry : BuildEntry(tag, record), record);
  if (found >= 0) tag.lastFoundPos = found;
  return found;
}

void TMemTabDataSet::SetPos(int pos) {
  curPos_ = pos;
  posDue_ = false;
}

int TMemTabDataSet::CurPos() {
  if (posDue_) SetPos(curTag_ && curRec_ >= 0 ? LocateForMove(*curTag_, curRec_) : -1);
  return curPos_;
}

int TMemTabDataSet::LocateForMove(TTagDef& tag, int record) {
  if (record < 0) return LocateForChange(tag, record, &kNoEntry, -1);
  return LocateForChange(tag, record, nullptr, -1);
}

bool TMemTabDataSet::Accepted(int position) {
  const std::string& entry = curTag_->entries.At(position);
  return Accepted(entry, EntryRecord(entry));
}

bool TMemTabDataSet::Accepted(const std::string& entry, int record) {
  if (record < 0 || record >= PhysicalCount() || states_[record] == '0') return false;
  bool accept = true;
  if (!scopeA_.empty() || !scopeB_.empty()) {
    const std::string_view key = std::string_view(entry).substr(0, entry.size() - kRecordDigits);
    accept = key.substr(0, scopeA_.size()).compare(scopeA_) <= 0 &&
             key.substr(0, scopeB_.size()).compare(scopeB_) >= 0;
  }
  // The filter reads the examined record, which the caller has made current.
  if (filter_) filter_(*this, accept);
  return accept;
}

bool TMemTabDataSet::PastScope(const std::string& entry) const {
  // Keys are of one width and ascend: past the scope's upper end no later key comes back into it
  // (a filter may take records outside the scope, so the walk goes on with one).
  if (filter_ || scopeA_.empty() || !curTag_->ascending) return false;
  const std::string_view key = std::string_view(entry).substr(0, entry.size() - kRecordDigits);
  return key.substr(0, scopeA_.size()).compare(scopeA_) > 0;
}

// --- navigation --------------------------------------------------------------------------

void TMemTabDataSet::First() {
  if (appendPending_) Post(true);
  if (curTag_ && curRec_ >= 0 && RecordCount() != 0) {
    SetPos(0);
    SetCurrentRecord(EntryRecord(curTag_->entries.At(0)));
    eof_ = false;
    while (!eof_ && !Accepted(CurPos())) Next();
  } else {
    eof_ = true;
    SetPos(-1);
    SetCurrentRecord(-1);
  }
}

void TMemTabDataSet::Last() {
  if (!curTag_ || curRec_ < 0 || RecordCount() == 0) return;
  if (appendPending_) Post(true);
  if (curTag_->entries.Count() == 0) return;
  SetPos(curTag_->entries.Count() - 1);
  SetCurrentRecord(EntryRecord(curTag_->entries.At(CurPos())));
  bof_ = false;
  eof_ = false;
  while (!bof_ && !Accepted(CurPos())) Prior();
}

void TMemTabDataSet::Next() {
  if (!curTag_ || curRec_ < 0) return;
  if (appendPending_) Post(true);
  bof_ = false;
  const int oldPos = CurPos(), oldRec = curRec_;
  int pos = CurPos();
  const int n = curTag_->entries.Count();
  while (true) {
    // The next entry is read once for the scope, its record and the acceptance.
    const std::string* entry = pos + 1 < n ? &curTag_->entries.At(pos + 1) : nullptr;
    if (!entry || PastScope(*entry)) {
      eof_ = true;
      SetPos(oldPos);
      if (curRec_ != oldRec) SetCurrentRecord(oldRec);
      return;
    }
    ++pos;
    SetPos(pos);
    const int record = EntryRecord(*entry);
    SetCurrentRecord(record);
    if (Accepted(*entry, record)) return;
  }
}

int TMemTabDataSet::FirstPastScope(int from) const {
  // Past-scope entries come last (see PastScope), so the first one is found by halving.
  int hi = curTag_->entries.Count(), lo = std::clamp(from, 0, hi);
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (PastScope(curTag_->entries.At(mid))) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

void TMemTabDataSet::NextToEnd() {
  if (eof_ || !curTag_ || curRec_ < 0) return;
  if (appendPending_) Post(true);
  bof_ = false;
  eof_ = true;
  const int start = CurPos(), startRec = curRec_;
  // The walk stops at the first entry past the scope; the last record it accepts before that is
  // the first accepted one looking back from there.
  const int end = FirstPastScope(start + 1);
  for (int pos = end - 1; pos > start; --pos) {
    const std::string& entry = curTag_->entries.At(pos);
    const int record = EntryRecord(entry);
    SetCurrentRecord(record);
    if (Accepted(entry, record)) {
      SetPos(pos);
      return;
    }
  }
  SetPos(start);
  if (curRec_ != startRec) SetCurrentRecord(startRec);
}

void TMemTabDataSet::Prior() {
  if (!curTag_ || curRec_ < 0) return;
  if (appendPending_) Post(true);
  eof_ = false;
  const int oldPos = CurPos(), oldRec = curRec_;
  int pos = std::min(CurPos(), curTag_->entries.Count());
  while (true) {
    if (pos < 1) {
      bof_ = true;
      SetPos(oldPos);
      if (curRec_ != oldRec) SetCurrentRecord(oldRec);
      return;
    }
    --pos;
    SetPos(pos);
    const std::string& entry = curTag_->entries.At(pos);
    const int record = EntryRecord(entry);
    SetCurrentRecord(record);
    if (Accepted(entry, record)) return;
  }
}

int TMemTabDataSet::MoveBy(int n) {
  if (curRec_ < 0 || n == 0) return 0;
  int count = 0;
  if (n > 0) {
    bof_ = false;
    for (int i = 0; i < n && !eof_; ++i) {
      Next();
      if (!eof_) ++count;
    }
    return count;
  }
  eof_ = false;
  for (int i = 0; i < -n && !bof_; ++i) {
    Prior();
    if (!bof_) ++count;
  }
  return -count;
}

IDataBrowse* TMemTabDataSet::setFilter(DatasetFilter filter) {
  filter_ = std::move(filter);
  StampShape();
  return this;
}

void TMemTabDataSet::SetScope(std::string_view a, std::string_view b) {
  scopeA_ = std::string(a);
  scopeB_ = std::string(b);
  StampShape();
}

int TMemTabDataSet::GetRecNo() { return CurrentRecNo(); }

core::Ref<IMetaData> TMemTabDataSet::GetMetaData() {
  if (!metaData_) metaData_ = std::make_unique<MetaData>(*this);
  return core::Ref<IMetaData>(metaData_.get());
}

int TMemTabDataSet::RecordCount() {
  return (curTag_ ? curTag_->entries.Count() : 0) + (appendPending_ ? 1 : 0);
}

bool TMemTabDataSet::setTag(std::string_view name) {
  for (auto& tag : tags_) {
    if (text::AnsiSameText(tag->name, name)) {
      // The current record stays; its place in the new order is looked up when first needed
      // (a place number of the order left means another record there).
      if (curTag_ != tag.get()) {
        posDue_ = true;
        StampShape();
      }
      curTag_ = tag.get();
      return true;
    }
  }
  return false;
}

// --- reading -----------------------------------------------------------------------------

std::string_view TMemTabDataSet::ConvertedText(int index) const {
  if (curRec_ < 0) return {};
  CheckFieldIndex(index);
  const std::string* v = StoredValue(index);
  if (!v) return {};
  switch (fields_[index].type) {
    case 'I':
    case 'N':
      return TrimmedView(*v);
    case 'L':
      return v->empty() ? "" : *v == "1" ? "T" : "F";
    default:
      return *v;
  }
}

std::string TMemTabDataSet::GetStringByIndex(int index) { return std::string(CurrentText(index)); }

std::string TMemTabDataSet::GetStringByName(std::string_view name) {
  if (curRec_ < 0) return "";
  return GetStringByIndex(CheckedFieldIndex(name));
}

int TMemTabDataSet::GetIntegerByIndex(int index) {
  CheckFieldIndex(index);
  const std::string* v = StoredValue(index);
  return v ? core::ParseIntRoundDef(*v, 0) : 0;
}

int TMemTabDataSet::GetIntegerByName(std::string_view name) {
  return GetIntegerByIndex(CheckedFieldIndex(name));
}

long double TMemTabDataSet::GetFloatByIndex(int index) {
  CheckFieldIndex(index);
  const std::string* v = StoredValue(index);
  return v ? core::ParseFloatDef(*v, 0) : 0;
}

long double TMemTabDataSet::GetFloatByName(std::string_view name) {
  return GetFloatByIndex(CheckedFieldIndex(name));
}

bool TMemTabDataSet::GetBooleanByIndex(int index) {
  CheckFieldIndex(index);
  const std::string* v = StoredValue(index);
  return v && *v == "1";
}

bool TMemTabDataSet::GetBooleanByName(std::string_view name) {
  return GetBooleanByIndex(CheckedFieldIndex(name));
}

// --- seeking -----------------------------------------------------------------------------

bool TMemTabDataSet::DoSeek(std::string_view key, int start, bool clearBof) {
  if (!curTag_) return false;
  if (appendPending_) Post(true);
  const TTagDef& tag = *curTag_;
  const int n = tag.entries.Count();
  if (start < 0) start = 0;
  if (start >= n) return false;
  // The first entry at or after start whose prefix is not before the key.
  int lo = start, hi = n;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    const int c = ComparePrefix(tag.entries.At(mid), key);
    if (tag.ascending ? c < 0 : c > 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo >= n || ComparePrefix(tag.entries.At(lo), key) != 0) return false;
  curTag_->lastSeekHit = lo;
  SetPos(lo);
  SetCurrentRecord(EntryRecord(tag.entries.At(lo)));
  eof_ = false;
  if (clearBof) bof_ = false;
  return true;
}

bool TMemTabDataSet::Seek(std::string_view key) { return DoSeek(key, 0, true); }

bool TMemTabDataSet::SeekNext(std::string_view key) {
  if (!curTag_) return false;
  return DoSeek(key, curTag_->lastSeekHit + 1, false);
}

// --- writing -----------------------------------------------------------------------------

void TMemTabDataSet::SetStringByIndex(int index, std::string_view value) {
  CheckFieldIndex(index);
  const char type = fields_[index].type;
  RequireCurrentRecord();
  if (!value.empty() && (type == 'I' || type == 'L' || type == 'N')) {
    if (type == 'L') {
      StoreValue(index, value == "1" || value == "Y" || value == "T" ? "1" : "0");
      return;
    }
    const std::string_view trimmed = TrimmedView(value);
    StoreValue(index, type == 'I' && trimmed == "-" ? std::string_view() : trimmed);
    return;
  }
  if (type == 'D') {
    std::string digits(value);
    digits.erase(std::remove_if(digits.begin(), digits.end(),
                                [](char c) { return c < '0' || c > '9'; }),
                 digits.end());
    StoreValue(index, digits);
  } else {
    StoreValue(index, value);
  }
  if (!appendPending_ && curTag_ && curTag_->HasKeyField(index)) Post(true);
}

void TMemTabDataSet::SetChangedString(int index, std::string_view value) {
  CheckFieldIndex(index);
  const std::string* stored = StoredValue(index);
  if (stored && *stored == value && fields_[index].type == 'C' && !IsKeyField(index)) return;
  SetStringByIndex(index, value);
}

void TMemTabDataSet::SetStringByName(std::string_view name, std::string_view value) {
  SetStringByIndex(CheckedFieldIndex(name), value);
}

void TMemTabDataSet::SetIntegerByIndex(int index, int value) {
  CheckFieldIndex(index);
  RequireCurrentRecord();
  StoreValue(index, std::to_string(value));
}

void TMemTabDataSet::SetIntegerByName(std::string_view name, int value) {
  SetIntegerByIndex(CheckedFieldIndex(name), value);
}

void TMemTabDataSet::SetFloatByIndex(int index, double value) {
  CheckFieldIndex(index);
  if (!std::isfinite(value)) throw core::Exception(kMsgBadNumber);
  RequireCurrentRecord();
  // Rounded as every value into a cell is: at the field's decimals, halves away from zero, from
  // the 15 digits a double carries (0.125 at two decimals is 0.13).
  std::string text;
  core::WriteFixedText(text, value, static_cast<int>(fields_[index].decimals), 15);
  StoreValue(index, text);
}

void TMemTabDataSet::SetFloatByName(std::string_view name, double value) {
  SetFloatByIndex(CheckedFieldIndex(name), value);
}

void TMemTabDataSet::SetBooleanByIndex(int index, bool value) {
  CheckFieldIndex(index);
  RequireCurrentRecord();
  StoreValue(index, value ? "1" : "0");
}

void TMemTabDataSet::SetBooleanByName(std::string_view name, bool value) {
  SetBooleanByIndex(CheckedFieldIndex(name), value);
}

// --- changing records --------------------------------------------------------------------

void TMemTabDataSet::Append() {
  if (fields_.empty()) throw core::Exception(kMsgBadField);
  // A second append first stores the pending one, which would otherwise never be indexed.
  if (appendPending_) Post(true);
  const int record = PhysicalCount();
  values_.resize(fields_.size());
  for (auto& values : values_) values.resize(record + 1);
  states_.push_back('1');
  StampRecord(record);
  SetCurrentRecord(record);
  SetPos(record);
  appendPending_ = true;
  bof_ = false;
}

void TMemTabDataSet::Cancel() {
  if (curRec_ < 0 || !appendPending_) return;
  states_[curRec_] = '0';
  StampShape();
  appendPending_ = false;
  const int previous = curRec_ - 1;
  SetCurrentRecord(previous);
  SetPos(curTag_ && previous >= 0 ? LocateForMove(*curTag_, previous) : -1);
  if (curRec_ < 0) eof_ = bof_ = true;
}

void TMemTabDataSet::Post(bool check) {
  if (curRec_ < 0) return;
  if (appendPending_) {
    TakeKeptPlace();
    // Every tag gets the record's entry, or none does.
    std::vector<std::pair<TTagDef*, int>> done;
    try {
      for (auto& tag : tags_) {
        std::string entry = BuildEntry(*tag, curRec_);
        const int pos = FindInsertPosition(*tag, entry, check);
        tag->entries.Insert(pos, entry);
        done.emplace_back(tag.get(), pos);
        tag->currentEntry = std::move(entry);
        if (tag.get() == curTag_) SetPos(pos);
      }
    } catch (...) {
      for (auto it = done.rbegin(); it != done.rend(); ++it) it->first->entries.Erase(it->second);
      SetPos(curRec_);
      throw;
    }
    appendPending_ = false;
    currentEntriesDue_ = false;
  } else if (keyWritten_) {
    MakeCurrentEntries();
    // An edit moves the record's entry in every tag whose key changed; a failure puts every
    // tag back as it was.
    struct Moved {
      TTagDef* tag;
      int oldPos;
      std::string oldEntry;
      int newPos;
    };
    std::vector<Moved> moved;
    const int savedPos = CurPos();
    try {
      for (auto& tag : tags_) {
        std::string entry = BuildEntry(*tag, curRec_);
        if (entry == tag->currentEntry) continue;
        const int oldPos =
            LocateForChange(*tag, curRec_, &tag->currentEntry, tag.get() == curTag_ ? CurPos() : -1);
        if (oldPos < 0) throw core::Exception(kMsgReindexFailed);
        std::string oldEntry = tag->entries.At(oldPos);
        tag->entries.Erase(oldPos);
        int pos;
        try {
          pos = FindInsertPosition(*tag, entry, check);
        } catch (...) {
          tag->entries.Insert(oldPos, std::move(oldEntry));
          throw;
        }
        tag->entries.Insert(pos, entry);
        moved.push_back({tag.get(), oldPos, std::move(oldEntry), pos});
        tag->currentEntry = std::move(entry);
        if (tag.get() == curTag_) SetPos(pos);
      }
    } catch (...) {
      for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        it->tag->entries.Erase(it->newPos);
        it->tag->entries.Insert(it->oldPos, it->oldEntry);
        it->tag->currentEntry = it->oldEntry;
      }
      SetPos(savedPos);
      throw;
    }
    keyWritten_ = false;
  }
  eof_ = bof_ = false;
  ChangeHook();
}

void TMemTabDataSet::Delete() {
  if (curRec_ < 0) return;
  if (appendPending_) {
    Cancel();
    return;
  }
  if (beforeDelete_) beforeDelete_();
  if (curRec_ < 0) return;
  const int record = curRec_;
  int removedPos = -1;
  for (auto& tag : tags_) {
    const bool current = tag.get() == curTag_;
    const std::string entry = BuildEntry(*tag, record);
    const int pos = LocateForChange(*tag, record, &entry, current ? CurPos() : -1);
    if (pos < 0) continue;
    tag->entries.Erase(pos);
    if (current) removedPos = pos;
  }
  states_[record] = '0';
  StampShape();
  if (curTag_ && curTag_->entries.Count() > 0) {
    int pos = removedPos < 0 ? CurPos() : removedPos;
    pos = std::clamp(pos, 0, curTag_->entries.Count() - 1);
    SetPos(pos);
    SetCurrentRecord(EntryRecord(curTag_->entries.At(pos)));
  } else {
    SetPos(-1);
    SetCurrentRecord(-1);
    eof_ = bof_ = true;
  }
  ChangeHook();
}

void TMemTabDataSet::DeleteForReplacement(std::string_view key) {
  if (!curTag_) return;
  std::vector<int> records;
  while (Seek(key)) {
    const int record = curRec_;
    Delete();
    // A record its handler kept stays where it is.
    if (states_[record] != '0') break;
    records.push_back(record);
  }
  if (records.empty()) return;
  std::sort(records.begin(), records.end());
  for (KeptPlaces& kept : keptPlaces_) {
    if (kept.tag != curTag_ || kept.key != key) continue;
    kept.records.insert(kept.records.end(), records.begin(), records.end());
    std::sort(kept.records.begin(), kept.records.end());
    return;
  }
  keptPlaces_.push_back({curTag_, std::string(key), std::move(records)});
}

void TMemTabDataSet::TakeKeptPlace() {
  // Only the newest record can move: the values of a place taken out of the middle would leave
  // a gap in every field's list.
  const int last = PhysicalCount() - 1;
  if (keptPlaces_.empty() || curRec_ != last) return;
  for (auto it = keptPlaces_.begin(); it != keptPlaces_.end(); ++it) {
    if (ComparePrefix(BuildKey(*it->tag, last), it->key) != 0) continue;
    const int place = it->records.front();
    it->records.erase(it->records.begin());
    if (it->records.empty()) keptPlaces_.erase(it);
    for (auto& values : values_) {
      if (static_cast<int>(values.size()) <= last) continue;
      values[place] = std::move(values[last]);
      values.pop_back();
    }
    states_[place] = '1';
    states_.pop_back();
    if (stamps_.size() > static_cast<size_t>(last)) stamps_.pop_back();
    // The place's stamp is the deleted record's, older than what was judged since: the key's
    // rows changed now.
    StampRecord(place);
    SetCurrentRecord(place);
    return;
  }
}

void TMemTabDataSet::ClearAll() {
  keptPlaces_.clear();
  values_.clear();
  stamps_.clear();
  StampShape();
  for (auto& tag : tags_) {
    tag->entries.Clear();
    tag->currentEntry.clear();
    tag->lastSeekHit = -1;
    tag->lastFoundPos = -1;
  }
  states_.clear();
  curRec_ = -1;
  SetPos(-1);
  currentEntriesDue_ = false;
  appendPending_ = false;
  eof_ = bof_ = true;
  ChangeHook();
}

void TMemTabDataSet::ReserveFields(int count) {
  if (count <= 0) return;
  fields_.reserve(fields_.size() + static_cast<size_t>(count));
  fieldNames_.reserve(fieldNames_.size() + static_cast<size_t>(count) * 4);  // mostly cell names
}

std::vector<std::string>& TMemTabDataSet::WritableValues(int field) {
  if (static_cast<size_t>(field) >= values_.size()) values_.resize(fields_.size());
  return values_[field];
}

void TMemTabDataSet::AddField(std::string_view name, char type, int size, uint8_t decimals,
                              uint8_t flag) {
  // The name may be one of the fields' own, which the names' text may move away from.
  std::string own;
  if (IsOwnName(name)) {
    own = name;
    name = own;
  }
  const size_t offset = fieldNames_.size();
  AppendUpperFieldName(&fieldNames_, name);
  fields_.push_back({static_cast<uint32_t>(offset), static_cast<uint32_t>(fieldNames_.size() - offset),
                     size, type, decimals, flag});
  // A new field is no tag's key: the key flags reach only as far as the tags' fields.
  StampShape();
}

void TMemTabDataSet::AddFields(const std::vector<TFieldDef>& fields) { AppendFields<false>(fields); }

void TMemTabDataSet::AddFoldedFields(const std::vector<TFieldDef>& fields) {
  AppendFields<true>(fields);
}

// The names go straight into their text, which grows once, as do the fields: folded one by one,
// or when folded already copied a run at a time (a definition gives names that lie back to back
// in its report's field-name index).
template <bool Folded>
void TMemTabDataSet::AppendFields(const std::vector<TFieldDef>& fields) {
  StampShape();
  size_t length = 0;
  for (const TFieldDef& field : fields) {
    if (IsOwnName(field.name)) {
      // Names of the table's own move with its text: they are given as copies.
      std::vector<std::string> names;
      names.reserve(fields.size());
      std::vector<TFieldDef> copied = fields;
      for (TFieldDef& copy : copied) copy.name = names.emplace_back(copy.name);
      return AppendFields<Folded>(copied);
    }
    length += field.name.size();
  }
  size_t offset = fieldNames_.size();
  fieldNames_.resize(offset + length);
  char* const text = fieldNames_.data();
  const size_t first = fields_.size();
  fields_.resize(first + fields.size());
  TMemField* added = fields_.data() + first;
  const char* run = nullptr;  // the names met since the last copy, back to back
  size_t runLength = 0, runAt = offset;
  for (const TFieldDef& field : fields) {
    if constexpr (Folded) {
      if (field.name.data() != run + runLength) {
        if (runLength) std::memcpy(text + runAt, run, runLength);
        run = field.name.data();
        runLength = 0;
        runAt = offset;
      }
      runLength += field.name.size();
    } else {
      FoldFieldName(text + offset, field.name);
    }
    *added++ = {static_cast<uint32_t>(offset), static_cast<uint32_t>(field.name.size()), field.size,
                field.type, field.decimals, field.flag};
    offset += field.name.size();
  }
  if (runLength) std::memcpy(text + runAt, run, runLength);
}

void TMemTabDataSet::AddIndexTag(std::string_view name, std::string_view expression, bool unique,
                                 bool descending) {
  const std::string upper = text::AnsiUpperCase(name);
  for (const auto& tag : tags_) {
    if (tag->name == upper) throw core::Exception(kMsgBadTagName);
  }
  StampShape();
  auto tag = std::make_unique<TTagDef>();
  tag->name = upper;
  tag->expression = std::string(expression);
  tag->keyFieldSet.assign(fields_.size(), false);
  anyKeyField_.resize(fields_.size());
  tag->keyFields.reserve(static_cast<size_t>(std::count(expression.begin(), expression.end(), '+')) + 1);
  auto addKey = [&](std::string_view fieldName) {
    const int index = FieldIndex(fieldName);
    if (index < 0) throw core::Exception(kMsgBadKeyField);
    tag->keyFields.push_back(index);
    tag->keyFieldSet[index] = true;
    anyKeyField_[index] = true;
  };
  std::string_view rest = expression;
  for (size_t plus = rest.find('+'); plus != std::string_view::npos; plus = rest.find('+')) {
    addKey(rest.substr(0, plus));
    rest = rest.substr(plus + 1);
  }
  if (rest > std::string_view(" ")) addKey(rest);
  tag->unique = unique;
  tag->ascending = !descending;
  tags_.push_back(std::move(tag));
  keyWritten_ = true;  // a new tag's entry of the current record is made at the next post
}

// --- callbacks ---------------------------------------------------------------------------

namespace {

// The notice the table's listeners receive: the text that names the change.
class TDatasetChange : public core::TMyInterfacedObject, public core::INotifyInfo {
 public:
  explicit TDatasetChange(std::string_view change) : TMyInterfacedObject(true), change(change) {}
  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }
  const std::string change;
};

}  // namespace

// Queued and immediate listeners are told alike, at once.
void TMemTabDataSet::addListener(bool, DatasetListener listener, const void* owner) {
  if (!listener) return;
  if (!listeners_) listeners_ = std::make_unique<core::TListenerMgr>();
  listeners_->AddListener(0, core::MakeListener(owner, [this, listener = std::move(listener)](
                                                           core::INotifyInfo* notice) {
    listener(*this, static_cast<TDatasetChange*>(notice)->change);
  }));
}

void TMemTabDataSet::delListener(const void* owner) {
  if (!listeners_) return;
  listeners_->RemoveListener(0, core::MakeListener(owner, nullptr));
}

void TMemTabDataSet::NotifyListeners(std::string_view change) {
  if (!listeners_ || listeners_->Count() == 0) return;
  listeners_->Notify(0, core::Ref<core::INotifyInfo>(new TDatasetChange(change)));
}

IDataBrowse* TMemTabDataSet::SetOnBeforeDelete(BeforeDeleteHandler handler) {
  beforeDelete_ = std::move(handler);
  return this;
}

IDataBrowse* TMemTabDataSet::SetOwnerData(int a, int b) {
  ownerA_ = a;
  ownerB_ = b;
  return this;
}

core::Ref<IDataset> TMemTabDataFactory::CreateDataset() { return NewMemTable(); }

core::Ref<IDataset> NewMemTable() { return core::Ref<IDataset>(new TMemTabDataSet()); }

}  // namespace tw::model
