#pragma once
// Report parameters of a task: named, typed values that formulas read as "@name" and that the
// hosting page sets by command. The task file keeps their definitions in a "<rptparams>" block;
// a parameter has one main value and values kept per key (the part before the first "." of a
// qualified name "key.name").
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw::core {
class TStringMap;
}

namespace tw::model {

class TRptParam {
 public:
  TRptParam();
  ~TRptParam();
  TRptParam(const TRptParam&) = delete;
  TRptParam& operator=(const TRptParam&) = delete;

  // Reads one "<rptparam>" block: its lines become the definition map, "value" the main value.
  void LoadFromText(std::string_view block);
  // The parameter's block; the current value (if any) is written as "value".
  std::string ToText() const;

  std::string GetName() const;
  std::string GetCaption() const;
  // "I", "N", "C", "D" or "L".
  std::string GetParamType() const;
  // "edit", "enumlist" or "codelist".
  std::string GetParamInput() const;
  // The choices or the code group name, as written.
  std::string GetValueList() const;
  std::string GetDefValue() const;

  // The main value, or the default value when it is empty.
  std::string GetValue() const;
  // A text that differs from the main value becomes the main value, unescaped.
  void SetValue(std::string_view text);
  // The value kept for the key, else GetValue(); upper-cased for the type "L".
  std::string GetValueFor(std::string_view key) const;
  // An empty key sets the main value, any other the key's value.
  void SetValueFor(std::string_view key, std::string_view value);
  // Empties the main value and the values per key.
  void ResetValue();

  // "@" and the name.
  std::string AtName() const;
  // What a formula uses for the parameter: for a code-list parameter the code-name call over
  // its group, else AtName().
  std::string FormulaRef() const;

 private:
  std::string Definition(std::string_view key, bool unescape) const;

  std::unique_ptr<core::TStringMap> definition_;
  std::string value_;
  std::unique_ptr<core::TStringMap> values_;
};

class TRptParamList {
 public:
  TRptParamList();
  ~TRptParamList();
  TRptParamList(const TRptParamList&) = delete;
  TRptParamList& operator=(const TRptParamList&) = delete;

  // Clears the list and reads every "<rptparam>" block of the text.
  void LoadFromText(std::string_view text);
  // The "<rptparams>" block; '' for an empty list.
  std::string ToText() const;

  // Appends the parameter under its name.
  void Add(std::unique_ptr<TRptParam> param);
  void Clear();
  void Delete(int index);
  int Count() const { return static_cast<int>(params_.size()); }
  // nullptr outside 0..Count-1.
  TRptParam* Items(int index) const;

  // The parameter named by the text after the first "." (the whole name without one), any
  // letter case; nullptr when none.
  TRptParam* Find(std::string_view name) const;
  bool Exists(std::string_view name) const { return Find(name) != nullptr; }
  // Its type letter; '' when absent.
  std::string GetParamType(std::string_view name) const;
  // Index of the parameter of that name, else of the first whose caption equals the text
  // (any letter case); -1 when none.
  int IndexOfNameOrCaption(std::string_view text) const;

  void ResetAll();
  // Sets values from a ";"-separated key=value text: "key.name=v" sets name's value for key,
  // "name=v" its main value. Names of no parameter are skipped.
  void SetParamValues(std::string_view text);

 private:
  int IndexOfName(std::string_view name) const;

  std::vector<std::unique_ptr<TRptParam>> params_;  // in definition order
};

// The formula call that reads a parameter of a type: PMC, PMD, PMI, PML or PMN with the name
// in double quotes; '' for any other type letter.
std::string MakeParamCall(std::string_view type, std::string_view name);

// The formula with every "@name" of a known parameter rewritten into its call. Names are ASCII
// letters, "_" and digits (not first); with a prefix the call carries prefix + "." + name.
std::string ReplaceParamRefs(std::string_view formula, const TRptParamList& list,
                             std::string_view prefix = {});

}  // namespace tw::model
