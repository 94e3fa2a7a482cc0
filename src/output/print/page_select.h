#pragma once
// What one print run prints: copies, collation, the printer and the pages chosen by scope.
#include <string>

namespace tw::output {

inline constexpr const char* kPageAll = "pageAll";
inline constexpr const char* kPageCurrent = "pageCurrent";
inline constexpr const char* kPageRange = "pageRange";

struct TPrintSelectInfo {
  bool Collate = true;      // whole sets (1, 2, 3, 1, 2, 3) rather than (1, 1, 2, 2, 3, 3)
  int Copies = 1;
  std::string PrinterName;  // replaces the option's printer for the job; '' keeps the current
  std::string Scope = kPageAll;
  std::string Pages;        // "1,3-5" for "pageRange"
  int CurrentPage = 0;      // from 1, for "pageCurrent"
};

void InitPrintSelectInfo(TPrintSelectInfo& selection);

// Whether the run prints the page (numbered from 1). Scopes compare without regard to case;
// an unknown scope prints everything.
bool PageSelected(const TPrintSelectInfo& selection, int page);
// Items separated by "," (kept untrimmed); true when one item holds the page.
bool PageInList(const std::string& list, int page);
// "n" holds n exactly (no blanks); "a-b" holds a to b, each side read as a whole number after
// leading blanks (b trimmed); anything else, or b < a, holds nothing.
bool PageInItem(const std::string& item, int page);

}  // namespace tw::output
