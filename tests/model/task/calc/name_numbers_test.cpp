#include "model/task/calc/name_numbers.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/text/gbk.h"

namespace tw::model {
namespace {

// Numbers by plain scans: a name takes the number of the first earlier name that is the same
// without regard to case, else the next one.
std::vector<uint32_t> PlainNumbers(const std::vector<std::string>& names) {
  std::vector<uint32_t> numbers;
  uint32_t next = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    size_t same = 0;
    while (same < i && !text::AnsiSameText(names[same], names[i])) ++same;
    numbers.push_back(same < i ? numbers[same] : next++);
  }
  return numbers;
}

void ExpectPlainNumbers(const std::vector<std::string>& names,
                        const std::vector<std::string>& absent) {
  const std::vector<std::string_view> views(names.begin(), names.end());
  TNameNumbers numbers;
  std::vector<uint32_t> assigned(views.size());
  numbers.Assign(views, assigned);
  const std::vector<uint32_t> plain = PlainNumbers(names);
  ASSERT_EQ(assigned, plain);
  EXPECT_EQ(numbers.Count(), plain.empty() ? 0 : *std::max_element(plain.begin(), plain.end()) + 1);
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(numbers.Find(names[i]), static_cast<int>(plain[i])) << names[i];
    EXPECT_EQ(numbers.Find(text::AnsiLowerCase(names[i])), static_cast<int>(plain[i])) << names[i];
  }
  for (const std::string& name : absent) EXPECT_EQ(numbers.Find(name), -1) << name;
}

TEST(NameNumbers, EqualNamesInAnyCaseShareTheNumberOfTheirFirstComing) {
  // Every length a name is read by (whole words, overlapping halves, single bytes, longer
  // names compared whole), double-byte characters whose trail bytes look like letters (other
  // names), and letters after a byte that starts no double-byte character (case folded).
  ExpectPlainNumbers(
      {"R1->A1", "r1->a1", "", "a", "A", "ab", "aB", "abc", "ABD", "abcd", "abcdefg", "ABCDEFG",
       "abcdefgh", "abcdefgH", "abcdefghi", "ABCDEFGHI", "abcdefghijklmno", "ABCDEFGHIJKLMNO",
       "abcdefghijklmnop", "ABCDEFGHIJKLMNOP", "abcdefghijklmnoq", "report-name->cell-name-9",
       "REPORT-NAME->CELL-NAME-9", "R->\xB1\x61", "R->\xB1\x41", "R->\xFF" "a1", "r->\xFF" "A1",
       "R->\xB1" "1a", "r->\xB1" "1A", "r->a\xB1", "R->A\xB1", "\xB1\x61\xB1\x61\xB1\x61\xB1\x61\xB1",
       "\xB1\x61\xB1\x61\xB1\x61\xB1\x61\xB1\x61\xB1\x61\xB1\x61\xB1\x61", "R1->A1", "a"},
      {"R1->A2", "abcdefghijklmnoP?", "R->\xB1\x62", "b", "abcdefgi", "R1->A1 "});
  ExpectPlainNumbers({}, {"A"});
}

TEST(NameNumbers, HoldRoomForTheirGroupsAloneAndTakeOtherNumbers) {
  // Many names read again and again (an order's reads): the lists kept are as long as the
  // groups, not as the names numbered.
  std::vector<std::string> names;
  for (int i = 0; i < 60000; ++i) names.push_back("R1->A" + std::to_string(i % 40));
  const std::vector<std::string_view> views(names.begin(), names.end());
  TNameNumbers numbers;
  std::vector<uint32_t> assigned(views.size());
  numbers.Assign(views, assigned);
  ASSERT_EQ(numbers.Count(), 40u);
  EXPECT_LT(numbers.HeldBytes(), names.size() * sizeof(TNameNumbers::TKey) / 4);
  // Renumbered, each name finds its new number.
  std::vector<uint32_t> to(numbers.Count());
  for (uint32_t n = 0; n < to.size(); ++n) to[n] = (n * 7 + 3) % numbers.Count();
  numbers.Renumber(to);
  for (size_t i = 0; i < 40; ++i) EXPECT_EQ(numbers.Find(names[i]), static_cast<int>(to[assigned[i]]));
}

TEST(NameNumbers, AgreeWithPlainScansOnRandomNames) {
  const std::string alphabet = "aAbB1->\xB1\x81\xFF";
  for (unsigned seed = 1; seed <= 60; ++seed) {
    std::mt19937 random(seed);
    std::vector<std::string> names, absent;
    const int count = 1 + static_cast<int>(random() % (seed < 50 ? 200 : 3000));
    for (int i = 0; i < count + 20; ++i) {
      std::string name(random() % 20, ' ');
      for (char& c : name) c = alphabet[random() % alphabet.size()];
      (i < count ? names : absent).push_back(name);
      if (i < count && random() % 3 == 0) names.push_back(text::AnsiUpperCase(name));
    }
    std::erase_if(absent, [&names](const std::string& name) {
      return std::any_of(names.begin(), names.end(),
                         [&name](const std::string& each) { return text::AnsiSameText(each, name); });
    });
    ExpectPlainNumbers(names, absent);
  }
}

TEST(NameNumbers, NamesOfOneHashKeepTheirOwnNumbers) {
  // Two short names of one hash, found by trying names until two meet.
  std::unordered_map<uint32_t, std::string> seen;
  std::string first, second;
  for (uint32_t i = 0; second.empty(); ++i) {
    const std::string name = "R->" + std::to_string(i);
    auto [at, added] = seen.try_emplace(NameGroupHash(name), name);
    if (!added) first = at->second, second = name;
  }
  ASSERT_EQ(NameGroupHash(first), NameGroupHash(second));
  ExpectPlainNumbers({second, first, "r->1", first, second, "R->1"}, {"R->x"});
}

}  // namespace
}  // namespace tw::model
