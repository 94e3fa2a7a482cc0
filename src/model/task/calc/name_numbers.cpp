#include "model/task/calc/name_numbers.h"

#include <algorithm>
#include <bit>
#include <memory_resource>
#include <cstring>

#include "model/task/calc/calc_sequence_order_memory.h"
#include "platform/text/gbk.h"

namespace tw::model {

size_t NoCaseHash(std::string_view name) {
  constexpr uint64_t kPrime = 1099511628211ull;
  uint64_t hash = 14695981039346656037ull;
  const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
  const size_t size = name.size();
  for (size_t i = 0; i < size; ++i) {
    unsigned char c = bytes[i];
    if (c >= 0x80) {
      if (text::IsLeadByte(c) && i + 1 < size && text::IsTrailByte(bytes[i + 1])) {
        hash = (hash ^ c) * kPrime;
        c = bytes[++i];
      }
    } else if (c >= 'a' && c <= 'z') {
      c = static_cast<unsigned char>(c - 32);
    }
    hash = (hash ^ c) * kPrime;
  }
  return static_cast<size_t>(hash ^ (hash >> 29));
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         (std::memcmp(a.data(), b.data(), a.size()) == 0 || text::AnsiSameText(a, b));
}

namespace {

using TKey = TNameNumbers::TKey;

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = kOnes * 0x80;

// The ASCII letters of eight bytes below 0x80 upper-cased at once: a byte from 'a' to 'z'
// loses 0x20. No byte carries into the next, as none is 0x80 or above.
uint64_t UpperAscii(uint64_t bytes) {
  const uint64_t fromA = bytes + kOnes * (0x80 - 'a');
  const uint64_t pastZ = bytes + kOnes * (0x80 - 'z' - 1);
  return bytes - ((fromA & ~pastZ & kHighBits) >> 2);
}

uint64_t Load8(const char* p) {
  uint64_t bytes;
  std::memcpy(&bytes, p, 8);
  return bytes;
}

uint32_t Load4(const char* p) {
  uint32_t bytes;
  std::memcpy(&bytes, p, 4);
  return bytes;
}

// A name of up to 15 bytes as two words, the bytes in order from the low one, the rest zero:
// read by whole words that overlap rather than byte by byte.
void LoadShort(const char* p, size_t size, uint64_t* a, uint64_t* b) {
  static_assert(std::endian::native == std::endian::little);
  *b = 0;
  if (size >= 8) {
    *a = Load8(p);
    if (size > 8) *b = Load8(p + size - 8) >> (8 * (16 - size));
  } else if (size >= 4) {
    *a = Load4(p) | static_cast<uint64_t>(Load4(p + size - 4)) << (8 * (size - 4));
  } else if (size > 0) {
    const auto at = [p](size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(p[i])); };
    *a = at(0) | at(size / 2) << (8 * (size / 2)) | at(size - 1) << (8 * (size - 1));
  } else {
    *a = 0;
  }
}

TKey KeyOf(std::string_view name) {
  TKey key;
  const size_t size = name.size();
  if (size > 15) {
    key.A = NoCaseHash(name);
    key.B = TKey::kLong << 56 | (size & 0x00FFFFFFFFFFFFFFull);
    return key;
  }
  LoadShort(name.data(), size, &key.A, &key.B);
  if (((key.A | key.B) & kHighBits) == 0) {
    key.A = UpperAscii(key.A);
    key.B = UpperAscii(key.B);
  } else {
    // Double-byte characters stay as they are; their trail bytes may look like letters.
    unsigned char bytes[16];
    std::memcpy(bytes, &key.A, 8);
    std::memcpy(bytes + 8, &key.B, 8);
    for (size_t i = 0; i < size; ++i) {
      const unsigned char c = bytes[i];
      if (c >= 0x80)
        i += text::IsLeadByte(c) && i + 1 < size && text::IsTrailByte(bytes[i + 1]);
      else if (c >= 'a' && c <= 'z')
        bytes[i] = static_cast<unsigned char>(c - 32);
    }
    std::memcpy(&key.A, bytes, 8);
    std::memcpy(&key.B, bytes + 8, 8);
  }
  key.B |= static_cast<uint64_t>(size) << 56;
  return key;
}

uint32_t HashOf(const TKey& key) {
  uint64_t mixed = key.A * 0x9E3779B97F4A7C15ull + key.B * 0xC2B2AE3D27D4EB4Full;
  mixed ^= mixed >> 32;
  mixed *= 0xD6E8FEB86659FD93ull;
  return static_cast<uint32_t>(mixed >> 32);
}

// Names' bytes of keys and hashes above which the kept lists are made at the size their groups
// take.
constexpr size_t kExactFrom = size_t{1} << 20;

struct TItem {
  TKey Key;
  uint32_t Hash;
  uint32_t Index;  // of the name
};

}  // namespace

uint32_t NameGroupHash(std::string_view name) { return HashOf(KeyOf(name)); }

void TNameNumbers::Clear() {
  Shift_ = 32;
  BucketStarts_.clear();
  Hashes_.clear();
  Keys_.clear();
  LongNames_.clear();
  Numbers_.clear();
}

void TNameNumbers::Release() {
  Clear();
  GiveBackRoom(Hashes_);
  GiveBackRoom(Keys_);
  GiveBackRoom(LongNames_);
  GiveBackRoom(Numbers_);
  GiveBackRoom(BucketStarts_);
}

std::string_view TNameNumbers::LongNameOf(uint32_t group) const {
  return std::lower_bound(LongNames_.begin(), LongNames_.end(), group,
                          [](const auto& each, uint32_t g) { return each.first < g; })
      ->second;
}

int TNameNumbers::GroupOf(uint32_t hash, const TKey& key, std::string_view name) const {
  if (BucketStarts_.empty()) return -1;
  const size_t bucket = static_cast<uint64_t>(hash) >> Shift_;
  for (uint32_t group = BucketStarts_[bucket]; group < BucketStarts_[bucket + 1]; ++group)
    if (Hashes_[group] == hash && Keys_[group] == key &&
        (!key.IsLong() || SameName(LongNameOf(group), name)))
      return static_cast<int>(group);
  return -1;
}

void TNameNumbers::Assign(std::span<const std::string_view> names, std::span<uint32_t> numbers) {
  Clear();
  const TOrderScratch scratch;
  std::pmr::memory_resource* const memory = scratch.Resource();
  // The names parted by the top bits of their hashes into buckets of some dozens, each
  // grouped alone while it is in the cache (a bucket's groups lie together, in the order their
  // first names come).
  const size_t count = names.size();
  int bits = 0;
  while (bits < 16 && (count >> bits) > 64) ++bits;
  Shift_ = 32 - bits;
  const size_t buckets = size_t{1} << bits;
  std::pmr::vector<uint32_t> starts(buckets + 1, memory);
  // Each name's hash, kept in its number's place until the names are grouped; the keys are
  // made again as the names are parted, which spares a list as long as the parted one.
  for (size_t i = 0; i < count; ++i) {
    numbers[i] = HashOf(KeyOf(names[i]));
    ++starts[(static_cast<uint64_t>(numbers[i]) >> Shift_) + 1];
  }
  for (size_t b = 1; b <= buckets; ++b) starts[b] += starts[b - 1];
  // Written before read: no room cleared first (the scratch takes it back).
  TItem* const parted = std::pmr::polymorphic_allocator<TItem>(memory).allocate(count);
  {
    std::pmr::vector<uint32_t> next(starts.begin(), starts.end() - 1, memory);
    for (size_t i = 0; i < count; ++i)
      parted[next[static_cast<uint64_t>(numbers[i]) >> Shift_]++] = {
          KeyOf(names[i]), numbers[i], static_cast<uint32_t>(i)};
  }
  std::span<uint32_t> groupOf = numbers;
  BucketStarts_.assign(buckets + 1, 0);
  // Grouped with room for every name to be its own group (the lists are not moved as they
  // fill). Many names are grouped in the working room, and the lists kept at the size the
  // groups take; few straight into the kept lists, where the room left over weighs nothing.
  const bool exact = count * (sizeof(uint32_t) + sizeof(TKey)) > kExactFrom;
  std::pmr::vector<uint32_t> hashes(exact ? memory : Hashes_.get_allocator().resource());
  std::pmr::vector<TKey> keys(exact ? memory : Keys_.get_allocator().resource());
  hashes.reserve(count);
  keys.reserve(count);
  std::pmr::vector<uint32_t> slots(memory);  // group + 1 by the low bits of the hash; 0: free
  for (size_t b = 0; b < buckets; ++b) {
    BucketStarts_[b] = static_cast<uint32_t>(hashes.size());
    const uint32_t from = starts[b], end = starts[b + 1];
    size_t size = 8;
    while (size < 2 * size_t{end - from}) size *= 2;
    slots.assign(size, 0);
    const size_t mask = size - 1;
    for (uint32_t i = from; i < end; ++i) {
      const TItem& item = parted[i];
      // Only a longer name is read itself (the names lie elsewhere, in their own order).
      size_t at = item.Hash & mask;
      for (; slots[at]; at = (at + 1) & mask) {
        const uint32_t group = slots[at] - 1;
        if (hashes[group] == item.Hash && keys[group] == item.Key &&
            (!item.Key.IsLong() || SameName(LongNameOf(group), names[item.Index])))
          break;
      }
      if (!slots[at]) {
        slots[at] = static_cast<uint32_t>(hashes.size()) + 1;
        if (item.Key.IsLong())
          LongNames_.emplace_back(static_cast<uint32_t>(hashes.size()), names[item.Index]);
        hashes.push_back(item.Hash);
        keys.push_back(item.Key);
      }
      groupOf[item.Index] = slots[at] - 1;
    }
  }
  BucketStarts_[buckets] = static_cast<uint32_t>(hashes.size());
  if (exact) {
    Hashes_.assign(hashes.begin(), hashes.end());
    Keys_.assign(keys.begin(), keys.end());
  } else {  // the same memory: the lists are taken over
    Hashes_ = std::move(hashes);
    Keys_ = std::move(keys);
  }
  // Numbers by first coming.
  Numbers_.assign(Hashes_.size(), UINT32_MAX);
  uint32_t next = 0;
  for (uint32_t& each : groupOf) {
    uint32_t& number = Numbers_[each];
    if (number == UINT32_MAX) number = next++;
    each = number;
  }
}

size_t TNameNumbers::HeldBytes() const {
  return Hashes_.capacity() * sizeof(uint32_t) + Keys_.capacity() * sizeof(TKey) +
         LongNames_.capacity() * sizeof(LongNames_[0]) + Numbers_.capacity() * sizeof(uint32_t) +
         BucketStarts_.capacity() * sizeof(uint32_t);
}

void TNameNumbers::Renumber(std::span<const uint32_t> to) {
  for (uint32_t& number : Numbers_) number = to[number];
}

int TNameNumbers::Find(std::string_view name) const {
  const TKey key = KeyOf(name);
  const int group = GroupOf(HashOf(key), key, name);
  return group < 0 ? -1 : static_cast<int>(Numbers_[group]);
}

}  // namespace tw::model
