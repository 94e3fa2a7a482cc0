#include "core/string_map.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <unordered_map>

#include "core/critical_section.h"
#include "core/key_value.h"
#include "core/number_text.h"
#include "core/strfunc.h"
#include "platform/text/gbk.h"
#include "platform/vcl/errors.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/file_stream.h"
#include "platform/vcl/stream.h"

namespace tw::core {

namespace {

unsigned char FoldAscii(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}

// The order of names: bytes compared with ASCII letters of single-byte characters folded to
// upper case (the trail byte of a double-byte character is never folded). <0, 0, >0.
int CompareNames(std::string_view a, std::string_view b) {
  size_t i = 0;
  const size_t n = std::min(a.size(), b.size());
  bool inDoubleByte = false;
  for (; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if (!inDoubleByte) {
      if (ca == cb && text::IsLeadByte(ca)) {
        inDoubleByte = true;
        continue;
      }
      ca = FoldAscii(ca);
      cb = FoldAscii(cb);
    } else {
      inDoubleByte = false;
    }
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool NameLess(const TStringMap::Pair& a, const TStringMap::Pair& b) {
  return CompareNames(a.name, b.name) < 0;
}

// The name as CompareNames sees it: two names compare equal exactly when these are equal.
std::string FoldedName(std::string_view name) {
  std::string folded(name);
  for (size_t i = 0; i < folded.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(folded[i]);
    if (text::IsLeadByte(c))
      ++i;  // the trail byte stays as it is
    else
      folded[i] = static_cast<char>(FoldAscii(c));
  }
  return folded;
}

}  // namespace

// Holds the map's lock (when it has one) for a scope.
class TStringMap::Guard {
 public:
  explicit Guard(const TStringMap& map) : lock_(map.lock_.get()) {
    if (lock_) lock_->Enter();
  }
  ~Guard() {
    if (lock_) lock_->Leave();
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  TCriticalSection* lock_;
};

TStringMap::TStringMap(std::string_view ssep, std::string_view sequal, bool sync)
    : ssep_(ssep), sequal_(sequal) {
  if (sync) lock_ = std::make_unique<TCriticalSection>();
}

TStringMap::~TStringMap() = default;

int TStringMap::Find(std::string_view name, size_t* insertAt) const {
  if (sorted_) {
    auto it = std::lower_bound(pairs_.begin(), pairs_.end(), name,
                               [](const Pair& p, std::string_view n) {
                                 return CompareNames(p.name, n) < 0;
                               });
    if (insertAt) *insertAt = static_cast<size_t>(it - pairs_.begin());
    if (it != pairs_.end() && CompareNames(it->name, name) == 0)
      return static_cast<int>(it - pairs_.begin());
    return -1;
  }
  if (insertAt) *insertAt = pairs_.size();
  for (size_t i = 0; i < pairs_.size(); ++i)
    if (CompareNames(pairs_[i].name, name) == 0) return static_cast<int>(i);
  return -1;
}

TStringMap::NameList::NameList(std::initializer_list<std::string_view> names) {
  // A longer list would leave its callers' last indexes unset: refused, not cut.
  if (names.size() > std::size(names_))
    throw std::length_error("TStringMap::NameList: more than 32 names");
  for (std::string_view name : names) {
    names_[count_] = name;
    order_[count_] = static_cast<uint8_t>(count_);
    ++count_;
  }
  std::sort(order_, order_ + count_, [this](uint8_t a, uint8_t b) {
    return CompareNames(names_[a], names_[b]) < 0;
  });
}

void TStringMap::findEach(const NameList& names, int* indexes) const {
  Guard g(*this);
  if (!sorted_) {
    for (size_t k = 0; k < names.count_; ++k) indexes[k] = Find(names.names_[k], nullptr);
    return;
  }
  // Both lists in one order: each step passes a pair or a name.
  size_t i = 0, j = 0;
  while (j < names.count_) {
    const size_t k = names.order_[j];
    const int c = i < pairs_.size() ? CompareNames(pairs_[i].name, names.names_[k]) : 1;
    if (c < 0) {
      ++i;
      continue;
    }
    indexes[k] = c == 0 ? static_cast<int>(i) : -1;
    ++j;
  }
}

const std::string& TStringMap::valueAt(int index) const {
  Guard g(*this);
  return At(index).value;
}

const TStringMap::Pair& TStringMap::At(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= pairs_.size())
    throw vcl::EStringListError("List index out of bounds (" + std::to_string(index) + ")");
  return pairs_[static_cast<size_t>(index)];
}

void TStringMap::clear() {
  Guard g(*this);
  pairs_.clear();
}

bool TStringMap::exists(std::string_view name) const {
  Guard g(*this);
  return Find(name, nullptr) >= 0;
}

int TStringMap::count() const {
  Guard g(*this);
  return static_cast<int>(pairs_.size());
}

std::string TStringMap::getValueName(int index) const {
  Guard g(*this);
  return At(index).name;
}

std::string TStringMap::getValue(int index) const {
  Guard g(*this);
  return At(index).value;
}

std::string TStringMap::getValueDef(std::string_view name, std::string_view def) const {
  Guard g(*this);
  int i = Find(name, nullptr);
  return i >= 0 ? pairs_[static_cast<size_t>(i)].value : std::string(def);
}

int TStringMap::getInt(std::string_view name, int def) const {
  Guard g(*this);
  int i = Find(name, nullptr);
  return i >= 0 ? ParseIntDef(pairs_[static_cast<size_t>(i)].value, def) : def;
}

long double TStringMap::getFlt(std::string_view name, long double def) const {
  Guard g(*this);
  int i = Find(name, nullptr);
  return i >= 0 ? ParseFloatDef(pairs_[static_cast<size_t>(i)].value, def) : def;
}

bool TStringMap::getBool(std::string_view name, bool def) const {
  Guard g(*this);
  int i = Find(name, nullptr);
  if (i < 0) return def;
  std::string v = text::AnsiLowerCase(pairs_[static_cast<size_t>(i)].value);
  if (v == "true") return true;
  if (v == "false") return false;
  return def;
}

std::string TStringMap::SetLocked(std::string_view name, std::string_view value) {
  if (name.empty()) return std::string();
  size_t insertAt = 0;
  int i = Find(name, &insertAt);
  modified_ = true;
  if (i >= 0) {
    std::string previous(value);
    previous.swap(pairs_[static_cast<size_t>(i)].value);
    return previous;
  }
  pairs_.insert(pairs_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                Pair{std::string(name), std::string(value)});
  return std::string();
}

std::string TStringMap::setValue(std::string_view name, std::string_view value) {
  Guard g(*this);
  return SetLocked(name, value);
}

int TStringMap::setInt(std::string_view name, int value) {
  Guard g(*this);
  return ParseIntDef(SetLocked(name, std::to_string(value)), 0);
}

long double TStringMap::setFlt(std::string_view name, long double value) {
  Guard g(*this);
  return ParseFloatDef(SetLocked(name, FloatToPlainText(18, value)), 0);
}

bool TStringMap::setbool(std::string_view name, bool value) {
  Guard g(*this);
  return SetLocked(name, value ? "true" : "false") == "true";
}

std::string TStringMap::remove(std::string_view name) {
  Guard g(*this);
  int i = Find(name, nullptr);
  if (i < 0) return std::string();
  std::string value = std::move(pairs_[static_cast<size_t>(i)].value);
  pairs_.erase(pairs_.begin() + i);
  modified_ = true;
  return value;
}

std::vector<TStringMap::Pair> TStringMap::parseItems(std::string_view text) const {
  std::vector<Pair> items;
  const size_t n = text.size();
  // Room for a few items at once: option texts mostly hold a handful.
  if (n > 0) items.reserve(4);
  size_t cur = 0;
  while (cur < n) {
    while (cur < n && !ssep_.empty() && text.compare(cur, ssep_.size(), ssep_) == 0)
      cur += ssep_.size();
    if (cur >= n) break;
    size_t eq = FindSubStr(text, sequal_, cur);
    if (eq == std::string_view::npos) break;
    Pair& item = items.emplace_back();
    item.name.assign(text.substr(cur, eq - cur));
    size_t start = eq + sequal_.size();
    if (IsQuotedAt(text, start, '"')) {
      cur = ReadQuotedText(text, start, n, '"', &item.value);
    } else {
      size_t end = FindSubStr(text, ssep_, start);
      if (end == std::string_view::npos) end = n;
      item.value.assign(text.substr(start, end - start));
      cur = end;
    }
  }
  return items;
}

void TStringMap::mergeStr(std::string_view text) {
  std::vector<Pair> items = parseItems(text);
  Guard g(*this);
  SetAllLocked(std::move(items));
}

void TStringMap::SetAllLocked(std::vector<Pair> items) {
  std::erase_if(items, [](const Pair& p) { return p.name.empty(); });
  if (items.empty()) return;
  modified_ = true;
  if (sorted_)
    SetAllSorted(std::move(items));
  else
    SetAllUnsorted(std::move(items));
}

void TStringMap::SetAllSorted(std::vector<Pair> items) {
  // Names already here are found by halving; the new ones are sorted apart and merged in once,
  // instead of shifting the list for each of them. Into an empty map (a text loaded whole) every
  // item is new: they are sorted where they stand and become the list.
  std::vector<Pair> added;
  if (pairs_.empty()) {
    added.swap(items);
  } else {
    for (Pair& item : items) {
      int i = Find(item.name, nullptr);
      if (i >= 0)
        pairs_[static_cast<size_t>(i)].value = std::move(item.value);
      else
        added.push_back(std::move(item));
    }
  }
  if (added.empty()) return;
  // Repeats of a new name: the stable sort keeps them in text order, so the first spelling
  // stays and the last value wins. A few names (a report's options) are sorted by insertion,
  // which keeps that order as well, without the room the stable sort takes.
  if (added.size() <= 16) {
    for (auto it = added.begin() + 1; it < added.end(); ++it)
      std::rotate(std::upper_bound(added.begin(), it, *it, NameLess), it, it + 1);
  } else {
    std::stable_sort(added.begin(), added.end(), NameLess);
  }
  size_t kept = 0;
  for (size_t i = 0; i < added.size(); ++i) {
    if (kept > 0 && CompareNames(added[kept - 1].name, added[i].name) == 0) {
      added[kept - 1].value = std::move(added[i].value);
    } else {
      if (kept != i) added[kept] = std::move(added[i]);
      ++kept;
    }
  }
  added.resize(kept);
  if (pairs_.empty()) {
    pairs_.swap(added);
    return;
  }
  const auto old = static_cast<std::ptrdiff_t>(pairs_.size());
  pairs_.insert(pairs_.end(), std::make_move_iterator(added.begin()),
                std::make_move_iterator(added.end()));
  std::inplace_merge(pairs_.begin(), pairs_.begin() + old, pairs_.end(), NameLess);
}

void TStringMap::SetAllUnsorted(std::vector<Pair> items) {
  // A few items are cheaper to look up one by one than to index the whole map.
  if (items.size() < 4) {
    for (const Pair& item : items) SetLocked(item.name, item.value);
    return;
  }
  std::unordered_map<std::string, size_t> index;
  index.reserve(pairs_.size() + items.size());
  for (size_t i = 0; i < pairs_.size(); ++i) index.emplace(FoldedName(pairs_[i].name), i);
  for (Pair& item : items) {
    auto [at, fresh] = index.emplace(FoldedName(item.name), pairs_.size());
    if (fresh)
      pairs_.push_back(std::move(item));
    else
      pairs_[at->second].value = std::move(item.value);
  }
}

void TStringMap::merge(const TStringMap& other) {
  // The other map is copied under its own lock first, so two maps merged into each other from
  // two threads cannot wait on each other's locks.
  std::vector<Pair> pairs;
  {
    Guard g(other);
    pairs = other.pairs_;
  }
  Guard g(*this);
  SetAllLocked(std::move(pairs));
}

std::string TStringMap::tostring() const {
  Guard g(*this);
  std::string out;
  for (size_t i = 0; i < pairs_.size(); ++i) {
    const Pair& p = pairs_[i];
    if (i > 0) out += ssep_;
    out += p.name;
    out += sequal_;
    if (HasSubStr(p.value, ssep_) || CharPos(p.value, '"') != std::string::npos ||
        EndsInLoneLeadByte(p.value))
      out += QuoteText(p.value, '"');
    else
      out += p.value;
  }
  return out;
}

void TStringMap::loadFromStream(vcl::TStream& stream) {
  int64_t left = stream.Size() - stream.Position();
  std::string bytes(left > 0 ? static_cast<size_t>(left) : 0, '\0');
  bytes.resize(static_cast<size_t>(stream.ReadAll(bytes.data(), static_cast<int64_t>(bytes.size()))));
  Guard g(*this);
  mergeStr(bytes);
  modified_ = false;
}

void TStringMap::saveToStream(vcl::TStream& stream) const {
  std::string text = tostring();
  if (!text.empty()) stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TStringMap::loadFromFile(std::string_view fileName) {
  vcl::TFileStream stream(fileName, vcl::fmOpenRead | vcl::fmShareDenyWrite);
  loadFromStream(stream);
}

void TStringMap::saveToFile(std::string_view fileName) const {
  vcl::WriteFileBytes(fileName, tostring());
}

void TStringMap::SetSorted(bool sorted) {
  Guard g(*this);
  if (sorted && !sorted_)
    std::stable_sort(pairs_.begin(), pairs_.end(), [](const Pair& a, const Pair& b) {
      return CompareNames(a.name, b.name) < 0;
    });
  sorted_ = sorted;
}

bool TStringMap::sorted() const {
  Guard g(*this);
  return sorted_;
}

bool TStringMap::modified() const {
  Guard g(*this);
  return modified_;
}

void TStringMap::setModified(bool modified) {
  Guard g(*this);
  modified_ = modified;
}

}  // namespace tw::core
