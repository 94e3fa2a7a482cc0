#pragma once
// The rows of a variable-length report that the report computes itself: its total row and the
// rows it sums up for a code that has children. An exported sheet holds them as the report
// shows them; an import must not take them back as data (a total "合计" would become a product
// and double every sum).
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tw::model {
class IReport;
}
namespace xls {
class Sheet;
}

namespace tw::output {

struct TReport2Sheet;

class TComputedRows {
 public:
  TComputedRows(model::IReport& report, const TReport2Sheet& section);
  ~TComputedRows();
  // Whether the workbook row (column, for a horizontal section) of that index is one of them.
  bool Holds(const xls::Sheet& sheet, int index) const;

 private:
  std::string TextAt(const xls::Sheet& sheet, int index, int at) const;

  bool horizontal_ = false;
  // The captions of the report's total row (such as "合计") and where the section reads them.
  std::vector<std::pair<int, std::string>> totalCaptions_;
  // Where the section reads the report's code, and whether the report sums up a code itself.
  int codeAt_ = -1;
  std::function<bool(const std::string&)> sumsCode_;
};

}  // namespace tw::output
