#include "engine/calc/order_binding.h"

#include <gtest/gtest.h>

#include <vector>

#include "calc_fixture.h"
#include "formula/calc_provider.h"
#include "model/prop_text.h"

namespace tw::engine {
namespace {

using testing::CalcTest;

// Binding notes, for the entries it can, what a lookup of the entry's name from the entry's
// own report gives; a first change then takes its dependents from the notes.
TEST_F(CalcTest, BindingNotesWhatAnEntrysOwnReportFinds) {
  AddChainOverTwoReports();
  auto& r1 = *Host.Reports[0];
  auto& r2 = *Host.Reports[1];
  auto header = std::make_unique<model::TDataCell>();
  header->SetName("H1");
  r1.AddHeader("E1", std::move(header), {0, 0, 10, 10});  // shadows the grid's E1
  Cell(r1, "E1");
  // Report names in other cases, a cell name holding another report's name, names of no
  // cell, of no report and without a report, a header.
  Host.Sequence.LoadFromText(
      "R1->B1=R1->A1\r\nr1->C1=R1->B1\r\nR2->D1=R1->A1\r\nR1->R2->D1=\r\nR1->F9=\r\n"
      "NONE->A1=\r\nB1=\r\nR1->E1=\r\nR1->X99=");
  BindCalcOrder(Host.Sequence, [this](const std::string& name) { return Host.FindReport(name); });
  int noted = 0;
  for (int i = 0; i < Host.Sequence.Count(); ++i) {
    const model::TExpCell& entry = *Host.Sequence.Get(i);
    std::string reportName, cellName;
    model::SplitCellReference(std::string(entry.Name), reportName, cellName);
    model::TReport* report = Host.FindReport(reportName);
    EXPECT_EQ(entry.Cell, report ? report->FindDataCell(cellName) : nullptr) << entry.Name.View();
    const model::TExpCell::TFound& found = entry.Found;
    if (!found.From) continue;
    ++noted;
    model::TReport& from = *const_cast<model::TReport*>(found.From);
    EXPECT_EQ(found.At, CellBindingGeneration()) << entry.Name.View();
    model::TDataCell* cell = from.FindDataCell(std::string(entry.Name));
    EXPECT_EQ(found.Cell, cell) << entry.Name.View();
    EXPECT_EQ(found.Owner, cell ? from.FindReport(reportName) : nullptr) << entry.Name.View();
  }
  EXPECT_EQ(noted, 6);

  // Planning lists every entry's cell in order, bound or not, planned in its report or not.
  std::vector<model::TDataCell*> cells{&Cell(r1, "A1")};
  PrepareCalcPlans(Host.Sequence, &cells);
  ASSERT_EQ(cells.size(), static_cast<size_t>(Host.Sequence.Count()));
  for (int i = 0; i < Host.Sequence.Count(); ++i)
    EXPECT_EQ(cells[i], Host.Sequence.Get(i)->Cell) << Host.Sequence.Get(i)->Name.View();
  Cell(r1, "A1").SetValue("3");
  r1.GetExpMgr()->RecalcDependents("A1");
  EXPECT_EQ(Value(r1, "B1"), "4.00");
  EXPECT_EQ(Value(r1, "C1"), "8.00");
  EXPECT_EQ(Value(r2, "D1"), "5.00");  // (other reports read as empty here)
}

}  // namespace
}  // namespace tw::engine
