#pragma once
// An .xls book whose formulas are built on one another through chains of names, as deep as a
// book can nest them: on the sheet given, H1 to H255 each read the next through 63 names (the
// last one H256+1, H256 being 1), and B6 reads H1, so that H1 is 256, H2 255, ... Each H stores
// its right result, B6 a stale 0 where H1's 256 belongs.
#include <cstdint>
#include <cstring>
#include <string>

#include "support/biff8_writer.h"

namespace tw::testing {

inline constexpr int kDeepChains = 255, kDeepChainNames = 63;

inline Biff8Writer DeepNamesBook(const std::string& gbkSheetName) {
  using W = Biff8Writer;
  auto number = [](double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return W::Le(bits, 8);
  };
  auto formula = [&](int row, int col, double result, const std::string& tokens) {
    return W::Le(row, 2) + W::Le(col, 2) + W::Le(1, 2) + number(result) + W::Le(0, 2) + W::Le(0, 4) +
           W::Le(tokens.size(), 2) + tokens;
  };
  auto ref = [](int row, int col) { return "\x44" + W::Le(row, 2) + W::Le(col, 2); };
  auto name = [](int n) { return "\x43" + W::Le(n, 2) + W::Le(0, 2); };
  W xls;
  const int sheet = xls.AddSheet(gbkSheetName);
  constexpr int kColumnH = 7;
  for (int chain = 0; chain < kDeepChains; ++chain) {
    for (int k = 0; k < kDeepChainNames; ++k) {
      const int n = chain * kDeepChainNames + k + 1;
      const std::string tokens =
          k + 1 < kDeepChainNames ? name(n + 1) : ref(chain + 1, kColumnH) + "\x1E" + W::Le(1, 2) + "\x03";
      const std::string text = "n" + std::to_string(n);
      xls.GlobalRaw(0x0018, W::Le(0, 2) + '\0' + static_cast<char>(text.size()) + W::Le(tokens.size(), 2) +
                                std::string(8, '\0') + '\0' + text + tokens);
    }
    xls.Raw(sheet, 0x0006, formula(chain, kColumnH, kDeepChains + 1 - chain, name(chain * kDeepChainNames + 1)));
  }
  xls.Number(sheet, kDeepChains, kColumnH, 1);
  xls.Raw(sheet, 0x0006, formula(5, 1, 0, ref(0, kColumnH)));
  return xls;
}

}  // namespace tw::testing
