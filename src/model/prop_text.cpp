/*
 * Parts, normalises and reads property texts and option texts. NormalisePropText is the full path:
 * SplitBareLines sets the lines without "=" aside, NormalisePropItems drops repeated names and
 * requotes values, and JoinBareLines puts the bare lines last; IsPlainPropText tells cheaply when
 * that path would change nothing. The ExtractProp readers go through ExtractPropText, which
 * shortens the caller's text as it reads, while the ReadOption readers go through ReadOptionValue
 * and leave theirs alone. No state is kept between calls.
 */
#include "model/prop_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/key_value.h"
#include "core/number_text.h"
#include "core/strfunc.h"
#include "core/text_loader.h"
#include "platform/text/gbk.h"

namespace tw::model {

std::string TrimText(std::string_view text) { return std::string(TrimTextView(text)); }

// Bytes are compared unsigned: a GBK lead byte is above 127 and would be negative as a signed
// char, so it would be cut like a control character. The result points into the given text and
// must not outlive it.
std::string_view TrimTextView(std::string_view text) {
  size_t a = 0, b = text.size();
  while (a < b && static_cast<unsigned char>(text[a]) <= 32) ++a;
  while (b > a && static_cast<unsigned char>(text[b - 1]) <= 32) --b;
  return text.substr(a, b - a);
}

// The outputs must be other strings than text, since both are cleared while text is still being
// read. The lines "a=1", "foo", "b=2" give the items "a=1" and "b=2" and the bare text "foo".
void SplitBareLines(const std::string& text, std::string* items, std::string* bare) {
  static constexpr std::string_view kLineEnd = "\r\n";
  const std::string_view all = text;
  items->clear();
  bare->clear();
  // Items are copied only once a bare line shows up; until then they are the text's head.
  bool split = false;
  size_t cur = 0;
  while (cur < all.size()) {
    if (all.compare(cur, kLineEnd.size(), kLineEnd) == 0) {
      if (split) items->append(kLineEnd);
      cur += kLineEnd.size();
      continue;
    }
    size_t lineEnd = core::FindSubStr(all, kLineEnd, cur);
    if (lineEnd == std::string::npos) lineEnd = all.size();
    // The search stops at the line's end while indexes still count from the text's start; a "=" on
    // a later line must not make this line an item.
    const size_t equal = core::FindSubStr(all.substr(0, lineEnd), "=", cur);
    if (equal == std::string::npos) {
      if (!split) items->assign(all.substr(0, cur));
      split = true;
      if (!bare->empty()) bare->append(kLineEnd);
      bare->append(all.substr(cur, lineEnd - cur));
      cur = std::min(all.size(), lineEnd + kLineEnd.size());
      continue;
    }
    // An item; a quoted value may hold line breaks of its own.
    size_t end = lineEnd;
    std::string ignored;
    if (core::IsQuotedAt(all, equal + 1, '"'))
      end = core::ReadQuotedText(all, equal + 1, all.size(), '"', &ignored);
    if (split) items->append(all.substr(cur, end - cur));
    cur = end;
  }
  // A bare line holds at least one character, so an empty bare means that none was found and
  // nothing has been copied to items yet.
  if (bare->empty()) *items = text;
}

std::string NormalisePropItems(const std::string& items) {
  static constexpr std::string_view kLineEnd = "\r\n";
  const std::string_view all = items;
  // Views into items, compared without regard to case: "a=1" followed by "A=2" keeps only "a=1".
  std::vector<std::string_view> names;
  std::string out;
  bool changed = false;
  size_t cur = 0;
  while (cur < all.size()) {
    if (all.compare(cur, kLineEnd.size(), kLineEnd) == 0) {
      cur += kLineEnd.size();
      continue;
    }
    size_t lineEnd = core::FindSubStr(all, kLineEnd, cur);
    if (lineEnd == std::string::npos) lineEnd = all.size();
    size_t equal = core::FindSubStr(all.substr(0, lineEnd), "=", cur);
    if (equal == std::string::npos) equal = lineEnd;  // no item: kept as it stands
    const std::string_view name = all.substr(cur, equal - cur);
    // The item's extent as the readers take it: a quoted value may hold line breaks.
    size_t end = lineEnd;
    std::string value;
    const bool quoted = equal < lineEnd && core::IsQuotedAt(all, equal + 1, '"');
    if (quoted) end = core::ReadQuotedText(all, equal + 1, all.size(), '"', &value);
    const std::string_view raw = all.substr(cur, end - cur);
    cur = end;
    // A name given again: the readers see only its first value.
    bool repeated = false;
    for (std::string_view seen : names) repeated |= text::AnsiSameText(seen, name);
    if (repeated) {
      changed = true;
      continue;
    }
    names.push_back(name);
    if (!out.empty()) out += kLineEnd;
    // A value that opens a quote and does not close it (or closes it before its end) is
    // written quoted whole, so that it cannot swallow what follows it.
    const bool opensQuote = equal + 1 < end && all[equal + 1] == '"';
    const std::string_view rawValue = all.substr(equal + 1, end - equal - 1);
    // Quoting the value again and comparing it with the raw text shows whether it already stands
    // in the form a write would give; only a differing one is rewritten.
    if (opensQuote && (!quoted || rawValue != core::QuoteText(value, '"'))) {
      if (!quoted) value.assign(rawValue);
      std::string item;
      core::setValue(&item, name, value);
      out += item;
      changed = true;
    } else {
      out += raw;
    }
  }
  // Blank lines and a trailing line end are missing from out, so without a repeat or a rewritten
  // value the given text is returned with them intact.
  return changed ? out : items;
}

// Plain byte searches suffice, as a GBK trail byte is 0x40 or higher and cannot be a quote, "=",
// CR or LF.
bool IsPlainPropText(std::string_view text) {
  static constexpr std::string_view kLineEnd = "\r\n";
  if (text.find('"') != std::string_view::npos) return false;
  // The names seen so far; a text of more items takes the full way.
  constexpr size_t kMaxNames = 16;
  std::string_view names[kMaxNames];
  size_t count = 0;
  size_t cur = 0;
  while (cur < text.size()) {
    size_t lineEnd = text.find(kLineEnd, cur);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    if (lineEnd > cur) {
      const std::string_view line = text.substr(cur, lineEnd - cur);
      const size_t equal = line.find('=');
      // A seventeenth item also ends in false, since its name could no longer be remembered for
      // the comparison.
      if (equal == std::string_view::npos || count == kMaxNames) return false;
      const std::string_view name = line.substr(0, equal);
      for (size_t i = 0; i < count; ++i)
        if (names[i].size() == name.size() && text::AnsiSameText(names[i], name)) return false;
      names[count++] = name;
    }
    cur = lineEnd + kLineEnd.size();
  }
  return true;
}

std::string NormalisePropText(const std::string& text) {
  std::string items, bare;
  SplitBareLines(text, &items, &bare);
  return JoinBareLines(NormalisePropItems(items), bare);
}

std::string JoinBareLines(std::string items, const std::string& bare) {
  if (bare.empty()) return items;
  // Without this line end the first bare line would run on from the last item's value.
  if (!items.empty() && !core::endWith(items, "\r\n")) items += "\r\n";
  return items + bare;
}

// The item leaves text, so reading the same name again gives def unless the name was repeated.
std::string ExtractPropText(std::string& text, const std::string& name, const std::string& def) {
  std::string value = core::UnescapeAttrValue(core::ExtractValue(&text, name));
  return value.empty() ? def : value;
}

int ExtractPropInt(std::string& text, const std::string& name, int def) {
  int value = def;
  return core::TryParseInt(ExtractPropText(text, name), &value) ? value : def;
}

uint8_t ExtractPropByte(std::string& text, const std::string& name, uint8_t def) {
  // Keeps the low eight bits: 300 becomes 44.
  return static_cast<uint8_t>(ExtractPropInt(text, name, def));
}

bool ExtractPropBool(std::string& text, const std::string& name, bool def) {
  const std::string value = ExtractPropText(text, name);
  return value.empty() ? def : value == "true";
}

std::string ReadOptionValue(const std::string& option, const std::string& name) {
  return core::GetSepValue(option, name, ";|=");
}

int ReadOptionIntDef(const std::string& option, const std::string& name, int def) {
  return core::ParseIntRoundDef(ReadOptionValue(option, name), def);
}

int ReadOptionInt(const std::string& option, const std::string& name) {
  return ReadOptionIntDef(option, name, 0);
}

uint8_t ReadOptionByte(const std::string& option, const std::string& name) {
  return static_cast<uint8_t>(ReadOptionInt(option, name));
}

bool ReadOptionBool(const std::string& option, const std::string& name, bool def) {
  const std::string value = ReadOptionValue(option, name);
  return value.empty() ? def : value == "true";
}

void SplitCellReference(const std::string& reference, std::string& report, std::string& cell) {
  const size_t gt = reference.find('>');
  if (gt == std::string::npos) {
    report.clear();
    cell = reference;
    return;
  }
  // The character before ">" is dropped unchecked: in "R1->B3" the ">" is at 3, so two characters
  // are kept. With ">" first, gt - 1 would wrap round and take the whole text, hence the 0.
  report = reference.substr(0, gt == 0 ? 0 : gt - 1);
  cell = reference.substr(gt + 1);
}

// An empty name gives the code alone in every format; otherwise code "01" and name "Cash" give
// "01(Cash)" in format 4 and "Cash(01)" in a format outside 0 to 4.
std::string DisplayCodeText(const std::string& code, const std::string& name, int format) {
  std::string result;
  if (format == 0 || name.empty()) result = code;
  else if (format == 1) result = name;
  else if (format == 2) result = code + " " + name;
  else if (format == 3) result = name + " " + code;
  else if (format == 4) result = code + "(" + name + ")";
  else result = name + "(" + code + ")";
  return TrimText(result).empty() ? code : result;
}

uint8_t ParseFontStyleLetters(const std::string& letters) {
  uint8_t style = 0;
  // Steps by whole characters, because the second byte of a GBK character may equal one of these
  // letters.
  for (size_t i = 0; i < letters.size(); i += text::CharLengthAt(letters, i)) {
    switch (letters[i]) {
      case 'B': style |= 1; break;
      case 'I': style |= 2; break;
      case 'U': style |= 4; break;
      case 'S': style |= 8; break;
      default: break;
    }
  }
  return style;
}

std::optional<uint32_t> ParseColorText(const std::string& text) {
  if (text.empty() || static_cast<unsigned char>(text[0]) < ' ') return std::nullopt;
  if (text[0] == '#') {
    int value = 0;
    try {
      value = core::HexTextToInt(text.substr(1));
    } catch (...) {
      // A text that opens with "#" but fails to convert counts as 0, which is black, not as no
      // colour.
      value = 0;
    }
    return static_cast<uint32_t>(value);
  }
  int value = 0;
  if (core::TryParseInt(text, &value)) return static_cast<uint32_t>(value);
  // Red sits in the lowest byte and blue in the third: clRed is 0x0000FF, clBlue 0xFF0000.
  static const struct {
    const char* name;
    uint32_t color;
  } kNames[] = {{"clBlack", 0x000000},  {"clMaroon", 0x000080}, {"clGreen", 0x008000},
                {"clOlive", 0x008080},  {"clNavy", 0x800000},   {"clPurple", 0x800080},
                {"clTeal", 0x808000},   {"clGray", 0x808080},   {"clSilver", 0xC0C0C0},
                {"clRed", 0x0000FF},    {"clLime", 0x00FF00},   {"clYellow", 0x00FFFF},
                {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},
                {"clLtGray", 0xC0C0C0}, {"clDkGray", 0x808080}, {"clWhite", 0xFFFFFF}};
  for (const auto& entry : kNames)
    if (text::AnsiSameText(text, entry.name)) return entry.color;
  return std::nullopt;
}

}  // namespace tw::model
