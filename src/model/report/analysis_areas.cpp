/*
 * Sums indicator formulas over report rows into rectangular areas. ReadText parses the areas and
 * sizes each through Add; Calculate zeroes the sums and drives the calculator row by row, with
 * Accumulate adding the current row; WriteToReport then hands the sums out. The calculator holds
 * the current row and source, so the areas share it and must be walked one source at a time.
 * Values_ is sized once from the rectangle, so Conditions and Indicators must keep the lengths the
 * constructor gives them.
 */
#include "model/report/analysis_areas.h"

#include <algorithm>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/number_text.h"
#include "core/text_loader.h"
#include "model/file/report_file_format.h"
#include "model/prop_text.h"

namespace tw::model {

namespace {

using core::TTextLoader;

// The lines of a text, cut at LF with CR dropped, each trimmed.
std::vector<std::string> TrimmedLines(std::string_view text) {
  // Trimming also removes the CR before an LF. A text ending in LF yields an empty last line, and
  // an empty text yields one empty line.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(TrimText(text.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

TFxqExp ReadExp(std::string_view line, const char* zz, const char* hz) {
  return {core::GetParam(line, zz), core::UnescapeAttrValue(core::GetParam(line, hz))};
}

}  // namespace

// Columns 2 to 4 and rows 1 to 5 with rowIsCondition give 5 conditions, 3 indicators and Values_
// of 3 columns by 5 rows.
TFxq::TFxq(int left, int top, int right, int bottom, bool rowIsCondition)
    : Left_(std::min(left, right)),
      Top_(std::min(top, bottom)),
      Right_(std::max(left, right)),
      Bottom_(std::max(top, bottom)),
      RowIsCondition_(rowIsCondition) {
  int cols = ColumnCount(), rows = RowCount();
  Conditions.resize(static_cast<size_t>(rowIsCondition ? rows : cols));
  Indicators.resize(static_cast<size_t>(rowIsCondition ? cols : rows));
  Values_.assign(static_cast<size_t>(cols), std::vector<long double>(static_cast<size_t>(rows)));
}

long double TFxq::Value(int col, int row) const {
  if (col < 0 || row < 0 || col >= ColumnCount() || row >= RowCount()) return 0;
  return Values_[static_cast<size_t>(col)][static_cast<size_t>(row)];
}

void TFxq::ClearValues() {
  for (auto& column : Values_) std::fill(column.begin(), column.end(), 0.0L);
}

void TFxq::Accumulate(IPlanarFxqCalc& calc) {
  for (size_t i = 0; i < Indicators.size(); ++i) {
    const TFxqIndicator& ind = Indicators[i];
    if (!ind.condition.zz.empty() && !calc.IsTrue(ind.condition.hz)) continue;
    // The formula is evaluated once per indicator and row, and the result is added under each
    // condition that holds.
    long double v = calc.GetNumber(ind.exp.hz);
    for (size_t j = 0; j < Conditions.size(); ++j) {
      // A condition without formula holds on every row.
      if (!Conditions[j].zz.empty() && !calc.IsTrue(Conditions[j].hz)) continue;
      // Values_ is indexed column first, so the indicator index leads only when the indicators lie
      // along the columns.
      if (RowIsCondition_)
        Values_[i][j] += v;
      else
        Values_[j][i] += v;
    }
  }
}

TFxqs::TFxqs() = default;
TFxqs::~TFxqs() = default;

TFxq& TFxqs::Add(int left, int top, int right, int bottom, bool rowIsCondition) {
  // Widened before subtracting, as right - left may not fit an int. The size check comes before
  // TFxq allocates its arrays.
  int64_t cols = std::abs(int64_t{right} - left) + 1;
  int64_t rows = std::abs(int64_t{bottom} - top) + 1;
  if (cols * rows > kMaxAreaCells)
    throw core::Exception(std::string(kCellOutsideGrid) + std::to_string(left) + "." +
                          std::to_string(top) + "." + std::to_string(right) + "." +
                          std::to_string(bottom));
  Items_.push_back(std::make_unique<TFxq>(left, top, right, bottom, rowIsCondition));
  return *Items_.back();
}

void TFxqs::ReadText(std::string_view content) {
  Clear();
  std::vector<std::string> lines = TrimmedLines(content);
  TFxq* area = nullptr;
  // Shared with readList, which leaves it on the end tag for the outer loop to step over; a list
  // without its end tag runs to the end of the text.
  size_t i = 0;
  // Reads the lines of a list up to its end tag, handing each with its index to fill.
  auto readList = [&](const char* endTag, const std::function<void(size_t, const std::string&)>& fill) {
    // Each line takes an index, blank ones included, so its position decides which row or column
    // the entry serves.
    size_t k = 0;
    for (++i; i < lines.size() && lines[i] != endTag; ++i) fill(k++, lines[i]);
  };
  for (; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line == "</fxqs>") break;
    if (TTextLoader::IsTag(line, "<fxq>")) {
      std::string attrs = TTextLoader::GetTagBody(line);
      core::IntRect rect;
      core::LoadRectValue(attrs, "rect", &rect, " ", "=");
      bool rowIsCondition = TTextLoader::GetAttr(attrs, "rowIsCondition", "") == "true";
      // The pointer stays valid while further areas are added, because each area is allocated on
      // its own.
      area = &Add(rect.left, rect.top, rect.right, rect.bottom, rowIsCondition);
      area->ExpRpf = TTextLoader::GetAttr(attrs, "expRpf", "");
    } else if (line == "</fxq>") {
      area = nullptr;
    } else if (area && line == "<calcConditions>") {
      readList("</calcConditions>", [&](size_t k, const std::string& l) {
        if (k < area->Conditions.size()) area->Conditions[k] = ReadExp(l, "zz", "hz");
      });
    } else if (area && line == "<zbs>") {
      readList("</zbs>", [&](size_t k, const std::string& l) {
        if (k >= area->Indicators.size()) return;
        TFxqIndicator& ind = area->Indicators[k];
        ind.exp = ReadExp(l, "zz", "hz");
        ind.condition = ReadExp(l, "conditionzz", "conditionhz");
        ind.method = static_cast<uint8_t>(core::ParseIntDef(core::GetParam(l, "method"), 0));
      });
    }
  }
}

void TFxqs::Calculate(IPlanarFxqCalc& calc) {
  bool anyDefault = false;
  for (auto& area : Items_) {
    area->ClearValues();
    anyDefault = anyDefault || area->ExpRpf.empty();
  }
  auto walk = [&calc](const std::function<void()>& onRow) {
    // Without rows the areas keep the zeros just set.
    if (!calc.Prepare()) return;
    do onRow();
    while (calc.Next());
  };
  // The default source goes first: SetReportName below changes the calculator's source and nothing
  // here sets it back.
  if (anyDefault)
    walk([&] {
      for (auto& area : Items_)
        if (area->ExpRpf.empty()) area->Accumulate(calc);
    });
  for (auto& area : Items_) {
    if (area->ExpRpf.empty()) continue;
    calc.SetReportName(area->ExpRpf);
    walk([&] { area->Accumulate(calc); });
  }
}

void TFxqs::WriteToReport(
    const std::function<void(int row, int col, long double value)>& put) const {
  for (const auto& area : Items_)
    for (int c = 0; c < area->ColumnCount(); ++c)
      for (int r = 0; r < area->RowCount(); ++r) {
        // Area positions are 1-based: the first cell of an area with Left 2 goes to grid column 1.
        int row = area->Top() + r - 1, col = area->Left() + c - 1;
        if (row >= 0 && col >= 0) put(row, col, area->Value(c, r));
      }
}

}  // namespace tw::model
