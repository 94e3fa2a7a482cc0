#pragma once
// Analysis areas of a report: rectangles of its grid whose cells receive sums over the rows of
// a variable-length report. One side of an area lists conditions (one per row or per column),
// the other indicators; a cell's value is the sum, over the rows that satisfy the cell's
// condition and the indicator's own condition, of the indicator's formula. The areas are
// defined in the report file's "<fxqs>" block.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ref.h"

namespace tw::model {

// Evaluates formulas on the rows of one unit in a variable-length report.
class IPlanarFxqCalc : public virtual core::IInterface {
 public:
  // The report whose rows are walked; '' means the default source.
  virtual void SetReportName(const std::string& name) = 0;
  // True when rows can be read; stands on the first row.
  virtual bool Prepare() = 0;
  // True while a next row was reached.
  virtual bool Next() = 0;
  // The compiled condition holds on the current row.
  virtual bool IsTrue(const std::string& compiled) = 0;
  // The compiled formula's value on the current row.
  virtual long double GetNumber(const std::string& compiled) = 0;
};

struct TFxqExp {
  std::string zz;  // as written
  std::string hz;  // compiled
};

struct TFxqIndicator {
  TFxqExp exp;
  TFxqExp condition;
  uint8_t method = 0;  // kept for the calculator; the summation does not use it
};

class TFxq {
 public:
  // The rectangle in 1-based grid columns and rows (normalised: left <= right, top <= bottom).
  TFxq(int left, int top, int right, int bottom, bool rowIsCondition);

  int Left() const { return Left_; }
  int Top() const { return Top_; }
  int Right() const { return Right_; }
  int Bottom() const { return Bottom_; }
  int ColumnCount() const { return Right_ - Left_ + 1; }
  int RowCount() const { return Bottom_ - Top_ + 1; }
  bool RowIsCondition() const { return RowIsCondition_; }
  // Source report name ("expRpf"); '' means the default source.
  std::string ExpRpf;
  // One condition per area row (rows are conditions) or per area column.
  std::vector<TFxqExp> Conditions;
  // One indicator per area column (rows are conditions) or per area row.
  std::vector<TFxqIndicator> Indicators;

  // The sum at a column and row within the area (0-based); 0 outside.
  long double Value(int col, int row) const;
  void ClearValues();
  // Adds the current row of the calculator to the sums.
  void Accumulate(IPlanarFxqCalc& calc);

 private:
  int Left_, Top_, Right_, Bottom_;
  bool RowIsCondition_;
  std::vector<std::vector<long double>> Values_;  // [column][row]
};

class TFxqs {
 public:
  // An area may hold at most this many cells; a larger rectangle is refused as damaged.
  static constexpr int64_t kMaxAreaCells = int64_t{1} << 20;

  TFxqs();
  ~TFxqs();
  TFxqs(const TFxqs&) = delete;
  TFxqs& operator=(const TFxqs&) = delete;

  // Appends an area with its arrays sized from the rectangle. Raises "表元坐标超过数组范围:"
  // for a rectangle of more than kMaxAreaCells cells.
  TFxq& Add(int left, int top, int right, int bottom, bool rowIsCondition);
  int Count() const { return static_cast<int>(Items_.size()); }
  TFxq& Items(int index) const { return *Items_.at(static_cast<size_t>(index)); }
  void Clear() { Items_.clear(); }

  // Replaces the areas by those of an "<fxqs>" block's content (the lines between its tag
  // lines). Condition and indicator lines beyond the area's count are ignored.
  void ReadText(std::string_view content);
  // Sets every value to 0, then walks the calculator's current source (the default one, as the
  // caller gives it) once for all areas without a source name, then each area with a source
  // name on its own report: a calculator serves one calculation.
  void Calculate(IPlanarFxqCalc& calc);
  // Hands every value to the report: 0-based grid row and column, and the sum (positions before
  // the grid's first row or column are left out; the report ignores those past its end).
  void WriteToReport(const std::function<void(int row, int col, long double value)>& put) const;

 private:
  std::vector<std::unique_ptr<TFxq>> Items_;
};

}  // namespace tw::model
