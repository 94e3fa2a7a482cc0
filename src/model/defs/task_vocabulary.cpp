/*
 * Holds the shared name tables and the small conversions built on them. Names are found by
 * position, so table order is part of the contract with the constants in the header. Unit row keys
 * are put together from fixed-width parts by FitToWidth, and the download parameters go to and
 * from text through one field table that serves both directions.
 */
#include "model/defs/task_vocabulary.h"

#include "core/key_value.h"
#include "core/string_map.h"
#include "core/strfunc.h"
#include "model/defs/report_period.h"

namespace tw::model {

// The array size is fixed at 23: dropping a name without lowering it would leave a null pointer at
// the end.
const std::array<const char*, 23> kFieldKeywords = {
    "YEAR", "HALFYEAR", "JIDU", "JD",   "MONTH", "HALFMONTH", "XUN",    "WEEK",
    "DAY",  "USERNAME", "NAME", "MC",   "DWMC",  "USERID",    "ID",     "DM",
    "DWDM", "5DAY",     "ABBQ", "UPTIME", "T1",  "T2",        "T3",
};

// Indexed by the kSegment constants; the empty last name belongs to kSegmentDefaultCheck.
const std::array<const char*, 5> kSegmentKindNames = {"手工", "代码组", "表达式", "编码规则", ""};

// Runs parallel to kIdCheckDisplayNames: the same index must mean the same check in both.
const std::array<const char*, 3> kIdCheckNames = {"IDC", "PDY", "PID"};
const std::array<const char*, 3> kIdCheckDisplayNames = {
    "IDC 校验码(9位)", "PDY 组织机构代码(9位)", "PID 新版身份证号码(18位)"};

// Matches tName by exact letter case. For kBbqTenDays, "T2" gives "MONTH" and "T3" gives "XUN";
// for kBbqMonth, "T3" gives ''.
std::string PeriodPartKeyword(std::string_view tName, int kind) {
  if (tName == "T1") {
    // The range test relies on the numeric order of the period constants, so a kind inserted
    // between kBbqYear and kBbqDay would get a "YEAR" part too.
    return (kind >= kBbqYear && kind <= kBbqDay) || kind == kBbqFiveDays ||
                   kind == kBbqYearWeek || kind == kBbqThirteenMonth
               ? "YEAR"
               : "";
  }
  if (tName == "T2") {
    switch (kind) {
      case kBbqMonth:
      case kBbqHalfMonth:
      case kBbqTenDays:
      case kBbqWeek:
      case kBbqDay:
      case kBbqFiveDays:
      case kBbqYearWeek:
      case kBbqThirteenMonth:
        return "MONTH";
      case kBbqQuarter:
        return "JIDU";
      case kBbqHalfYear:
        return "HALFYEAR";
      default:
        return "";
    }
  }
  if (tName == "T3") {
    switch (kind) {
      case kBbqHalfMonth:
        return "HALFMONTH";
      case kBbqTenDays:
        return "XUN";
      case kBbqWeek:
        return "WEEK";
      case kBbqDay:
        return "DAY";
      case kBbqFiveDays:
        return "5DAY";
      default:
        return "";
    }
  }
  return "";
}

std::string FitToWidth(std::string_view text, int width, char fill) {
  if (width <= 0) return {};
  std::string s = static_cast<int>(text.size()) <= width ? std::string(text) : core::CopyWholeChars(text, 0, width);
  // Also needed after a cut: three double-byte characters cut to width 5 leave 4 bytes, and one
  // fill byte completes the width. "2024" at width 6 with '-' becomes "2024--".
  s.resize(static_cast<size_t>(width), fill);
  return s;
}

std::string MakeBbhKeyText(std::string_view bbq, std::string_view userid, std::string_view btype,
                           int w1, int w2, int w3) {
  // No separators are written, so the widths alone mark where a part begins: "2024", "A1" and "0"
  // with widths 6, 4 and 1 give "2024--A1  0".
  return FitToWidth(bbq, w1, '-') + FitToWidth(userid, w2, ' ') + FitToWidth(btype, w3, ' ');
}

namespace {

struct ParamField {
  const char* name;
  std::string TDownCellFileParam::*field;
};

// Ties each parameter name to its member. A member added to TDownCellFileParam needs a row here,
// or it is dropped from both the map and the text.
const ParamField kParamFields[] = {
    {"taskid", &TDownCellFileParam::taskid}, {"dataset", &TDownCellFileParam::dataset},
    {"bbq", &TDownCellFileParam::bbq},       {"userid", &TDownCellFileParam::userid},
    {"btype", &TDownCellFileParam::btype},   {"rpt", &TDownCellFileParam::rpt},
    {"fieldname", &TDownCellFileParam::fieldname}, {"to_fn", &TDownCellFileParam::to_fn},
};

}  // namespace

void DownCellFileParamToMap(const TDownCellFileParam& param, core::TStringMap* map) {
  if (!map) return;
  // Empty members are set too, so values left in the map from an earlier use are replaced under
  // all these names.
  for (const auto& f : kParamFields) map->setValue(f.name, param.*(f.field));
}

std::string DownCellFileParamToText(const TDownCellFileParam& param) {
  core::TStringMap map(";", "=");
  DownCellFileParamToMap(param, &map);
  return map.tostring();
}

TDownCellFileParam TextToDownCellFileParam(std::string_view text) {
  TDownCellFileParam param;
  for (const auto& f : kParamFields) param.*(f.field) = core::GetParam(text, f.name);
  return param;
}

// Sets every member, so a used record returns fully to its defaults.
void InitDrawColors(TDrawColors& c) {
  // The last colour is a system colour code with its top byte set, not a plain 0x00BBGGRR value
  // like the others.
  c.colors = {0x00FFFF80, 0x00FFFF80, 0x0099FF80, 0x00FFFFFF, 0x00E4FFBF, 0x00FFFFFF,
              0x00FFFFFF, 0x00FFFFFF, 0x00E4FFBF, 0x00FFFFFF, kColorBtnFace};
  c.flags = {false, false, false};
  c.numbers = {3, 3};
  c.flag = true;
  c.value = 0;
  c.color = 0x00FFFFFF;
}

void AssignDrawColors(const TDrawColors& source, TDrawColors& target) { target = source; }

}  // namespace tw::model
