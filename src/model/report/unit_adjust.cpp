/*
 * Handles showing a report in another measurement unit. Scale, head text and switching all start
 * from FindUnitHeadCell, which searches anew on each call, and they act only when the cell found
 * is a fixed caption.
 */
#include "model/report/unit_adjust.h"

#include "core/key_value.h"
#include "core/number_text.h"
#include "core/string_map.h"
#include "core/unit_text.h"
#include "model/cell.h"
#include "model/fixed_cells.h"
#include "model/report/report.h"

namespace tw::model {

bool TReport::NeedAdjust() const { return Properties().getBool("NeedAdjust", false); }

bool CellHasUnitAdjust(const TCell& cell) {
  bool flag = true;
  core::LoadBoolValue(cell.GetPropText(), "IsUnitAdjust", &flag);
  return flag;
}

TCell* FindUnitHeadCell(TReport& report) {
  const std::string named = report.Properties().getValueDef("AdjustDatahead", "");
  // A named cell settles the matter: when the lookup fails, the headers are not searched instead.
  if (!named.empty()) return report.FindCell(named);
  for (int i = 0; i < report.GetHeaderCount(); ++i) {
    auto* caption = dynamic_cast<TFixCell*>(report.GetHeader(i));
    if (caption && core::IsUnitHeadText(caption->GetText(), "元")) return caption;
  }
  return nullptr;
}

bool HasUnitHeadCell(TReport& report) { return FindUnitHeadCell(report) != nullptr; }

std::string GetUnitHeadText(TReport& report) {
  auto* caption = dynamic_cast<TFixCell*>(FindUnitHeadCell(report));
  return caption ? caption->GetText() : std::string();
}

long double GetUnitScale(TReport& report) {
  const std::string text = GetUnitHeadText(report);
  return text.empty() ? 1 : core::UnitScaleOfText(text);
}

void SetUnitAdjust(TReport& report, const std::string& params) {
  // The start value "-1" covers an absent "dec". So "2" gives 2, "abc" and an absent item give -1,
  // and an empty item skips the assignment below.
  std::string adjust, dec = "-1";
  core::LoadParam(params, "adjustheadstr", &adjust);
  core::LoadParam(params, "dec", &dec);
  if (auto* caption = dynamic_cast<TFixCell*>(FindUnitHeadCell(report))) caption->SetDisplayText(adjust);
  if (!dec.empty()) report.UnitDecimals = core::ParseIntDef(dec, -1);
}

}  // namespace tw::model
