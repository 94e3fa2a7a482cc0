#include "model/task/calc/calc_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/cell_code.h"
#include "core/exception.h"
#include "formula/cell_ranges.h"
#include "formula/rp_parser.h"
#include "model/cell_factory.h"
#include "model/cell.h"
#include "model/report/data_report.h"
#include "model/report/report_host.h"
#include "model/report/sample_report.h"
#include "model/task/calc/calc_sequence_builder.h"
#include "model/task/calc/calc_sequence_order.h"
#include "platform/text/gbk.h"
#include "support/raised_message.h"

namespace tw::model {
namespace {

using testing::Data;

// Reports of one task for the order's builder: each report finds the others by name.
class SequenceTask {
 public:
  TDataReport& Add(const std::string& name, int rows = 6, int cols = 4) {
    auto report = std::make_unique<TDataReport>();
    report->Name = name;
    report->SetRowCount(rows);
    report->SetColCount(cols);
    report->SetHost(&Host);
    Host.Reports[name] = report.get();
    Reports.push_back(std::move(report));
    return *Reports.back();
  }
  // A number cell at an A1 name; with a formula text when given.
  TDataCell& Cell(TDataReport& report, const std::string& name, const std::string& zz = "") {
    int row = 0, col = 0;
    core::GetRowColByCellName(name, &row, &col);
    TDataCell* cell = report.FindDataCell(name);
    if (!cell) cell = &Data(report, row, col, 'N', name);
    if (!zz.empty()) cell->EnsureCellExp().Exp.SetZz(zz);
    report.RebuildIndexes();
    return *cell;
  }
  std::vector<TReport*> All() {
    std::vector<TReport*> all;
    for (auto& report : Reports) all.push_back(report.get());
    return all;
  }
  std::vector<std::string> Order() {
    TExpCalcSequence sequence;
    TExpSequenceCalclator(All()).Build(sequence);
    std::vector<std::string> names;
    for (int i = 0; i < sequence.Count(); ++i) names.emplace_back(sequence.Get(i)->Name.View());
    return names;
  }

  testing::FakeHost Host;
  std::vector<std::unique_ptr<TDataReport>> Reports;
};

TEST(CalcSequence, TextFormRoundTripsAndFindsWithoutCase) {
  TExpCalcSequence sequence;
  sequence.AddEntry("R1->B1", {});
  sequence.AddEntry("R1->A1", {"R1->C1", "R1->B1"});
  const std::string text = sequence.SaveToText();
  EXPECT_EQ(text, "R1->B1=\r\nR1->A1=R1->B1,R1->C1");

  TExpCalcSequence read;
  read.LoadFromText(text);
  EXPECT_EQ(read.SaveToText(), text);
  ASSERT_EQ(read.Count(), 2);
  EXPECT_EQ(read.Find("r1->a1")->Position, 1);
  EXPECT_TRUE(read.Find("R1->A1")->Reads("r1->c1"));
  EXPECT_FALSE(read.Find("R1->A1")->Reads("R1->D1"));
  EXPECT_EQ(read.IndexOfName("R1->B1"), 0);
  EXPECT_EQ(read.IndexOfName("R1->Z9"), -1);
  EXPECT_EQ(read.Find("R1->Z9"), nullptr);
}

TEST(CalcSequence, DependentsAreCollectedOnceAndSortedByPosition) {
  TExpCalcSequence sequence;
  sequence.LoadFromText("R->B1=R->A1\r\nR->C1=R->B1\r\nR->D1=R->E1\r\nR->X1=R->C1,R->A1");
  std::vector<std::string> dependents;
  sequence.CollectDependents("r->a1", &dependents);
  EXPECT_EQ(dependents, (std::vector<std::string>{"R->B1", "R->C1", "R->X1"}));
  std::vector<std::string> names{"R->X1", "R->B1", "R->C1"};
  sequence.SortByPosition(names);
  EXPECT_EQ(names, (std::vector<std::string>{"R->B1", "R->C1", "R->X1"}));

  // Stored reads that form a cycle end the walk.
  TExpCalcSequence cyclic;
  cyclic.LoadFromText("R->A1=R->B1\r\nR->B1=R->A1");
  dependents.clear();
  cyclic.CollectDependents("R->A1", &dependents);
  EXPECT_EQ(dependents, (std::vector<std::string>{"R->B1", "R->A1"}));

  // Collected and sorted in one step as the two steps give: with an entry's name in another
  // case, a walk that meets later positions first, a cycle and a name nothing reads; again
  // after the order changed.
  TExpCalcSequence mixed;
  mixed.LoadFromText(
      "R->D1=R->C1,R->A1\r\nR->B1=R->A1\r\nR->C1=r->b1,R->A1\r\nr->b1=R->C1\r\nR->E1=R->D1");
  for (int round = 0; round < 2; ++round) {
    for (TExpCalcSequence* order : {&sequence, &cyclic, &mixed}) {
      for (const char* start : {"R->A1", "r->c1", "R->B1", "R->Q1"}) {
        std::vector<std::string> twoSteps, oneStep;
        order->CollectDependents(start, &twoSteps);
        order->SortByPosition(twoSteps);
        order->CollectSortedDependents(start, &oneStep);
        EXPECT_EQ(oneStep, twoSteps) << start << " " << round;
      }
    }
    mixed.AddEntry("R->F1", {"R->E1", "R->A1"});
    mixed.Get(0)->Position = 9;
    mixed.SortEntriesByPosition();
  }
}

// The dependents of a name by plain scans: readers are the entries whose reads hold the name
// (any case), a name counts as taken on the first entry of that name, the walk goes depth first.
std::vector<std::string> PlainDependents(const TExpCalcSequence& order, const std::string& name) {
  const auto first = [&order](const std::string& of) -> const TExpCell* {
    for (int i = 0; i < order.Count(); ++i)
      if (text::AnsiSameText(order.Get(i)->Name, of)) return order.Get(i);
    return nullptr;
  };
  std::set<const TExpCell*> taken;
  std::vector<std::string> found;
  std::function<void(const std::string&)> walk = [&](const std::string& read) {
    for (int i = 0; i < order.Count(); ++i) {
      const TExpCell* reader = order.Get(i);
      if (!reader->Reads(read)) continue;
      const std::string readerName(reader->Name);
      const TExpCell* named = first(readerName);
      if (!taken.insert(named ? named : reader).second) continue;
      found.push_back(readerName);
      walk(readerName);
    }
  };
  walk(name);
  return found;
}

TEST(CalcSequence, DependentsAgreeWithPlainScansOnRandomOrders) {
  // With double-byte names whose second bytes are letters of other cases (other names),
  // single-byte letters after a byte above 0x7F that starts no double-byte character (the
  // same name in any case), and names of 15 bytes and longer in any case.
  const std::vector<std::string> names{
      "R->A1", "r->a1", "R->B1", "R->b1", "S->A1", "R->C1", "S->B2", "R->D1", "S->C3", "R->E1",
      "R->\xB1\x61", "R->\xB1\x41", "R->\xFF" "a1", "r->\xFF" "A1", "R->\xB1" "1a", "r->\xB1" "1A",
      "R->A\xB1", "r->a\xB1", "LONG-REPORT->A1", "long-report->a1", "LONG-REPORT->A12",
      "long-report->a12", "Long-Report->A13"};
  for (unsigned seed = 1; seed <= 150; ++seed) {
    std::mt19937 random(seed);
    std::string text;
    const int entries = 2 + static_cast<int>(random() % 9);
    for (int e = 0; e < entries; ++e) {
      text += names[random() % names.size()] + "=";
      const int reads = static_cast<int>(random() % 4);
      for (int r = 0; r < reads; ++r) text += (r ? "," : "") + names[random() % names.size()];
      text += "\r\n";
    }
    TExpCalcSequence order;
    order.LoadFromText(text);
    for (int round = 0; round < 3; ++round) {
      for (const std::string& start : names) {
        std::vector<std::string> collected, sorted, plain = PlainDependents(order, start);
        order.CollectDependents(start, &collected);
        ASSERT_EQ(collected, plain) << text << start;
        order.CollectSortedDependents(start, &sorted);
        order.SortByPosition(plain);
        ASSERT_EQ(sorted, plain) << text << start;
      }
      order.AddEntry(names[random() % names.size()], {names[random() % names.size()]});
      // Positions of any sign, some equal (equal ones keep the order of the walk).
      for (int e = 0; e < order.Count(); ++e)
        order.Get(e)->Position = static_cast<int>(random() % 7) - 3;
      order.SortEntriesByPosition();
    }
  }
}

TEST(CalcSequenceBuilder, CellsComeAfterWhatTheyReadAcrossReports) {
  SequenceTask task;
  TDataReport& r1 = task.Add("R1");
  TDataReport& r2 = task.Add("R2");
  task.Cell(r1, "A1", "B1+1");
  task.Cell(r1, "B1", "2");
  task.Cell(r1, "C1", "R2->A1*2");
  task.Cell(r2, "A1", "R1->A1+@-1A1");  // an earlier period is no dependency
  EXPECT_EQ(task.Order(), (std::vector<std::string>{"R1->B1", "R1->A1", "R2->A1", "R1->C1"}));
}

TEST(CalcSequenceBuilder, AnEntryAndItsReadersKeepOneName) {
  SequenceTask task;
  TDataReport& r1 = task.Add("R1");
  task.Cell(r1, "A1", "2");
  task.Cell(r1, "B1", "A1+1");
  task.Cell(r1, "C1", "B1*A1");
  TExpCalcSequence sequence;
  TExpSequenceCalclator(task.All()).Build(sequence);
  const TExpCell* a1 = sequence.Find("R1->A1");
  const TExpCell* b1 = sequence.Find("R1->B1");
  const TExpCell* c1 = sequence.Find("R1->C1");
  ASSERT_TRUE(a1 && b1 && c1);
  ASSERT_EQ(c1->ReadCount(), 2u);
  EXPECT_EQ(c1->ReadName(0), "R1->A1");
  EXPECT_EQ(c1->ReadName(1), "R1->B1");
  // The same bytes: the name is kept once by the order.
  EXPECT_EQ(c1->ReadName(0).data(), a1->Name.View().data());
  EXPECT_EQ(c1->ReadName(1).data(), b1->Name.View().data());
  EXPECT_EQ(b1->ReadName(0).data(), a1->Name.View().data());
  EXPECT_EQ(sequence.SaveToText(), "R1->A1=\r\nR1->B1=R1->A1\r\nR1->C1=R1->A1,R1->B1");
}

TEST(CalcSequence, AnEntryNotesGenerationsInHalfAWord) {
  // A note answers for its own generation only; one past the narrow range is noted as none.
  struct Case {
    uint64_t noted, asked;
    bool same;
  };
  const uint64_t wide = uint64_t{1} << 32;
  for (const Case& each : {Case{1, 1, true}, Case{7, 8, false}, Case{UINT32_MAX, UINT32_MAX, true},
                           Case{wide + 5, wide + 5, false}, Case{wide + 5, 5, false},
                           Case{5, wide + 5, false}, Case{0, 0, false}}) {
    TExpCell::TFound found;
    found.At = each.noted;
    EXPECT_EQ(found.At == each.asked, each.same) << each.noted << " " << each.asked;
  }
#if defined(__x86_64__) && defined(__GLIBCXX__) && _GLIBCXX_USE_CXX11_ABI
  EXPECT_EQ(sizeof(TExpCell::TFound), 4 * sizeof(void*));
#endif
}

TEST(CalcSequenceBuilder, RangesAndStoredLines) {
  SequenceTask task;
  TDataReport& r = task.Add("R");
  for (const char* name : {"A1", "A2", "A3"}) task.Cell(r, name);
  task.Cell(r, "B1", "SUM(A1:A3)+NULL+Q77");
  task.Cell(r, "B2", "B1+A1");
  TExpCalcSequence sequence;
  TExpSequenceCalclator(task.All()).Build(sequence);
  EXPECT_EQ(sequence.SaveToText(), "R->B1=R->A1,R->A2,R->A3\r\nR->B2=R->A1,R->B1");
  // A range that names no cell contributes nothing.
  EXPECT_TRUE(TExpSequenceCalclator::ReadNamesOf(r, "SUM(A1:ZZZZ9)").empty());
}

TEST(CalcSequenceBuilder, CycleNamesTheCellAndThePathWalked) {
  SequenceTask task;
  TDataReport& r = task.Add("R");
  task.Cell(r, "A1", "B1");
  task.Cell(r, "B1", "C1");
  task.Cell(r, "C1", "A1");
  TExpCalcSequence sequence;
  EXPECT_EQ(tw::testing::RaisedMessage([&] { TExpSequenceCalclator(task.All()).Build(sequence); }),
            "R->B1公式出现循环引用:R->A1 R->B1 R->C1 R->A1");
  EXPECT_EQ(sequence.Count(), 3);

  SequenceTask self;
  TDataReport& s = self.Add("S");
  self.Cell(s, "A1", "A1+1");
  EXPECT_EQ(tw::testing::RaisedMessage([&] { self.Order(); }), "S->A1公式出现循环引用:S->A1 S->A1");
}

// The plain algorithm the order must agree with: the closure of every formula cell by
// repeated visits (a cell whose closure holds itself fails), then an exchange sort that swaps
// the cells at i and j (i < j) when the cell at i reads the one at j in its closure.
struct ReferenceResult {
  std::vector<std::string> Order;
  std::string Failure;
};

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

ReferenceResult ReferenceOrder(const std::vector<TReport*>& reports) {
  std::vector<std::string> names;
  std::vector<std::set<std::string>> lists;  // upper-case names, sorted
  std::map<std::string, int> item;
  for (TReport* report : reports)
    for (int i = 0; i < report->getDataCellCount(); ++i) {
      TDataCell* cell = report->getDataICell(i);
      if (!cell->CellExp() || cell->CellExp()->Exp.Zz().empty()) continue;
      item[Upper(cell->GetFullName())] = static_cast<int>(names.size());
      names.push_back(cell->GetFullName());
      std::set<std::string> reads;
      for (const std::string& read :
           TExpSequenceCalclator::ReadNamesOf(*report, cell->CellExp()->Exp.Zz()))
        reads.insert(Upper(read));
      lists.push_back(reads);
    }
  const int n = static_cast<int>(names.size());
  ReferenceResult result;
  std::vector<bool> visited(n);
  std::vector<int> path;
  std::function<void(int)> visit = [&](int at) {
    path.push_back(at);
    if (visited[at]) return;
    visited[at] = true;
    std::set<std::string> next;
    for (const std::string& read : std::set<std::string>(lists[at])) {
      next.insert(read);
      auto found = item.find(read);
      if (found == item.end()) continue;
      visit(found->second);
      if (!result.Failure.empty()) return;
      next.insert(lists[found->second].begin(), lists[found->second].end());
    }
    if (next.count(Upper(names[at]))) {
      result.Failure = names[at] + "公式出现循环引用:";
      for (size_t p = 0; p < path.size(); ++p) result.Failure += (p ? " " : "") + names[path[p]];
      return;
    }
    lists[at] = next;
  };
  for (int i = 0; i < n && result.Failure.empty(); ++i) {
    path.clear();
    visit(i);
  }
  if (!result.Failure.empty()) return result;
  std::vector<int> work(n);
  for (int i = 0; i < n; ++i) work[i] = i;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (lists[work[i]].count(Upper(names[work[j]]))) std::swap(work[i], work[j]);
  for (int at : work) result.Order.push_back(names[at]);
  return result;
}

// A random task: cells of a few reports, formulas reading cells of the same report, of other
// reports, ranges, earlier periods and names of no cell. Without cycles a cell reads only cells
// of a lower rank; a chain column makes each cell read the one below it.
struct RandomTaskCase {
  unsigned Seed;
  int Reports;
  int Rows;
  int Terms;     // terms per formula at most
  bool Cycles;   // any cell may be read
  bool Chain;    // column A reads downwards
};

void FillRandomTask(SequenceTask& task, const RandomTaskCase& c) {
  std::mt19937 random(c.Seed);
  const int cols = 4;
  std::vector<TDataReport*> reports;
  for (int r = 0; r < c.Reports; ++r)
    reports.push_back(&task.Add("R" + std::to_string(r + 1), c.Rows, cols));
  struct Slot {
    int Report, Row, Col, Rank;
  };
  std::vector<Slot> slots;
  for (int r = 0; r < c.Reports; ++r)
    for (int row = 1; row <= c.Rows; ++row)
      for (int col = 1; col <= cols; ++col)
        slots.push_back({r, row, col, static_cast<int>(random() % 1000)});
  const auto cellName = [](int row, int col) {
    return std::string(1, static_cast<char>('A' + col - 1)) + std::to_string(row);
  };
  for (const Slot& s : slots) task.Cell(*reports[s.Report], cellName(s.Row, s.Col));
  for (const Slot& s : slots) {
    std::string zz;
    if (c.Chain && s.Col == 1) {
      zz = s.Row < c.Rows ? cellName(s.Row + 1, 1) + "+1" : "1";
    } else if (random() % 3 != 0) {
      zz = "0";
      const int terms = 1 + static_cast<int>(random() % c.Terms);
      for (int t = 0; t < terms; ++t) {
        const Slot& target = slots[random() % slots.size()];
        if (!c.Cycles && target.Rank >= s.Rank) continue;
        const std::string prefix =
            target.Report == s.Report && random() % 2 ? "" : "R" + std::to_string(target.Report + 1) + "->";
        switch (random() % 6) {
          case 0: {  // two cells of a column; below the last row the range finds nothing
            const bool inside = target.Row < c.Rows;
            if (c.Cycles || (inside && slots[&target - &slots[0] + cols].Rank < s.Rank))
              zz += "+SUM(" + prefix + cellName(target.Row, target.Col) + ":" +
                    cellName(target.Row + 1, target.Col) + ")";
            break;
          }
          case 1:
            zz += "+@-1" + cellName(target.Row, target.Col);
            break;
          case 2:
            zz += "+NULL+Q99";
            break;
          default:
            zz += "+" + prefix + cellName(target.Row, target.Col);
        }
      }
    }
    if (!zz.empty()) task.Cell(*reports[s.Report], cellName(s.Row, s.Col), zz);
  }
}

TEST(CalcSequenceBuilder, AgreesWithThePlainAlgorithmOnRandomTasks) {
  const RandomTaskCase cases[] = {
      {1, 1, 3, 2, false, false},  {2, 1, 5, 3, false, false},  {3, 2, 3, 2, false, false},
      {4, 2, 4, 4, false, false},  {5, 3, 3, 3, false, false},  {6, 3, 4, 2, false, true},
      {7, 1, 8, 2, false, true},   {8, 2, 6, 3, false, true},   {9, 1, 3, 1, true, false},
      {10, 2, 3, 2, true, false},  {11, 3, 2, 2, true, false},  {12, 1, 6, 1, true, true},
      {13, 2, 5, 1, false, false}, {14, 3, 5, 4, false, false}, {15, 2, 8, 2, false, true},
      {16, 1, 4, 1, true, false},
  };
  int orders = 0, failures = 0;
  for (const RandomTaskCase& c : cases)
    for (unsigned round = 0; round < 12; ++round) {
      RandomTaskCase one = c;
      one.Seed = c.Seed * 1000 + round;
      SequenceTask task;
      FillRandomTask(task, one);
      const ReferenceResult expected = ReferenceOrder(task.All());
      std::string message;
      std::vector<std::string> order;
      try {
        order = task.Order();
      } catch (const core::Exception& e) {
        message = e.message();
      }
      ASSERT_EQ(message, expected.Failure) << "seed " << one.Seed;
      ASSERT_EQ(order, expected.Order) << "seed " << one.Seed;
      (expected.Failure.empty() ? orders : failures)++;
    }
  // The table gives both outcomes plenty of times.
  EXPECT_GT(orders, 100);
  EXPECT_GT(failures, 20);
}

// The build as it was before formula cells were numbered in a flat table and formulas read
// without names: every name found by TReport::FindCell, cells mapped to their items by a hash
// map, read names sorted by SortReadNames. The builder must give the same entries, in the same
// order, and the same failures.
std::vector<TCell*> PreviousReadCells(TReport& report, std::string_view formula) {
  std::vector<TCell*> cells;
  std::unordered_set<const TCell*> seen;
  const auto add = [&](const std::string& reference) {
    TCell* cell = report.FindCell(reference);
    if (cell && seen.insert(cell).second) cells.push_back(cell);
  };
  engine::TRpParser parser;
  parser.SetText(formula);
  const auto hasCell = [&report](const std::string& reportName, int row, int col) {
    TReport* target = reportName.empty() ? &report : report.FindReport(reportName);
    return target && target->SlotCell(row, col) != nullptr;
  };
  for (char kind = parser.NextToken(); kind != engine::kTokEnd; kind = parser.NextToken()) {
    if (kind != engine::kTokName) continue;
    const std::string name = parser.TokenString();
    if (name.find("@-") != std::string::npos) continue;
    if (name.find(':') == std::string::npos) {
      add(name);
      continue;
    }
    std::vector<std::string> range;
    if (engine::ExpandCellRangeList(name, &range, hasCell))
      for (const std::string& cell : range) add(cell);
  }
  return cells;
}

// The order's text and the failure's message ('' for none) the previous build gave.
std::pair<std::string, std::string> PreviousBuild(const std::vector<TReport*>& reports) {
  std::vector<std::pair<TReport*, TDataCell*>> formulaCells;
  std::unordered_map<const TCell*, int> itemOf;
  for (TReport* report : reports)
    for (int i = 0; i < report->getDataCellCount(); ++i) {
      TDataCell* cell = report->getDataICell(i);
      if (!cell || !cell->CellExp() || cell->CellExp()->Exp.Zz().empty()) continue;
      itemOf.emplace(cell, static_cast<int>(formulaCells.size()));
      formulaCells.emplace_back(report, cell);
    }
  const size_t n = formulaCells.size();
  std::vector<std::string> names(n);
  std::vector<std::vector<std::string>> reads(n);
  std::vector<std::vector<int>> workReads(n);
  for (size_t i = 0; i < n; ++i) {
    auto [report, cell] = formulaCells[i];
    names[i] = cell->GetFullName();
    std::vector<int> items;
    for (const TCell* read : PreviousReadCells(*report, cell->CellExp()->Exp.Zz())) {
      reads[i].push_back(read->GetFullName());
      const auto found = itemOf.find(read);
      items.push_back(found == itemOf.end() ? -1 : found->second);
    }
    SortReadNames(reads[i], &items);
    for (int item : items)
      if (item >= 0) workReads[i].push_back(item);
  }
  TExpCalcSequence sequence;
  try {
    CheckOrderCycles([&names](int i) -> std::string_view { return names[i]; },
                     TReadLists::FromLists(workReads));
  } catch (const core::Exception& e) {
    for (size_t i = 0; i < n; ++i) sequence.AddEntry(names[i], reads[i]);
    return {sequence.SaveToText(), e.message()};
  }
  for (int item : ExchangeSortedOrder(workReads)) sequence.AddEntry(names[item], reads[item]);
  return {sequence.SaveToText(), ""};
}

// A random task of what makes names tricky: cells named like other cells (any case), merged
// cells, header cells (one named like a grid cell, which it shadows), report names in another
// case and of no report, areas within and across reports (backwards too), earlier periods,
// names of no cell. Formulas read any cell, so cycles come up as often as orders.
void FillTangledTask(SequenceTask& task, unsigned seed) {
  std::mt19937 random(seed);
  const int reports = 1 + static_cast<int>(random() % 3), rows = 5, cols = 4;
  const auto pick = [&random](const std::vector<std::string>& from) {
    return from[random() % from.size()];
  };
  const std::vector<std::string> terms{
      "A1",      "b2",     "C3",      "D4",       "A5",        "B1:B3",      "D2:C1",
      "R1->A2",  "r1->B3", "R2->C4",  "R2->A1:B2", "R3->D1",   "R9->A1",     "HX",
      "hx",      "R1->HX", "@-1A2",   "Q99",      "A1:A5",     "R1->C2:C3",  "NULL"};
  std::vector<TDataCell*> cells;
  for (int r = 0; r < reports; ++r) {
    TDataReport& report = task.Add("R" + std::to_string(r + 1), rows, cols);
    for (int row = 0; row < rows; ++row)
      for (int col = 0; col < cols; ++col) {
        if (report.SlotCell(row, col) || random() % 9 == 0) continue;
        const int span = row + 1 < rows && random() % 7 == 0 ? 2 : 1;
        std::string name = core::GetCellNameByRowCol(row, col);
        if (random() % 8 == 0) name = pick({"A1", "a1", "B2", "HX", "c3"});  // a taken name
        cells.push_back(&Data(report, row, col, 'N', name, span));
      }
    for (const char* header : {"HX", "A2"}) {
      if (random() % 2) continue;
      auto cell = TCellFactory().CreateCell("N", {});
      static_cast<TDataCell&>(*cell).SetName(header);
      cells.push_back(&static_cast<TDataCell&>(report.AddHeader(header, std::move(cell), {})));
    }
    report.RebuildIndexes();
  }
  const int density = 1 + static_cast<int>(random() % 3);
  for (TDataCell* cell : cells) {
    if (static_cast<int>(random() % 6) >= density) continue;
    std::string zz = "1";
    const int count = 1 + static_cast<int>(random() % 3);
    for (int t = 0; t < count; ++t) zz += "+" + pick(terms);
    cell->EnsureCellExp().Exp.SetZz(zz);
  }
}

TEST(CalcSequenceBuilder, GivesWhatThePreviousBuildGave) {
  int orders = 0, failures = 0;
  for (unsigned seed = 1; seed <= 400; ++seed) {
    SequenceTask task;
    FillTangledTask(task, seed);
    const auto [text, failure] = PreviousBuild(task.All());
    TExpCalcSequence sequence;
    const std::string message =
        tw::testing::RaisedMessage([&] { TExpSequenceCalclator(task.All()).Build(sequence); });
    ASSERT_EQ(message, failure) << "seed " << seed;
    ASSERT_EQ(sequence.SaveToText(), text) << "seed " << seed;
    for (auto& report : task.Reports)
      for (int i = 0; i < report->getDataCellCount(); ++i) {
        const TDataCell* cell = report->getDataICell(i);
        if (!cell->CellExp()) continue;
        std::vector<std::string> previous;
        for (const TCell* read : PreviousReadCells(*report, cell->CellExp()->Exp.Zz()))
          previous.push_back(read->GetFullName());
        ASSERT_EQ(TExpSequenceCalclator::ReadNamesOf(*report, cell->CellExp()->Exp.Zz()), previous)
            << "seed " << seed << " " << cell->CellExp()->Exp.Zz();
      }
    (failure.empty() ? orders : failures)++;
  }
  EXPECT_GT(orders, 60);
  EXPECT_GT(failures, 60);
}

// The exchange sort over transitive reads, on item numbers.
std::vector<int> PlainExchangeSort(const std::vector<std::vector<int>>& reads) {
  const int n = static_cast<int>(reads.size());
  std::vector<std::vector<bool>> reaches(n, std::vector<bool>(n));
  std::function<void(int, int)> mark = [&](int from, int at) {
    for (int read : reads[at])
      if (!reaches[from][read]) {
        reaches[from][read] = true;
        mark(from, read);
      }
  };
  for (int i = 0; i < n; ++i) mark(i, i);
  std::vector<int> work(n);
  for (int i = 0; i < n; ++i) work[i] = i;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (reaches[work[i]][work[j]]) std::swap(work[i], work[j]);
  return work;
}

TEST(CalcSequenceOrder, MatchesTheExchangeSortOnLargerGraphs) {
  // Shapes: sparse and dense random graphs, long chains read against the collection order,
  // one cell reading many, wide diamonds, chains whose cells also read cells far away, two
  // interleaved chains ending in one common cell, unconnected groups and single cells.
  for (unsigned seed = 1; seed <= 120; ++seed) {
    std::mt19937 random(seed);
    const int n = 20 + static_cast<int>(random() % 180);
    std::vector<int> rank(n);
    for (int i = 0; i < n; ++i) rank[i] = i;
    const int shape = static_cast<int>(seed % 8);
    // Shapes 4 to 6 keep chains against the collection order: cell i reads i + 1 (or i + 2).
    if (shape < 4 || shape == 7) std::shuffle(rank.begin(), rank.end(), random);
    else std::reverse(rank.begin(), rank.end());
    std::vector<std::vector<int>> reads(n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        if (rank[j] >= rank[i]) continue;
        bool edge = false;
        switch (shape) {
          case 0: edge = random() % (n / 4 + 1) == 0; break;
          case 1: edge = random() % 3 == 0; break;
          case 2: edge = rank[j] == rank[i] - 1 || random() % (4 * n) == 0; break;
          case 3: edge = rank[i] % 7 == 0 ? random() % 2 == 0 : random() % n == 0; break;
          case 4: edge = j == i + 1 || random() % (2 * n) == 0; break;
          case 5: edge = (j == i + 2 && random() % 9 != 0) || random() % (4 * n) == 0; break;
          case 6: edge = (j == i + 2 && i + 3 < n) || (j == n - 1 && i >= n - 3); break;
          default: edge = i % 5 < 3 && i % 5 == j % 5 && random() % (n / 8 + 1) == 0;
        }
        if (edge) reads[i].push_back(j);
      }
    ASSERT_EQ(ExchangeSortedOrder(reads), PlainExchangeSort(reads)) << "seed " << seed;
  }
  EXPECT_EQ(ExchangeSortedOrder(std::vector<std::vector<int>>{}), std::vector<int>{});
  // A reads B, collected A, C, B: B takes A's place, A the one B left.
  EXPECT_EQ(ExchangeSortedOrder({{2}, {}, {}}), (std::vector<int>{2, 1, 0}));
}

}  // namespace
}  // namespace tw::model
