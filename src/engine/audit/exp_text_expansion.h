#pragma once
// Placeholders in audit texts: a note's "%expr%" or "<#=expr#>" spans evaluated for the report
// (TCalcExpStrInfo), and a batch item's note and information details spread over its sub-items,
// one row of every array expression per sub-item (TExpandBatchObject).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tw::core {
class TStringMap;
}
namespace tw::model {
class TAuditItem;
}

namespace tw::engine {

// True when the text holds, outside double-quoted parts, a "[" followed by a character that is
// neither a blank nor a digit (a cell range such as [A1:A3]).
bool IsArrayExp(const std::string& text);

class TCalcExpStrInfo {
 public:
  std::string OpenDelimiter = "%";
  std::string CloseDelimiter = "%";
  std::string Prefix;  // put before and after each value
  std::string Suffix;
  std::function<std::string(const std::string&)> OnEvaluate;

  // '' without a handler, else the handler's result.
  std::string EvaluateExp(const std::string& expression) const;
  // Every placeholder span evaluated and replaced by prefix + value + suffix. A text holding
  // "<#=" uses "<#=" / "#>" (so a "%" stays plain), any other "%" / "%".
  std::string ExpandText(const std::string& text);
  // Each pair as expanded name, "=", evaluated value and separator; '' for none or an empty map.
  std::string ExpandMap(const core::TStringMap* map, const std::string& separator);
};

class TExpandBatchObject {
 public:
  TExpandBatchObject();
  ~TExpandBatchObject();
  TExpandBatchObject(const TExpandBatchObject&) = delete;
  TExpandBatchObject& operator=(const TExpandBatchObject&) = delete;

  std::string OpenDelimiter = "%";
  std::string CloseDelimiter = "%";
  // Fills the list with one value per row for an array expression.
  std::function<void(const std::string& expression, std::vector<std::string>* values)>
      OnArrayValues;

  void SetValue(const std::string& name, const std::string& value);
  // Marks the value as a batch text whose placeholders vary by row.
  void SetBatchValue(const std::string& name, const std::string& value);
  // Once, after every value is set: extracts the placeholders of batch texts and asks the array
  // handler for the rows of every array expression.
  void Prepare();
  // The value of name for one row; a row beyond an array's values gives an empty element.
  std::string GetValue(const std::string& name, int row) const;

 private:
  std::unique_ptr<core::TStringMap> Values_;
  std::unique_ptr<core::TStringMap> Expressions_;
  std::map<std::string, std::vector<std::string>> Arrays_;
};

// Gives every sub-item of a batch item its note ("infostr") and information details
// ("infodetail" + n names, "infodetailexp" + n values) for its row: the item's texts with
// element i of every array expression for sub-item i.
void ExpandBatchItem(
    model::TAuditItem& item,
    const std::function<void(const std::string&, std::vector<std::string>*)>& arrayValues);

}  // namespace tw::engine
