// A report's formulas run from its calculation plan store exactly the texts that evaluating
// their compiled texts stores, and the plan follows changed formulas, replaced cells and
// recording as evaluating by text does.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/calc/calc_fixture.h"
#include "engine/calc/calc_plan.h"
#include "engine/calc/exp_calc_provider.h"
#include "formula/data_rec.h"
#include "model/fixed_cells.h"

namespace tw::engine {
namespace {

using testing::CalcTest;

struct TFormulaCase {
  const char* cell;
  const char* formula;
  char type;
};

// Inputs in A..C (numbers of 2 and 0 decimals, integers, texts, logicals), formulas in D..F.
constexpr TFormulaCase kFormulas[] = {
    {"D1", "SUM(A1:A4)", 'N'},
    {"D2", "IF(D1>100,ROUND(D1*0.17,2),0.0)", 'N'},
    {"D3", "ROUND(D2+A2/3,2)", 'N'},
    {"D4", "IF(B1>A1,B1,IF(A1=NULL,-1.5,A1/7))", 'N'},
    {"D5", "D4*1000000000000+A3", 'N'},
    {"E1", "IF(C1,A1,A2)", 'I'},
    {"E2", "A1>B1", 'L'},
    {"E3", "IF(C2=\"x\",\"yes\",C2)", 'C'},
    {"E4", "MAX(A1:A4)-MIN(B1,B2)", 'N'},
    {"E5", "ABS(-(A1-B2))/3", 'N'},
    {"F1", "IF(A1>0,IF(B1>0,1,2),IF(B1>0,3,4))+IF(C1,10,20)", 'I'},
    {"F2", "B3", 'N'},
    {"F3", "A1/B2", 'N'},
};

class CalcPlanTest : public CalcTest {
 protected:
  model::TDataReport& MakeReport(const std::string& name) {
    auto& r = AddReport(name);
    for (const char* input : {"A1", "A2", "A3", "A4", "B1", "B2"}) Cell(r, input, 'N');
    Cell(r, "B3", 'N').SetDecLen(0);
    Cell(r, "C1", 'L');
    Cell(r, "C2", 'C');
    for (const TFormulaCase& f : kFormulas) Formula(r, f.cell, f.formula, f.type);
    return r;
  }
  static void SetInputs(model::TReport& r, std::mt19937& random) {
    static const char* kNumbers[] = {"", "0", "12.34", "-0.5", "150", "1000000", "2.675",
                                     "0.01", "-99.99", "33.33"};
    for (const char* input : {"A1", "A2", "A3", "A4", "B1", "B2", "B3"})
      r.FindDataCell(input)->SetValue(kNumbers[random() % 10]);
    r.FindDataCell("C1")->SetValue(random() % 3 == 0 ? "" : random() % 2 ? "T" : "F");
    r.FindDataCell("C2")->SetValue(random() % 2 ? "x" : "abc");
  }
  // The formula cells as evaluating their texts calculates them.
  static void CalcByText(model::TReport& r) {
    TReportExpMgr& mgr = Mgr(r);
    for (const TFormulaCase& f : kFormulas) {
      model::TDataCell& cell = *r.FindDataCell(f.cell);
      ASSERT_TRUE(mgr.IsCellExpEnabled(cell));
      TDataRec value;
      mgr.CalcExpValue(cell.CellExp()->Exp.Hz(), &value, cell.CellExp()->KeptExp());
      mgr.WriteValue(cell, value);
    }
  }
  static void CalcPlanned(model::TReport& r) {
    for (const TFormulaCase& f : kFormulas) Mgr(r).CalcCell(*r.FindDataCell(f.cell));
  }
  // Rounds of the same random inputs into both reports, calculated from the plan and by text;
  // changing: each round both reports' cells take the formulas of the cells a round further
  // on (the last round of a multiple of the formulas' count gives each its own back).
  void CompareRounds(model::TReport& planned, model::TReport& byText, int rounds, bool changing) {
    std::mt19937 random(3);
    const size_t count = std::size(kFormulas);
    for (int round = 0; round < rounds; ++round) {
      for (size_t i = 0; changing && i < count; ++i) {
        const std::string zz = kFormulas[(i + static_cast<size_t>(round) + 1) % count].formula;
        for (model::TReport* r : {&planned, &byText})
          r->FindDataCell(kFormulas[i].cell)->CellExp()->Exp = {zz, Compile(*r, zz)};
      }
      std::mt19937 same = random;
      SetInputs(planned, random);
      SetInputs(byText, same);
      CalcPlanned(planned);
      CalcByText(byText);
      for (const TFormulaCase& f : kFormulas)
        ASSERT_EQ(Value(planned, f.cell), Value(byText, f.cell)) << f.formula << " round " << round;
    }
  }
  static int PlannedCount(model::TReport& r) {
    int count = 0;
    for (const TFormulaCase& f : kFormulas) {
      const model::TDataCell& cell = *r.FindDataCell(f.cell);
      count += Mgr(r).Plan()->Find(cell, cell.CellExp()->Exp.Hz()) ? 1 : 0;
    }
    return count;
  }
};

TEST_F(CalcPlanTest, PlannedFormulasStoreWhatTheirTextsStore) {
  auto& planned = MakeReport("P");
  auto& byText = MakeReport("Q");
  BuildOrder();
  PrepareCalcPlans(Host.Sequence);  // both reports planned in one walk of the order
  EXPECT_EQ(PlannedCount(planned), static_cast<int>(std::size(kFormulas)));
  CompareRounds(planned, byText, 400, false);
  EXPECT_EQ(PlannedCount(planned), static_cast<int>(std::size(kFormulas)));
  // Every formula changed each round: each is planned again each time and the plan's room is
  // filled anew now and then.
  CompareRounds(planned, byText, 25 * static_cast<int>(std::size(kFormulas)), true);
  EXPECT_EQ(PlannedCount(planned), static_cast<int>(std::size(kFormulas)));
}

TEST_F(CalcPlanTest, PlannedReadsKeepTheNamesTheyAreReadByOnceUnbound) {
  auto& r = MakeReport("P");
  BuildOrder();
  PrepareCalcPlans(Host.Sequence);
  size_t names = 0;
  for (const TFormulaCase& f : kFormulas) {
    const model::TDataCell& cell = *r.FindDataCell(f.cell);
    const std::string_view hz = cell.CellExp()->Exp.Hz();
    const TCalcPlan::TBlock* block = Mgr(r).Plan()->Find(cell, hz);
    ASSERT_NE(block, nullptr) << f.formula;
    TPlannedCode code;
    TPlannedExp exp;
    ASSERT_TRUE(PlanExp(hz, Mgr(r).Provider(), code, &exp)) << f.formula;
    const TPlanView view = Mgr(r).Plan()->View(*block);
    ASSERT_EQ(block->ReadCount, code.Names.size()) << f.formula;
    for (size_t i = 0; i < code.Names.size(); ++i, ++names)
      EXPECT_EQ(view.Names[i], code.Names[i]) << f.formula << " read " << i;
  }
  EXPECT_GT(names, std::size(kFormulas));
}

TEST_F(CalcPlanTest, PlanFollowsFormulasCellsAndRecording) {
  auto& r = AddReport("R1");
  Cell(r, "A1").SetValue("2");
  Cell(r, "A2").SetValue("5");
  model::TDataCell& b1 = Formula(r, "B1", "A1*3+SUM(A1:A3)");
  BuildOrder();
  Mgr(r).PrepareCalcPlan();
  Mgr(r).CalcCell(b1);
  EXPECT_EQ(b1.GetValue(), "13.00");

  // A changed formula is planned anew.
  b1.CellExp()->Exp = {"A1*4", Compile(r, "A1*4")};
  Mgr(r).CalcCell(b1);
  EXPECT_EQ(b1.GetValue(), "8.00");
  EXPECT_NE(Mgr(r).Plan()->Find(b1, b1.CellExp()->Exp.Hz()), nullptr);

  // A replaced cell and a cell placed into the area are read anew.
  b1.CellExp()->Exp = {"A1*3+SUM(A1:A3)", Compile(r, "A1*3+SUM(A1:A3)")};
  ReplaceCell(r, 0, 0, "A1", "10");
  Cell(r, "A3").SetValue("1");
  Mgr(r).CalcCell(b1);
  EXPECT_EQ(b1.GetValue(), "46.00");

  // Recording lists every name read: such reads are not bound, the text is evaluated.
  Mgr(r).Provider().SetRecording(true);
  Mgr(r).CalcCell(b1);
  EXPECT_EQ(b1.GetValue(), "46.00");
  EXPECT_EQ(Mgr(r).Provider().GetRecordedCount(), 3);
  EXPECT_EQ(Mgr(r).Plan()->Find(b1, b1.CellExp()->Exp.Hz()), nullptr);
}

TEST_F(CalcPlanTest, PlannedFormulasWhoseInfixBecomesSelfOrEmptyAreLeftAlone) {
  auto& r = AddReport("R1");
  Cell(r, "A1").SetValue("2");
  model::TDataCell& b1 = Formula(r, "B1", "A1*3");
  BuildOrder();
  Mgr(r).PrepareCalcPlan();
  Mgr(r).CalcCell(b1);
  ASSERT_EQ(b1.GetValue(), "6.00");
  // The compiled text stays one the plan could run: only the new infix leaves the cell alone.
  const std::string hz = Compile(r, "A1*5");
  for (const char* zz : {"self()", "SELF()", ""}) {
    b1.CellExp()->Exp = {zz, hz};
    b1.SetValue("7");
    Mgr(r).CalcCell(b1);
    Mgr(r).CalcCell(b1);
    EXPECT_EQ(b1.GetValue(), "7.00") << zz;
    b1.CellExp()->Exp = {"A1*3", Compile(r, "A1*3")};
    Mgr(r).CalcCell(b1);
    EXPECT_EQ(b1.GetValue(), "6.00") << zz;
  }
}

TEST_F(CalcPlanTest, ReadsBindTheCellsTheirNamesFind) {
  struct TReadCase {
    const char* cell;
    const char* formula;
    bool planned;  // false: a read finds no data cell, the text is evaluated
  };
  // Names in another case and with the report's own prefix, a data header named like a grid
  // cell in another case (found first), a caption header over a data cell's name, an area
  // over the shadowed names.
  constexpr TReadCase kReads[] = {
      {"B1", "a1*3+R1->a1+r1->A1", true},
      {"B2", "A2+1", true},
      {"B3", "a2*2", true},
      {"B4", "A3+0", false},
      {"B5", "SUM(A1:A2)", true},
      {"C1", "MAX(a1:a3)+C2", false},
      {"C3", "C2*2", true},
  };
  auto& r = AddReport("R1");
  Cell(r, "A1").SetValue("2");
  Cell(r, "A2").SetValue("5");
  Cell(r, "A3").SetValue("7");
  Cell(r, "C2").SetValue("1");
  const auto dataHeader = [&r](const std::string& name, const std::string& value, int top) {
    auto header = std::make_unique<model::TDataCell>();
    header->SetDataType('N');
    header->SetDataLen(20);
    header->SetDecLen(2);
    header->SetName(name);
    header->SetValue(value);
    r.AddHeader(name, std::move(header), {0, top, 10, top + 10});
  };
  dataHeader("a2", "100", 0);
  r.AddHeader("A3", std::make_unique<model::TFixCell>(), {0, 20, 10, 30});
  for (const TReadCase& read : kReads) Formula(r, read.cell, read.formula);
  auto& byText = AddReport("Q");  // evaluated by text: holds the values to compare

  const auto expectSame = [&](const char* stage) {
    TReportExpMgr& mgr = Mgr(r);
    for (const TReadCase& read : kReads) {
      model::TDataCell& cell = *r.FindDataCell(read.cell);
      mgr.CalcCell(cell);
      TDataRec value;
      mgr.CalcExpValue(cell.CellExp()->Exp.Hz(), &value, cell.CellExp()->KeptExp());
      model::TDataCell& expected = Cell(byText, read.cell);
      Mgr(byText).WriteValue(expected, value);
      EXPECT_EQ(cell.GetValue(), expected.GetValue()) << read.formula << " " << stage;
    }
  };
  BuildOrder();
  PrepareCalcPlans(Host.Sequence);
  for (const TReadCase& read : kReads) {
    const model::TDataCell& cell = *r.FindDataCell(read.cell);
    EXPECT_EQ(Mgr(r).Plan()->Find(cell, cell.CellExp()->Exp.Hz()) != nullptr, read.planned)
        << read.formula;
  }
  expectSame("planned");
  EXPECT_EQ(Value(r, "B3"), "200.00");  // the header, not the grid's A2

  // A header added after planning shadows a grid name the plan bound: read by name.
  dataHeader("A1", "1000", 40);
  expectSame("after a header");
  EXPECT_EQ(Value(r, "B1"), "5000.00");
  // A replaced cell is read anew.
  ReplaceCell(r, 1, 2, "C2", "4");
  expectSame("after a replaced cell");
  EXPECT_EQ(Value(r, "C3"), "8.00");
}

TEST_F(CalcPlanTest, AreasBindTheCellsTheirNamesFind) {
  struct TAreaCase {
    const char* cell;
    const char* formula;
    bool planned;  // false: a read is not bound, the text is evaluated
  };
  // Cells named after other places (the name's place is read), two cells of one name (read
  // once), a cell over two rows (read once), an area of more than 32 cells with repeated names,
  // an area backwards, another report's area (read by name through the task, which has no
  // context here) and an area of two reports (the evaluator's error).
  constexpr TAreaCase kAreas[] = {
      {"F1", "SUM(B1:B4)", true},
      {"F2", "SUM(C1:C3)", true},
      {"F3", "SUM(D1:D4)+MAX(D4:D1)", true},
      {"F4", "SUM(A1:E10)", true},
      {"F5", "SUM(R2->A1:R2->A3)", false},
      {"F6", "SUM(R1->A1:R2->A3)", false},
  };
  auto& r = AddReport("R1");
  for (int row = 1; row <= 10; ++row) Cell(r, "A" + std::to_string(row)).SetValue(std::to_string(row));
  Cell(r, "B1").SetValue("1");
  ReplaceCell(r, 1, 1, "B4", "20");  // at B2, named as B4
  ReplaceCell(r, 2, 1, "b1", "300");  // at B3, named as B1 in another case
  Cell(r, "B4").SetValue("4000");
  ReplaceCell(r, 0, 2, "C9", "1");  // C1 and C2 both named C9: C2 is not read
  ReplaceCell(r, 1, 2, "C9", "20");
  Cell(r, "C3").SetValue("300");
  Cell(r, "C9").SetValue("5000");
  auto& tall = static_cast<model::TDataCell&>(r.PlaceNewCell("N", 0, 3, 2, 1));  // D1:D2
  tall.SetDataType('N');
  tall.SetName("D1");
  tall.SetValue("5");
  Cell(r, "D3").SetValue("60");
  Cell(r, "D4").SetValue("0.5");
  for (int row = 5; row <= 10; ++row) ReplaceCell(r, row - 1, 4, "A" + std::to_string(row % 3 + 1), "9");
  auto& other = AddReport("R2");
  Cell(other, "A1").SetValue("7");
  for (const TAreaCase& area : kAreas) Formula(r, area.cell, area.formula);
  auto& byText = AddReport("Q");

  BuildOrder();
  PrepareCalcPlans(Host.Sequence);  // the two reports' area is left to the evaluator
  TReportExpMgr& mgr = Mgr(r);
  for (const TAreaCase& area : kAreas) {
    model::TDataCell& cell = *r.FindDataCell(area.cell);
    EXPECT_EQ(mgr.Plan()->Find(cell, cell.CellExp()->Exp.Hz()) != nullptr, area.planned)
        << area.formula;
    if (!area.planned) continue;
    mgr.CalcCell(cell);
    TDataRec value;
    mgr.CalcExpValue(cell.CellExp()->Exp.Hz(), &value, cell.CellExp()->KeptExp());
    model::TDataCell& expected = Cell(byText, area.cell);
    Mgr(byText).WriteValue(expected, value);
    EXPECT_EQ(cell.GetValue(), expected.GetValue()) << area.formula;
  }
  // Names read by their places: B1, B4 (the cell at B4, listed once) and b1 (the cell at B1).
  EXPECT_EQ(Value(r, "F1"), "4002.00");
  EXPECT_EQ(Value(r, "F2"), "5300.00");
  EXPECT_EQ(Value(r, "F3"), "125.50");
}

}  // namespace
}  // namespace tw::engine
