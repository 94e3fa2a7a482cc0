#include "model/file/report_file_format.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/key_value.h"
#include "core/number_text.h"
#include "core/string_map.h"
#include "core/strfunc.h"
#include "core/text_loader.h"
#include "model/report/audit_item.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

constexpr uint8_t kDefaultLayoutByte = 79;
constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint8_t kNoLineStyle = 5;
constexpr const char* kDefaultFontName = "宋体";
// The attributes an audit item reads into its own fields; every other one is kept as a
// further attribute.
constexpr const char* kAuditItemNames[] = {
    "zz",  "hz",  "note", "kind",     "level",    "inform",           "interrow",   "lzz",
    "rzz", "lhz", "rhz",  "refcells", "audittag", "canEditAuditNote", "infodetail", "lastupdate"};

bool IsAuditItemName(std::string_view name) {
  for (const char* known : kAuditItemNames)
    if (text::AnsiSameText(name, known)) return true;
  return false;
}

// Escaped for a tag line; a "/" at the end is written as its code, so that a value ending an
// item line can never make the line look self-closing.
std::string Esc(std::string_view s) {
  std::string e = core::EscapeAttrValue(s);
  if (!e.empty() && e.back() == '/') e.replace(e.size() - 1, 1, "\\u2F");
  return e;
}
std::string Unesc(std::string_view s) { return core::UnescapeAttrValue(s); }

void SetAttr(std::string* attrs, std::string_view name, std::string_view value) {
  core::SetSepValue(attrs, name, value, core::kAttrSpec);
}
std::string Attr(std::string_view attrs, std::string_view name) {
  return core::TTextLoader::GetAttr(attrs, name, "");
}
const char* BoolText(bool b) { return b ? "true" : "false"; }

// The values of a line that stands exactly as the writer puts it, "a=1;b=2" with the names in
// order (each given with its "="), no quote in the line and no ";" in a value: its items are then
// those names, each once, and these are the values the item index gives them. False for any
// other line.
template <size_t N>
bool ReadWrittenItems(std::string_view line, const std::string_view (&names)[N],
                      std::string_view* values) {
  if (line.find('"') != std::string_view::npos) return false;
  size_t at = 0;
  for (size_t k = 0; k < N; ++k) {
    if (k > 0 && (at == line.size() || line[at++] != ';')) return false;
    if (line.substr(at, names[k].size()) != names[k]) return false;
    at += names[k].size();
    const size_t end = std::min(line.find(';', at), line.size());
    values[k] = line.substr(at, end - at);
    at = end;
  }
  return at == line.size();
}

// The values of a line's items named in table (as Classify finds them, '' when absent) into
// values, read as ItemValue reads them; written lines are cut at once. A quoted value is kept in
// scratch[k].
template <size_t N>
void ReadLineItems(std::string_view line, const std::string_view (&written)[N],
                   const core::KeyValueIndex::NameTable& table, std::string_view* values,
                   std::string* scratch) {
  if (ReadWrittenItems(line, written, values)) return;
  const core::KeyValueIndex items(line, core::kParamSep, core::kPairSep);
  int found[N];
  items.Classify(table, found);
  for (size_t k = 0; k < N; ++k)
    values[k] = found[k] < 0 ? std::string_view() : items.ItemValue(found[k], &scratch[k]);
}

}  // namespace

TReportSection ReportSectionOf(std::string_view line) {
  // The tag's text up to its first blank or ">" is exactly "<" and the name when IsTag holds
  // (no name holds either), so it is cut once and compared whole.
  size_t stop = 0;
  while (stop < line.size() && line[stop] != ' ' && line[stop] != '>') ++stop;
  if (stop == line.size()) return TReportSection::kOther;
  static constexpr std::pair<std::string_view, TReportSection> kSections[] = {
      {"<style", TReportSection::kStyle},   {"<option", TReportSection::kOption},
      {"<audit", TReportSection::kAudit},   {"<exp", TReportSection::kExp},
      {"<border", TReportSection::kBorder}, {"<body", TReportSection::kBody},
      {"<tarnwells", TReportSection::kCharts}};
  const std::string_view name = line.substr(0, stop);
  for (const auto& [tag, section] : kSections)
    if (name == tag) return section;
  return TReportSection::kOther;
}

std::string FontStyleLetters(uint8_t style) {
  std::string s;
  if (style & kFontBold) s += 'B';
  if (style & kFontItalic) s += 'I';
  if (style & kFontUnderline) s += 'U';
  if (style & kFontStrikeOut) s += 'S';
  return s;
}

uint32_t ParseDecimalColor(std::string_view text, uint32_t def) {
  int v = 0;
  if (!core::TryParseInt(text, &v)) return def;
  return static_cast<uint32_t>(v);
}

std::string StyleLine(const TCellStyle& style) {
  return "fn=" + style.FontName() + ";sz=" + std::to_string(style.fontSize) +
         ";stl=" + FontStyleLetters(style.fontStyle) +
         ";cl=" + std::to_string(static_cast<int32_t>(style.fontColor)) +
         ";lo=" + std::to_string(style.textFormat) +
         ";bkcl=" + std::to_string(static_cast<int32_t>(style.bkColor));
}

TCellStyle ParseStyleLine(std::string_view line, const TColorParser& parseColor) {
  TCellStyle style{};
  // Each value as GetParam finds it: the items walked once, and each item given to the name it
  // answers in one more pass.
  static constexpr std::string_view kWritten[] = {"fn=", "sz=", "stl=", "cl=", "lo=", "bkcl="};
  static const core::KeyValueIndex::NameTable kNames = {"fn", "sz", "stl", "cl", "lo", "bkcl"};
  std::string_view values[6];
  std::string scratch[6];
  ReadLineItems(line, kWritten, kNames, values, scratch);
  auto value = [&](size_t k) { return values[k]; };
  std::string_view name = value(0);
  if (name.empty()) name = kDefaultFontName;
  style.SetFontName(core::CopyWholeChars(name, 0, static_cast<int>(kStyleFontNameBytes)));
  style.fontSize = core::ParseIntDef(value(1), 9);
  const std::string_view letters = value(2);
  uint8_t bits = 0;
  if (letters.find('B') != std::string_view::npos) bits |= kFontBold;
  if (letters.find('I') != std::string_view::npos) bits |= kFontItalic;
  if (letters.find('U') != std::string_view::npos) bits |= kFontUnderline;
  if (letters.find('S') != std::string_view::npos) bits |= kFontStrikeOut;
  style.fontStyle = bits;
  style.fontColor = parseColor(value(3), 0);
  style.textFormat = static_cast<uint8_t>(core::ParseIntDef(value(4), kDefaultLayoutByte));
  style.bkColor = parseColor(value(5), kWhite);
  return style;
}

std::string BorderLine(const view::TBorderLine& side) {
  return "cl=" + std::to_string(static_cast<int32_t>(side.Color)) +
         ";stl=" + std::to_string(side.PenStyle) + ";w=" + std::to_string(side.Width) +
         ";spstl=" + std::to_string(side.Double);
}

view::TBorderLine ParseBorderLine(std::string_view line, const TColorParser& parseColor) {
  view::TBorderLine side;
  // As ParseStyleLine reads its values.
  static constexpr std::string_view kWritten[] = {"cl=", "stl=", "w=", "spstl="};
  static const core::KeyValueIndex::NameTable kNames = {"cl", "stl", "w", "spstl"};
  std::string_view values[4];
  std::string scratch[4];
  ReadLineItems(line, kWritten, kNames, values, scratch);
  auto value = [&](size_t k) { return values[k]; };
  side.Color = parseColor(value(0), 0);
  side.PenStyle = static_cast<uint8_t>(core::ParseIntDef(value(1), 0));
  side.Width = side.PenStyle == kNoLineStyle ? 0 : static_cast<uint8_t>(core::ParseIntDef(value(2), 1));
  side.Double = static_cast<uint8_t>(core::ParseIntDef(value(3), 0));
  return side;
}

view::TBorderLine DefaultBorderSide() {
  view::TBorderLine side;
  side.Width = 1;
  return side;
}

std::string AuditItemAttributes(const TAuditItem& item) {
  std::string a;
  SetAttr(&a, "zz", item.zz);
  SetAttr(&a, "hz", Esc(item.hz));
  SetAttr(&a, "note", Esc(item.note));
  SetAttr(&a, "kind", std::to_string(item.kind));
  SetAttr(&a, "level", std::to_string(item.level));
  SetAttr(&a, "inform", BoolText(item.inform));
  SetAttr(&a, "interrow", BoolText(item.interrow));
  SetAttr(&a, "lzz", item.lzz);
  SetAttr(&a, "rzz", item.rzz);
  SetAttr(&a, "lhz", Esc(item.lhz));
  SetAttr(&a, "rhz", Esc(item.rhz));
  SetAttr(&a, "refcells", Esc(item.refcells));
  SetAttr(&a, "audittag", Esc(item.AuditTag()));
  SetAttr(&a, "canEditAuditNote", Esc(BoolText(item.canEditAuditNote)));
  SetAttr(&a, "infodetail", Esc(item.InfoDetail().tostring()));
  SetAttr(&a, "lastupdate", Esc(item.lastupdate));
  const core::TStringMap& extras = item.Extras();
  // Audit notes are the user's own texts: escaped like every other free text.
  for (int i = 0; i < extras.count(); ++i)
    SetAttr(&a, text::AnsiUpperCase(extras.getValueName(i)), Esc(extras.getValue(i)));
  return a;
}

std::unique_ptr<TAuditItem> ParseAuditItem(std::string_view attrs) {
  auto item = std::make_unique<TAuditItem>();
  item->zz = Attr(attrs, "zz");
  item->hz = Unesc(Attr(attrs, "hz"));
  item->note = Unesc(Attr(attrs, "note"));
  item->kind = static_cast<uint8_t>(core::ParseIntDef(Attr(attrs, "kind"), 0));
  item->level = core::ParseIntDef(Attr(attrs, "level"), item->kind == 0 ? 1 : 0);
  item->inform = Attr(attrs, "inform") == "true";
  item->interrow = Attr(attrs, "interrow") == "true";
  item->lzz = Attr(attrs, "lzz");
  item->rzz = Attr(attrs, "rzz");
  item->lhz = Unesc(Attr(attrs, "lhz"));
  item->rhz = Unesc(Attr(attrs, "rhz"));
  item->refcells = Unesc(Attr(attrs, "refcells"));
  item->SetAuditTag(Unesc(Attr(attrs, "audittag")));
  item->canEditAuditNote = text::AnsiUpperCase(Unesc(Attr(attrs, "canEditAuditNote"))) == "TRUE";
  item->InfoDetail().mergeStr(Unesc(Attr(attrs, "infodetail")));
  item->lastupdate = Unesc(Attr(attrs, "lastupdate"));
  // Further attributes (the audit-note texts among them) are kept under upper-cased names, so
  // that a load and a save lose none of them.
  core::TStringMap all(" ", "=");
  all.mergeStr(attrs);
  for (int i = 0; i < all.count(); ++i) {
    const std::string name = all.getValueName(i);
    if (!IsAuditItemName(name))
      item->Extras().setValue(text::AnsiUpperCase(name), Unesc(all.getValue(i)));
  }
  return item;
}

std::string AuditSubItemLine(const TAuditItem& sub) {
  std::string s;
  core::PutParam(&s, "zz", sub.zz);
  core::PutParam(&s, "hz", Esc(sub.hz));
  core::PutParam(&s, "lzz", sub.lzz);
  core::PutParam(&s, "rzz", sub.rzz);
  core::PutParam(&s, "lhz", Esc(sub.lhz));
  core::PutParam(&s, "rhz", Esc(sub.rhz));
  core::PutParam(&s, "exphash", sub.exphash);
  return s;
}

std::unique_ptr<TAuditItem> ParseAuditSubItem(std::string_view line) {
  auto sub = std::make_unique<TAuditItem>();
  sub->zz = core::GetParam(line, "zz");
  sub->hz = Unesc(core::GetParam(line, "hz"));
  sub->lzz = core::GetParam(line, "lzz");
  sub->rzz = core::GetParam(line, "rzz");
  sub->lhz = Unesc(core::GetParam(line, "lhz"));
  sub->rhz = Unesc(core::GetParam(line, "rhz"));
  sub->exphash = core::GetParam(line, "exphash");
  return sub;
}

void AppendRetainedBlock(std::string* retained, std::string_view startLine,
                         std::string_view content) {
  retained->append("\r\n");
  retained->append(startLine);
  if (core::TTextLoader::IsEmptyTag(startLine)) return;  // complete in itself
  retained->append("\r\n");
  // The content's lines are joined without a final line end: one goes behind every content,
  // also one whose last lines are blank, so that none of them is lost.
  retained->append(content);
  retained->append("\r\n");
  retained->append(core::TTextLoader::MakeEndTag(startLine));
}

}  // namespace tw::model
