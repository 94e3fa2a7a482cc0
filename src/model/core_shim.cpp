// TEMPORARY until the definition records build on main; not to be landed.
#include <memory>
#include <string>
#include <vector>

#include "core/key_value.h"
#include "core/number_text.h"
#include "model/defs/report_records.h"

namespace tw::model {
void ReadCellEditInfo(std::string* tp, std::unique_ptr<TCellEditInfo>& info, bool extract) {
  std::string& text = *tp;
  // An existing record is reused, and its fields below are overwritten.
  if (!info) info = std::make_unique<TCellEditInfo>();
  auto get = [&](const char* name) {
    return extract ? core::ExtractValue(&text, name) : core::GetSepValue(text, name, "");
  };
  std::string mode = get("input.mode");
  static const char* names[] = {"下拉框输入", "多选框输入", "单选框输入", "下拉多选框"};
  int m = -1;
  for (int i = 0; i < 4; ++i) if (mode == names[i]) m = i;
  // A mode that is none of the four names is tried as a number, starting from 0. The second name
  // gives 1.
  if (m < 0) { m = 0; core::TryParseInt(mode, &m); }
  info->inputMode = (uint8_t)m;
  // Cleared first, so that a reused record does not gather the old arrangement as well.
  info->buttonArrange.clear();
  std::vector<std::string> parts;
  core::CutStrToList(get("input.box.button.arrange"), ",", &parts);
  // A piece that is no number counts as 0 and keeps its place.
  for (auto& p : parts) info->buttonArrange.push_back((uint8_t)core::ParseIntRoundDef(p, 0));
  info->onlyShowChecked = get("input.onlyshowChecked") == "true";
}
}  // namespace tw::model
