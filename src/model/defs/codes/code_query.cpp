// Display texts, code queries and text search of a code group.
#include "core/key_value.h"
#include "core/number_text.h"
#include "core/string_map.h"
#include "core/strfunc.h"
#include "model/defs/codes/code.h"
#include "model/defs/codes/code_text.h"
#include "platform/text/gbk.h"

namespace tw::model {
namespace {

// The part of a display text that holds the code in that mode ('' when the mode has none).
std::string CodePartOf(std::string_view text, int mode) {
  // The cases mirror the layouts of FormatCodeText: mode 2 is "code text", 3 is "text code", 4 is
  // "code(text)", and the default is "text(code)".
  switch (mode) {
    case 2: return core::TextBefore(text, " ");
    case 3: return core::TextAfter(text, " ");
    case 4: return core::TextBefore(text, "(");
    default: return core::TextBetween("(", ")", text);
  }
}

// "len", "level": a value that is not an integer switches the condition off (-1).
int QueryNumber(std::string_view value) {
  int n = -1;
  return core::TryParseInt(value, &n) ? n : -1;
}

}  // namespace

// Builds the display text that ParseCodeText takes apart again, so the modes of both must stay in
// step. For code "01" with text "~Bank", mode 2 gives "~01 Bank" and mode 4 gives "~01(Bank)".
// Mode 0 or a missing text gives the bare code.
std::string TCode::FormatCodeText(std::string_view code, int column, int mode) const {
  std::string text = GetCodeTextByname(code, column);
  if (mode == 0 || text.empty()) return std::string(code);
  // A leading "~" of the text goes in front of the whole display text.
  const bool tilde = text[0] == '~';
  if (tilde) text.erase(0, 1);
  const std::string c(code);
  std::string result = tilde ? "~" : "";
  switch (mode) {
    case 1: result += text; break;
    case 2: result += c + " " + text; break;
    case 3: result += text + " " + c; break;
    case 4: result += c + "(" + text + ")"; break;
    default: result += text + "(" + c + ")"; break;
  }
  // In mode 1 the result holds no code, so a text of blanks alone would display as nothing; the
  // code is shown instead.
  return TrimCodeText(result).empty() ? c : result;
}

// Input that is already a known code is returned before it is split. Otherwise the code part is
// tried as a code first and then as a text: in mode 4, "01(Bank)" yields "01", which is returned
// if that code exists.
std::string TCode::ParseCodeText(std::string_view text, int column, int mode) const {
  if (text.empty() || mode == 0 || FindCodeIndex(text) >= 0) return std::string(text);
  if (mode == 1) return GetCodeByText(text, column);
  std::string part = CodePartOf(text, mode);
  // Input without the separators of the mode is looked up whole, so a bare text can still find its
  // code.
  if (part.empty()) part = std::string(text);
  return FindCodeIndex(part) >= 0 ? part : GetCodeByText(part, column);
}

void TCode::ParseQuery(std::string_view query) {
  // Starting from a fresh record keeps conditions of the previous query from staying active.
  query_ = TFindCodeExRecord{};
  query_.query = std::string(query);
  std::vector<std::string> conditions;
  core::CutStrToList(query, "&", &conditions);
  for (const std::string& condition : conditions) {
    const auto [name, value] = core::SplitAtChar(condition, '=');
    if (text::AnsiSameText(name, "len")) {
      query_.len = QueryNumber(value);
    } else if (text::AnsiSameText(name, "level")) {
      query_.level = QueryNumber(value);
    } else if (text::AnsiSameText(name, "parent")) {
      // The flag is kept apart from the text because an empty value is a condition too: "parent="
      // asks for codes without a parent.
      query_.parent = true;
      query_.parentText = value;
    } else if (text::AnsiSameText(name, "haschild")) {
      query_.hasChild = true;
      query_.hasChildText = value;
    } else if (name.rfind("text", 0) == 0) {
      const std::string number = name.substr(4);
      int column = 0;
      // "text=x" means column 0 and "text2=x" column 2; a suffix that is no number, or a negative
      // one, drops this condition and the rest of the query still counts.
      if (!number.empty() && (!core::TryParseInt(number, &column) || column < 0)) continue;
      query_.texts.push_back({column, value});
    } else if (text::AnsiSameText(name, "hasparent")) {
      query_.hasParent = true;
      query_.hasParentText = value;
    }
  }
}

bool TCode::MatchesQuery(int index) const {
  const TCodeProperty& e = entries_[index];
  // The length is in bytes, so a double-byte character counts as two.
  if (query_.len >= 0 && static_cast<int>(e.code.size()) != query_.len) return false;
  if (query_.level >= 0 && GetDepthOfIndex(index) != query_.level) return false;
  if (query_.parent && getCode(IsTreeCode() ? e.parent : -1) != query_.parentText) return false;
  if (query_.hasChild && !IsAncestor(index, FindCodeIndex(query_.hasChildText))) return false;
  if (query_.hasParent && !IsAncestor(FindCodeIndex(query_.hasParentText), index)) return false;
  for (const auto& t : query_.texts) {
    if (GetCodeTextByindex(index, t.column) != t.value) return false;
  }
  return true;
}

int TCode::SearchQuery() const {
  // The starting condition decides which codes are tried and in what order, while MatchesQuery
  // still checks all conditions on each of them. With "haschild" the walk goes upwards, so the
  // nearest matching ancestor is returned.
  if (query_.hasChild) {
    // Only the ancestors of that code can have it as a descendant.
    for (int p = getParent(FindCodeIndex(query_.hasChildText)); p >= 0; p = entries_[p].parent) {
      if (MatchesQuery(p)) return p;
    }
    return -1;
  }
  if (IsTreeCode() && query_.parent) {
    int first = 0;  // an empty parent asks for the top codes
    if (!query_.parentText.empty()) first = getFirstChild(FindCodeIndex(query_.parentText));
    // This covers a parent without children as well as an empty group, where index 0 does not
    // exist.
    if (!IsValidIndex(first)) return -1;
    for (int c = first; c >= 0; c = entries_[c].next) {
      if (MatchesQuery(c)) return c;
    }
    return -1;
  }
  for (int i = 0; i < count(); ++i) {
    if (MatchesQuery(i)) return i;
  }
  return -1;
}

int TCode::FindCodeEx(std::string_view query) {
  // Only the latest query is remembered, and a result of -1 is reused as well. The result is an
  // index into entries_, so it holds only while the entries stay unchanged.
  if (queryCached_ && query_.query == query) return query_.result;
  ParseQuery(query);
  query_.result = SearchQuery();
  queryCached_ = true;
  return query_.result;
}

void TCode::SearchCodes(std::string_view text, core::TStringMap& map,
                        const TCodeFilter& filter) const {
  map.clear();
  const std::string upper = text::AnsiUpperCase(text);
  for (const TCodeProperty& e : entries_) {
    const std::string name = e.columns.empty() ? std::string() : e.columns[0];
    if (!core::HasSubStr(text::AnsiUpperCase(e.code), upper) &&
        !core::HasSubStr(text::AnsiUpperCase(name), upper)) {
      continue;
    }
    // The filter runs after the text test, so it is called only for codes whose code or first
    // column contains the text.
    if (filter && !filter(*this, e.code)) continue;
    map.setValue(e.code, name);
  }
}

}  // namespace tw::model
