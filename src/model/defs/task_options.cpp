/*
 * Reads a task's unit-code format and its visibility and edit conditions from keyed text into
 * structs, loads and saves a use-info file in the task folder, and offers helpers for report type
 * names, zero padding, week numbers and digit parsing. Both readers fetch their keys through
 * ReadKey, so the remove flag acts the same way on each key. For unit-code sections the count is
 * read first and fixes how many numbered groups are then parsed from the sections text.
 */
#include "model/defs/task_options.h"

#include <algorithm>

#include "core/file_funcs.h"
#include "platform/vcl/file_utils.h"
#include "core/key_value.h"
#include "core/number_text.h"
#include "core/string_map.h"
#include "core/strfunc.h"
#include "core/text_loader.h"
#include "model/defs/civil_date.h"
#include "model/defs/report_period.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

// With remove the key is taken out of the caller's own text, so a second read of the same key
// would no longer find it; without it the text is only read.
std::string ReadKey(std::string* text, std::string_view key, bool remove,
                    std::string_view sep = "\r\n") {
  if (remove) return core::ExtractValue(text, key, sep);
  std::string v;
  core::loadValue(*text, key, &v, sep);
  return v;
}

std::string Unescaped(std::string* text, std::string_view key, bool remove) {
  return core::UnescapeAttrValue(ReadKey(text, key, remove));
}

// Each section takes at least one character of a unit code; a count in a file past this bound
// is damage, and would only build a huge section list.
constexpr int kMaxIdSections = 255;

// Text that is no number counts as 0. Only the upper bound is applied here; ReadSections turns a
// negative count into an empty list.
int SectionCount(std::string* text, std::string_view key, bool remove) {
  return std::min(core::ParseIntDef(ReadKey(text, key, remove), 0), kMaxIdSections);
}

void ReadSections(std::string_view sectionsText, int count, TIDSectionFormatArray& sections) {
  // Replaces all old elements with default ones, so nothing from an earlier read survives in a
  // reused array.
  sections.assign(static_cast<size_t>(std::max(count, 0)), TIDSectionFormat{});
  for (int i = 0; i < static_cast<int>(sections.size()); ++i) {
    ReadIDSection(sectionsText, i, sections[i]);
  }
}

}  // namespace

void ReadIDSection(std::string_view sectionsText, int index, TIDSectionFormat& s) {
  // Sections are numbered from 1 in the text: index 0 reads "1.isidc", "1.code" and so on.
  const std::string prefix = std::to_string(index + 1);
  auto get = [&](const char* suffix) { return core::GetParam(sectionsText, prefix + suffix); };
  s.isidc = get(".isidc") == "true";
  s.code = get(".code");
  s.exp = core::UnescapeAttrValue(get(".exp"));
  s.idCheckName = get(".idCheckName");
  s.len = core::ParseIntDef(get(".len"), 0);
  s.defaulthz = core::UnescapeAttrValue(get(".defaulthz"));
  s.defaultzz = core::UnescapeAttrValue(get(".defaultzz"));
  s.note = core::UnescapeAttrValue(get(".note"));
  // The order of these tests decides the kind when several settings are present. An isidc section
  // without a check name gets the default check even if it has a code or expression; one that
  // names its check and also has a code becomes a code group, and its check name is kept.
  if (s.isidc && s.idCheckName.empty()) {
    s.idCheckName = kDefaultIdCheck;
    s.kind = kSegmentDefaultCheck;
  } else if (!s.code.empty()) {
    s.kind = kSegmentCodeGroup;
  } else if (!s.exp.empty()) {
    s.kind = kSegmentExpression;
  } else if (!s.idCheckName.empty() || s.isidc) {
    s.kind = kSegmentCheckRule;
  } else {
    s.kind = kSegmentByHand;
  }
}

bool ReadIDFormat(std::string* text, TIDFormat& f, bool remove) {
  f.upidAuditHz = Unescaped(text, "upidAudit.hz", remove);
  f.upidAuditZz = Unescaped(text, "upidAudit.zz", remove);
  f.upidAuditNote = Unescaped(text, "upidAudit.note", remove);
  f.useridAuditZz = Unescaped(text, "useridAudit.zz", remove);
  f.useridAuditHz = Unescaped(text, "useridAudit.hz", remove);
  f.useridAuditNote = Unescaped(text, "useridAudit.note", remove);
  f.baseConditionHz = Unescaped(text, "useridAudit.conditionOfBase.hz", remove);
  f.baseConditionZz = Unescaped(text, "useridAudit.conditionOfBase.zz", remove);
  f.count = SectionCount(text, "useridFormat.count", remove);
  // The sections text is unescaped here as a whole, and ReadIDSection then unescapes exp,
  // defaulthz, defaultzz and note once more, so those values are escaped twice in the stored text.
  ReadSections(Unescaped(text, "useridFormat.sections", remove), f.count, f.sections);
  // The basic sections have their own count and text, read the same way as the user id sections.
  f.basicCount = SectionCount(text, "useridFormat.basiccount", remove);
  f.basicFormatAsUserid =
      text::AnsiLowerCase(ReadKey(text, "useridFormat.basicformatAsuserid", remove)) != "false";
  ReadSections(Unescaped(text, "useridFormat.basicsections", remove), f.basicCount,
               f.basicSections);
  // Only the exact lower-case "true" allows editing, while isWarning below accepts any letter case
  // and basicformatAsuserid above is on for everything except "false".
  f.upidAllowEdit = ReadKey(text, "upidAudit.allowEdit", remove) == "true";
  f.useridAuditIsWarning =
      text::AnsiUpperCase(Unescaped(text, "useridAudit.isWarning", remove)) == "TRUE";
  return true;
}

bool ReadVisibleConditions(std::string* text, TTaskVisibleAndEditCondition& c, bool remove,
                           std::string_view itemSep) {
  // Passes itemSep on, so these conditions can sit in a text whose items are not separated by line
  // breaks.
  auto read = [&](const char* key) {
    return core::UnescapeAttrValue(ReadKey(text, key, remove, itemSep));
  };
  c.rowVisibleZz = read("rowvisible.zz");
  c.rowVisibleHz = read("rowvisible.hz");
  c.colVisibleZz = read("colvisible.zz");
  c.colVisibleHz = read("colvisible.hz");
  c.cellEditZz = read("celledit.zz");
  c.cellEditHz = read("celledit.hz");
  c.cellVisibleZz = read("cellvisible.zz");
  c.cellVisibleHz = read("cellvisible.hz");
  return true;
}

namespace {
std::string UseInfoFile(std::string_view taskFolder) {
  return vcl::IncludeTrailingPathDelimiter(taskFolder) + "taskuseinf.ini";
}
}  // namespace

std::unique_ptr<core::TStringMap> LoadTaskUseInfo(std::string_view taskFolder) {
  auto map = std::make_unique<core::TStringMap>("\r\n", "=");
  const std::string file = UseInfoFile(taskFolder);
  // Without the file the map stays empty; the caller gets a map either way, not nullptr.
  if (vcl::FileExists(file)) map->mergeStr(core::file2str(file));
  return map;
}

bool SaveTaskUseInfo(std::string_view taskFolder, const core::TStringMap& map) {
  try {
    core::SaveTextFile(map.tostring(), UseInfoFile(taskFolder));
    return true;
  } catch (const std::exception&) {
    // A failed write is reported only through the result; the exception and its message go no
    // further.
    return false;
  }
}

TBbh MakeBbh(std::string_view id, std::string_view name, std::string_view type,
             std::string_view upid) {
  TBbh b;
  b.id = std::string(id);
  b.name = std::string(name);
  b.type_ = std::string(type);
  b.upid = std::string(upid);
  b.bm = 0;
  return b;
}

std::string ReportTypeDisplayName(std::string_view typeWord) {
  static const char* const kNames[][2] = {
      {"xxb", "信息表"},
      {"basic", "基本报表"},
      {"planar", "变长表"},
      {"RPType_FormatCal", "固定分析报表"},
      {"RPType_Cal", "统计报表"},
      {"RpType_QueryList", "清单查询表"},
      {"RpType_HoriList", "横向查询表"},
      {"RpType_FloatFormatCal", "浮动分析表"},
      {"RpType_View", "视图表"},
  };
  for (const auto& n : kNames) {
    // Letter case is ignored, so "BASIC" finds the "basic" row; a word outside the table gives an
    // empty name.
    if (text::AnsiSameText(typeWord, n[0])) return n[1];
  }
  return "";
}

std::string PadNumberText(std::string_view text, int width) {
  std::string s(text);
  core::PadLeftToWidth(&s, width, '0');
  return s;
}

std::string PadNumber(int value, int width) { return PadNumberText(std::to_string(value), width); }

// Counts plain blocks of seven days from the 1st, whatever the weekday: days 1 to 7 are week 1,
// day 8 starts week 2, and days 29 to 31 are week 5.
int WeekOfMonthBySteps(int /*year*/, int /*month*/, int day) { return (day - 1) / 7 + 1; }

int WeekOfMonth(int year, int month, int day) {
  const int last = civil::DaysInMonth(year, month);
  const int b = civil::DayOfWeek(civil::ToDays(year, month, 1));
  const int e = civil::DayOfWeek(civil::ToDays(year, month, last));
  // A first weekday number up to 4 ends week 1 on day 8 - b. A larger one joins the short start to
  // the following week: b = 5 makes days 1 to 10 week 1.
  int end = b <= 4 ? 8 - b : 15 - b;
  int week = 1;
  while (day > end) {
    ++week;
    end += 7;
    // A last week that runs past the month's end and whose last weekday number is below 4 counts
    // with the week before. With b = 1 and 30 days, e is 2; day 29 first reaches week 5 with end
    // 35, then falls back to week 4.
    if (end > last && e < 4) {
      --week;
      break;
    }
  }
  return week;
}

int WeekOfYear(int year, int month, int day) { return YearWeekOf(year, month, day); }

bool TryDigitsToWord(std::string_view text, uint16_t* value) {
  if (text.empty()) return false;
  uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    // The cap keeps a long digit string from overflowing 32 bits. Once v reaches 0x10000 it stays
    // there, so "65535" passes and "65536" or anything larger fails, while leading zeros do no
    // harm.
    v = std::min<uint32_t>(v * 10 + static_cast<uint32_t>(c - '0'), 0x10000);
  }
  if (v > 0xFFFF) return false;
  *value = static_cast<uint16_t>(v);
  return true;
}

}  // namespace tw::model
