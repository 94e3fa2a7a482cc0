// Reports built in code: grid, merges, headers, lookups, notices, values and the total row of
// a variable-length report.
#include "model/report/report.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/cell_code.h"
#include "core/exception.h"
#include "core/listeners.h"
#include "core/string_map.h"
#include "model/fixed_cells.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "model/report/sample_report.h"
#include "support/random_pick.h"

namespace tw::model {
namespace {

using testing::Caption;
using testing::Data;
using testing::FakeHost;
using testing::MakeBalanceSheet;

// The sheet holds two merges used here: A4:A5, which begins at row 3, column 0, and C5:D5, which
// begins at row 4, column 2. A lookup by name finds the merged cell from any slot it covers, while
// the origin calls answer for its top-left slot alone, so (4, 0) gives null although A5 is
// covered.
TEST(ReportTest, MergedAreasResolveToOneCell) {
  auto report = MakeBalanceSheet();
  TCell* merged = report->FindCell("A5");
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged, report->FindCell("A4"));
  EXPECT_EQ(report->GetOriginCell(3, 0), merged);
  EXPECT_EQ(report->GetOriginCell(4, 0), nullptr);
  EXPECT_TRUE(report->IsCellOrigin(4, 2));
  EXPECT_FALSE(report->IsCellOrigin(4, 3));
  EXPECT_EQ(report->FindCell("D5"), report->FindCell("C5"));
  EXPECT_EQ(report->FindCell("E1"), report->FindCell("A1"));
  // Column F and row 7 lie past the 6 by 5 grid, and "1A" is no cell name; all three give null
  // instead of raising.
  EXPECT_EQ(report->FindCell("F1"), nullptr);
  EXPECT_EQ(report->FindCell("A7"), nullptr);
  EXPECT_EQ(report->FindCell("1A"), nullptr);
}

// A header may carry the name of a grid cell. FindCell then gives the header, whatever the case of
// the name, and the flag of FindHeaderOrGridCell chooses which of the two is wanted.
TEST(ReportTest, HeadersComeBeforeGridNamesAndOtherReportsGoThroughTheHost) {
  auto report = MakeBalanceSheet();
  auto shadow = std::make_unique<TFixCell>();
  // The plain pointer is taken before the move, since AddHeader takes over the cell and leaves the
  // unique_ptr empty.
  TFixCell* header = shadow.get();
  report->AddHeader("B3", std::move(shadow), {0, 0, 10, 10});
  EXPECT_EQ(report->FindCell("b3"), header);
  EXPECT_EQ(report->FindHeaderOrGridCell("B3", false), report->SlotCell(2, 1));
  EXPECT_EQ(report->FindHeaderOrGridCell("B3", true), header);

  FakeHost host;
  auto other = MakeBalanceSheet();
  other->Name = "R2";
  host.Reports["R2"] = other.get();
  report->SetHost(&host);
  EXPECT_EQ(report->FindCell("R2->C3"), other->FindCell("C3"));
  EXPECT_EQ(report->FindCell("R9->C3"), nullptr);
  // The host's map holds just R2, so a reference with the report's own name, R1, has to resolve
  // without the host.
  EXPECT_EQ(report->FindCell("R1->C3"), report->FindCell("C3"));
  // The host is declared after the report and so is destroyed first; detaching it keeps the report
  // from holding a dead pointer.
  report->SetHost(nullptr);
}

// A class derived from TDataCell must be found as a data cell too, so the lookup may not compare
// for the exact class. The header "c4" also hides the grid's own C4 here.
TEST(ReportTest, FindDataCellGivesDataCellsOfEveryClassAndNothingElse) {
  struct TNotedCell : TDataCell {};
  auto report = MakeBalanceSheet();
  auto noted = std::make_unique<TNotedCell>();
  TNotedCell* header = noted.get();
  report->AddHeader("c4", std::move(noted), {0, 0, 10, 10});
  EXPECT_EQ(report->FindDataCell("C4"), header);
  ASSERT_NE(report->FindDataCell("c3"), nullptr);
  EXPECT_EQ(report->FindDataCell("c3"), report->FindCell("C3"));
  // An empty report name before the arrow means the report itself.
  EXPECT_EQ(report->FindDataCell("->C3"), report->FindCell("C3"));
  EXPECT_EQ(report->FindDataCell("A1"), nullptr);  // a caption
  EXPECT_EQ(report->FindDataCell("F9"), nullptr);
}

// The ten data cells are C3, D3, E3, C4, D4, E4, the merged C5:D5 counted once, E5, C6 and D6.
// They are indexed in the order placed, so D3 has index 1 and index 10 is just past the end.
TEST(ReportTest, DataCellsAndFieldIndex) {
  auto report = MakeBalanceSheet();
  ASSERT_EQ(report->getDataCellCount(), 10);
  EXPECT_EQ(report->getDataICell(0)->GetName(), "C3");
  // The field index ignores case and leads to the merged cell, which D5 reaches as well.
  EXPECT_EQ(report->FindCellByDbFieldName("c5"), report->FindCell("D5"));
  EXPECT_EQ(report->IndexOfDataCell(report->FindCell("D3")), 1);
  EXPECT_EQ(report->getDataICell(10), nullptr);
  // Ten data cells and fourteen captions; the headers TOP and FOOT are not counted.
  EXPECT_EQ(report->GetCellCount(), 24);
}

TEST(ReportTest, CellListsKeepNoSpareRoomOnceIndexesAreRebuilt) {
  // Cells placed one by one (as a reader or builder does), some of them over a reserve.
  for (const auto& [placed, reserved] : {std::pair{300, 0}, std::pair{37, 512}}) {
    // The first case grows its list with no reserve, the second reserves 512 for 37 cells; both
    // can leave capacity above size until the indexes are rebuilt.
    TDataReport report;
    report.SetSize(placed, 1);
    report.ReserveCells(static_cast<size_t>(reserved));
    for (int row = 0; row < placed; ++row) report.PlaceNewCell("N", row, 0);
    report.RebuildIndexes();
    ASSERT_EQ(report.getDataCellCount(), placed);
    EXPECT_EQ(report.DataCells().capacity(), report.DataCells().size()) << placed;
  }
}

// Besides its cells (which come from their own pool), a report's grid, lists and field-name
// index take a few pointers' room per data cell, measured as the heap in use.
TEST(ReportTest, ListsAndIndexesTakeAFewPointersPerDataCell) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the heap in use is the address checker's own";
#endif
  constexpr int kRows = 20000;
  // The heap's chunks in use and the large blocks it maps apart.
  const auto inUse = [] {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
  };
  // Read before the report exists, so the difference covers the report and all it allocates from
  // the heap.
  const size_t before = inUse();
  TDataReport report;
  report.SetSize(kRows, 1);
  for (int row = 0; row < kRows; ++row)
    static_cast<TDataCell&>(report.PlaceNewCell("N", row, 0))
        .SetNameAndFieldName(core::GetCellNameByRowCol(row, 0));
  // The lists give up their spare room here, so measuring before this call would count growth
  // slack as well.
  report.RebuildIndexes();
  const double perCell = static_cast<double>(inUse() - before) / kRows;
  // 40 bytes are five pointers of 8 bytes, or at most 800000 bytes for the 20000 rows.
  EXPECT_LE(perCell, 40.0);
  EXPECT_EQ(report.FindCellByDbFieldName("a20000"), report.FindCell("A20000"));
}

// Cutting to 4 rows keeps rows 0 to 3. A4:A5 begins in row 3 and survives, shortened, while C5:D5
// begins in row 4 and goes, along with its entry in the field index.
TEST(ReportTest, CuttingRowsFreesCellsBeginningThereButKeepsMergesFromAbove) {
  auto report = MakeBalanceSheet();
  TCell* merged = report->FindCell("A4");
  report->SetRowCount(4);
  EXPECT_EQ(report->RowCount(), 4);
  EXPECT_EQ(report->FindCell("A4"), merged);
  EXPECT_EQ(report->FindCell("C5"), nullptr);
  EXPECT_EQ(report->FindCellByDbFieldName("C5"), nullptr);
  // C3, D3, E3, C4, D4 and E4 remain.
  EXPECT_EQ(report->getDataCellCount(), 6);
  // Each remaining data cell begins in column C or later, so none is left. The title A1:E1 begins
  // in column A and stays.
  report->SetColCount(2);
  EXPECT_EQ(report->getDataCellCount(), 0);
  EXPECT_EQ(report->FindCell("A1")->GetDisplayText(), "资产负债表");
  // Growing again adds empty rows and does not bring the cut cells back; the drawing's row count
  // follows the grid's.
  report->SetRowCount(8);
  EXPECT_EQ(report->FindCell("A8"), nullptr);
  EXPECT_EQ(report->GetDraw().getRowCount(), 8);
}

TEST(ReportTest, PlacingOverCellsReplacesThemAndOutsideRaises) {
  auto report = MakeBalanceSheet();
  // The new cell covers C4:D4, so both old cells go. The field index drops D4 at once, without
  // RebuildIndexes being called.
  Data(*report, 3, 2, 'I', "X", 1, 2);
  EXPECT_EQ(report->FindCell("D4"), report->FindCell("C4"));
  EXPECT_EQ(report->FindCellByDbFieldName("D4"), nullptr);
  // Row 5 is the last one, so a span of two rows would reach past the grid.
  EXPECT_THROW(Data(*report, 5, 4, 'N', "Y", 2, 1), core::Exception);
  EXPECT_THROW(Data(*report, -1, 0, 'N', "Y"), core::Exception);
}

// Random placements over a small grid against a plain model of it: every cell the new area
// overlaps goes, whole; the area then holds the new cell; areas outside raise and change
// nothing.
TEST(ReportTest, PlacementsReplaceEveryCellTheirAreaOverlaps) {
  constexpr int kRows = 5, kCols = 6;
  TDataReport report;
  report.SetRowCount(kRows);
  report.SetColCount(kCols);
  std::vector<int> slots(kRows * kCols, 0);  // the number of the cell in each slot, 0 for none
  std::vector<int> live;                     // cells in the order placed
  // The entry for number 0 is a filler, so that the number of a round can be used directly as an
  // index.
  std::vector<bool> isData = {false};
  std::map<const TCell*, int> numbers;
  uint32_t seed = 77;
  // A small generator with a fixed seed, so that a failing round comes up again on the next run.
  // The low 8 bits are dropped because they repeat with a short period in this kind of generator.
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
  };
  for (int round = 1; round <= 3000; ++round) {
    // Rows run from -1 to 5, columns from -1 to 6 and spans from 0 to 3, so placements fall
    // outside on each side and empty spans occur too.
    const int row = next(kRows + 2) - 1, col = next(kCols + 2) - 1;
    const int rowSpan = next(4), colSpan = next(4);
    const bool data = next(3) != 0;
    std::unique_ptr<TCell> cell;
    if (data) cell = std::make_unique<TDataCell>();
    else cell = std::make_unique<TFixCell>();
    const TCell* placed = cell.get();
    const bool inside = rowSpan >= 1 && colSpan >= 1 && row >= 0 && col >= 0 &&
                        row + rowSpan <= kRows && col + colSpan <= kCols;
    if (!inside) {
      EXPECT_THROW(report.PlaceCell(std::move(cell), row, col, rowSpan, colSpan),
                   core::Exception);
    } else {
      EXPECT_EQ(&report.PlaceCell(std::move(cell), row, col, rowSpan, colSpan), placed);
      // A cell covering several slots of the area is listed more than once, which does no harm as
      // the list is just searched.
      std::vector<int> gone;
      for (int r = row; r < row + rowSpan; ++r)
        for (int c = col; c < col + colSpan; ++c)
          if (slots[r * kCols + c]) gone.push_back(slots[r * kCols + c]);
      // An overlapped cell goes from its slots outside the new area too: a cell on A1:A2 hit by a
      // new one on A2:B2 leaves A1 empty.
      for (int& slot : slots)
        if (std::find(gone.begin(), gone.end(), slot) != gone.end()) slot = 0;
      std::erase_if(live, [&](int n) {
        return std::find(gone.begin(), gone.end(), n) != gone.end();
      });
      for (int r = row; r < row + rowSpan; ++r)
        for (int c = col; c < col + colSpan; ++c) slots[r * kCols + c] = round;
      live.push_back(round);
      // A new cell may get the address of a freed one; the assignment then replaces the old
      // number.
      numbers[placed] = round;
    }
    // Also done for refused rounds, or the numbers of later cells would point at the wrong
    // entries.
    isData.push_back(data);
    // Compared after refused placements as well, which is how the test shows that they change
    // nothing.
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) {
        const TCell* at = report.SlotCell(r, c);
        ASSERT_EQ(at ? numbers.at(at) : 0, slots[r * kCols + c]) << round << " " << r << " " << c;
      }
    // The report must list its data cells in the order placed, so the model is filtered without
    // sorting.
    std::vector<int> liveData;
    for (int n : live)
      if (isData[n]) liveData.push_back(n);
    std::vector<int> dataCells;
    for (const TDataCell* cell : report.DataCells()) dataCells.push_back(numbers.at(cell));
    ASSERT_EQ(dataCells, liveData) << round;
    ASSERT_EQ(report.GetCellCount(), static_cast<int>(live.size())) << round;
    ASSERT_EQ(report.OtherGridCellCount(), static_cast<int>(live.size() - liveData.size()));
  }
}

TEST(ReportTest, NewHeaderNamesSkipTakenNames) {
  TReport report;
  EXPECT_EQ(report.NewHeaderName(), "HHH0");
  TCell& first = report.AddDefaultHeaderCell();
  EXPECT_EQ(report.GetHeaderName(0), "HHH0");
  EXPECT_EQ(first.GetCellType(), "");
  EXPECT_EQ(report.GetDraw().GetHeaderRect(0), (view::TRect{100, 100, 300, 300}));
  report.AddHeader("HHH2", std::make_unique<TFixCell>(), {0, 0, 5, 5});
  // With two headers present and HHH2 taken, the next name is HHH3; the free HHH1 is passed over.
  EXPECT_EQ(report.NewHeaderName(), "HHH3");
}

// E6 is replaced by a caption whose linkcell property names C3. A value set on E6 goes to C3, and
// both read back "12.50" because C3 has two decimals. A cell without the property has no linked
// cell.
TEST(ReportTest, LinkedCellsShowAndTakeTheirTarget) {
  auto report = MakeBalanceSheet();
  TFixCell& link = Caption(*report, 5, 4, "");
  link.SetPropText("Text=\r\nlinkcell=C3");
  EXPECT_EQ(report->GetLinkedCell(link), report->FindCell("C3"));
  EXPECT_EQ(report->GetLinkedReport(link), report.get());
  EXPECT_EQ(report->GetLinkedCell(*report->FindCell("C3")), nullptr);
  report->SetStringByName("E6", "12.5");
  EXPECT_EQ(report->GetStringByName("C3"), "12.50");
  EXPECT_EQ(report->GetStringByName("E6"), "12.50");
}

TEST(ReportTest, DataReportValuesAndModifiedFlag) {
  auto report = MakeBalanceSheet();
  report->SetStringByName("C3", "100");
  EXPECT_TRUE(report->Modified());
  report->SetModified(false);
  // The value already reads "100.00", so setting that text is no change and the flag stays clear.
  report->SetStringByName("C3", "100.00");
  EXPECT_FALSE(report->Modified());
  EXPECT_DOUBLE_EQ(static_cast<double>(report->GetFloatByName("C3")), 100.0);
  // Index 1 is D3, the second data cell placed.
  report->SetFloatByIndex(1, 2.5);
  EXPECT_EQ(report->GetStringByIndex(1), "2.50");
  EXPECT_EQ(report->GetStringByName("NOCELL"), "");
  report->SetModified(false);
  // The tag is false to begin with; setting the same value again must not mark the report as
  // modified.
  report->SetShTag(false);
  EXPECT_FALSE(report->Modified());
  report->SetShTag(true);
  EXPECT_TRUE(report->Modified());
  report->SetModified(false);
  report->SetOption("1");
  EXPECT_TRUE(report->Modified());
  report->ClearValues();
  EXPECT_EQ(report->GetStringByName("C3"), "");
}

// The flag asks for the name as a last resort: with no caption or alias, true gives "P" and false
// gives an empty text. An alias goes before the caption.
TEST(ReportTest, DisplayNameColorAndAuditDetail) {
  TReport2 planar;
  planar.Name = "P";
  EXPECT_EQ(planar.GetDisplayName(true), "P");
  EXPECT_EQ(planar.GetDisplayName(false), "");
  planar.Caption = "明细";
  planar.Alias = "审核";
  EXPECT_EQ(planar.GetDisplayName(false), "审核");
  EXPECT_TRUE(planar.IsAuditDetailReport());
  planar.Alias = "";
  planar.Caption = "审核明细";
  // The same words count when split between alias and caption, but not when they all stand in the
  // caption.
  EXPECT_FALSE(planar.IsAuditDetailReport());
  EXPECT_EQ(planar.ReadColor(), 0xFFFFFFu);
  planar.Properties().setValue("Color", "255");
  EXPECT_EQ(planar.ReadColor(), 255u);
  // A missing color or one that is no number reads as white.
  planar.Properties().setValue("Color", "red");
  EXPECT_EQ(planar.ReadColor(), 0xFFFFFFu);
}

TEST(ReportTest, TotalRowOfAVariableLengthReport) {
  struct Case {
    int rows;
    int option;  // as read: 0 means absent
    int total;
  } cases[] = {{3, 0, 2}, {2, 0, -1}, {3, 1, 0}, {3, 3, 2}, {3, 4, -1}, {3, -2, -1}};
  for (const Case& c : cases) {
    auto report = testing::MakePlanarList(c.rows);
    if (c.option != 0) report->SetHjRowOption(c.option);
    EXPECT_EQ(report->GetHjRow(), c.total) << c.rows << " rows, option " << c.option;
    EXPECT_EQ(report->GetDataRow(), 1);
  }
  auto report = testing::MakePlanarList(3);
  EXPECT_EQ(report->GetDataRowCellCount(), 3);
  report->CodeCellName = "A2";
  EXPECT_EQ(report->GetCodeCellIndex(), 0);
  report->KeyCells = {"A2", "B2"};
  EXPECT_TRUE(report->IsKeyCell("b2"));
  EXPECT_EQ(report->GetKeyCellsText(), "A2,B2");
  // The grid is 3 by 3, so 2 is kept and 3, past the last index, comes back as -1.
  report->GetDraw().SetFixPoint(2, 3);
  EXPECT_EQ(report->GetDraw().GetFixPoint(), (view::TPoint{2, -1}));
}

TEST(ReportTest, NoticesReachImmediateListeners) {
  auto report = MakeBalanceSheet();
  std::vector<std::string> heard;
  auto listener = core::MakeListener(&heard, [&heard](core::INotifyInfo* notice) {
    heard.push_back(dynamic_cast<core::IAsynNotifyInfo*>(notice)->GetText());
  });
  report->AddListener(false, kNoticeDataChanged, listener);
  report->NotifyCellDataChanged("C3");
  report->NotifyCellNeedPaint("C3");
  // The listener registered for data changes alone, so the paint notice is not heard. The check
  // follows directly, so the notice must arrive during the call.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], "C3");
  report->RemoveListener(listener);
  report->NotifyCellDataChanged("C4");
  EXPECT_EQ(heard.size(), 1u);
}

// A report in a random state: a grid of 0..3 x 0..3 (mostly empty) with cells in it, and maybe
// a drawing with stored heights and widths beyond the grid and a border table of its own size
// with lines in it. The same pick gives the same report.
std::unique_ptr<TDataReport> MakeSizingCase(tw::testing::TRandomPick pick) {
  // The generator is passed by value, so the caller's copy does not advance and a second call with
  // it draws the same numbers.
  auto report = std::make_unique<TDataReport>();
  const bool empty = pick.Below(3) != 0;
  report->SetRowCount(empty ? 0 : static_cast<int>(pick.Below(4)));
  report->SetColCount(empty ? 0 : static_cast<int>(pick.Below(4)));
  // The size checks also keep the loop from picking a position out of zero rows or columns.
  for (int n = static_cast<int>(pick.Below(4)); n > 0 && report->RowCount() > 0 &&
                                                 report->ColCount() > 0;
       --n) {
    const int row = static_cast<int>(pick.Below(static_cast<uint32_t>(report->RowCount())));
    const int col = static_cast<int>(pick.Below(static_cast<uint32_t>(report->ColCount())));
    const int rowSpan = pick.Below(2) && row + 1 < report->RowCount() ? 2 : 1;
    std::unique_ptr<TCell> cell;
    if (pick.Below(2)) cell = std::make_unique<TDataCell>();
    else cell = std::make_unique<TFixCell>();
    report->PlaceCell(std::move(cell), row, col, rowSpan, 1);
  }
  // One report in four returns before its drawing is asked for, so sizing is tried without one as
  // well.
  if (pick.Below(4) == 0) return report;
  TReportDraw& draw = report->GetDraw();
  for (int n = static_cast<int>(pick.Below(3)); n > 0; --n) {
    // Positions go up to 5 while the grid has at most 3 rows and columns, so sizes are stored
    // beyond it.
    draw.SetStoredRowHeight(static_cast<int>(pick.Below(6)), 10 + static_cast<int>(pick.Below(90)));
    draw.SetStoredColWidth(static_cast<int>(pick.Below(6)), 10 + static_cast<int>(pick.Below(90)));
  }
  switch (pick.Below(4)) {
    case 0: break;  // the table the grid gave it
    case 1: draw.Borders().Clear(); break;
    default:
      // Sizes run from -1 to 4, so the table can be smaller or larger than the grid, or given a
      // negative size.
      draw.Borders().SetTableSize(static_cast<int>(pick.Below(6)) - 1,
                                  static_cast<int>(pick.Below(6)) - 1);
  }
  for (int n = static_cast<int>(pick.Below(8)); n > 0; --n) {
    TBorderEntry entry;
    // Color and width start at 1, so a line set here differs from a blank entry.
    entry.Left.Color = 1 + pick.Below(1000);
    entry.Top.Width = static_cast<uint8_t>(1 + pick.Below(5));
    draw.Borders().SetBorder(static_cast<int>(pick.Below(6)), static_cast<int>(pick.Below(6)),
                             entry);
  }
  return report;
}

// Everything sizing touches, position by position: the grid (which placed cell, by its place
// in the report's list, stands in each slot), the cell lists, and the drawing's heights,
// widths and border table.
std::string SizingState(const TReport& report) {
  std::ostringstream out;
  out << report.RowCount() << 'x' << report.ColCount() << " cells " << report.GetCellCount()
      << '/' << report.getDataCellCount() << " grid";
  for (int r = 0; r < report.RowCount(); ++r)
    for (int c = 0; c < report.ColCount(); ++c) {
      const TCell* cell = report.SlotCell(r, c);
      // The pointers of two reports differ, but the place in the cell list can be compared; -1
      // stands for an empty slot.
      int index = -1;
      for (int i = 0; cell && i < report.GetCellCount(); ++i)
        if (report.GetCell(i) == cell) index = i;
      out << ' ' << index;
    }
  // A report without a drawing ends its text here, so having one or not is part of the comparison.
  if (!report.HasDraw()) return out.str();
  auto& draw = const_cast<TReport&>(report).GetDraw();
  out << " heights";
  // Eight positions reach past the highest one stored, 5, and past the largest size the test sets,
  // also 5.
  for (int i = 0; i < 8; ++i) out << ' ' << draw.StoredRowHeight(i);
  out << " widths";
  for (int i = 0; i < 8; ++i) out << ' ' << draw.StoredColWidth(i);
  const TBorderMgr& borders = draw.Borders();
  out << " borders " << borders.TableRows() << 'x' << borders.TableColumns();
  for (int r = 0; r < borders.TableRows(); ++r)
    for (int c = 0; c < borders.TableColumns(); ++c) {
      const TBorderEntry entry = borders.GetBorder(r, c);
      // These are the two values MakeSizingCase sets. The width is a uint8_t and would be written
      // as a character without the conversion.
      out << ' ' << entry.Left.Color << ':' << int{entry.Top.Width};
    }
  return out.str();
}

// Sizing both ways at once leaves every report as the row count and then the column count do,
// whatever the grid, its cells, the drawing and its border table held before.
TEST(ReportTest, SizingAtOnceLeavesWhatRowsThenColumnsLeave) {
  tw::testing::TRandomPick cases(4242);
  int stepped = 0;
  for (int round = 0; round < 4000; ++round) {
    const tw::testing::TRandomPick pick(cases.Below(1u << 30));
    // Sizes from -1 to 5 cover negative, zero, shrinking, equal and growing ones.
    const int rows = static_cast<int>(cases.Below(7)) - 1;
    const int cols = static_cast<int>(cases.Below(7)) - 1;
    auto atOnce = MakeSizingCase(pick);
    auto stepwise = MakeSizingCase(pick);
    const std::string before = SizingState(*atOnce);
    // Both reports must start out equal, or a later difference would say nothing about sizing.
    ASSERT_EQ(before, SizingState(*stepwise));
    atOnce->SetSize(rows, cols);
    stepwise->SetRowCount(rows);
    stepwise->SetColCount(cols);
    const std::string after = SizingState(*stepwise);
    ASSERT_EQ(SizingState(*atOnce), after) << "round " << round << " from " << before << " to "
                                           << rows << 'x' << cols;
    if (before != after) ++stepped;
  }
  // More than half of the rounds must really change something, so the test cannot pass on sizings
  // that do nothing.
  EXPECT_GT(stepped, 2000);
}

}  // namespace
}  // namespace tw::model
