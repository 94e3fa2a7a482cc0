#include "model/task/file/task_file_options.h"

#include "core/key_value.h"
#include "core/number_text.h"
#include "core/text_loader.h"
#include "model/defs/task_options.h"

namespace tw::model {
namespace {

constexpr std::array<const char*, 6> kInfoShowFlagNames = {
    "TaskOption.showRptInInfo",     "TaskOption.showAuditTypeInInfo",
    "TaskOption.showExpInInfo",     "TaskOption.showInfoInInfo",
    "TaskOption.showBalanceInInfo", "TaskOption.showRelZbsInInfo"};

// Takes the option out of the working copy so that later reads never see it again.
std::string Take(std::string* text, const char* name) {
  return core::UnescapeAttrValue(core::ExtractValue(text, name));
}

}  // namespace

TTaskFileOptions ReadTaskFileOptions(const std::string& optionText) {
  TTaskFileOptions options;
  std::string text = optionText;
  options.AddProps = Take(&text, "addprops");
  ReadIDFormat(&text, options.TaskOptions, true);
  ReadVisibleConditions(&text, options.VisibilityFormulas, true);
  // The stored calculation order is escaped once more inside the option value.
  options.CalcSequenceText = core::UnescapeAttrValue(Take(&text, "expCalcSequence"));
  const int dec = core::ParseIntDef(Take(&text, "DefaultDec"), 0);
  options.DefaultDec = dec >= 0 && dec <= 255 ? static_cast<uint8_t>(dec) : 0;
  options.UnitCodeValue = Take(&text, "unitcodevalue");
  options.UnitCodeName = Take(&text, "unitcodename");
  options.UpdateTime = Take(&text, "updateTime");
  for (size_t i = 0; i < kInfoShowFlagNames.size(); ++i) {
    const std::string value = Take(&text, kInfoShowFlagNames[i]);
    if (!value.empty()) options.InfoShowFlags[i] = value == "true";
  }
  return options;
}

}  // namespace tw::model
