/*
 * Turns audit texts with embedded expressions into finished texts, and splits the texts of a batch
 * item into one version per sub-item. ExpandText lifts the spans out of a text, leaving a name in
 * place of each, and then swaps the names for evaluated values. TExpandBatchObject works in a
 * fixed order: values are set, Prepare gathers expressions and array rows, and GetValue builds the
 * text for one row. Batch results carry their expressions in "<#=" and "#>" form, so ExpandText
 * can evaluate them later.
 */
#include "engine/audit/exp_text_expansion.h"

#include "core/string_map.h"
#include "core/strfunc.h"
#include "formula/cell_ranges.h"
#include "model/report/audit_item.h"
#include "platform/text/gbk.h"

namespace tw::engine {
namespace {

// Marks a batch text: at sign, TAB, at sign.
constexpr std::string_view kBatchMark = "@\t@";

bool IsBatchText(const std::string& value) { return value.starts_with(kBatchMark); }

void ChooseDelimiters(const std::string& text, std::string* open, std::string* close) {
  if (core::FindSubStr(text, "<#=") != std::string::npos) {
    *open = "<#=";
    *close = "#>";
  } else {
    *open = "%";
    *close = "%";
  }
}

}  // namespace

// Steps by whole characters, since the second byte of a GBK character can equal "[". "[A1:A3]"
// gives true; "[1]", a bracket that ends the text and one between double quotes do not.
bool IsArrayExp(const std::string& text) {
  bool quoted = false;
  for (size_t i = 0; i < text.size(); i += text::CharLengthAt(text, i)) {
    char c = text[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '[' && !quoted && i + 1 < text.size()) {
      char next = text[i + 1];
      if (next != ' ' && (next < '0' || next > '9')) return true;
    }
  }
  return false;
}

std::string TCalcExpStrInfo::EvaluateExp(const std::string& expression) const {
  return OnEvaluate ? OnEvaluate(expression) : std::string();
}

std::string TCalcExpStrInfo::ExpandText(const std::string& text) {
  if (text.empty()) return {};
  ChooseDelimiters(text, &OpenDelimiter, &CloseDelimiter);
  core::TStringMap spans("\r\n", "=");
  std::string result;
  ExtractEnclosedTexts(OpenDelimiter, CloseDelimiter, text, &result, &spans);
  for (int i = 0; i < spans.count(); ++i) {
    std::string value = Prefix + EvaluateExp(spans.getValue(i)) + Suffix;
    result = core::ReplaceAllStr(result, spans.getValueName(i), value);
  }
  return result;
}

std::string TCalcExpStrInfo::ExpandMap(const core::TStringMap* map, const std::string& separator) {
  if (map == nullptr) return {};
  std::string out;
  for (int i = 0; i < map->count(); ++i) {
    // The name is a text with spans, the value one whole expression. The separator also follows
    // the last pair.
    out += ExpandText(map->getValueName(i)) + "=" + EvaluateExp(map->getValue(i)) + separator;
  }
  return out;
}

TExpandBatchObject::TExpandBatchObject()
    : Values_(std::make_unique<core::TStringMap>("\r\n", "=")),
      Expressions_(std::make_unique<core::TStringMap>("\r\n", "=")) {}

// Defined here, where TStringMap is complete, because the owning pointers need the full type to
// delete the maps.
TExpandBatchObject::~TExpandBatchObject() = default;

void TExpandBatchObject::SetValue(const std::string& name, const std::string& value) {
  Values_->setValue(name, value);
}

void TExpandBatchObject::SetBatchValue(const std::string& name, const std::string& value) {
  Values_->setValue(name, std::string(kBatchMark) + value);
}

void TExpandBatchObject::Prepare() {
  auto fill = [this](const std::string& key, const std::string& expression) {
    // Without a handler no entry is made in Arrays_, and GetValue falls back to the expression
    // itself.
    if (!OnArrayValues) return;
    std::vector<std::string>& rows = Arrays_[key];
    rows.clear();
    OnArrayValues(expression, &rows);
  };
  for (int i = 0; i < Values_->count(); ++i) {
    std::string name = Values_->getValueName(i);
    std::string value = Values_->getValue(i);
    if (IsBatchText(value)) {
      ChooseDelimiters(value, &OpenDelimiter, &CloseDelimiter);
      std::string replaced;
      // The mark passes through with the text, so GetValue still recognises the stored result as a
      // batch text.
      ExtractEnclosedTexts(OpenDelimiter, CloseDelimiter, value, &replaced, Expressions_.get());
      Values_->setValue(name, replaced);
    } else if (IsArrayExp(value)) {
      fill(name, value);
    }
  }
  // Runs second because the loop above collects these expressions.
  for (int i = 0; i < Expressions_->count(); ++i) {
    std::string expression = Expressions_->getValue(i);
    if (IsArrayExp(expression)) fill(Expressions_->getValueName(i), expression);
  }
}

std::string TExpandBatchObject::GetValue(const std::string& name, int row) const {
  // False means there is no array under the key; a row outside an existing array counts as found,
  // but empty.
  auto element = [this, row](const std::string& key, std::string* out) {
    auto found = Arrays_.find(key);
    if (found == Arrays_.end()) return false;
    const std::vector<std::string>& rows = found->second;
    *out = row >= 0 && static_cast<size_t>(row) < rows.size() ? rows[row] : std::string();
    return true;
  };
  std::string value = Values_->getValueDef(name, "");
  if (IsBatchText(value)) {
    for (int i = 0; i < Expressions_->count(); ++i) {
      std::string placeholder = Expressions_->getValueName(i);
      // Expressions_ serves all batch texts, so names that belong to other texts are passed over.
      if (core::FindSubStr(value, placeholder) == std::string::npos) continue;
      std::string expression;
      if (!element(placeholder, &expression)) expression = Expressions_->getValue(i);
      // With rows "5" and "7", row 1 puts "<#=7#>" here, whichever delimiters the source text
      // used.
      value = core::ReplaceAllStr(value, placeholder, "<#=" + expression + "#>");
    }
    return value.substr(kBatchMark.size());
  }
  std::string item;
  return element(name, &item) ? item : value;
}

void ExpandBatchItem(
    model::TAuditItem& item,
    const std::function<void(const std::string&, std::vector<std::string>*)>& arrayValues) {
  TExpandBatchObject batch;
  batch.OnArrayValues = arrayValues;
  batch.SetBatchValue("infostr", item.note);
  const core::TStringMap& details = item.InfoDetail();
  const int count = details.count();
  for (int n = 0; n < count; ++n) {
    // The detail's name is a batch text, its value a single expression, which GetValue replaces as
    // a whole when it is an array.
    batch.SetBatchValue("infodetail" + std::to_string(n), details.getValueName(n));
    batch.SetValue("infodetailexp" + std::to_string(n), details.getValue(n));
  }
  batch.Prepare();
  model::TAuditItemList& subs = item.SubItems();
  for (int row = 0; row < subs.Count(); ++row) {
    model::TAuditItem& sub = *subs.GetItem(row);
    sub.note = batch.GetValue("infostr", row);
    sub.InfoDetail().clear();
    for (int n = 0; n < count; ++n) {
      sub.InfoDetail().setValue(batch.GetValue("infodetail" + std::to_string(n), row),
                                batch.GetValue("infodetailexp" + std::to_string(n), row));
    }
  }
}

}  // namespace tw::engine
