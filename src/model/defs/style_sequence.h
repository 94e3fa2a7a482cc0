#pragma once
// The style expression sequence of a report: ordered names, each with a list of values, read
// from texts of items "name=v1,v2,..." separated by ";".
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw::model {

class TStyleExpSequence {
 public:
  // Clears the sequence and parses the text.
  void SetText(std::string_view text);
  // Parses the text and appends its items. Items without "=" are skipped; a trailing "," of a
  // values text adds no empty value, inner empty values stay.
  void AddText(std::string_view text);
  void Clear() { items_.clear(); }

  int NameCount() const { return static_cast<int>(items_.size()); }
  // The name at an index; '' for an index outside the sequence.
  std::string NameAt(int index) const;
  // The values of the name at an index; nullptr for an index outside the sequence.
  const std::vector<std::string>* ValuesAt(int index) const;
  // True when the values of that name hold the value, compared ignoring ASCII letter case.
  bool HasValue(int index, std::string_view value) const;

 private:
  std::vector<std::pair<std::string, std::vector<std::string>>> items_;
};

}  // namespace tw::model
