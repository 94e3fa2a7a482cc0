/*
 * Converts between 0-based rows and columns and cell names, and computes the check characters of
 * organisation codes and identity numbers. Names are made by GetCellNameByRowCol, with a short
 * path for common cells and LongCellName for the others, and are read by GetRowColByCellName
 * through LettersToColIndex. The two organisation code functions differ in the characters and
 * lengths they accept and share one weighted sum. The functions keep no state between calls.
 */
#include "core/cell_code.h"

#include "core/exception.h"
#include "core/number_text.h"

namespace tw::core {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// Weighted check of an organisation code: r = 11 - sum mod 11; 10 gives "X", 11 gives "0".
char OrgCheckOfValues(const int values[8]) {
  static const int kWeights[8] = {3, 7, 9, 10, 5, 8, 4, 2};
  int sum = 0;
  for (int i = 0; i < 8; ++i) sum += values[i] * kWeights[i];
  // The remainder 0 gives 11 and so "0", 1 gives 10 and so "X", and 2 to 10 give the digits 9 to
  // 1.
  int r = 11 - sum % 11;
  if (r == 10) return 'X';
  if (r == 11) return '0';
  return static_cast<char>('0' + r);
}

}  // namespace

std::string ColIndexToLetters(int col) {
  if (col < 0) return "ERR";
  std::string out;
  long n = static_cast<long>(col) + 1;
  while (n > 0) {
    // The decrement makes the letters run from 1 to 26 with no zero. Column 27 starts as 28: 27
    // gives B and leaves 1, then 0 gives A, so "AB".
    --n;
    out.insert(out.begin(), static_cast<char>('A' + n % 26));
    n /= 26;
  }
  return out;
}

namespace {

// Any other name, apart so that the short ones take no frame of their own.
[[gnu::noinline]] std::string LongCellName(int row, int col) {
  // A negative column keeps its row number: row 0 gives "ERR1".
  if (col < 0) return ColIndexToLetters(col) + std::to_string(static_cast<long>(row) + 1);
  // Letters and digits written backwards into one buffer.
  char buf[48];
  char* end = buf + sizeof buf;
  char* p = end;
  long n = static_cast<long>(row) + 1;
  const bool negative = n < 0;
  // The magnitude is taken in unsigned arithmetic, where negating cannot overflow.
  unsigned long digits = negative ? 0UL - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
  do {
    *--p = static_cast<char>('0' + digits % 10);
    digits /= 10;
  } while (digits > 0);
  if (negative) *--p = '-';
  for (long c = static_cast<long>(col) + 1; c > 0; c /= 26) {
    --c;
    *--p = static_cast<char>('A' + c % 26);
  }
  return std::string(p, end);
}

}  // namespace

// The casts to unsigned turn negative arguments into large numbers, so one comparison each also
// sends those to LongCellName. Row 98 is the last short one, as its number is 99.
std::string GetCellNameByRowCol(int row, int col) {
  // One letter and one or two digits name most cells of a report (every report cell's name is
  // made while a task opens): made without loops, of a length known here.
  if (static_cast<unsigned>(col) < 26 && static_cast<unsigned>(row) < 99) {
    const unsigned n = static_cast<unsigned>(row) + 1;
    const char letter = static_cast<char>('A' + col);
    if (n < 10) return std::string{letter, static_cast<char>('0' + n)};
    return std::string{letter, static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
  }
  return LongCellName(row, col);
}

// Each letter counts 1 to 26: "AB" is 1 * 26 + 2 = 28, less 1 gives column 27.
int LettersToColIndex(std::string_view letters) {
  if (letters.empty() || letters.size() > 3) return -1;
  int n = 0;
  for (char c : letters) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c < 'A' || c > 'Z') return -1;
    n = n * 26 + (c - 'A' + 1);
  }
  return n - 1;
}

void ListColumnLetters(std::string_view first, std::string_view last,
                       std::vector<std::string>* list) {
  // Cleared before the bounds are read, so first and last must not point into the strings of
  // *list.
  list->clear();
  int from = LettersToColIndex(first), to = LettersToColIndex(last);
  if (from < 0 || to < 0) return;
  for (int c = from; c <= to; ++c) list->push_back(ColIndexToLetters(c));
}

// "JB->B3" gives row 2, column 1. On false neither output is written; on true the column may still
// be -1, so callers have to check it.
bool GetRowColByCellName(std::string_view name, int* row, int* col) {
  size_t arrow = name.rfind('>');
  if (arrow != std::string_view::npos) name.remove_prefix(arrow + 1);
  // One pass: the letters, then nothing but digits (formulas look up many names).
  size_t digit = 0;
  while (digit < name.size() && !IsDigitChar(name[digit])) ++digit;
  if (digit == name.size()) return false;
  std::string_view number = name.substr(digit);
  int r = 0;
  for (char c : number) {
    if (!IsDigitChar(c)) return false;
    // Nine digits always fit an int. Longer numbers are left to TryParseInt, which keeps this sum
    // from overflowing.
    if (number.size() <= 9) r = r * 10 + (c - '0');
  }
  if (number.size() > 9 && !TryParseInt(number, &r)) return false;
  if (r <= 0) return false;
  *row = r - 1;
  *col = LettersToColIndex(name.substr(0, digit));
  return true;
}

std::string LeadingLetters(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && IsAsciiLetter(text[n])) ++n;
  return std::string(text.substr(0, n));
}

char OrgCodeCheckChar(std::string_view code) {
  if (code.size() < 8) return ' ';
  int values[8];
  for (int i = 0; i < 8; ++i) {
    char c = code[static_cast<size_t>(i)];
    if (c >= '0' && c <= '9')
      values[i] = c - '0';
    else if (c >= 'A' && c <= 'Z')
      values[i] = c - 'A' + 10;
    else
      return ' ';
  }
  return OrgCheckOfValues(values);
}

// Unlike OrgCodeCheckChar, a longer code is refused here instead of being cut to its first 8
// characters.
char OrgCodeCheckCharEx(std::string_view code) {
  if (code.size() != 8) return ' ';
  int values[8];
  for (int i = 0; i < 8; ++i) {
    char c = code[static_cast<size_t>(i)];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c >= '0' && c <= '9')
      values[i] = c - '0';
    else if (c >= 'A' && c <= 'Z')
      values[i] = c - 'A' + 10;
    else if (c == '#')
      values[i] = 36;
    else
      return ' ';
  }
  return OrgCheckOfValues(values);
}

char IdCheckChar(std::string_view number) {
  static const int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  // Indexed by the remainder: 0 gives "1", 2 gives "X", 10 gives "2".
  static const char kChecks[] = "10X98765432";
  if (number.size() < 17) return ' ';
  int sum = 0;
  for (int i = 0; i < 17; ++i) {
    char c = number[static_cast<size_t>(i)];
    if (c < '0' || c > '9') throw Exception("不合法的本体码，本体码为17位数字");
    sum += (c - '0') * kWeights[i];
  }
  return kChecks[sum % 11];
}

std::string IdNumberWithCheck(std::string_view number) {
  // An 18th character in the input is replaced by the computed one, not compared with it.
  if (number.size() >= 17) return std::string(number.substr(0, 17)) + IdCheckChar(number);
  if (number.size() == 15) return std::string(number);
  return std::string();
}

}  // namespace tw::core
