// The formulas of an .xlsx book are worked out: one worked out to another number than the one
// stored comes in worked out, noted with the stored one and its text for the log; one that
// cannot be worked out keeps what was stored.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>

#include "platform/text/encoding.h"
#include "platform/xls/workbook.h"
#include "platform/xls/workbook_reader.h"
#include "support/temp_root.h"
#include "support/xlsx_parts.h"

namespace xls {
namespace {

class XlsxFormulasTest : public tw::testing::TempRootTest {};

TEST_F(XlsxFormulasTest, AStaleStoredNumberComesInAsTheFormulaGivesItAndWhatCannotBeWorkedOutStays) {
  const struct {
    int row, col;
    std::string formula;  // the <f> element
    double worked;        // what comes in
    const char* text;     // the formula's text for the log; "" where the stored value stays
    const char* stored = "1";
    // Kept as stored though not worked out for sure, in this book shown stale: said in the log.
    bool unconfirmed = false;
  } cases[] = {
      {0, 1, "<f>1+2*3-A1</f>", -3, "=1+2*3-A1"},
      {1, 1, "<f>-2^2+10%</f>", 4.1, "=-2^2+10%"},
      // What is left of a difference that cancels is 0 to one producer, 2.8E-17 to another: the
      // stored result stands.
      {2, 1, "<f>0.3-0.2-0.1</f>", 1, "", "1", true},
      {3, 1, "<f>SUM(A1:A3,2)</f>", 32, "=SUM(A1:A3,2)"},
      {4, 1, "<f>IFERROR(1/0,5)*IF(A2&gt;A1,2,3)</f>", 10, "=IFERROR(1/0,5)*IF(A2>A1,2,3)"},
      {5, 1, "<f>'S 2'!A1*2+本月</f>", 100 + 10, "='S 2'!A1*2+本月"},
      {1, 4, "<f>本行+B1</f>", 20 - 3, "=本行+B1"},  // 本行: column A of the row that uses it
      {0, 2, "<f t=\"shared\" ref=\"C1:C3\" si=\"0\">A1*$A$2</f>", 10 * 20, "=A1*$A$2"},
      {1, 2, "<f t=\"shared\" si=\"0\"/>", 20 * 20, "=A2*$A$2"},
      {2, 2, "<f t=\"shared\" si=\"0\"/>", 0, "=A3*$A$2"},
      {0, 3, "<f>ROUND(A1/3,2)</f>", 1, "", "1", true},     // a function whose value is not worked out
      {1, 3, "<f>SUMIFS(A1:A3,A1:A3,\"&gt;1\")</f>", 1, ""},  // a function not read
      {2, 3, "<f>[1]S1!A1</f>", 1, ""},                      // another book
      {3, 3, "<f>A1+\"1\"</f>", 1, "", "1", true},          // a text as a number
      {4, 3, "<f>10-9</f>", 1, ""},                          // stored as it is
      {5, 3, "<f>SUM(A1:A65536)</f>", 30, "=SUM(A1:A65536)"},  // the sheet's rows only are read
      {6, 2, "<f>0.3-0.2-0.1</f>", -2.7755575615628914e-17, "", "-2.7755575615628914E-17", true},
      // A sum that cancels is 0 to LibreOffice's SUM, what is left to Gnumeric's: it stands.
      {6, 1, "<f>SUM(0.3,-0.2,-0.1)*1E+20</f>", 1, "", "1", true},
      {7, 1, "<f>SUM(0.5,-0.25,-0.25)*1E20+SUM(1E20,-1E20)</f>", 0, "=SUM(0.5,-0.25,-0.25)*1E+20+SUM(1E+20,-1E+20)"},
      {6, 3, "<f>" + std::string(300, '(') + "2" + std::string(300, ')') + "</f>", 1, ""},  // nested too deep
      {7, 3, "<f>" + std::string(300, '-') + "2</f>", 1, ""},
      // Shared down past the last row an .xls sheet has: the last cell's A65537 is no cell read
      // here (never A1, where its offset would wrap to).
      {65534, 3, "<f t=\"shared\" ref=\"D65535:D65536\" si=\"1\">A65536+1</f>", 1, ""},
      {65535, 3, "<f t=\"shared\" si=\"1\"/>", 1, ""},
  };
  std::map<int, std::string> rows = {{0, "<c r=\"A1\"><v>10</v></c>"}, {1, "<c r=\"A2\"><v>20</v></c>"}};
  for (const auto& c : cases)
    rows[c.row] += "<c r=\"" + CellName(c.row, c.col) + "\">" + text::GbkToUtf8(c.formula) + "<v>" + c.stored + "</v></c>";
  std::string first = "<worksheet><sheetData>";
  for (const auto& [row, cells] : rows) first += "<row r=\"" + std::to_string(row + 1) + "\">" + cells + "</row>";
  first += "</sheetData></worksheet>";
  const std::string second = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>50</v></c></row></sheetData></worksheet>";
  const std::string workbook = text::GbkToUtf8(
      "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
      "<sheet name=\"S1\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"S 2\" sheetId=\"2\" r:id=\"rId2\"/></sheets>"
      "<definedNames><definedName name=\"本月\">S1!$A$1</definedName><definedName name=\"本行\">S1!$A1</definedName>"
      "</definedNames></workbook>");
  tw::testing::WriteXlsxParts("c:\\formulas.xlsx", {{first, second}, "", workbook});
  const Workbook book = ReadWorkbook("c:\\formulas.xlsx");
  const Sheet& sheet = book.GetSheet(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(CellName(c.row, c.col));
    const Cell* cell = sheet.At(c.row, c.col);
    ASSERT_NE(cell, nullptr);
    EXPECT_DOUBLE_EQ(cell->number, c.worked);
    const bool differs = *c.text != '\0';
    EXPECT_EQ(cell->note, differs ? CellNote::kStoredDiffers : c.unconfirmed ? CellNote::kStoredUnconfirmed : CellNote::kNone);
    if (c.unconfirmed) {
      ASSERT_NE(sheet.FormulaTextAt(c.row, c.col), nullptr);
      EXPECT_EQ(*sheet.FormulaTextAt(c.row, c.col), "=" + c.formula.substr(3, c.formula.size() - 7));
    }
    if (!differs) continue;
    EXPECT_EQ(sheet.StoredResultAt(c.row, c.col), 1);
    ASSERT_NE(sheet.FormulaTextAt(c.row, c.col), nullptr);
    EXPECT_EQ(*sheet.FormulaTextAt(c.row, c.col), c.text);
  }
}

// A name a sheet keeps for itself stands, on that sheet, before the book's name of the same
// text (as a copied sheet keeps the names it used): on S1 单价 is the book's 1, on S 2 its own
// A1 (50), and S 2's own 两份, 单价*2, reads S 2's 单价. Each stored 1 comes in worked out.
// Names that each use the next twice over, the last built on a relative name, used down 2,000
// rows: each name is worked out once for each cell, not once for each use (2^40 times), and
// every row comes in as its own row gives it.
TEST_F(XlsxFormulasTest, NamesUsingNamesTwiceAreWorkedOutOnceForEachCell) {
  constexpr int kLevels = 40, kRows = 2000;
  std::string names = "<definedName name=\"level_0\">S1!$A1</definedName>";
  for (int level = 1; level <= kLevels; ++level)
    names += "<definedName name=\"level_" + std::to_string(level) + "\">level_" + std::to_string(level - 1) +
             "+level_" + std::to_string(level - 1) + "-S1!$A1</definedName>";
  std::string first = "<worksheet><sheetData>";
  for (int row = 1; row <= kRows; ++row)
    first += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) + "\"><v>" + std::to_string(row) +
             "</v></c><c r=\"B" + std::to_string(row) + "\"><f>level_" + std::to_string(kLevels) +
             "*2</f><v>0</v></c></row>";
  first += "</sheetData></worksheet>";
  const std::string workbook =
      "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
      "<sheet name=\"S1\" sheetId=\"1\" r:id=\"rId1\"/></sheets><definedNames>" + names + "</definedNames></workbook>";
  tw::testing::WriteXlsxParts("c:\\names.xlsx", {{first}, "", workbook});
  const Workbook book = ReadWorkbook("c:\\names.xlsx");
  const Sheet& sheet = book.GetSheet(0);
  for (int row = 0; row < kRows; ++row) {
    ASSERT_NE(sheet.At(row, 1), nullptr);
    EXPECT_EQ(sheet.At(row, 1)->number, 2.0 * (row + 1)) << row + 1;
    EXPECT_EQ(sheet.At(row, 1)->note, CellNote::kStoredDiffers) << row + 1;
  }
}

// A formula of 2,700 names filled down 10,000 rows asks for work out of all proportion to the
// book's bytes: what is worked out within a budget of them is taken, past it the stored results
// stand, said in the log where the book shows them stale.
TEST_F(XlsxFormulasTest, WorkPastTheBooksBudgetLeavesTheStoredResults) {
  constexpr int kRows = 10000;
  std::string uses = "row_a";
  for (int i = 1; i < 1300; ++i) uses += "+row_a";
  std::string first = "<worksheet><sheetData>";
  for (int row = 1; row <= kRows; ++row)
    first += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) + "\"><v>1</v></c><c r=\"B" +
             std::to_string(row) + "\">" +
             (row == 1 ? "<f t=\"shared\" ref=\"B1:B" + std::to_string(kRows) + "\" si=\"0\">" + uses + "</f>"
                       : std::string("<f t=\"shared\" si=\"0\"/>")) +
             "<v>0</v></c></row>";
  first += "</sheetData></worksheet>";
  const std::string workbook =
      "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
      "<sheet name=\"S1\" sheetId=\"1\" r:id=\"rId1\"/></sheets><definedNames><definedName name=\"row_a\">S1!$A1"
      "</definedName></definedNames></workbook>";
  tw::testing::WriteXlsxParts("c:\\long.xlsx", {{first}, "", workbook});
  const Workbook book = ReadWorkbook("c:\\long.xlsx");
  const Sheet& sheet = book.GetSheet(0);
  EXPECT_EQ(sheet.At(0, 1)->number, 1300);
  EXPECT_EQ(sheet.At(0, 1)->note, CellNote::kStoredDiffers);
  EXPECT_EQ(sheet.At(kRows - 1, 1)->number, 0);
  EXPECT_EQ(sheet.At(kRows - 1, 1)->note, CellNote::kStoredUnconfirmed);
}

// A stored text its formula gives otherwise for sure shows the book was not calculated since it
// changed (written back by a writer that calculates nothing), as a stale stored number does: it
// comes in worked out, and a stored text there not worked out for sure is noted as without a
// result, its formula's text for the log.
TEST_F(XlsxFormulasTest, AStaleTextComesInWorkedOutAndOneNotWorkedOutIsNotedWithoutResult) {
  for (const bool staleNumber : {true, false}) {
    SCOPED_TRACE(staleNumber);
    const std::string first = text::GbkToUtf8(
        "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>西山</t></is></c>"
        "<c r=\"B1\" t=\"str\"><f>A1&amp;\"机械\"</f><v>东方机械</v></c>"
        "<c r=\"C1\"><v>2</v></c><c r=\"D1\"><f>C1*10</f><v>" + std::string(staleNumber ? "10" : "20") + "</v></c>"
        "</row><row r=\"2\"><c r=\"B2\" t=\"str\"><f>A1&amp;\"厂\"</f><v>西山厂</v></c></row>"
        "<row r=\"3\"><c r=\"B3\" t=\"str\"><f>REPT(A1,2)</f><v>东方东方</v></c></row></sheetData></worksheet>");
    tw::testing::WriteXlsxParts("c:\\stale.xlsx", {{first}, "", ""});
    const Workbook book = ReadWorkbook("c:\\stale.xlsx");
    const Sheet& sheet = book.GetSheet(0);
    EXPECT_EQ(sheet.At(0, 3)->number, 20);
    EXPECT_EQ(sheet.TextAt(1, 1), "西山厂");
    EXPECT_EQ(sheet.At(1, 1)->note, CellNote::kNone);
    // Stale alone or beside a stale number, the text worked out for sure comes in; the one not
    // worked out is no result.
    EXPECT_EQ(sheet.TextAt(0, 1), "西山机械");
    EXPECT_EQ(sheet.TextAt(2, 1), "");
    EXPECT_EQ(sheet.At(2, 1)->note, CellNote::kNoResult);
    ASSERT_NE(sheet.FormulaTextAt(2, 1), nullptr);
    EXPECT_EQ(*sheet.FormulaTextAt(2, 1), "=REPT(A1,2)");
  }
}

TEST_F(XlsxFormulasTest, ANameASheetKeepsForItselfStandsBeforeTheBooksOnThatSheet) {
  auto sheet = [](const std::string& cells) {
    return text::GbkToUtf8("<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>50</v></c>" + cells +
                           "</row></sheetData></worksheet>");
  };
  const std::string formulas = "<c r=\"B1\"><f>单价*10</f><v>1</v></c><c r=\"C1\"><f>两份</f><v>1</v></c>";
  const std::string workbook = text::GbkToUtf8(
      "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
      "<sheet name=\"S1\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"S 2\" sheetId=\"2\" r:id=\"rId2\"/></sheets>"
      "<definedNames><definedName name=\"单价\">1</definedName>"
      "<definedName name=\"两份\">单价*2</definedName>"
      "<definedName name=\"单价\" localSheetId=\"1\">'S 2'!$A$1</definedName>"
      "<definedName name=\"两份\" localSheetId=\"1\">单价*2</definedName></definedNames></workbook>");
  tw::testing::WriteXlsxParts("c:\\names.xlsx", {{sheet(formulas), sheet(formulas)}, "", workbook});
  const Workbook book = ReadWorkbook("c:\\names.xlsx");
  const struct {
    int sheet, col;
    double worked;
  } cases[] = {{0, 1, 10}, {0, 2, 2}, {1, 1, 500}, {1, 2, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(CellName(0, c.col) + " of sheet " + std::to_string(c.sheet));
    const Cell* cell = book.GetSheet(c.sheet).At(0, c.col);
    ASSERT_NE(cell, nullptr);
    EXPECT_DOUBLE_EQ(cell->number, c.worked);
    EXPECT_EQ(cell->note, CellNote::kStoredDiffers);
  }
}

// A book that calculates with numbers as shown (Excel's "set precision as displayed") stores what
// its formulas give from the numbers their cells show: A1 1/3 shown as 0.33, B1 A1*300 99. Its
// stored results come in as stored; the same book calculating in full is worked out.
TEST_F(XlsxFormulasTest, ABookThatCalculatesAsShownKeepsItsStoredResults) {
  const std::string first = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><f>1/3</f><v>0.33</v></c>"
                            "<c r=\"B1\"><f>A1*300</f><v>99</v></c></row></sheetData></worksheet>";
  const struct {
    const char* calc;
    double a1, b1;
    CellNote note;
  } cases[] = {{"<calcPr fullPrecision=\"0\"/>", 0.33, 99, CellNote::kNone},
               {"<calcPr fullPrecision=\"1\"/>", 1.0 / 3, 100, CellNote::kStoredDiffers}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.calc);
    const std::string workbook =
        "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"S1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>" + std::string(c.calc) + "</workbook>";
    tw::testing::WriteXlsxParts("c:\\shown.xlsx", {{first}, "", workbook});
    const Workbook book = ReadWorkbook("c:\\shown.xlsx");
    const Sheet& sheet = book.GetSheet(0);
    EXPECT_DOUBLE_EQ(sheet.At(0, 0)->number, c.a1);
    EXPECT_DOUBLE_EQ(sheet.At(0, 1)->number, c.b1);
    EXPECT_EQ(sheet.At(0, 1)->note, c.note);
  }
}

}  // namespace
}  // namespace xls
