#pragma once
// Sheet names of an exported workbook, made from report titles.
#include <string>
#include <string_view>
#include <vector>

namespace tw::output {

class TSheetNames {
 public:
  // A name for the title that the workbook can hold: \ / ? * [ ] : become "_", an empty title
  // becomes "Sheet", it is cut to 28 characters (GBK pairs kept whole). A name handed out before
  // (without regard to case) gets "_" and the next number from 1 on that gives a name no sheet
  // has; the base is cut further so that the name stays within 31 characters.
  std::string Take(std::string_view title);

 private:
  bool IsTaken(std::string_view name) const;
  std::vector<std::string> names_;
};

}  // namespace tw::output
