#pragma once
// Amounts of money in financial capitals, as written on receipts (壹仟贰佰叁拾肆元伍角陆分).
#include <string>

namespace tw::engine {

// The amount rounded to the fen, in words: "零元整" below half a fen, the jiao and fen words
// alone below one yuan, "负" in front of a negative amount. False for an amount of 10^16 yuan
// or more (and for a value that is not finite), which has no words here.
bool AmountInFinancialWords(long double amount, std::string* words);

}  // namespace tw::engine
