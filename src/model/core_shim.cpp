// TEMPORARY local stand-ins; not to be landed.
#include "model/core_shim.h"

#include <cstdio>
#include <cstdlib>

#include "platform/text/gbk.h"

namespace tw::core {
std::string EscapeAttrValue(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    size_t n = text::CharLengthAt(s, i);
    unsigned char c = s[i];
    if (n == 2) { out.append(s.substr(i, 2)); i += 2; continue; }
    if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\\') out += "\\\\";
    else if (c <= 32) { char b[8]; std::snprintf(b, sizeof b, "\\u%02X", c); out += b; }
    else out += (char)c;
    ++i;
  }
  return out;
}
std::string UnescapeAttrValue(std::string_view s) {
  std::string out;
  auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  for (size_t i = 0; i < s.size();) {
    size_t n = text::CharLengthAt(s, i);
    if (n == 2) { out.append(s.substr(i, 2)); i += 2; continue; }
    if (s[i] != '\\' || i + 1 >= s.size()) { out += s[i++]; continue; }
    char c = s[i + 1];
    if (c == '\\') { out += '\\'; i += 2; }
    else if (c == 'n') { out += '\n'; i += 2; }
    else if (c == 'r') { out += '\r'; i += 2; }
    else if (c == 't') { out += '\t'; i += 2; }
    else if (c == 'u' && i + 3 < s.size() && hex(s[i + 2]) && hex(s[i + 3])) {
      out += (char)std::strtol(std::string(s.substr(i + 2, 2)).c_str(), nullptr, 16); i += 4;
    } else { out += s[i++]; }
  }
  return out;
}
std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (unsigned char)s[a] <= 32) ++a;
  while (b > a && (unsigned char)s[b - 1] <= 32) --b;
  return std::string(s.substr(a, b - a));
}
void TStringMap::mergeStr(std::string_view text) {
  std::vector<std::string> parts;
  CutStrToList(text, sitem_, &parts);
  for (auto& p : parts) {
    size_t e = p.find(sequal_);
    if (e == std::string::npos) continue;
    std::string k = p.substr(0, e), v = p.substr(e + sequal_.size());
    bool found = false;
    for (auto& it : items_) if (text::AnsiSameText(it.first, k)) { it.second = v; found = true; }
    if (!found) items_.emplace_back(k, v);
  }
}
std::string TStringMap::getValue(std::string_view name) const {
  for (auto& it : items_) if (text::AnsiSameText(it.first, name)) return it.second;
  return "";
}
}  // namespace tw::core

namespace tw::model {
void ReadCellEditInfo(std::string* tp, std::unique_ptr<TCellEditInfo>& info, bool extract) {
  std::string& text = *tp;
  if (!info) info = std::make_unique<TCellEditInfo>();
  auto get = [&](const char* name) {
    return extract ? core::ExtractValue(&text, name) : core::GetSepValue(text, name, "");
  };
  std::string mode = get("input.mode");
  static const char* names[] = {"下拉框输入", "多选框输入", "单选框输入", "下拉多选框"};
  int m = -1;
  for (int i = 0; i < 4; ++i) if (mode == names[i]) m = i;
  if (m < 0) { m = 0; core::TryParseInt(mode, &m); }
  info->inputMode = (uint8_t)m;
  info->buttonArrange.clear();
  std::vector<std::string> parts;
  core::CutStrToList(get("input.box.button.arrange"), ",", &parts);
  for (auto& p : parts) info->buttonArrange.push_back((uint8_t)core::ParseIntRoundDef(p, 0));
  info->onlyShowChecked = get("input.onlyshowChecked") == "true";
}
}  // namespace tw::model
