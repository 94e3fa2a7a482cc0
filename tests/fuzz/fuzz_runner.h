#pragma once
// The in-house mutation fuzzer: readers of outside input register a target; the runner mutates
// the target's seeds (byte flips, cuts, inserted delimiters, huge numbers and odd GBK bytes,
// splices), feeds each input to the reader in-process and stops at the first crash, sanitizer
// report, unexpected exception or input that runs past the time limit, leaving the input in a
// file. A test-support tool, never part of the normal build.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::fuzz {

struct Target {
  std::string name;
  // Seeds: the contents of fixture files or of real outputs made by the target itself.
  std::function<std::vector<std::string>()> seeds;
  // Runs the reader on one input. It catches the reader's own failure forms only: anything
  // else escaping counts as a fault.
  std::function<void(const std::string& input)> run;
  // When set, mutates an input its own way (inside a container, say) instead of the bytes.
  std::function<std::string(const std::string& input, uint64_t& random)> mutate;
};

// Registers at static initialisation.
struct Register {
  explicit Register(Target target);
};

// The byte mutator, for targets that mutate an inner text themselves.
std::string MutateBytes(const std::string& input, const std::vector<std::string>& seeds,
                        uint64_t& random);
uint64_t NextRandom(uint64_t& state);

// The fixture folder (TW_FIXTURES or the source tree's).
std::string FixturePath(std::string_view relative);
std::string ReadFile(const std::string& localPath);

}  // namespace tw::fuzz
