#pragma once
// The parts of one audit result line that its information text is made of.
#include <string>

namespace tw::model {

struct TAuditLineInfo {
  std::string ReportName;
  int Kind = 0;  // 0 logical, 1 reasonableness
  std::string Formula;
  std::string Message;
  // The balance text, a carriage return and line feed, then the related cells.
  std::string Summary;
  // The item's audit tag; for a sub-item the parent's tag, "." and its expression hash.
  std::string Tag;
};

// "逻辑性审核" (0), "合理性审核" (1); '' for other numbers.
std::string AuditKindName(int kind);

}  // namespace tw::model
