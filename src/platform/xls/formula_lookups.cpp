// Lookups of a formula: CHOOSE, INDEX, and the exact lookups (VLOOKUP, HLOOKUP, MATCH) through
// the index of the lines they search.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>

#include "platform/text/gbk_case.h"
#include "platform/xls/formula_parts.h"
#include "platform/xls/producer_rules.h"

namespace xls {
namespace formula {
namespace {

// A position in a list or an area as the producers all take it: a number, its fraction dropped
// (an empty cell or a missing argument is 0, below 1 is 0 too). Nothing for any other value: a
// text, a truth value or a negative number the producers read each their own way, or give
// errors each of their own for.
std::optional<int> Position(const FormulaValue& v) {
  if (!v.known) return std::nullopt;
  if (v.kind == Kind::kEmpty) return 0;
  if (v.kind != Kind::kNumber || v.number < 0 || v.number >= 1e9) return std::nullopt;
  return static_cast<int>(v.number);
}

// What a lookup gives of the cell it found: an empty cell stays empty (0 as the cell's value,
// nothing joined to a text).
FormulaValue Found(const CellValueLookup& cell, int sheetRef, int row, int col) { return cell(sheetRef, row, col); }

}  // namespace

// CHOOSE(n, value1, value2, …): the value at n; past the list an error (Excel's #VALUE!,
// LibreOffice's Err:502).
FormulaValue Choose(Args args) {
  if (args.empty()) return Unknown(Kind::kUnknown);
  if (IsError(args[0])) return args[0];
  const std::optional<int> n = Position(args[0]);
  if (!n || *n < 1) return Unknown(Kind::kUnknown);
  if (static_cast<size_t>(*n) >= args.size()) return Error("");
  const FormulaValue& v = args[static_cast<size_t>(*n)];
  return v.kind == Kind::kArea ? Unknown(Kind::kUnknown) : Disputed(v, args[0].disputed);
}

// INDEX(area, row[, column]): the cell at that place of the area (a one-row area counts its
// columns by the one number given; a row or column 0 of an area one cell across is its one);
// #REF! past the area.
FormulaValue Index(Args args, const CellValueLookup& cell) {
  if (args.size() < 2 || args.size() > 3) return Unknown(Kind::kUnknown);
  if (const FormulaValue* error = FirstError(args)) return *error;
  if (args[0].kind != Kind::kArea) return Unknown(Kind::kUnknown);
  const FormulaValue area = args[0];
  std::optional<int> row = Position(args[1]), col = args.size() > 2 ? Position(args[2]) : std::optional<int>(0);
  if (!row || !col) return Unknown(Kind::kUnknown);
  const int rows = area.lastRow - area.firstRow + 1, cols = area.lastCol - area.firstCol + 1;
  if (args.size() == 2 && rows == 1 && cols > 1) std::swap(row, col);
  if (*row == 0 && rows == 1) row = 1;
  if (*col == 0 && cols == 1) col = 1;
  if (*row == 0 || *col == 0) return Unknown(Kind::kUnknown);  // a whole row or column
  if (*row > rows || *col > cols) return Error("#REF!");
  return Disputed(Found(cell, area.sheetRef, area.firstRow + *row - 1, area.firstCol + *col - 1),
                  args[1].disputed || (args.size() > 2 && args[2].disputed));
}

// What an exact lookup finds a value by: the same number (to 15 significant digits: one near it
// is looked at again), or the same text but for case; nothing for other values, or a text whose
// characters GBK could not all hold.
std::optional<std::string> MatchKey(const FormulaValue& v) {
  if (!v.known || v.replaced) return std::nullopt;
  if (v.kind == Kind::kText) return "t" + text::GbkUpperCase(v.text);
  if (v.kind != Kind::kNumber) return std::nullopt;
  const double number = Significant(v.number);
  std::string key(1 + sizeof number, 'n');
  std::memcpy(key.data() + 1, &number, sizeof number);
  return key;
}

// VLOOKUP (HLOOKUP) of a key in the first column (row) of an area, giving the cell of the
// found row (column) at the place asked; only an exact lookup is worked out, of a number or a
// text without wildcards.
FormulaValue Lookup(Args args, bool vertical, const Context& context) {
  if (const FormulaValue* error = FirstError(args)) return *error;
  if (args.size() != 4 || args[1].kind != Kind::kArea) return Unknown(Kind::kUnknown);
  const FormulaValue key = args[0], area = args[1];
  const int place = Position(args[2]).value_or(0);  // 0: none the producers agree on
  const FormulaValue& exact = args[3];
  if (!exact.known || (exact.kind != Kind::kNumber && exact.kind != Kind::kBool) || exact.number != 0)
    return Unknown(Kind::kUnknown);
  if (!key.known || (key.kind != Kind::kNumber && key.kind != Kind::kText) ||
      (key.kind == Kind::kText && key.text.find_first_of("*?~") != std::string::npos))
    return Unknown(Kind::kUnknown);
  const int width = vertical ? area.lastCol - area.firstCol + 1 : area.lastRow - area.firstRow + 1;
  if (place == 0 || place > width) return Unknown(Kind::kUnknown);
  const CellValueLookup& cell = context.sources.cell;
  bool disputed = key.disputed || args[2].disputed;
  const std::optional<int> at = context.sources.indexes.Find(context.sheet, area, vertical, key, context.sources, &disputed);
  if (!at) return Unknown(Kind::kUnknown);
  if (*at < 0) return Disputed(Error("#N/A"), disputed);
  return Disputed(vertical ? Found(cell, area.sheetRef, *at, area.firstCol + place - 1)
                           : Found(cell, area.sheetRef, area.firstRow + place - 1, *at),
                  disputed);
}

// MATCH(key, area, 0): the place of the key in an area one row or one column across, #N/A
// where it is not there; an approximate match is not worked out.
FormulaValue Match(Args args, const Context& context) {
  if (args.size() != 3) return Unknown(Kind::kUnknown);
  if (const FormulaValue* error = FirstError(args)) return *error;
  const FormulaValue key = args[0], area = args[1], exact = args[2];
  if (area.kind != Kind::kArea || !exact.known || (exact.kind != Kind::kNumber && exact.kind != Kind::kBool) ||
      exact.number != 0)
    return Unknown(Kind::kUnknown);
  if (!key.known || (key.kind != Kind::kNumber && key.kind != Kind::kText) ||
      (key.kind == Kind::kText && key.text.find_first_of("*?~") != std::string::npos))
    return Unknown(Kind::kUnknown);
  const bool vertical = area.firstCol == area.lastCol;
  if (!vertical && area.firstRow != area.lastRow) return Unknown(Kind::kUnknown);
  bool disputed = key.disputed;
  const std::optional<int> at = context.sources.indexes.Find(context.sheet, area, vertical, key, context.sources, &disputed);
  if (!at) return Unknown(Kind::kUnknown);
  if (*at < 0) return Disputed(Error("#N/A"), disputed);
  return Disputed(KnownNumber(Kind::kNumber, *at - (vertical ? area.firstRow : area.firstCol) + 1), disputed);
}

}  // namespace formula

std::optional<int> LookupIndexes::Find(int sheet, const FormulaValue& area, bool vertical, const FormulaValue& key,
                                       FormulaSources& sources, bool* disputed) {
  using namespace formula;
  const CellValueLookup& cell = sources.cell;
  const std::optional<std::string> wanted = MatchKey(key);
  if (!wanted) return std::nullopt;
  // A line of the formula's own sheet is told apart by that sheet.
  const int across = vertical ? area.firstCol : area.firstRow;
  const auto lineKey = std::make_tuple(area.sheetRef, area.sheetRef < 0 ? sheet : 0, across, vertical);
  Line& line = lines_[lineKey];
  const int from = vertical ? area.firstRow : area.firstCol, to = vertical ? area.lastRow : area.lastCol;
  auto read = [&](int from, int to) {
    auto put = [](std::vector<int>& places, int place) {
      places.insert(std::upper_bound(places.begin(), places.end(), place), place);
    };
    for (int place = from; place <= to; ++place) {
      const FormulaValue v = vertical ? cell(area.sheetRef, place, across) : cell(area.sheetRef, across, place);
      if (!v.known || v.replaced) put(line.unknown, place);
      else if (v.kind == Kind::kBool) put(line.truths, place);
      else if (const std::optional<std::string> value = MatchKey(v)) put(line.places[*value], place);
      if (v.known && v.kind == Kind::kNumber) line.numbers.emplace(v.number, std::make_pair(place, v.rounded));
    }
  };
  // A line met again while its cells are read (a formula among them looking a key up in it)
  // gives nothing known.
  if (line.reading) return std::nullopt;
  // The places of the area not read yet, between the runs read before, which the area's run
  // then joins. Past the sheet's last row (column) every place is empty: none is read there.
  int readTo = to;
  if (sources.extent)
    if (const std::optional<std::pair<int, int>> extent = sources.extent(area.sheetRef))
      readTo = std::min(to, (vertical ? extent->first : extent->second) - 1);
  std::vector<std::pair<int, int>> gaps;
  size_t reads = 0;
  auto gap = [&](int first, int last) {
    last = std::min(last, readTo);
    if (first > last) return;
    gaps.emplace_back(first, last);
    reads += static_cast<size_t>(last - first + 1);
  };
  int next = from, joinedFrom = from, joinedTo = to;
  auto joined = line.read.upper_bound(from);
  if (joined != line.read.begin() && std::prev(joined)->second >= from - 1) --joined;
  auto run = joined;
  for (; run != line.read.end() && run->first <= to + 1; ++run) {
    if (run->first > next) gap(next, run->first - 1);
    next = std::max(next, run->second + 1);
    joinedFrom = std::min(joinedFrom, run->first);
    joinedTo = std::max(joinedTo, run->second);
  }
  if (next <= to) gap(next, to);
  // The cells read are taken from the reads left to the book's formulas.
  if (reads > sources.cellReads) return std::nullopt;
  sources.cellReads -= reads;
  line.read.erase(joined, run);
  line.read.emplace(joinedFrom, joinedTo);
  const size_t needs = sources.needs.size();
  line.reading = true;
  for (const auto& [first, last] : gaps) read(first, last);
  line.reading = false;
  // A cell of a formula not worked out yet: the line is read again once it is.
  if (sources.needs.size() != needs) {
    lines_.erase(lineKey);
    return std::nullopt;
  }
  // The first place of the key in the area, unless a value not known comes before it.
  std::optional<int> found;
  if (const auto places = line.places.find(*wanted); places != line.places.end()) {
    const auto first = std::lower_bound(places->second.begin(), places->second.end(), from);
    if (first != places->second.end() && *first <= to) found = *first;
  }
  const int last = found.value_or(to);
  auto before = [&](const std::vector<int>& places) {
    const auto first = std::lower_bound(places.begin(), places.end(), from);
    return first != places.end() && *first <= last;
  };
  if (before(line.unknown)) return std::nullopt;
  if (key.kind == Kind::kNumber) {
    // LibreOffice finds a number in a truth value, Excel does not; a number near the key may be
    // it to one producer and not to another.
    if (before(line.truths)) return std::nullopt;
    const double reach = std::fabs(key.number) * kRoundedGap;
    for (auto near = line.numbers.lower_bound(key.number - reach);
         near != line.numbers.end() && near->first <= key.number + reach; ++near) {
      const auto [place, rounded] = near->second;
      if (place < from || place > last) continue;
      const Equality equal = NumbersEqual(key.number, near->first, key.rounded || rounded);
      if (equal == Equality::kNotSure) return std::nullopt;
      *disputed = *disputed || (equal == Equality::kNearlyEqual && place == last);
    }
  }
  return found.value_or(-1);
}

}  // namespace xls
