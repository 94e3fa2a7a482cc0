#pragma once
// How the switch commands read their parameter: given, it sets the state; empty, the state
// flips.
#include <string>

#include "model/prop_text.h"
#include "platform/text/gbk.h"

namespace tw::host {

// On exactly for "TRUE" in any case; a blank parameter flips the current state.
inline bool SwitchByUpperTrue(const std::string& param, bool current) {
  if (model::TrimTextView(param).empty()) return !current;
  return text::AnsiUpperCase(param) == "TRUE";
}

// On exactly for "true"; an empty parameter flips the current state.
inline bool SwitchByExactTrue(const std::string& param, bool current) {
  if (param.empty()) return !current;
  return param == "true";
}

}  // namespace tw::host
