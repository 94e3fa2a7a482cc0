/*
 * Recognises and takes apart the one-tag-per-line markup, and escapes free text for its attribute
 * values. A reader tests a line, cuts out the attribute text with TagBodyView or GetTagBody, then
 * asks GetAttr for values, directly or through one IndexAttrs result that serves several lookups.
 * EscapeAttrValue and UnescapeAttrValue are a pair, and both step by GBK character because a trail
 * byte can equal a backslash. No state is kept between calls.
 */
#include "core/text_loader.h"

#include "core/key_value.h"
#include "core/strfunc.h"
#include "platform/text/gbk.h"

namespace tw::core {

namespace {

// -1 marks a character that is no hexadecimal digit. Lower-case digits are accepted too, though
// AppendHexEscape writes upper-case ones.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Backslash, "u" and two upper-case hexadecimal digits of c.
void AppendHexEscape(std::string* out, unsigned char c) {
  static const char kHex[] = "0123456789ABCDEF";
  *out += "\\u";
  *out += kHex[c >> 4];
  *out += kHex[c & 15];
}

}  // namespace

bool TTextLoader::IsStartTag(std::string_view line) {
  return line.size() > 2 && line.front() == '<' && line.back() == '>' && line[1] != '/';
}

bool TTextLoader::IsEmptyTag(std::string_view line) {
  return line.size() > 3 && line.front() == '<' && line.substr(line.size() - 2) == "/>";
}

bool TTextLoader::IsTag(std::string_view line, std::string_view tag) {
  if (tag.empty() || line.size() < tag.size()) return false;
  size_t stem = tag.size() - 1;
  // The size test above keeps line[stem] in range. For the item tag stem is 5, so a line with an
  // items tag matches five characters and then fails on the "s".
  if (line.substr(0, stem) != tag.substr(0, stem)) return false;
  return line[stem] == ' ' || line[stem] == '>';
}

std::string TTextLoader::GetTagBody(std::string_view line) {
  return std::string(TagBodyView(line));
}

// The view points into line, which must outlive it; GetTagBody returns a copy instead.
std::string_view TTextLoader::TagBodyView(std::string_view line) {
  size_t blank = CharPos(line, ' ');
  if (blank == std::string_view::npos || line.size() < blank + 2) return {};
  // The size test above keeps this length from wrapping below zero. With the blank at 5 in a line
  // of 11 characters, 4 are taken from position 6: "a=1/", which then loses its slash.
  std::string_view body = line.substr(blank + 1, line.size() - 1 - (blank + 1));
  if (!body.empty() && body.back() == '/') body.remove_suffix(1);
  return body;
}

std::string TTextLoader::MakeEndTag(std::string_view startTag) {
  if (startTag.empty()) return "</>";
  size_t blank = CharPos(startTag, ' ');
  if (blank == std::string_view::npos) return "</" + std::string(startTag.substr(1));
  return "</" + std::string(startTag.substr(1, blank - 1)) + ">";
}

std::string TTextLoader::GetAttr(std::string_view attrs, std::string_view name,
                                 std::string_view def) {
  return GetAttr(IndexAttrs(attrs), name, def);
}

KeyValueIndex TTextLoader::IndexAttrs(std::string_view attrs) {
  std::string_view sep, equal;
  SplitSepSpec(kAttrSpec, &sep, &equal);
  return KeyValueIndex(attrs, sep, equal);
}

std::string TTextLoader::GetAttr(const KeyValueIndex& attrs, std::string_view name,
                                 std::string_view def) {
  std::string value;
  attrs.Load(name, &value);
  return value.empty() ? std::string(def) : value;
}

std::string EscapeAttrValue(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size();) {
    if (text::CharLengthAt(text, i) == 2) {
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(text[i++]);
    // A lead byte with no trail byte after it is escaped too: copied bare it would pair with
    // the backslash of the next escape when read back.
    if (text::IsLeadByte(c)) {
      AppendHexEscape(&out, c);
      continue;
    }
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (c <= 32) {
          AppendHexEscape(&out, c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

std::string EscapeQueryValue(std::string_view text) {
  std::string out;
  for (char c : EscapeAttrValue(text)) {
    // Going byte by byte splits no character: GBK trail bytes start at 0x40, above "&" (0x26). The
    // backslash added here is not doubled, because escaping has already run.
    if (c == '&') out += "\\u26";
    else out += c;
  }
  return out;
}

std::string UnescapeAttrValue(std::string_view text) {
  if (CharPos(text, '\\') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    size_t len = text::CharLengthAt(text, i);
    // A two-byte character is copied whole, so a trail byte of 0x5C does not start an escape.
    if (len == 2 || text[i] != '\\') {
      out.append(text.substr(i, len));
      i += len;
      continue;
    }
    if (i + 1 >= n) {  // a backslash at the very end
      out += '\\';
      break;
    }
    char next = text[i + 1];
    if (next == '\\' || next == 'n' || next == 'r' || next == 't') {
      out += next == '\\' ? '\\' : next == 'n' ? '\n' : next == 'r' ? '\r' : '\t';
      i += 2;
      continue;
    }
    if (next == 'u') {
      if (i + 4 > n) {  // fewer than two characters after the "u": kept as written
        out.append(text.substr(i));
        break;
      }
      int hi = HexValue(text[i + 2]), lo = HexValue(text[i + 3]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 4;
        continue;
      }
    }
    out += '\\';  // not an escape: the next character is read as an ordinary one
    // Only the backslash is passed, so a double-byte character after it is still read whole.
    i += 1;
  }
  return out;
}

}  // namespace tw::core
