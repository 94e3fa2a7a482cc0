#pragma once
// Spreadsheet column letters and cell names ("B3"), and the check characters of organisation
// codes (GB 11714) and of 18-digit citizen identity numbers (GB 11643).
#include <string>
#include <string_view>
#include <vector>

namespace tw::core {

// Bijective base 26: 0 "A", 25 "Z", 26 "AA", 701 "ZZ", 702 "AAA"; "ERR" for a negative column.
std::string ColIndexToLetters(int col);
// Column letters and row + 1: row 2, column 1 gives "B3".
std::string GetCellNameByRowCol(int row, int col);
// 0-based column of 1 to 3 letters (either case); -1 for '', 4 or more characters or a
// character outside A-Z.
int LettersToColIndex(std::string_view letters);
// Clears *list and adds the letters of every column from first to last (nothing when last is
// before first or either is not a column).
void ListColumnLetters(std::string_view first, std::string_view last,
                       std::vector<std::string>* list);
// Row and column of a cell name, after the last ">" when there is one ("Report->B3"): the
// letters before the first digit give the column (-1 for bad letters), the number the row - 1.
// False when the row part is missing, not a number or 0.
bool GetRowColByCellName(std::string_view name, int* row, int* col);
// The run of ASCII letters at the start of a text.
std::string LeadingLetters(std::string_view text);

// Check character of the first 8 characters of an organisation code (0-9, A-Z); a blank for a
// shorter code or another character.
char OrgCodeCheckChar(std::string_view code);
// The same for a code of exactly 8 characters that also takes a-z (as A-Z) and "#" (36).
char OrgCodeCheckCharEx(std::string_view code);
// Check character of the first 17 digits of a citizen identity number; a blank for a shorter
// text. Raises Exception("不合法的本体码，本体码为17位数字") when one of the 17 is not a digit.
char IdCheckChar(std::string_view number);
// 17 or more characters: the first 17 and their check character; exactly 15: unchanged;
// '' otherwise.
std::string IdNumberWithCheck(std::string_view number);

}  // namespace tw::core
