/*
 * Answers which unit amounts are shown in, and with how many decimals, from two task options and a
 * code group. Nothing is cached: the group and base unit are looked up at every call, so changed
 * options take effect at once, and the options object must outlive this one. HasUnitCode decides
 * whether units apply, and GetUnitCodeColumn fetches the texts the other methods build on.
 */
#include "model/task/measurement_units.h"

#include "core/number_text.h"
#include "core/string_map.h"
#include "model/cell.h"
#include "model/defs/codes/code_dictionary.h"
#include "model/report/report.h"
#include "model/report/unit_adjust.h"
#include "platform/text/gbk.h"

namespace tw::model {

TCode* TMeasurementUnits::Group() const {
  if (!Codes_) return nullptr;
  const std::string name = Options_.getValueDef("unitcodename", "");
  if (name.empty()) return nullptr;
  try {
    return Codes_->findCode(name, false);
  } catch (const std::exception&) {
    return nullptr;  // a group that cannot be read offers no units
  }
}

std::string TMeasurementUnits::BaseUnit() const {
  return Options_.getValueDef("unitcodevalue", "");
}

bool TMeasurementUnits::HasUnitCode() const { return Group() && !BaseUnit().empty(); }

std::string TMeasurementUnits::GetUnitCodeColumn(const std::string& code, int column) const {
  // Answered before the group is looked up, so column -1 works without units too.
  if (column == -1) return code;
  TCode* group = Group();
  return group ? group->GetCodeTextByname(code, column) : std::string();
}

std::string TMeasurementUnits::UnitCodeToDatasetName(const std::string& code) const {
  if (code.empty()) return {};
  // Tested before HasUnitCode, so the base unit is "main" even when the group cannot be found.
  if (code == BaseUnit()) return "main";
  if (!HasUnitCode()) return {};
  return "LG_" + GetUnitCodeColumn(code, 2);
}

// With a unit "2" whose column 2 is "W", the name "lg_w" gives "2" for column -1 and that unit's
// display name for column 0.
std::string TMeasurementUnits::DatasetNameToUnitCode(const std::string& name, int column) const {
  if (!HasUnitCode()) return {};
  if (name.empty() || text::AnsiSameText(name, "main"))
    return GetUnitCodeColumn(BaseUnit(), column);
  if (!text::AnsiUpperCase(name).starts_with("LG_")) return {};
  TCode* group = Group();
  for (int i = 0; i < group->count(); ++i) {
    if (text::AnsiSameText("LG_" + group->GetCodeTextByindex(i, 2), name))
      return column == -1 ? group->getCode(i) : group->GetCodeTextByindex(i, column);
  }
  return {};
}

std::string TMeasurementUnits::CodeList() const {
  if (!HasUnitCode()) return {};
  TCode* group = Group();
  std::string list;
  for (int i = 0; i < group->count(); ++i) list += (i ? "," : "") + group->getCode(i);
  return list;
}

std::string TMeasurementUnits::AdjustText(const std::string& unitCode) const {
  if (!HasUnitCode()) return {};
  return "adjustheadstr=单  位:" + GetUnitCodeColumn(unitCode, 0);
}

void TMeasurementUnits::ApplyToReports(const std::vector<TReport*>& reports,
                                       const std::string& unitCode) const {
  const std::string text = AdjustText(unitCode);
  // With units the text holds at least its fixed prefix, so empty means that there are no units.
  if (text.empty()) return;
  for (TReport* report : reports)
    if (report && HasUnitHeadCell(*report)) SetUnitAdjust(*report, text);
}

int TMeasurementUnits::DefaultDecimals(const std::string& unitCode, int balanceDecimals,
                                       int defaultDec) const {
  // With units balanceDecimals is ignored. Without them 0 is a real setting and gives 0, while -1
  // falls through to defaultDec.
  if (HasUnitCode()) return core::ParseIntDef(GetUnitCodeColumn(unitCode, 1), defaultDec);
  return balanceDecimals >= 0 ? balanceDecimals : defaultDec;
}

int TMeasurementUnits::CellDecimals(const TDataCell& cell, bool reportAdjusts,
                                    const std::string& unitCode, int balanceDecimals) const {
  const bool adjusts = cell.GetDataType() == 'N' && reportAdjusts && CellHasUnitAdjust(cell);
  const bool units = HasUnitCode();
  // Without units, an adjusting numeric cell with balanceDecimals 0 shows 0 decimals, and with -1
  // its own length. With units, column 1 "2" gives 2 and an empty column the cell's own length.
  if (!units && balanceDecimals >= 0 && adjusts) return balanceDecimals;
  if (!adjusts || !units) return cell.GetDecLen();
  const std::string column = GetUnitCodeColumn(unitCode, 1);
  if (column.empty()) return cell.GetDecLen();
  return core::ParseIntDef(column, 0);
}

}  // namespace tw::model
