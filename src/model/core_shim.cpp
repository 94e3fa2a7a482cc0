// TEMPORARY local stand-in; not to be landed.
#include "model/core_shim.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text/gbk.h"

namespace tw::core {
namespace {
bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}
bool IsQuotedAt(std::string_view s, size_t p) {
  return p < s.size() && s[p] == '"' && s.find('"', p + 1) != std::string_view::npos;
}
// reads quoted value at p; returns content, end = position after closing quote
std::string ReadQuoted(std::string_view s, size_t p, size_t& end) {
  std::string out;
  size_t i = p + 1;
  while (i < s.size()) {
    if (s[i] == '"') {
      if (i + 1 < s.size() && s[i + 1] == '"') { out += '"'; i += 2; continue; }
      end = i + 1;
      return out;
    }
    out += s[i++];
  }
  end = s.size();
  return out;
}
size_t FindValueStart(std::string_view s, std::string_view name, std::string_view sep,
                      std::string_view eq) {
  size_t cur = 0;
  if (s.empty()) return std::string_view::npos;
  while (cur < s.size()) {
    while (!sep.empty() && s.compare(cur, sep.size(), sep) == 0) cur += sep.size();
    if (cur >= s.size()) break;
    size_t e = s.find(eq, cur);
    if (e == std::string_view::npos) return e;
    if (SameAscii(s.substr(cur, e - cur), name)) return e + eq.size();
    size_t v = e + eq.size();
    if (IsQuotedAt(s, v)) {
      size_t end;
      ReadQuoted(s, v, end);
      cur = end;
    } else {
      size_t n = s.find(sep, v);
      if (n == std::string_view::npos) return n;
      cur = n;
    }
  }
  return std::string_view::npos;
}
void SplitSpec(std::string_view spec, std::string& sep, std::string& eq) {
  if (spec.empty()) { sep = "\r\n"; eq = "="; return; }
  size_t b = spec.find('|');
  sep = std::string(spec.substr(0, b));
  eq = b == std::string_view::npos ? "=" : std::string(spec.substr(b + 1));
}
}  // namespace

bool loadValue(std::string_view s, std::string_view name, std::string* vp, std::string_view sep,
               std::string_view equal) {
  std::string& v = *vp;
  size_t p = FindValueStart(s, name, sep, equal);
  if (p == std::string_view::npos) return false;
  if (IsQuotedAt(s, p)) { size_t e; v = ReadQuoted(s, p, e); return true; }
  size_t n = s.find(sep, p);
  v = std::string(s.substr(p, n == std::string_view::npos ? std::string_view::npos : n - p));
  return true;
}
void setValue(std::string* sp, std::string_view name, std::string_view v, std::string_view sep,
              std::string_view equal) {
  std::string& s = *sp;
  std::string stored(v);
  if (v.find(sep) != std::string_view::npos || v.find(equal) != std::string_view::npos ||
      (!v.empty() && v[0] == '"')) {
    stored = "\"";
    for (char c : v) { if (c == '"') stored += '"'; stored += c; }
    stored += '"';
  }
  size_t p = FindValueStart(s, name, sep, equal);
  if (p != std::string_view::npos) {
    size_t end;
    if (IsQuotedAt(s, p)) ReadQuoted(s, p, end);
    else { end = s.find(sep, p); if (end == std::string::npos) end = s.size(); }
    s = s.substr(0, p) + stored + s.substr(end);
    return;
  }
  if (s.empty() || (s.size() >= sep.size() && s.compare(s.size() - sep.size(), sep.size(), sep) == 0))
    s += std::string(name) + std::string(equal) + stored;
  else
    s += std::string(sep) + std::string(name) + std::string(equal) + stored;
}
std::string ExtractValue(std::string* sp, std::string_view name, std::string_view sep,
                         std::string_view equal) {
  std::string& s = *sp;
  size_t p = FindValueStart(s, name, sep, equal);
  if (p == std::string::npos) return "";
  std::string v;
  size_t end;
  if (IsQuotedAt(s, p)) v = ReadQuoted(s, p, end);
  else { end = s.find(sep, p); if (end == std::string::npos) end = s.size(); v = s.substr(p, end - p); }
  if (s.compare(end, sep.size(), sep) == 0) end += sep.size();
  size_t start = p - equal.size() - name.size();
  s.erase(start, end - start);
  return v;
}
std::string GetSepValue(std::string_view s, std::string_view name, std::string_view spec) {
  std::string sep, eq, v;
  SplitSpec(spec, sep, eq);
  loadValue(s, name, &v, sep, eq);
  return v;
}
void SetSepValue(std::string* s, std::string_view name, std::string_view v, std::string_view spec) {
  std::string sep, eq;
  SplitSpec(spec, sep, eq);
  setValue(s, name, v, sep, eq);
}
bool TryParseInt(std::string_view s, int* vp) {
  int& v = *vp;
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) { neg = s[i] == '-'; ++i; }
  int base = 10;
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) { base = 16; ++i; }
  else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) { base = 16; i += 2; }
  if (i >= s.size()) return false;
  long long r = 0;
  for (; i < s.size(); ++i) {
    int d;
    char c = s[i];
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    r = r * base + d;
    if (r > 0xFFFFFFFFLL) return false;
  }
  if (base == 10 && r > (neg ? 2147483648LL : 2147483647LL)) return false;
  v = (int)(neg ? -r : r);
  return true;
}
bool LoadIntValue(std::string_view s, std::string_view name, int* v, std::string_view sep,
                  std::string_view equal) {
  std::string t;
  if (!loadValue(s, name, &t, sep, equal)) return false;
  return TryParseInt(t, v);
}
std::string GetParam(std::string_view s, std::string_view name) {
  std::string v;
  loadValue(s, name, &v, ";", "=");
  return v;
}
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
bool isIntStr(std::string_view s) { int v; return TryParseInt(s, &v); }
bool isFltStr(std::string_view s) {
  if (s.empty()) return false;
  std::string t(s);
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  if (i == t.size()) return false;
  char* end = nullptr;
  std::strtold(t.c_str() + i, &end);
  if (end == t.c_str() + i) return false;
  while (*end == ' ') ++end;
  return *end == 0 && t.find_first_of("xXpP") == std::string::npos &&
         t.find("inf") == std::string::npos && t.find("nan") == std::string::npos;
}
long double ParseFloatDef(std::string_view s, long double def) {
  if (!isFltStr(s)) return def;
  return std::strtold(std::string(s).c_str(), nullptr);
}
int ParseIntRoundDef(std::string_view s, int def) {
  if (!isFltStr(s)) return def;
  return (int)std::nearbyintl(ParseFloatDef(s, 0));
}
std::string FloatToPlainText(int precision, long double v) {
  char b[80];
  std::snprintf(b, sizeof b, "%.*Lg", precision, v);
  std::string r(b);
  if (r.find('e') != std::string::npos) {
    std::snprintf(b, sizeof b, "%.18Lf", v);
    r = b;
  }
  return r;
}
std::string ExpToPlainNumber(std::string_view s) {
  size_t e = s.find('e');
  if (e == std::string_view::npos) e = s.find('E');
  if (e == std::string_view::npos) return std::string(s);
  std::string m(s.substr(0, e));
  int k = ParseIntRoundDef(s.substr(e + 1), 0);
  bool neg = !m.empty() && m[0] == '-';
  if (neg || (!m.empty() && m[0] == '+')) m.erase(0, 1);
  size_t dot = m.find('.');
  std::string digits = m;
  size_t ip = m.size();
  if (dot != std::string::npos) { digits.erase(dot, 1); ip = dot; }
  long pos = (long)ip + k;
  std::string r;
  if (pos <= 0) r = "0." + std::string(-pos, '0') + digits;
  else if (pos >= (long)digits.size()) r = digits + std::string(pos - digits.size(), '0');
  else r = digits.substr(0, pos) + "." + digits.substr(pos);
  return (neg ? "-" : "") + r;
}
std::string CopyWholeChars(std::string_view s, size_t start, int count) {
  if (count <= 0 || start < 1) return "";
  size_t p = start - 1;
  if (p >= s.size()) return "";
  if (text::IsTrailByteAt(s, p)) { ++p; --count; }
  std::string r(s.substr(p, count));
  if (!r.empty()) {
    size_t last = p + r.size() - 1;
    if (!text::IsTrailByteAt(s, last) && text::IsLeadByte((unsigned char)s[last]) && last + 1 < s.size())
      r.pop_back();
  }
  return r;
}
namespace nf {

namespace {

// Significant digits and the position of the decimal point (digits before it) of |value|.
void DecimalDigits(long double value, int significant, std::string& digits, int& point) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.*Le", significant - 1, fabsl(value));
  const std::string s(buf);
  const size_t e = s.find('e');
  digits.clear();
  for (size_t i = 0; i < e; ++i)
    if (s[i] != '.') digits += s[i];
  point = std::atoi(s.c_str() + e + 1) + 1;
  if (digits.find_first_not_of('0') == std::string::npos) point = 1;
}

std::string GroupThousands(const std::string& integer) {
  std::string out;
  const int n = static_cast<int>(integer.size());
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += integer[i];
  }
  return out;
}

}  // namespace

std::string FormatFixed(long double value, int decimals, bool thousands) {
  (void)0;
  if (decimals < 0) decimals = 0;
  if (decimals > 18) decimals = 18;
  if (!std::isfinite(value)) value = 0;
  std::string digits;
  int point = 0;
  DecimalDigits(value, 18, digits, point);
  const int keep = point + decimals;
  if (keep < 0) {
    digits = "0";
    point = 1;
  } else if (keep < static_cast<int>(digits.size())) {
    const bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (up) {
      int i = keep - 1;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {
        digits.insert(digits.begin(), '1');
        ++point;
      }
    }
  }
  // Integer and fraction digits around the point.
  std::string integer, fraction;
  for (int i = 0; i < point; ++i) integer += i < static_cast<int>(digits.size()) ? digits[i] : '0';
  if (integer.empty()) integer = "0";
  for (int i = 0; i < decimals; ++i) {
    const int k = point + i;
    fraction += (k >= 0 && k < static_cast<int>(digits.size())) ? digits[k] : '0';
  }
  const size_t nz = integer.find_first_not_of('0');
  integer = nz == std::string::npos ? "0" : integer.substr(nz);
  const bool zero = integer == "0" && fraction.find_first_not_of('0') == std::string::npos;
  std::string out = (value < 0 && !zero) ? "-" : "";
  out += thousands ? GroupThousands(integer) : integer;
  if (decimals > 0) out += "." + fraction;
  return out;
}

std::string PadLeftX(const std::string& text, int width) {
  if (static_cast<int>(text.size()) >= width) return text;
  return std::string(width - text.size(), ' ') + text;
}

std::string FormatGeneral(long double value, int precision) {
  if (!std::isfinite(value) || value == 0) return "0";
  std::string digits;
  int point = 0;
  DecimalDigits(value, precision, digits, point);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const std::string sign = value < 0 ? "-" : "";
  if (point > precision || point < -4) {
    std::string out = sign + digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    return out + "E" + std::to_string(point - 1);
  }
  std::string out;
  if (point <= 0) {
    out = "0." + std::string(-point, '0') + digits;
  } else if (point >= static_cast<int>(digits.size())) {
    out = digits + std::string(point - digits.size(), '0');
  } else {
    out = digits.substr(0, point) + "." + digits.substr(point);
  }
  return sign + out;
}

}
std::string FloatToFixedText(long double value, int decimals, int) { return nf::FormatFixed(value, decimals, false); }
std::string FloatToGeneralText(long double value, int precision) { return nf::FormatGeneral(value, precision); }
void PadLeftToWidth(std::string* t, int width, char fill) { if ((int)t->size() < width) t->insert(0, width - t->size(), fill); }
std::string TextBefore(std::string_view s, std::string_view sep) {
  size_t p = s.find(sep);
  return p == std::string_view::npos ? "" : std::string(s.substr(0, p));
}
std::string TextAfter(std::string_view s, std::string_view sep) {
  size_t p = s.find(sep);
  return p == std::string_view::npos ? "" : std::string(s.substr(p + sep.size()));
}
void CutStrToList(std::string_view sv, std::string_view sep, std::vector<std::string>* lp) {
  std::string s(sv); auto& list = *lp;
  while (!s.empty()) {
    size_t p = s.find(sep);
    if (p == std::string::npos) { list.push_back(s); break; }
    list.push_back(s.substr(0, p));
    s.erase(0, p + sep.size());
  }
}
std::string GuessDate(std::string_view s) {
  std::string d;
  for (char c : s) if (c >= '0' && c <= '9') d += c;
  if (d.size() != 8) return "";
  return d;
}
std::string DateTextToYmd(std::string_view s) {
  std::string d;
  for (char c : s) if (c >= '0' && c <= '9') d += c;
  if (d.empty()) return "";
  d.resize(8, '0');
  return d;
}
std::string FormatDate8(std::string_view date, std::string_view pattern) {
  std::string d;
  for (char c : date) if (c >= '0' && c <= '9') d += c;
  std::string y = d.substr(0, std::min<size_t>(4, d.size()));
  std::string m = d.size() > 4 ? d.substr(4, 2) : "";
  std::string dd = d.size() > 6 ? d.substr(6, 2) : "";
  std::string r(pattern);
  auto rep = [&](const std::string& a, const std::string& b) {
    for (size_t p = r.find(a); p != std::string::npos; p = r.find(a, p + b.size())) r.replace(p, a.size(), b);
  };
  rep("YYYY", y); rep("MM", m); rep("DD", dd);
  return r;
}
std::string TimeToChineseText(std::string_view t) {
  std::string h = "00", n = "00", s = "00";
  if (t.size() == 8) { h = t.substr(0, 2); n = t.substr(3, 2); s = t.substr(6, 2); }
  return h + "时" + n + "分" + s + "秒";
}
int HexTextToInt(std::string_view s) { return (int)std::strtoul(std::string(s).c_str(), nullptr, 16); }

std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (unsigned char)s[a] <= 32) ++a;
  while (b > a && (unsigned char)s[b - 1] <= 32) --b;
  return std::string(s.substr(a, b - a));
}
void TStringMap::mergeStr(std::string_view text) {
  std::vector<std::string> parts;
  CutStrToList(std::string(text), sitem_, &parts);
  for (auto& p : parts) {
    size_t e = p.find(sequal_);
    if (e == std::string::npos) continue;
    std::string k = p.substr(0, e), v = p.substr(e + sequal_.size());
    bool found = false;
    for (auto& it : items_) if (SameAscii(it.first, k)) { it.second = v; found = true; }
    if (!found) items_.emplace_back(k, v);
  }
}
std::string TStringMap::getValue(std::string_view name) const {
  for (auto& it : items_) if (SameAscii(it.first, name)) return it.second;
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
  std::string arr = get("input.box.button.arrange");
  std::vector<std::string> parts;
  core::CutStrToList(arr, ",", &parts);
  for (auto& p : parts) info->buttonArrange.push_back((uint8_t)core::ParseIntRoundDef(p, 0));
  info->onlyShowChecked = get("input.onlyshowChecked") == "true";
}
}  // namespace tw::model
