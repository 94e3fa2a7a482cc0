// Macros of a task: names written between two percent signs in report texts, resolved from
// the information table's cells, the calculation items, the report parameters and the system
// names of the current period and unit.
#include <array>

#include "core/chinese_number.h"
#include "core/number_text.h"
#include "model/cell.h"
#include "model/defs/codes/code.h"
#include "model/defs/rpt_params.h"
#include "model/report/report_macros.h"
#include "model/task/calc/calc_items.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/data/xxb.h"
#include "model/task/task_code_group.h"
#include "platform/text/gbk.h"

namespace tw::model {
namespace {

constexpr std::array<const char*, 10> kChineseDigits = {"〇", "一", "二", "三", "四",
                                                        "五", "六", "七", "八", "九"};
constexpr std::array<const char*, 6> kFiveDays = {"1日-5日",   "6日-10日",  "11日-15日",
                                                  "16日-20日", "21日-25日", "26日-30日"};

// Characters from..from+count-1 (counted from 1) of the period value.
std::string PeriodPart(const std::string& bbq, size_t from, size_t count) {
  // Positions count from 1: with "202403", from 5 and count 2 give "03". A value that is too short
  // gives an empty text, where substr alone would throw.
  return from - 1 < bbq.size() ? bbq.substr(from - 1, count) : std::string();
}

// The part as a number in Chinese numerals within 0..max ("零" for 0, as the thirteenth-month
// kind has it); the digits when it is none.
std::string ChineseNumberOrDigits(const std::string& digits, int max) {
  // "03" parses to 3 and becomes a numeral; a text that is no number, or lies outside 0..max,
  // comes back unchanged.
  int n = 0;
  if (!core::TryParseInt(digits, &n) || n < 0 || n > max) return digits;
  try {
    return core::NumberToChineseText(n);
  } catch (const std::exception&) {
    return digits;
  }
}

// Converts digit by digit, not as a number: "2024" becomes "二〇二四". Other characters are kept.
std::string ChineseYear(const std::string& digits) {
  std::string out;
  for (char c : digits) out += (c >= '0' && c <= '9') ? kChineseDigits[c - '0'] : std::string(1, c);
  return out;
}

bool IsOneOf(int kind, std::initializer_list<int> kinds) {
  for (int k : kinds)
    if (k == kind) return true;
  return false;
}

}  // namespace

// Percent signs are paired from left to right, and an unknown name is put back with both of its
// signs. In "50% of %YEAR%" the first pair encloses " of ", so the scan goes on after the second
// sign and "YEAR%" stays plain text. With blankKnown, names that resolve are replaced by nothing.
std::string TTask::ExpandMacros(const std::string& text, bool blankKnown,
                                const std::string& reportName) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t open = text.find('%', pos);
    if (open == std::string::npos) break;
    const size_t close = text.find('%', open + 1);
    if (close == std::string::npos) break;
    out.append(text, pos, open - pos);
    const std::string name = text.substr(open + 1, close - open - 1);
    std::string value;
    if (ResolveMacro(name, reportName, &value))
      out += blankKnown ? std::string() : value;
    else
      out += "%" + name + "%";
    pos = close + 1;
  }
  // Reached at the end of the text or at a percent sign without a partner; the rest from pos on is
  // copied as it stands.
  out.append(text, pos, std::string::npos);
  return out;
}

// A cell that is not a data cell gives its display text, a data cell its stored value. found tells
// a cell with an empty value from a name that is no cell.
std::string TTask::ResolveCellMacro(const std::string& name, bool* found) {
  *found = false;
  TXXb* xxb = Xxb();
  TCell* cell = xxb && !name.empty() ? xxb->FindCell(name) : nullptr;
  if (!cell) return {};
  *found = true;
  auto* dataCell = dynamic_cast<TDataCell*>(cell);
  if (!dataCell) return cell->GetDisplayText();
  std::string value = dataCell->GetValue();
  TCellInput input;
  dataCell->GetInput(input);
  // A character cell filled from a code list stores the code, so the macro shows the code's text
  // instead. When the code group is not found, the stored value stays.
  if (dataCell->GetDataType() == 'C' && input.InputType == "code")
    if (TTaskCodeGroup* group = FindTaskCodeGroup(input.CodeName))
      value = group->Code().GetCodeTextByname(value);
  return value;
}

// The first match wins, in the order cell, calculation item, report parameter, system name; a cell
// named YEAR therefore hides the system name. True with an empty value means the name is known but
// has nothing to show.
bool TTask::ResolveMacro(const std::string& name, const std::string& reportName,
                         std::string* value) {
  // Puts the flag back on every way out, exceptions included. It restores the earlier value rather
  // than false, so a nested call does not clear the flag for the outer one.
  struct Guard {
    bool& flag;
    bool old;
    ~Guard() { flag = old; }
  } guard{Resolving_, Resolving_};
  Resolving_ = true;
  bool found = false;
  *value = ResolveCellMacro(name, &found);
  if (found) return true;
  if (const TCalcItem* item = CalcItems_->Find(name)) {
    *value = IsInitDone() ? EvaluateXxbExp(item->hz) : std::string();
    return true;
  }
  if (const TRptParam* param = RptParams_ ? RptParams_->Find(name) : nullptr) {
    value->clear();
    // Until the task is initialised, or when reportName has no entry, the parameter still counts
    // as known: its macro becomes empty instead of showing its name.
    if (IsInitDone())
      if (TReportProxy* proxy = FindReportProxy(reportName))
        *value = EvaluateXxbExp(proxy->CompileExp(param->FormulaRef(), false));
    return true;
  }
  return GetSysVarText(name, value);
}

// Returns false only for a name it does not know, and the macro then stays in the text. A known
// name that does not fit the period kind returns true with an empty value, so the macro
// disappears.
bool TTask::GetSysVarText(const std::string& rawName, std::string* value) {
  std::string name = text::AnsiUpperCase(rawName);
  // The spelling picks the form: "YEAR" gives Chinese numerals, "year" the plain digits. This must
  // be settled before the aliases below overwrite name.
  const bool chinese = name == rawName;
  if (name == "DM" || name == "DWDM" || name == "ID") name = "USERID";
  if (name == "MC" || name == "DWMC" || name == "NAME") name = "USERNAME";
  if (name == "JD") name = "JIDU";
  // What these three stand for depends on the period kind; where the kind has no such part, the
  // name counts as unknown.
  if (name == "T1" || name == "T2" || name == "T3") {
    name = PeriodPartKeyword(name, BbqType);
    if (name.empty()) return false;
  }
  const int kind = BbqType;
  const std::string& bbq = CurrentBbq;
  value->clear();
  if (name == "USERNAME") {
    *value = CurrentBbh.name;
  } else if (name == "USERID") {
    *value = CurrentBbh.id;
  } else if (name == "UPTIME") {
    *value = UpdateTime;
  } else if (name == "YEAR") {
    if (kind == 8) return true;
    const std::string digits = PeriodPart(bbq, 1, 4);
    *value = chinese ? ChineseYear(digits) : digits;
  } else if (name == "HALFYEAR" || name == "HALFMONTH") {
    if (kind != (name == "HALFYEAR" ? 3 : 4)) return true;
    // The half-year sits in characters 5-6 of the period value, the half-month in 7-8, behind the
    // month.
    const std::string digits = PeriodPart(bbq, name == "HALFYEAR" ? 5 : 7, 2);
    *value = !chinese ? digits : digits == "01" ? "上" : "下";
  } else if (name == "JIDU" || name == "WEEK") {
    if (kind != (name == "JIDU" ? 2 : 6)) return true;
    const std::string digits = PeriodPart(bbq, name == "JIDU" ? 5 : 7, 2);
    *value = chinese ? ChineseNumberOrDigits(digits, 10) : digits;
  } else if (name == "MONTH") {
    if (!IsOneOf(kind, {1, 4, 5, 6, 7, 9, 10, 12})) return true;
    const std::string digits = PeriodPart(bbq, 5, 2);
    *value = chinese ? ChineseNumberOrDigits(digits, 99) : digits;
  } else if (name == "XUN") {
    if (kind != 5) return true;
    const std::string digits = PeriodPart(bbq, 7, 2);
    *value = !chinese ? digits : digits == "01" ? "上" : digits == "02" ? "中" : "下";
  } else if (name == "DAY") {
    if (kind != 7) return true;
    const std::string digits = PeriodPart(bbq, 7, 2);
    *value = chinese ? ChineseNumberOrDigits(digits, 31) : digits;
  } else if (name == "5DAY") {
    // The number of the five-day part selects the range, so "02" gives "6日-10日". Anything outside
    // 1..6 is shown as its digits, and the spelling of the name makes no difference here.
    if (kind != 9) return true;
    const std::string digits = PeriodPart(bbq, 7, 2);
    int part = 0;
    *value = core::TryParseInt(digits, &part) && part >= 1 && part <= 6 ? kFiveDays[part - 1]
                                                                         : digits;
  } else {
    return false;
  }
  return true;
}

// Placeholders of link and condition texts: the task's values, then the report's macros.
std::string TTask::ExpandMacros(TReport& report, const std::string& text, bool quote) {
  // The inner call runs first, so the report's macros are looked for in a text that already
  // contains the task's values.
  return ExpandReportMacros(report, ExpandUnitParams(text, quote, Guid), quote);
}

}  // namespace tw::model
