#pragma once
// Line-per-tag markup: every tag stands alone on its line ("<item a=1 b=2>", "<item a=1/>",
// "</item>", "<? version=1>"), attributes are a key=value text with a blank between items,
// and free-text attribute values are escaped so that they stay on one line without blanks.
//
// TTextLoader is the base of the readers of this markup: it holds no state and only offers
// the line tests and extractions; each reader keeps its own source, cursor and dispatch.
#include <string>
#include <string_view>

namespace tw::core {

class KeyValueIndex;

// Separator spec of tag attributes for GetSepValue / SetSepValue: blank and "=".
inline constexpr std::string_view kAttrSpec = " |=";

class TTextLoader {
 public:
  // A start tag or self-closing tag line (also a header line "<?...>"): longer than 2
  // characters, "<" first, ">" last, and no "/" second.
  static bool IsStartTag(std::string_view line);
  // A self-closing tag line: longer than 3 characters, "<" first, "/>" last.
  static bool IsEmptyTag(std::string_view line);
  // True when the line is the tag given in bare form ("<item>"): the line begins with the tag
  // without its ">" and continues with a blank or ">". "<item a=1>" and "<item />" are
  // "<item>"; "<item/>" and "<items>" are not.
  static bool IsTag(std::string_view line, std::string_view tag);
  // The attribute text: after the first blank up to the line's last character (excluded),
  // without one trailing "/"; '' when the line has no blank.
  static std::string GetTagBody(std::string_view line);
  static std::string_view TagBodyView(std::string_view line);
  // "</name>" for a start-tag line; a line without a blank keeps its own ">" ("<a>" -> "</a>").
  static std::string MakeEndTag(std::string_view startTag);
  // The value of name in an attribute text (from GetTagBody, never a whole line); def when the
  // name is absent or its value empty.
  static std::string GetAttr(std::string_view attrs, std::string_view name,
                             std::string_view def);
  // The attribute text indexed once, for readers that take several attributes of one tag;
  // attrs must outlive the index. GetAttr on it answers as GetAttr on the text.
  static KeyValueIndex IndexAttrs(std::string_view attrs);
  static std::string GetAttr(const KeyValueIndex& attrs, std::string_view name,
                             std::string_view def);
};

// TAB, LF, CR and "\" as "\t", "\n", "\r", "\\"; other codes 0-32 (the blank too) as "\u" and
// two upper-case hexadecimal digits. Double-byte characters are kept whole, so a trail byte
// that looks like "\" is never escaped; a lead byte with no trail byte after it is written as
// "\u" and its digits, so every byte string comes back whole from UnescapeAttrValue.
std::string EscapeAttrValue(std::string_view text);
// Undoes EscapeAttrValue; a malformed escape stays in the text. Never raises.
std::string UnescapeAttrValue(std::string_view text);
// EscapeAttrValue with "&" escaped too ("\u26"): a value of a request query that is read back
// pair by pair with UnescapeAttrValue can neither end its pair early nor add another.
std::string EscapeQueryValue(std::string_view text);

}  // namespace tw::core
