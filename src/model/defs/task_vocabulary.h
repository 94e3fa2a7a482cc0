#pragma once
// The fixed vocabulary that task and report definitions share: field keywords, unit-code
// segment kinds, ID check kinds, the small records that pass between model, server layer and
// views, the key of a reporting-unit row, the cell-file download parameters and the drawing
// colours of a report.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw::core {
class TStringMap;
}

namespace tw::model {

// The 23 field keywords a task resolves for the current period and unit, in their order.
extern const std::array<const char*, 23> kFieldKeywords;

// Segment kinds of a reporting-unit code: "手工", "代码组", "表达式", "编码规则", ''.
extern const std::array<const char*, 5> kSegmentKindNames;
inline constexpr int kSegmentByHand = 0;
inline constexpr int kSegmentCodeGroup = 1;
inline constexpr int kSegmentExpression = 2;
inline constexpr int kSegmentCheckRule = 3;
inline constexpr int kSegmentDefaultCheck = 4;

// ID check kinds: names "IDC", "PDY", "PID" and their display texts.
extern const std::array<const char*, 3> kIdCheckNames;
extern const std::array<const char*, 3> kIdCheckDisplayNames;
// The check a segment uses when it asks for one without naming it.
inline constexpr const char* kDefaultIdCheck = "IDC";

// The name of the period part that "T1", "T2" or "T3" stands for under a period kind; '' when
// the kind has no such part (then the task resolves the keyword like an unknown name).
std::string PeriodPartKeyword(std::string_view tName, int bbqKind);

// A reporting unit: code, name, type ("0" base unit, "9" summary unit), parent code and the
// row of the unit in the unit information table (its bookmark).
struct TBbh {
  std::string id;
  std::string name;
  std::string type_;
  std::string upid;
  int bm = 0;
};

// One segment of the unit-code format.
struct TIDSectionFormat {
  uint8_t kind = 0;  // segment kind above
  bool isidc = false;
  std::string code;  // code group name
  std::string exp;   // expression
  std::string idCheckName;
  int len = 0;
  std::string defaulthz;
  std::string defaultzz;
  std::string note;
};
using TIDSectionFormatArray = std::vector<TIDSectionFormat>;

// The unit-code format of a task and the audits of unit and parent codes.
struct TIDFormat {
  std::string upidAuditHz;
  std::string upidAuditZz;
  std::string upidAuditNote;
  std::string useridAuditZz;
  std::string useridAuditHz;
  std::string useridAuditNote;
  std::string baseConditionHz;
  std::string baseConditionZz;
  int count = 0;
  TIDSectionFormatArray sections;
  int basicCount = 0;
  bool basicFormatAsUserid = true;
  TIDSectionFormatArray basicSections;
  bool upidAllowEdit = false;
  bool useridAuditIsWarning = false;
};

// Row, column, cell-edit and cell visibility conditions of a task, stored (postfix, "hz") and
// display (infix, "zz") forms.
struct TTaskVisibleAndEditCondition {
  std::string rowVisibleZz;
  std::string rowVisibleHz;
  std::string colVisibleZz;
  std::string colVisibleHz;
  std::string cellEditZz;
  std::string cellEditHz;
  std::string cellVisibleZz;
  std::string cellVisibleHz;
};

// The parameters of a cell-file download request.
struct TDownCellFileParam {
  std::string taskid;
  std::string dataset;
  std::string bbq;
  std::string userid;
  std::string btype;
  std::string rpt;
  std::string fieldname;
  std::string to_fn;
  bool operator==(const TDownCellFileParam&) const = default;
};

// The key of a unit row: the period cut or right-filled with "-" to w1, the unit code and the
// unit type cut or right-filled with blanks to w2 and w3, joined.
std::string MakeBbhKeyText(std::string_view bbq, std::string_view userid, std::string_view btype,
                           int w1, int w2, int w3);

// The text cut to the width or right-filled with the fill character: exactly width bytes (none
// for a width below 1). The cut falls on a whole character, a double-byte character that
// would be cut in two giving its place to the fill, so that a key made of a too-long value
// matches the key of the value a cell keeps. Every fixed-width part of a row key is made here.
std::string FitToWidth(std::string_view text, int width, char fill);

// Sets the eight parameter names in the map; nothing when map is nullptr.
void DownCellFileParamToMap(const TDownCellFileParam& param, core::TStringMap* map);
// The parameter text: pairs "name=value" joined by ";" in sorted name order, values holding ";"
// or a double quote written quoted.
std::string DownCellFileParamToText(const TDownCellFileParam& param);
// Reads the eight names from a parameter text; a missing name reads as ''.
TDownCellFileParam TextToDownCellFileParam(std::string_view text);

// Drawing colours of a report (colours in 0x00BBGGRR form).
struct TDrawColors {
  std::array<uint32_t, 11> colors{};
  std::array<bool, 3> flags{};
  std::array<int, 2> numbers{};
  bool flag = false;
  int value = 0;
  uint32_t color = 0;
  bool operator==(const TDrawColors&) const = default;
};

// The platform's system colour of button faces.
inline constexpr uint32_t kColorBtnFace = 0xFF00000F;

void InitDrawColors(TDrawColors& colors);
void AssignDrawColors(const TDrawColors& source, TDrawColors& target);

}  // namespace tw::model
