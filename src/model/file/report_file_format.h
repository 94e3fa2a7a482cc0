#pragma once
// What the report file's reader and writer share: the head identity, the ten type letters that
// carry a length, the style and border lines, the texts of audit items, and the retained-blocks
// text.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "model/defs/style_pool.h"
#include "ui/draw/draw_types.h"

namespace tw::model {

class TAuditItem;

inline constexpr const char* kReportFileId = "{118718B4-3B72-4490-929C-AA72F78729E5}";
inline constexpr const char* kReportFileVersion = "3.0";
// Added after every failure of reading the head.
inline constexpr const char* kBadReportFormat = "\r\n非法报表格式！";
inline constexpr const char* kUnknownReportType = "未知的报表类型：";
inline constexpr const char* kCellOutsideGrid = "表元坐标超过数组范围:";

// Font names of a style line are kept to this many bytes (whole characters).
inline constexpr size_t kStyleFontNameBytes = 31;

// A type text that is one of A, C, D, G, I, L, M, N, S, T (these carry a length text). Asked
// for every cell read: one bit per letter, inline.
inline bool TypeHasLength(std::string_view typeText) {
  constexpr uint32_t kLetters = [] {
    uint32_t bits = 0;
    for (const char c : std::string_view("ACDGILMNST")) bits |= 1u << (c - 'A');
    return bits;
  }();
  if (typeText.size() != 1 || typeText[0] < 'A' || typeText[0] > 'Z') return false;
  return (kLetters >> (typeText[0] - 'A')) & 1u;
}

// The sections of a report file that its reader reads itself; any other is claimed, kept or
// retained.
enum class TReportSection { kStyle, kOption, kAudit, kExp, kBorder, kBody, kCharts, kOther };
// The section a start-tag line opens: the one whose tag TTextLoader::IsTag finds at the line's
// start ("<style>" for "<style>" and "<style a=1>").
TReportSection ReportSectionOf(std::string_view line);

// The "B", "I", "U", "S" letters of font style bits 0 to 3, in that order; '' for 0.
std::string FontStyleLetters(uint8_t style);

// The style line of a record: "fn=%s;sz=%d;stl=%s;cl=%d;lo=%d;bkcl=%d".
std::string StyleLine(const TCellStyle& style);
// A zero-filled record from a style line; absent or non-numeric values take the defaults
// ("宋体", 9, no font style, colour 0, layout 79, white). Colours go through parseColor.
using TColorParser = std::function<uint32_t(std::string_view text, uint32_t def)>;
TCellStyle ParseStyleLine(std::string_view line, const TColorParser& parseColor);

// The border line of a side: "cl=%d;stl=%d;w=%d;spstl=%d".
std::string BorderLine(const view::TBorderLine& side);
// A side from a border line: style 5 gives width 0 (its "w" is not read), else "w" defaults
// to 1.
view::TBorderLine ParseBorderLine(std::string_view line, const TColorParser& parseColor);
// Colour 0, width 1, style 0, second style 0: a side index that names no border line.
view::TBorderLine DefaultBorderSide();

// Decimal colour text as written (signed); def when the text is no number.
uint32_t ParseDecimalColor(std::string_view text, uint32_t def);

// The attribute text of an audit item (without "<item " and the closing).
std::string AuditItemAttributes(const TAuditItem& item);
// An item from its attribute text; sub-items are not read here.
std::unique_ptr<TAuditItem> ParseAuditItem(std::string_view attrs);
// One sub-item line and back.
std::string AuditSubItemLine(const TAuditItem& sub);
std::unique_ptr<TAuditItem> ParseAuditSubItem(std::string_view line);

// Appends a block that no reader interprets to the retained-blocks text: CR LF, the start line,
// CR LF, the content (its lines joined by CR LF, as a block reader gives them), CR LF and the
// end tag. A self-closing start line stands alone.
void AppendRetainedBlock(std::string* retained, std::string_view startLine,
                         std::string_view content);

}  // namespace tw::model
