#pragma once
// Sheet names that a workbook file can hold, handed out so that no two are alike.
#include <string>
#include <string_view>
#include <vector>

namespace xls {

// Whether a workbook file can hold the name: 1 to 31 characters, none of \ / ? * [ ] : and
// no control character.
bool IsWritableSheetName(std::string_view name);

class SheetNames {
 public:
  // Takes a name as it is (also when another sheet has it).
  void Keep(std::string_view name) { names_.emplace_back(name); }
  // A name for the title: \ / ? * [ ] : and control characters become "_", an empty title
  // becomes "Sheet", it is cut to maxChars characters (GBK pairs kept whole). A name handed out
  // or kept before (without regard to case) gets "_" and the next number from 1 on that gives a
  // name no sheet has; the base is cut further so that the name stays within 31 characters.
  std::string Take(std::string_view title, size_t maxChars);

 private:
  bool IsTaken(std::string_view name) const;
  std::vector<std::string> names_;
};

}  // namespace xls
