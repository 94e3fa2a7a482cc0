/*
 * Reads and changes a cell's look through its pooled style record and works out how the cell
 * behaves as a link. A style record may be shared, so a setter makes sure the cell has one,
 * changes a copy and interns that; an unchanged value returns early and leaves the pool alone. The
 * link methods read property texts: IsLinkCell decides, and the link cursor, background and font
 * follow it, with GetMouseStyle supplying the details.
 */
#include <cstring>

#include "model/cell.h"
#include "core/key_value.h"
#include "core/number_text.h"
#include "core/strfunc.h"
#include "model/prop_text.h"
#include "platform/text/gbk.h"

namespace tw::model {

// ---- style operations of TCell ----

TFontRec TCell::GetFontRec() const { return Style_ ? StyleOf(Style_).Font() : TFontRec(); }

void TCell::GetTextFormat(TTextLayout& format) const {
  if (Style_) UnpackTextLayout(StyleOf(Style_).textFormat, format);
}

uint32_t TCell::GetColor() const { return Style_ ? StyleOf(Style_).bkColor : 0xFFFFFF; }

namespace {
// Interns a style record and makes it the cell's style; the pool's own reference is handed
// over, so the entry ends with the cell's one reference.
void Restyle(TCell& cell, const TCellStyle& style) {
  TResEntry* entry = InternStyle(style);
  cell.SetStyle(entry);
  StylePool().Release(entry);
}
}  // namespace

void TCell::EnsureStyle() {
  if (!Style_) Restyle(*this, DefaultCellStyle());
}

// A cell without a style gets the default one first, as for a font or a text format: the colour
// set is never dropped.
void TCell::SetColor(uint32_t color) {
  EnsureStyle();
  if (StyleOf(Style_).bkColor == color) return;
  TCellStyle s = StyleOf(Style_);
  s.bkColor = color;
  Restyle(*this, s);
}

void TCell::SetFontRec(const TFontRec& font) {
  EnsureStyle();
  TCellStyle s = StyleOf(Style_);
  s.SetFont(font);
  // Compared whole, because a font fills several fields of the record; the pool compares records
  // byte for byte as well.
  if (std::memcmp(&s, &StyleOf(Style_), sizeof s) == 0) return;
  Restyle(*this, s);
}

void TCell::SetTextFormat(const TTextLayout& format) {
  EnsureStyle();
  const uint8_t packed = PackTextLayout(format);
  if (packed == StyleOf(Style_).textFormat) return;
  TCellStyle s = StyleOf(Style_);
  s.textFormat = packed;
  Restyle(*this, s);
}

// ---- links and mouse style ----

std::string TCell::GetUrl() const { return TrimText(GetPropValue("url")); }

std::string TCell::GetLinkCell() const { return GetPropValue("linkcell"); }

std::string TCell::GetLinkUrlValue() const {
  const std::string value = GetPropValue("linkurl.value");
  return value.empty() ? GetLinkUrl() : value;
}

std::string TCell::GetLinkFormat() const {
  std::string format;
  // The default stands in for a missing property; one that is found keeps its own text, and
  // another format makes IsUwordLink false.
  return core::loadValue(GetPropText(), "linkurl.format", &format) ? format : "uword";
}

bool TCell::IsUwordLink() const { return HasLinkUrl() && GetLinkFormat() == "uword"; }

bool TCell::IsLinkEnabled() {
  const std::string exp = TrimText(GetPropValue("linkurl.exp"));
  if (exp.empty()) return true;
  const std::string result = text::AnsiUpperCase(CalcExp(exp));
  // An empty result or one starting with a control character leaves the link on; otherwise the
  // first letter must be T in either case, so "False" and "0" switch it off.
  return result.empty() || static_cast<unsigned char>(result[0]) < ' ' || result[0] == 'T';
}

bool TCell::IsLinkCell() { return (!GetUrl().empty() || IsUwordLink()) && IsLinkEnabled(); }

std::string TCell::GetMouseStyle() const {
  const std::string style = TrimText(GetPropValue("mstl"));
  // With this default an enabled uword link gets cursor 1 from GetLinkCursor without a mouse style
  // of its own.
  if (style.empty() && IsUwordLink()) return "stl=U;cr=1";
  return style;
}

int TCell::GetLinkCursor() {
  if (!IsLinkCell()) return 0;
  return ReadOptionIntDef(GetMouseStyle(), "cr", 0);
}

uint32_t TCell::GetLinkBkColor() {
  uint32_t color = GetColor();
  if (!IsLinkCell()) return color;
  int value = 0;
  if (core::TryParseInt(ReadOptionValue(GetMouseStyle(), "bkcl"), &value))
    color = static_cast<uint32_t>(value);
  return color;
}

TFontRec TCell::GetLinkFontRec() {
  TFontRec font = GetFontRec();
  if (IsLinkCell()) {
    font.color = 0xFF0000;
    font.style |= kFontUnderline;
  }
  return font;
}

TTextLayout TCell::ApplyLinkLayout(TTextLayout format) const {
  // Later layers win: the passed format, then the cell's style, then "lo" of the mouse style. With
  // neither of the last two the format comes back as passed.
  GetTextFormat(format);
  int packed = 0;
  if (core::TryParseInt(ReadOptionValue(GetMouseStyle(), "lo"), &packed))
    UnpackTextLayout(static_cast<uint8_t>(packed), format);
  return format;
}

}  // namespace tw::model
