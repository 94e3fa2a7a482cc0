/*
 * Cuts chart text into tagged blocks and maps, prints them back, and converts colours and single
 * values. Reading runs from ReadChartBlocks through ReadChartMap to the typed readers, which leave
 * a field alone when its key is missing; writing runs from ChartMapText to WriteChartBlock. Lines
 * are trimmed on reading, which makes indentation harmless but obliges the writer to quote values
 * with blanks at their ends.
 */
#include "model/chart/chart_text.h"

#include <cstdio>

#include "core/key_value.h"
#include "core/number_text.h"
#include "core/string_map.h"
#include "core/text_loader.h"
#include "model/prop_text.h"
#include "platform/text/gbk.h"
#include "ui/canvas.h"

namespace tw::model {

namespace {

constexpr int kSystemColorCount = 28;

// Splits at "\n" and lets the trim remove the "\r". A final line break adds no empty line:
// "a\r\nb\r\n" gives two lines.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(TrimText(text.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

// "</name>" of a start-tag line: the name runs to the first blank or ">".
std::string ClosingTag(std::string_view tagLine) {
  size_t end = 1;
  while (end < tagLine.size() && tagLine[end] != ' ' && tagLine[end] != '>') ++end;
  // For "<image name=img0>" the scan stops at the blank, index 6, and the result is "</image>".
  return "</" + std::string(tagLine.substr(1, end - 1)) + ">";
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool TChartBlock::Is(std::string_view tag) const { return core::TTextLoader::IsTag(tagLine, tag); }

std::string TChartBlock::Attrs() const { return core::TTextLoader::GetTagBody(tagLine); }

// Returns the outermost blocks only. Nested ones stay as lines in the body, for the caller to cut
// with another call.
std::vector<TChartBlock> ReadChartBlocks(std::string_view text) {
  std::vector<std::string> lines = Lines(text);
  std::vector<TChartBlock> blocks;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.size() < 3 || line[0] != '<' || line[1] == '/' || line.back() != '>') continue;
    // The first line equal to this tag, case included, ends the block, so a block must not contain
    // another of the same name.
    std::string closing = ClosingTag(line);
    size_t j = i + 1;
    while (j < lines.size() && lines[j] != closing) ++j;
    if (j >= lines.size()) continue;  // never closed: the line alone is skipped
    TChartBlock block{line, {}};
    for (size_t k = i + 1; k < j; ++k) {
      // Blank lines are dropped, so a block of blank lines has an empty body, which callers test
      // for.
      if (lines[k].empty()) continue;
      if (!block.body.empty()) block.body += "\r\n";
      block.body += lines[k];
    }
    blocks.push_back(std::move(block));
    // Continues after the closing line, so tags inside the body are not taken as blocks of this
    // level.
    i = j;
  }
  return blocks;
}

std::string WriteChartBlock(std::string_view tagLine, std::string_view body, bool indent) {
  std::string out(tagLine);
  out += "\r\n";
  // An empty body becomes one blank line between the tags, which ReadChartBlocks drops again.
  if (body.empty()) out += "\r\n";
  size_t start = 0;
  while (start < body.size()) {
    size_t end = body.find("\r\n", start);
    if (end == std::string_view::npos) end = body.size();
    std::string_view line = body.substr(start, end - start);
    // A nested block gains one more tab at each level that indents it.
    if (indent && !line.empty()) out += '\t';
    out += line;
    out += "\r\n";
    start = end + 2;
  }
  out += ClosingTag(tagLine);
  out += "\r\n";
  return out;
}

std::string ChartBody(std::string blocks) {
  // Removes one line break at most: "a\r\n\r\n" becomes "a\r\n".
  if (blocks.size() >= 2 && blocks.compare(blocks.size() - 2, 2, "\r\n") == 0)
    blocks.resize(blocks.size() - 2);
  return blocks;
}

std::string ChartColorText(uint32_t color) {
  uint32_t rgb = ui::ColorToRGB(color);
  char buf[8];
  // Red sits in the low byte, so an rgb of 0x0000FF prints as "#FF0000". The buffer holds exactly
  // "#", six digits and the terminator.
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", rgb & 0xFF, (rgb >> 8) & 0xFF,
                (rgb >> 16) & 0xFF);
  return buf;
}

// Accepts "#RRGGBB" or a decimal integer, and leaves color untouched on failure. "#FF8000" gives
// the bytes 255, 128, 0 and so 0x0080FF.
bool ParseChartColor(std::string_view text, uint32_t* color) {
  if (!text.empty() && text[0] == '#') {
    if (text.size() != 7) return false;
    uint32_t rgb[3];
    for (int i = 0; i < 3; ++i) {
      int hi = HexValue(text[1 + 2 * i]), lo = HexValue(text[2 + 2 * i]);
      if (hi < 0 || lo < 0) return false;
      rgb[i] = static_cast<uint32_t>(hi * 16 + lo);
    }
    *color = rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
    return true;
  }
  int value = 0;
  // Decimals 0 to 27 are system colour indexes, marked by a top byte of FF: 5 becomes 0xFF000005,
  // while 28 stays 0x0000001C.
  if (!core::TryParseInt(text, &value)) return false;
  *color = value >= 0 && value < kSystemColorCount ? 0xFF000000u | static_cast<uint32_t>(value)
                                                   : static_cast<uint32_t>(value);
  return true;
}

// The map is not cleared first: entries the body does not name remain.
void ReadChartMap(core::TStringMap& map, std::string_view body) {
  // Set one by one in text order, as a merge sets them: the last of a name wins.
  for (core::TStringMap::Pair& pair : map.parseItems(body))
    map.setValue(TrimTextView(pair.name), pair.value);
}

std::string ChartMapText(const core::TStringMap& map) {
  std::string text;
  for (int i = 0; i < map.count(); ++i) {
    std::string value = map.getValue(i);
    // Lines are trimmed when read: a value that begins or ends with a blank (or a lower byte)
    // goes in quotes, or it would come back without them and change at the next save.
    const auto low = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    // A font text such as "sz=9;stl=0" is quoted for its "=" and ";". The unsigned cast in low
    // keeps GBK bytes above 127 from counting as negative and thus as blanks.
    bool quote = value.find_first_of("=;\r\n") != std::string::npos ||
                 (!value.empty() && (value[0] == '"' || low(value.front()) || low(value.back())));
    if (!text.empty()) text += "\r\n";
    text += map.getValueName(i) + "=" + (quote ? core::QuoteText(value, '"') : value);
  }
  return text;
}

void ReadChartInt(const core::TStringMap& map, std::string_view key, int* value) {
  if (!map.exists(key)) return;
  int v = 0;
  if (core::TryParseInt(map.getValueDef(key, ""), &v)) *value = v;
}

void ReadChartBool(const core::TStringMap& map, std::string_view key, bool* value) {
  if (!map.exists(key)) return;
  std::string v = map.getValueDef(key, "");
  // Any other text, "1" for instance, leaves the value as it was.
  if (text::AnsiSameText(v, "true")) *value = true;
  if (text::AnsiSameText(v, "false")) *value = false;
}

void ReadChartColor(const core::TStringMap& map, std::string_view key, uint32_t* value) {
  // The result can be ignored because a failed parse does not touch the value.
  if (map.exists(key)) ParseChartColor(map.getValueDef(key, ""), value);
}

void ReadChartText(const core::TStringMap& map, std::string_view key, std::string* value) {
  // A key with an empty value does clear the text; only a missing key keeps it.
  if (map.exists(key)) *value = map.getValueDef(key, "");
}

}  // namespace tw::model
