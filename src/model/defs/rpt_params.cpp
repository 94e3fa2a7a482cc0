/*
 * Reads parameter blocks line by line into key=value maps, answers values through a chain of
 * fallbacks and rewrites references in formulas. A value is looked for under its key, then as the
 * main value, then as the default, and an empty text at one step means "go on to the next". The
 * list owns its parameters and finds them by name without regard to case. ReplaceParamRefs asks
 * the list for a parameter's type and lets MakeParamCall choose the call, leaving the text as it
 * was when either finds nothing.
 */
#include "model/defs/rpt_params.h"

#include "core/key_value.h"
#include "core/strfunc.h"
#include "core/string_map.h"
#include "core/text_loader.h"
#include "platform/text/gbk.h"
#include "platform/vcl/string_list.h"

namespace tw::model {
namespace {

constexpr std::string_view kStartTag = "<rptparam>";
constexpr std::string_view kEndTag = "</rptparam>";

// Explicit ASCII ranges keep the test independent of the locale and exclude the bytes of
// double-byte characters from 0x80 up.
bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// The name a qualified "key.name" stands for.
std::string_view BareName(std::string_view name) {
  // The cut is at the first dot: "a.b.c" gives "b.c".
  const size_t dot = name.find('.');
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

}  // namespace

// --- TRptParam ---

TRptParam::TRptParam()
    : definition_(std::make_unique<core::TStringMap>("\r\n", "=")),
      values_(std::make_unique<core::TStringMap>("\r\n", "=")) {}

// Defined here because the header just declares TStringMap, and unique_ptr needs the complete type
// to delete it.
TRptParam::~TRptParam() = default;

// Replaces the definition and the main value but leaves the values kept per key. Lines before the
// start tag are ignored, and a block without an end tag runs to the end of the text.
void TRptParam::LoadFromText(std::string_view block) {
  value_.clear();
  definition_->clear();
  vcl::TStringList lines;
  lines.SetText(block);
  std::string body;
  bool inside = false;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& line = lines[i];
    if (!inside) {
      inside = core::TTextLoader::IsTag(line, kStartTag);
      continue;
    }
    // The end tag must be the whole line, exactly as written in the constant.
    if (line == kEndTag) break;
    body += line;
    body += "\r\n";
  }
  definition_->mergeStr(body);
  // Goes through SetValue to be unescaped. A missing "value" leaves the main value empty, so
  // GetValue falls back to the default.
  SetValue(definition_->getValueDef("value", ""));
}

// Works on a copy of the definition, so saving does not change the parameter. GetValue includes
// the default: with an empty main value and the default "5", "value" is written as 5 and becomes
// the main value on the next load. Values per key are not written.
std::string TRptParam::ToText() const {
  core::TStringMap map("\r\n", "=");
  map.merge(*definition_);
  // A parameter without a value keeps no old one.
  const std::string value = GetValue();
  if (value.empty()) map.remove("value");
  else map.setValue("value", core::EscapeAttrValue(value));
  std::string text = map.tostring();
  // The closing tag must start a line of its own, since LoadFromText compares whole lines.
  if (!core::endWith(text, "\r\n")) text += "\r\n";
  return std::string(kStartTag) + "\r\n" + text + std::string(kEndTag);
}

std::string TRptParam::Definition(std::string_view key, bool unescape) const {
  const std::string value = definition_->getValueDef(key, "");
  return unescape ? core::UnescapeAttrValue(value) : value;
}

std::string TRptParam::GetName() const { return Definition("name", true); }
std::string TRptParam::GetCaption() const { return Definition("caption", true); }
std::string TRptParam::GetParamType() const { return Definition("paramtype", true); }
std::string TRptParam::GetParamInput() const { return Definition("paraminput", true); }
// Handed out without unescaping, unlike the other definitions; FormulaRef pastes it as it stands.
std::string TRptParam::GetValueList() const { return Definition("valuelist", false); }
std::string TRptParam::GetDefValue() const { return Definition("defvalue", true); }

// Empty means "not set", so a parameter with a default cannot be given an empty value.
std::string TRptParam::GetValue() const { return value_.empty() ? GetDefValue() : value_; }

void TRptParam::SetValue(std::string_view text) {
  // Setting the main value to the text it already holds leaves it alone and does not unescape it a
  // second time.
  if (text != value_) value_ = core::UnescapeAttrValue(text);
}

std::string TRptParam::GetValueFor(std::string_view key) const {
  // An empty value kept for the key counts as none and gives way to the main value.
  std::string value = values_->getValueDef(key, "");
  if (value.empty()) value = GetValue();
  return GetParamType() == "L" ? text::AnsiUpperCase(value) : value;
}

// A value for a key is handed to the map as given, without the unescaping that SetValue does.
void TRptParam::SetValueFor(std::string_view key, std::string_view value) {
  if (key.empty()) SetValue(value);
  else values_->setValue(key, value);
}

// Afterwards GetValue answers the default; the loaded definition stays.
void TRptParam::ResetValue() {
  value_.clear();
  values_->clear();
}

std::string TRptParam::AtName() const { return "@" + GetName(); }

// For the name "dept" and the value list "DW" a code-list parameter gives
// Codestr("DW",asstr(@dept)).
std::string TRptParam::FormulaRef() const {
  if (GetParamInput() != "codelist") return AtName();
  return "Codestr(\"" + GetValueList() + "\",asstr(" + AtName() + "))";
}

// --- TRptParamList ---

TRptParamList::TRptParamList() = default;
TRptParamList::~TRptParamList() = default;

void TRptParamList::LoadFromText(std::string_view text) {
  Clear();
  vcl::TStringList lines;
  lines.SetText(text);
  for (int i = 0; i < lines.Count(); ++i) {
    if (!core::TTextLoader::IsTag(lines[i], kStartTag)) continue;
    std::string block = lines[i] + "\r\n";
    // Uses up the lines of the block with the outer index, which is left on the end tag; the outer
    // loop then steps past it.
    for (++i; i < lines.Count() && lines[i] != kEndTag; ++i) block += lines[i] + "\r\n";
    block += kEndTag;
    auto param = std::make_unique<TRptParam>();
    param->LoadFromText(block);
    Add(std::move(param));
  }
}

std::string TRptParamList::ToText() const {
  if (params_.empty()) return "";
  std::string text = "<rptparams>\r\n";
  // A block ends with its closing tag and no line break, so the break added here keeps the next
  // tag on its own line.
  for (const auto& p : params_) text += p->ToText() + "\r\n";
  return text + "</rptparams>";
}

// Takes ownership; null is ignored. Equal names are not refused, and a search by name then finds
// the earlier one.
void TRptParamList::Add(std::unique_ptr<TRptParam> param) {
  if (param) params_.push_back(std::move(param));
}

void TRptParamList::Clear() { params_.clear(); }

void TRptParamList::Delete(int index) {
  if (index >= 0 && index < Count()) params_.erase(params_.begin() + index);
}

// The list keeps ownership: the pointer holds until the parameter is deleted or the list is
// cleared or loaded again. Adding others does not move it.
TRptParam* TRptParamList::Items(int index) const {
  return index >= 0 && index < Count() ? params_[index].get() : nullptr;
}

int TRptParamList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    if (text::AnsiSameText(params_[i]->GetName(), name)) return i;
  }
  return -1;
}

TRptParam* TRptParamList::Find(std::string_view name) const {
  // A name that is not found gives index -1, which Items turns into nullptr.
  return Items(IndexOfName(BareName(name)));
}

std::string TRptParamList::GetParamType(std::string_view name) const {
  const TRptParam* p = Find(name);
  return p ? p->GetParamType() : "";
}

// All names are tried before the first caption, so a name wins over an equal caption further up
// the list. The text is compared whole; no key is cut off as in Find.
int TRptParamList::IndexOfNameOrCaption(std::string_view text) const {
  const int byName = IndexOfName(text);
  if (byName >= 0) return byName;
  for (int i = 0; i < Count(); ++i) {
    if (text::AnsiSameText(params_[i]->GetCaption(), text)) return i;
  }
  return -1;
}

void TRptParamList::ResetAll() {
  for (auto& p : params_) p->ResetValue();
}

// "k1.dept=01;dept=02" keeps 01 for the key k1 and makes 02 the main value of dept.
void TRptParamList::SetParamValues(std::string_view text) {
  core::TStringMap map(";", "=");
  map.mergeStr(text);
  for (int i = 0; i < map.count(); ++i) {
    const std::string qualified = map.getValueName(i);
    const size_t dot = qualified.find('.');
    const std::string key = dot == std::string::npos ? "" : qualified.substr(0, dot);
    const std::string name = dot == std::string::npos ? qualified : qualified.substr(dot + 1);
    if (TRptParam* p = Find(name)) p->SetValueFor(key, map.getValue(i));
  }
}

// The type is compared exactly: "N" and "qty" give PMN("qty"), while "n" gives an empty text.
std::string MakeParamCall(std::string_view type, std::string_view name) {
  static constexpr std::string_view kCalls[][2] = {
      {"C", "PMC"}, {"D", "PMD"}, {"I", "PMI"}, {"L", "PML"}, {"N", "PMN"}};
  for (const auto& call : kCalls) {
    if (type == call[0]) return std::string(call[1]) + "(\"" + std::string(name) + "\")";
  }
  return "";
}

// With qty of type N and the prefix "t1", "@qty*2" becomes PMN("t1.qty")*2.
std::string ReplaceParamRefs(std::string_view formula, const TRptParamList& list,
                             std::string_view prefix) {
  std::string out;
  out.reserve(formula.size());
  size_t i = 0;
  while (i < formula.size()) {
    // In GBK the second byte of a character can have the code of "@", so the scan goes by whole
    // characters and takes just a single-byte "@" as a reference.
    const size_t n = text::CharLengthAt(formula, i);
    if (n != 1 || formula[i] != '@') {
      out.append(formula.substr(i, n));
      i += n;
      continue;
    }
    size_t end = i + 1;
    if (end < formula.size() && IsNameStart(formula[end])) {
      while (end < formula.size() && IsNameChar(formula[end])) ++end;
    }
    // Empty when no letter or "_" follows the "@"; the "@" is then copied alone and the scan goes
    // on behind it.
    const std::string_view name = formula.substr(i + 1, end - i - 1);
    const std::string qualified =
        prefix.empty() ? std::string(name) : std::string(prefix) + "." + std::string(name);
    // The lookup drops the part before the first dot, so the added prefix does not hinder it. An
    // unknown parameter has no type and gives an empty call, which leaves the reference as
    // written.
    const std::string call = name.empty() ? "" : MakeParamCall(list.GetParamType(qualified), qualified);
    out += call.empty() ? formula.substr(i, end - i) : std::string_view(call);
    i = end;
  }
  return out;
}

}  // namespace tw::model
