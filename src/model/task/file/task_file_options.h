#pragma once
// The options a task interprets from the option block of its task file. Every pair of the block
// also stays in the task's option map; these are the values read out of it.
#include <array>
#include <cstdint>
#include <string>

#include "model/defs/task_vocabulary.h"

namespace tw::model {

struct TTaskFileOptions {
  std::string AddProps;  // "addprops": a ";" and "=" text
  TIDFormat TaskOptions;  // "upidAudit.*", "useridAudit.*", "useridFormat.*"
  TTaskVisibleAndEditCondition VisibilityFormulas;
  std::string CalcSequenceText;  // "expCalcSequence", unescaped for loading
  uint8_t DefaultDec = 0;
  std::string UnitCodeValue;
  std::string UnitCodeName;
  std::string UpdateTime;
  // "TaskOption.showRptInInfo", "...showAuditTypeInInfo", "...showExpInInfo",
  // "...showInfoInInfo", "...showBalanceInInfo", "...showRelZbsInInfo".
  std::array<bool, 6> InfoShowFlags{false, false, false, true, false, false};
};

// Reads the interpreted options of an option text (CR LF and "="): names ignore case, values
// are unquoted and unescaped, an empty value gives the default, a flag is true only for exactly
// "true", and a "DefaultDec" that is no number from 0 to 255 gives 0.
TTaskFileOptions ReadTaskFileOptions(const std::string& optionText);

}  // namespace tw::model
