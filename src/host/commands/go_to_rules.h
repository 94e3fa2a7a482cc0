#pragma once
// The rules of the conditional go-to commands: "first-last=report" items for report periods,
// "cell-value=report" items for a cell of the reporting-unit information table.
#include <string>
#include <vector>

namespace tw::host {

// One parsed rule; a period rule fills the periods, a cell rule the cell and its value.
struct gobbqreport {
  std::string cell, value;
  std::string firstBbq, lastBbq;
  std::string report;
};

inline constexpr int kPeriodRules = 1;
inline constexpr int kCellRules = 2;

// Items are separated by ";" (blanks outside double quotes separate too, quotes group); an item
// without both "=" and "-" is skipped. The report is the text after the first "=".
// Period rules: the first period is "now" when the item begins with "now-" (any case), else its
// first six characters; the last runs from after the separator up to the "=". "now" (any case)
// stands for currentBbq, any other period gets "--" appended (a year and month).
// Cell rules: the cell ends at the first "-" that does not begin "->" (so "report->cell" can be
// named); the value runs from there up to the first "=".
std::vector<gobbqreport> parasebbqparam(const std::string& params, const std::string& currentBbq, int kind);

}  // namespace tw::host
