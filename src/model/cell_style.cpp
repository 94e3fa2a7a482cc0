#include "model/cell_style.h"

#include <cstring>
#include <map>
#include <string>

#include "model/cell.h"
#include "model/core_shim.h"
#include "model/prop_text.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

// Interim pool until the shared pool is on main.
struct PoolEntry {
  TCellStyle style;
  int refs;
};
std::map<std::string, PoolEntry*>& Pool() {
  static std::map<std::string, PoolEntry*> pool;
  return pool;
}
std::string KeyOf(const TCellStyle& s) {
  return std::string(reinterpret_cast<const char*>(&s), sizeof s);
}
PoolEntry* EntryOf(const TCellStyle* s) {
  return reinterpret_cast<PoolEntry*>(const_cast<TCellStyle*>(s));
}

uint8_t PackAlign(uint8_t align) { return align <= 2 ? align + 1 : 0; }

}  // namespace

TCellStyle DefaultCellStyle() {
  TCellStyle s{};
  s.BkColor = 0xFF00000F;
  s.TextFormat = 0x2F;
  view::TFontRec font;
  font.Name = "宋体";
  PutFontRec(s, font);
  return s;
}

void PutFontRec(TCellStyle& style, const view::TFontRec& font) {
  style.FontColor = font.Color;
  style.FontSize = font.Size;
  style.FontStyle = font.Style;
  std::memset(style.FontName, 0, sizeof style.FontName);
  const size_t n = std::min<size_t>(font.Name.size(), sizeof style.FontName - 1);
  style.FontName[0] = static_cast<char>(n);
  std::memcpy(style.FontName + 1, font.Name.data(), n);
}

view::TFontRec GetStyleFontRec(const TCellStyle& style) {
  view::TFontRec font;
  font.Color = style.FontColor;
  font.Size = style.FontSize;
  font.Style = style.FontStyle;
  font.Name.assign(style.FontName + 1, static_cast<unsigned char>(style.FontName[0]));
  return font;
}

const TCellStyle* InternStyle(const TCellStyle& style) {
  auto& pool = Pool();
  const std::string key = KeyOf(style);
  auto it = pool.find(key);
  if (it == pool.end()) it = pool.emplace(key, new PoolEntry{style, 0}).first;
  ++it->second->refs;
  return &it->second->style;
}

const TCellStyle* AddStyleRef(const TCellStyle* entry) {
  if (entry) ++EntryOf(entry)->refs;
  return entry;
}

void ReleaseStyle(const TCellStyle* entry) {
  if (!entry) return;
  PoolEntry* e = EntryOf(entry);
  if (--e->refs > 0) return;
  Pool().erase(KeyOf(e->style));
  delete e;
}

int StyleRefCount(const TCellStyle* entry) { return entry ? EntryOf(entry)->refs : 0; }

void ByteToTextFormat(uint8_t packed, view::TTextFormat& format) {
  const uint8_t horz = packed & 3, vert = (packed >> 2) & 3;
  if (horz) format.HorzAlign = horz - 1;
  if (vert) format.VertAlign = vert - 1;
  format.Horizontal = (packed & 0x10) ? 0 : 1;
  format.WordWrap = (packed & 0x40) ? 1 : 0;
  format.NoWrap = format.WordWrap ? 0 : 1;
}

uint8_t TextFormatToByte(const view::TTextFormat& format) {
  uint8_t b = PackAlign(format.HorzAlign) | (PackAlign(format.VertAlign) << 2);
  if (format.Horizontal == 0) b |= 0x10;
  if (format.NoWrap != 0) b |= 0x20;
  if (format.WordWrap != 0) b |= 0x40;
  return b;
}

// ---- style operations of TCell ----

view::TFontRec TCell::GetFontRec() const {
  if (Style_) return GetStyleFontRec(*Style_);
  view::TFontRec font;
  font.Name = "宋体";
  return font;
}

void TCell::GetTextFormat(view::TTextFormat& format) const {
  if (Style_) ByteToTextFormat(Style_->TextFormat, format);
}

uint32_t TCell::GetColor() const { return Style_ ? Style_->BkColor : 0xFFFFFF; }

void TCell::EnsureStyle() {
  if (Style_) return;
  const TCellStyle* entry = InternStyle(DefaultCellStyle());
  SetStyle(entry);
  ReleaseStyle(entry);
}

namespace {
// Interns a changed copy of a cell's style and makes it the cell's style.
void Restyle(TCell& cell, const TCellStyle& changed) {
  const TCellStyle* entry = InternStyle(changed);
  cell.SetStyle(entry);
  ReleaseStyle(entry);
}
}  // namespace

void TCell::SetColor(uint32_t color) {
  if (!Style_ || Style_->BkColor == color) return;
  TCellStyle s = *Style_;
  s.BkColor = color;
  Restyle(*this, s);
}

void TCell::SetFontRec(const view::TFontRec& font) {
  EnsureStyle();
  TCellStyle s = *Style_;
  PutFontRec(s, font);
  if (std::memcmp(&s, Style_, sizeof s) == 0) return;
  Restyle(*this, s);
}

void TCell::SetTextFormat(const view::TTextFormat& format) {
  EnsureStyle();
  const uint8_t packed = TextFormatToByte(format);
  if (packed == Style_->TextFormat) return;
  TCellStyle s = *Style_;
  s.TextFormat = packed;
  Restyle(*this, s);
}

// ---- links and mouse style ----

std::string TCell::GetUrl() const { return core::Trim(GetPropValue("url")); }

std::string TCell::GetLinkCell() const { return GetPropValue("linkcell"); }

std::string TCell::GetLinkUrlValue() const {
  const std::string value = GetPropValue("linkurl.value");
  return value.empty() ? GetLinkUrl() : value;
}

std::string TCell::GetLinkFormat() const {
  std::string format;
  return core::loadValue(GetPropText(), "linkurl.format", &format) ? format : "uword";
}

bool TCell::IsUwordLink() const { return HasLinkUrl() && GetLinkFormat() == "uword"; }

bool TCell::IsLinkEnabled() {
  const std::string exp = core::Trim(GetPropValue("linkurl.exp"));
  if (exp.empty()) return true;
  const std::string result = text::AnsiUpperCase(CalcExp(exp));
  return result.empty() || static_cast<unsigned char>(result[0]) < ' ' || result[0] == 'T';
}

bool TCell::IsLinkCell() { return (!GetUrl().empty() || IsUwordLink()) && IsLinkEnabled(); }

std::string TCell::GetMouseStyle() const {
  const std::string style = core::Trim(GetPropValue("mstl"));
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

view::TFontRec TCell::GetLinkFontRec() {
  view::TFontRec font = GetFontRec();
  if (IsLinkCell()) {
    font.Color = 0xFF0000;
    font.Style |= view::kFontUnderline;
  }
  return font;
}

view::TTextFormat TCell::ApplyLinkLayout(view::TTextFormat format) const {
  GetTextFormat(format);
  int packed = 0;
  if (core::TryParseInt(ReadOptionValue(GetMouseStyle(), "lo"), &packed))
    ByteToTextFormat(static_cast<uint8_t>(packed), format);
  return format;
}

}  // namespace tw::model
