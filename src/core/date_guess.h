#pragma once
// TDateGuessor completes a loosely typed date ("2023年5月6日", "5/6/2023", "6 Jan 23", "Jan 2023",
// a month or weekday word) into 8 digits yyyymmdd, or gives "" when it cannot. Today comes
// from the clock of core/datetime.h.
#include <string>
#include <string_view>

namespace tw::core {

class TDateGuessor {
 public:
  // The completed date, "" when the text cannot be completed. Eight characters without a
  // separator come back unchanged, unchecked. Safe to call from several threads.
  std::string Guess(std::string_view text) const;
};

// The shared guesser, made on first use.
const TDateGuessor& GetDateGuessor();
// Guess of the shared guesser.
std::string GuessDate(std::string_view text);

}  // namespace tw::core
