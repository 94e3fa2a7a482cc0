#pragma once
// What a cell asks of the report that owns it and of the code groups that report knows. The
// report classes implement ICellReport; a code dictionary group is reached through ICodeGroup.
#include <string>

namespace tw::model {

class TDataCell;

// A code group as the value kinds use it: formatting and parsing display texts and checking codes.
class ICodeGroup {
 public:
  virtual ~ICodeGroup() = default;
  // Display text of a code: mode 0 code, 1 name, 2 code blank name, 3 name blank code,
  // 4 code(name), other name(code); the code when the result is empty.
  virtual std::string FormatCodeText(const std::string& code, int column, int mode) const = 0;
  // The code a display text stands for; empty when none.
  virtual std::string ParseCodeText(const std::string& text, int column, int mode) const = 0;
  virtual bool IsLeafNode(const std::string& code) const = 0;
  // Index of the code, -1 when absent.
  virtual int indexOf(const std::string& code) const = 0;
  // Parent steps from the code to its top level; 0 for a group of fewer than two levels, -1
  // for a code the group does not hold.
  virtual int GetCodeDepth(const std::string& code) const {
    (void)code;
    return 0;
  }
  // The code at an index; '' outside the group.
  virtual std::string getCode(int index) const {
    (void)index;
    return {};
  }
  // The parent of a code; '' for a top-level code and for a code the group does not hold.
  virtual std::string getCodeParent(const std::string& code) const {
    (void)code;
    return {};
  }
};

// The owning report's services used by cells.
class ICellReport {
 public:
  virtual ~ICellReport() = default;
  virtual std::string GetName() const = 0;
  // The code group of that name, or none; never raises.
  virtual ICodeGroup* FindCodeGroup(const std::string& name) = 0;
  // Decimals a number cell shows (the task's rule for the cell).
  virtual int GetCellDecimals(const TDataCell& cell) = 0;
  // Unit adjustment: the report takes part, the balance flag, the unit decimals (-1 for none).
  virtual bool NeedAdjust() const = 0;
  virtual bool GetBalanceFlag() const = 0;
  virtual int GetUnitDecimals() const = 0;
  // Evaluates a compiled formula for the report; empty for a null result.
  virtual std::string CalcExp(const std::string& compiled) = 0;
};

}  // namespace tw::model
