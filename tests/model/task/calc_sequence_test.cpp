/*
 * Checks the order in which a task's formula cells are calculated. A sequence holds entries in
 * calculating order, each with the names it reads, and can be saved as text, loaded again and
 * searched for dependents. The builder fills one from the formulas of several reports, so that a
 * cell comes after what it reads, and raises a message with the path walked when cells form a
 * cycle. The last test compares the builder with a simple reference on random tasks.
 */
#include "model/task/calc_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "core/cell_code.h"
#include "core/exception.h"
#include "model/cell.h"
#include "model/report/data_report.h"
#include "model/report/report_host.h"
#include "model/report/sample_report.h"
#include "model/task/calc_sequence_builder.h"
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
    // References handed out earlier stay valid when the vector grows, since it moves the owning
    // pointers and not the reports.
    return *Reports.back();
  }
  // A number cell at an A1 name; with a formula text when given.
  TDataCell& Cell(TDataReport& report, const std::string& name, const std::string& zz = "") {
    int row = 0, col = 0;
    core::GetRowColByCellName(name, &row, &col);
    // A cell that already exists is reused, so a second call can give it a formula.
    TDataCell* cell = report.FindDataCell(name);
    if (!cell) cell = &Data(report, row, col, 'N', name);
    if (!zz.empty()) cell->EnsureCellExp().Exp.Zz = zz;
    report.RebuildIndexes();
    return *cell;
  }
  std::vector<TReport*> All() {
    std::vector<TReport*> all;
    for (auto& report : Reports) all.push_back(report.get());
    return all;
  }
  // Names in calculating order; an exception raised by Build for a cycle passes through to the
  // caller.
  std::vector<std::string> Order() {
    TExpCalcSequence sequence;
    TExpSequenceCalclator(All()).Build(sequence);
    std::vector<std::string> names;
    for (int i = 0; i < sequence.Count(); ++i) names.push_back(sequence.Get(i)->Name);
    return names;
  }

  // Declared before Reports, so the host outlives the reports that point to it.
  testing::FakeHost Host;
  std::vector<std::unique_ptr<TDataReport>> Reports;
};

TEST(CalcSequence, TextFormRoundTripsAndFindsWithoutCase) {
  TExpCalcSequence sequence;
  sequence.AddEntry("R1->B1", {});
  // The reads are passed as C1, B1 and saved as B1, C1: they are kept sorted, whatever order they
  // were given in.
  sequence.AddEntry("R1->A1", {"R1->C1", "R1->B1"});
  const std::string text = sequence.SaveToText();
  EXPECT_EQ(text, "R1->B1=\r\nR1->A1=R1->B1,R1->C1");

  TExpCalcSequence read;
  read.LoadFromText(text);
  EXPECT_EQ(read.SaveToText(), text);
  ASSERT_EQ(read.Count(), 2);
  // Positions count from 0, so the second line is 1.
  EXPECT_EQ(read.Find("r1->a1")->Position, 1);
  EXPECT_TRUE(read.Find("R1->A1")->Reads("r1->c1"));
  EXPECT_FALSE(read.Find("R1->A1")->Reads("R1->D1"));
  EXPECT_EQ(read.IndexOfName("R1->B1"), 0);
  EXPECT_EQ(read.IndexOfName("R1->Z9"), -1);
  EXPECT_EQ(read.Find("R1->Z9"), nullptr);
}

TEST(CalcSequence, DependentsAreCollectedOnceAndSortedByPosition) {
  TExpCalcSequence sequence;
  // From A1 the walk reaches B1 and X1 directly and C1 through B1. X1 also reads C1 but is listed
  // once; D1 reads E1 alone and stays out.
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
  // The start cell itself is listed, because it reads B1. It comes last although its position is
  // 0, so a caller that needs calculating order has to use SortByPosition.
  EXPECT_EQ(dependents, (std::vector<std::string>{"R->B1", "R->A1"}));
}

TEST(CalcSequenceBuilder, CellsComeAfterWhatTheyReadAcrossReports) {
  SequenceTask task;
  TDataReport& r1 = task.Add("R1");
  TDataReport& r2 = task.Add("R2");
  task.Cell(r1, "A1", "B1+1");
  task.Cell(r1, "B1", "2");
  task.Cell(r1, "C1", "R2->A1*2");
  task.Cell(r2, "A1", "R1->A1+@-1A1");  // an earlier period is no dependency
  // C1 of R1 waits for A1 of R2, that one for A1 of R1, and that one for B1, so the order passes
  // from R1 to R2 and back.
  EXPECT_EQ(task.Order(), (std::vector<std::string>{"R1->B1", "R1->A1", "R2->A1", "R1->C1"}));
}

TEST(CalcSequenceBuilder, RangesAndStoredLines) {
  SequenceTask task;
  TDataReport& r = task.Add("R");
  for (const char* name : {"A1", "A2", "A3"}) task.Cell(r, name);
  // NULL and Q77 name no cell of the report and add no read. A1 to A3 have no formula, so they
  // appear as reads but get no lines of their own.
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
  // The walk starts at A1, but B1 is the first cell found to read itself: C1 finishes first with
  // A1 and B1 in its closure, then B1 takes these over and meets its own name.
  EXPECT_EQ(tw::testing::RaisedMessage([&] { TExpSequenceCalclator(task.All()).Build(sequence); }),
            "R->B1公式出现循环引用:R->A1 R->B1 R->C1 R->A1");
  // The entries are still in the sequence after the exception.
  EXPECT_EQ(sequence.Count(), 3);

  SequenceTask self;
  TDataReport& s = self.Add("S");
  self.Cell(s, "A1", "A1+1");
  EXPECT_EQ(tw::testing::RaisedMessage([&] { self.Order(); }), "S->A1公式出现循环引用:S->A1 S->A1");
}

// The closure of every formula cell by repeated visits, as a plain reference: the first cell
// whose closure holds itself, and the visits made on the way.
std::string ReferenceCycle(const std::vector<std::vector<int>>& reads) {
  const int n = static_cast<int>(reads.size());
  std::vector<std::set<int>> list(n);
  // Starts as the direct reads and is replaced by the full closure once the item's visit is
  // finished.
  for (int i = 0; i < n; ++i) list[i] = std::set<int>(reads[i].begin(), reads[i].end());
  std::vector<bool> visited(n);
  std::vector<int> path;
  std::string failure;
  std::function<void(int)> visit = [&](int item) {
    // Added before the visited check, so a repeated visit shows in the path too, as the closing A1
    // does in "A1 B1 C1 A1".
    path.push_back(item);
    if (visited[item] || !failure.empty()) return;
    visited[item] = true;
    std::set<int> next;
    for (int read : reads[item]) {
      next.insert(read);
      visit(read);
      if (!failure.empty()) return;
      // For an item whose visit is still open this adds just its direct reads, which decides the
      // cell that is named as the cycle's.
      next.insert(list[read].begin(), list[read].end());
    }
    if (next.count(item)) {
      failure = std::to_string(item) + ":";
      for (int p : path) failure += " " + std::to_string(p);
      return;
    }
    list[item] = next;
  };
  for (int i = 0; i < n && failure.empty(); ++i) {
    // The path begins anew for each start, while visited and the closures carry over.
    path.clear();
    visit(i);
  }
  return failure;
}

TEST(CalcSequenceBuilder, AgreesWithClosureOnRandomTasks) {
  // The fixed seed makes every run test the same tasks.
  std::mt19937 random(7);
  for (int round = 0; round < 150; ++round) {
    const int n = 2 + static_cast<int>(random() % 9);
    // In the other rounds a cell reads higher-numbered cells alone, so no cycle can arise.
    const bool allowCycles = round % 3 == 0;
    std::vector<std::vector<int>> reads(n);
    SequenceTask task;
    TDataReport& r = task.Add("R", n, 1);
    for (int i = 0; i < n; ++i) {
      // The leading "0" gives a cell without reads a formula as well, so it too takes a place in
      // the order.
      std::string zz = "0";
      for (int j = 0; j < n; ++j) {
        if (random() % 4 != 0 || (!allowCycles && j <= i)) continue;
        reads[i].push_back(j);
        zz += "+A" + std::to_string(j + 1);
      }
      task.Cell(r, "A" + std::to_string(i + 1), zz);
    }
    // Names sort as texts: A10 before A2. The reference visits reads in the same order.
    for (auto& list : reads)
      std::sort(list.begin(), list.end(), [](int a, int b) {
        return "R->A" + std::to_string(a + 1) < "R->A" + std::to_string(b + 1);
      });
    std::string expected = ReferenceCycle(reads);
    std::string message;
    std::vector<std::string> order;
    try {
      order = task.Order();
    } catch (const core::Exception& e) {
      message = e.message();
    }
    if (expected.empty()) {
      ASSERT_EQ(message, "") << round;
      std::map<std::string, int> position;
      for (size_t i = 0; i < order.size(); ++i) position[order[i]] = static_cast<int>(i);
      for (int i = 0; i < n; ++i)
        for (int j : reads[i])
          EXPECT_LT(position["R->A" + std::to_string(j + 1)],
                    position["R->A" + std::to_string(i + 1)]);
    } else {
      std::string got = message.substr(0, message.find("公式"));
      std::string path = message.substr(message.find(':') + 1);
      // Turns the message into the reference's form: "R->A3" loses its first four characters, and
      // 3 becomes index 2.
      std::string translated = std::to_string(std::stoi(got.substr(4)) - 1) + ":";
      size_t start = 0;
      while (start < path.size()) {
        size_t end = path.find(' ', start);
        if (end == std::string::npos) end = path.size();
        translated += " " + std::to_string(std::stoi(path.substr(start + 4, end - start - 4)) - 1);
        start = end + 1;
      }
      EXPECT_EQ(translated, expected) << round;
    }
  }
}

}  // namespace
}  // namespace tw::model
