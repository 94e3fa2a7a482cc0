/*
 * Declares string helpers and a string map that holds its pairs in a vector, with both separators
 * fixed at construction.
 */
#pragma once
// TEMPORARY local stand-ins for helpers not yet on main. Not to be landed.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/date8_text.h"
#include "core/date_guess.h"
#include "core/date_text.h"
#include "core/key_value.h"
#include "core/number_text.h"
#include "core/strfunc.h"
#include "model/defs/report_records.h"

namespace tw::core {
std::string EscapeAttrValue(std::string_view s);
std::string UnescapeAttrValue(std::string_view s);
std::string Trim(std::string_view s);

class TStringMap {
 public:
  TStringMap(std::string sitem, std::string sequal) : sitem_(sitem), sequal_(sequal) {}
  void mergeStr(std::string_view text);
  std::string getValue(std::string_view name) const;
  int count() const { return (int)items_.size(); }
 private:
  std::string sitem_, sequal_;
  // A vector neither sorts the names nor bars a second pair with the same name; count() is the
  // number of pairs stored.
  std::vector<std::pair<std::string, std::string>> items_;
};
}  // namespace tw::core
