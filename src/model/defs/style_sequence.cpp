#include "model/defs/style_sequence.h"

#include "platform/text/gbk.h"

namespace tw::model {

namespace {

// The head of s before sep; s keeps the rest (all of s and an empty rest without sep).
std::string_view CutHead(std::string_view& s, std::string_view sep) {
  const size_t at = s.find(sep);
  std::string_view head = s.substr(0, at);
  s = at == std::string_view::npos ? std::string_view() : s.substr(at + sep.size());
  return head;
}

}  // namespace

void TStyleExpSequence::SetText(std::string_view text) {
  Clear();
  AddText(text);
}

void TStyleExpSequence::AddText(std::string_view text) {
  // Parsing goes on while the rest compares greater than a single blank.
  while (text > std::string_view(" ")) {
    const std::string_view item = CutHead(text, ";");
    const size_t eq = item.find('=');
    if (eq == std::string_view::npos) continue;
    std::vector<std::string> values;
    std::string_view rest = item.substr(eq + 1);
    while (!rest.empty()) values.emplace_back(CutHead(rest, ","));
    items_.emplace_back(std::string(item.substr(0, eq)), std::move(values));
  }
}

std::string TStyleExpSequence::NameAt(int index) const {
  return index >= 0 && index < NameCount() ? items_[index].first : std::string();
}

const std::vector<std::string>* TStyleExpSequence::ValuesAt(int index) const {
  return index >= 0 && index < NameCount() ? &items_[index].second : nullptr;
}

bool TStyleExpSequence::HasValue(int index, std::string_view value) const {
  const auto* values = ValuesAt(index);
  if (!values) return false;
  for (const auto& v : *values) {
    if (text::AnsiSameText(v, value)) return true;
  }
  return false;
}

}  // namespace tw::model
