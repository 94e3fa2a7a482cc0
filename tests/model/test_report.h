/*
 * Answers the questions a cell puts to its report and code group while it checks or formats a
 * value, so cells can be tested without a task. Tests fill the public members directly, and the
 * overrides read them at the moment of the call, so a later change shows in the next answer.
 * Groups holds plain pointers, so the code group must outlive its use through the report.
 */
#pragma once
// A report and a code group for cell tests: fixed answers set by each test.
#include <map>
#include <string>
#include <vector>

#include "model/cell.h"
#include "model/cell_report.h"

namespace tw::model::testing {

// A code group of (code, name) entries; codes whose next entry starts with them have children.
class FakeCodeGroup : public ICodeGroup {
 public:
  std::vector<std::pair<std::string, std::string>> Entries;

  // An unknown code has an empty name, so mode 1 would give nothing and the code itself is
  // returned instead.
  std::string FormatCodeText(const std::string& code, int, int mode) const override {
    const std::string name = NameOf(code);
    std::string out;
    switch (mode) {
      case 0: out = code; break;
      case 1: out = name; break;
      case 2: out = code + " " + name; break;
      case 3: out = name + " " + code; break;
      case 4: out = code + "(" + name + ")"; break;
      default: out = name + "(" + code + ")"; break;
    }
    return out.empty() ? code : out;
  }
  std::string ParseCodeText(const std::string& text, int, int mode) const override {
    // Parsing undoes FormatCodeText by formatting the entries in turn and comparing. In mode 2
    // both "0101 东城" and "0101" give "0101"; a text that matches no entry gives an empty code.
    for (const auto& [code, name] : Entries)
      if (FormatCodeText(code, 0, mode) == text || code == text) return code;
    return {};
  }
  bool IsLeafNode(const std::string& code) const override {
    const int i = indexOf(code);
    if (i < 0) return false;
    // Only the next entry is looked at, so children must directly follow their parent. With 01,
    // 0101, 02 the code 01 is no leaf, while 0101 and 02 are.
    return i + 1 >= static_cast<int>(Entries.size()) ||
           Entries[i + 1].first.compare(0, code.size(), code) != 0;
  }
  int indexOf(const std::string& code) const override {
    for (size_t i = 0; i < Entries.size(); ++i)
      if (Entries[i].first == code) return static_cast<int>(i);
    return -1;
  }

 private:
  std::string NameOf(const std::string& code) const {
    const int i = indexOf(code);
    return i < 0 ? std::string() : Entries[i].second;
  }
};

class FakeReport : public ICellReport {
 public:
  std::string Name = "R1";
  std::map<std::string, ICodeGroup*> Groups;
  int Decimals = -1;  // -1: the cell's own decimals
  bool Adjust = false, Balance = false;
  int UnitDecimals = -1;
  std::map<std::string, std::string> Results;  // compiled formula -> result

  std::string GetName() const override { return Name; }
  ICodeGroup* FindCodeGroup(const std::string& name) override {
    auto it = Groups.find(name);
    return it == Groups.end() ? nullptr : it->second;
  }
  int GetCellDecimals(const TDataCell& cell) override {
    return Decimals >= 0 ? Decimals : cell.GetDecLen();
  }
  bool NeedAdjust() const override { return Adjust; }
  bool GetBalanceFlag() const override { return Balance; }
  int GetUnitDecimals() const override { return UnitDecimals; }
  // A formula without a result gives an empty text, and operator[] adds that empty entry to the
  // map.
  std::string CalcExp(const std::string& compiled) override { return Results[compiled]; }
};

}  // namespace tw::model::testing
