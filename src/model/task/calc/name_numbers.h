#pragma once
// Numbers for names without regard to case (AnsiSameText): equal names share a number. The
// names are parted by their hashes into buckets of some dozens, each grouped while it is in
// the cache (no table as large as all names probed at random), which keeps numbering a whole
// calculation order cheap.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <memory_resource>
#include <vector>

namespace tw::model {

class TNameNumbers {
 public:
  // The lists kept come from memory.
  explicit TNameNumbers(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
      : Hashes_(memory), Keys_(memory), LongNames_(memory), Numbers_(memory),
        BucketStarts_(memory) {}

  // Numbers the names, one number per name into numbers (as many as names): from 0 on, in the
  // order the names first come. The texts the views show must stay while Find is asked.
  void Assign(std::span<const std::string_view> names, std::span<uint32_t> numbers);
  // The number of a name (any case); -1 when no name had it.
  int Find(std::string_view name) const;
  uint32_t Count() const { return static_cast<uint32_t>(Numbers_.size()); }
  // Gives each number n the number to[n] instead (to holds Count() numbers, each once).
  void Renumber(std::span<const uint32_t> to);
  // The bytes the lists hold room for.
  size_t HeldBytes() const;
  void Clear();
  // Clear, and the lists' room given back.
  void Release();

  // A name as a key: up to 15 bytes, its upper-case bytes (as AnsiUpperCase gives them) with
  // the length in the last byte, so equal keys are equal names; a longer name, its hash with a
  // mark in the last byte (equal keys are then compared as names).
  struct TKey {
    uint64_t A, B;
    static constexpr uint64_t kLong = 0xFF;
    bool IsLong() const { return (B >> 56) == kLong; }
    bool operator==(const TKey&) const = default;
  };

 private:
  int GroupOf(uint32_t hash, const TKey& key, std::string_view name) const;
  std::string_view LongNameOf(uint32_t group) const;

  // Groups of equal names, bucket by bucket (a bucket: the hashes' top bits, shifted down by
  // Shift_; its groups from BucketStarts_ on): per group the hash, the key, its number; and
  // the first name of each group of longer names (by group), to compare whole.
  int Shift_ = 32;  // of the hash as 64 bits: 32 leaves one bucket
  std::pmr::vector<uint32_t> Hashes_;
  std::pmr::vector<TKey> Keys_;
  std::pmr::vector<std::pair<uint32_t, std::string_view>> LongNames_;
  std::pmr::vector<uint32_t> Numbers_;
  std::pmr::vector<uint32_t> BucketStarts_;  // none before the first Assign
};

// The hash of a name's upper-case form (AnsiUpperCase), without making it.
size_t NoCaseHash(std::string_view name);
// AnsiSameText, answered at once for names of other lengths (upper-casing keeps the length)
// and for the same bytes, which is how a name mostly comes again.
bool SameName(std::string_view a, std::string_view b);

// The hash names are grouped by (equal names have equal hashes); for tests that need names of
// one hash.
uint32_t NameGroupHash(std::string_view name);

}  // namespace tw::model
