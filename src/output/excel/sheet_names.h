#pragma once
// Sheet names of an exported workbook, made from report titles.
#include <string>
#include <string_view>

#include "platform/xls/sheet_names.h"

namespace tw::output {

class TSheetNames {
 public:
  // A name for the title that the workbook can hold (xls::SheetNames::Take), cut to 28
  // characters before a number is added.
  std::string Take(std::string_view title) { return names_.Take(title, kTitleChars); }

 private:
  static constexpr size_t kTitleChars = 28;
  xls::SheetNames names_;
};

}  // namespace tw::output
