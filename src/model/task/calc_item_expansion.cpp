/*
 * Swaps "%name%" spans for item formulas in two steps: the text is split into a template with
 * placeholders and a map from placeholder to name, then each placeholder is filled in.
 */
#include "model/task/calc_item_expansion.h"

#include "core/strfunc.h"
#include "core/string_map.h"
#include "engine/formula/cell_ranges.h"
#include "model/task/calc_items.h"

namespace tw::model {

std::string ExpandCalcItems(const TCalcItemMgr& items, const std::string& text) {
  if (text.find('%') == std::string::npos) return text;
  core::TStringMap spans(";", "=");
  std::string result;
  engine::ExtractEnclosedTexts("%", "%", text, &result, &spans);
  // The spans were collected beforehand, so a "%name%" inside an inserted formula is not expanded.
  for (int i = 0; i < spans.count(); ++i) {
    const std::string placeholder = spans.getValueName(i);
    const std::string name = spans.getValue(i);
    const TCalcItem* item = items.Find(name);
    // A span that names no item keeps its text: the placeholder would lose it.
    const std::string replacement = item ? item->zz : "%" + name + "%";
    result = core::ReplaceAllStr(result, placeholder, replacement);
  }
  return result;
}

}  // namespace tw::model
