// Workbooks of other writers (LibreOffice .xlsx and .xls, openpyxl .xlsx) read cell by cell
// against what LibreOffice reads from them (its CSV export, one file per sheet, made with the
// books by tests/fixtures/workbooks/make_workbooks.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text/encoding.h"
#include "platform/xls/number_formats.h"
#include "platform/xls/workbook.h"
#include "platform/xls/workbook_reader.h"
#include "support/test_paths.h"

namespace xls {
namespace {

const std::string kDir = std::string(TW_FIXTURES_DIR) + "/workbooks/";

// The rows of a CSV file (fields in double quotes may hold commas, quotes and line ends), GBK.
std::vector<std::vector<std::string>> ReadCsv(const std::string& utf8Path) {
  std::ifstream in(utf8Path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  const std::string s = all.str();
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quoted) {
      if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') field += s[++i];
      else if (c == '"') quoted = false;
      else field += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',' || c == '\n') {
      rows.back().push_back(text::Utf8ToGbk(field));
      field.clear();
      if (c == '\n') rows.emplace_back();
    } else {
      field += c;
    }
  }
  if (!rows.back().empty() || !field.empty()) rows.back().push_back(text::Utf8ToGbk(field));
  else rows.pop_back();
  return rows;
}

// "2024-05-01", "2024-05-01 12:30:00" and "06:00:00 AM" as serial numbers (day 0 is 1899-12-30).
bool DateSerial(const std::string& text, double* serial) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char half[3] = {};
  double days = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) >= 3 && text.find('-') != std::string::npos) {
    y -= mo <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    days = static_cast<double>(era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468 + 25569);
  } else if (std::sscanf(text.c_str(), "%d:%d:%d %2s", &h, &mi, &s, half) >= 3) {
    if (std::string(half) == "PM" && h < 12) h += 12;
    if (std::string(half) == "AM" && h == 12) h = 0;
  } else {
    return false;
  }
  *serial = days + (h * 3600 + mi * 60 + s) / 86400.0;
  return true;
}

void ExpectCell(const Workbook& book, const Sheet& sheet, int row, int col, const std::string& expected) {
  const Cell* cell = sheet.At(row, col);
  const std::string where = sheet.Name() + "!" + std::to_string(row + 1) + ":" + std::to_string(col + 1);
  if (cell == nullptr || cell->kind != Cell::Kind::kNumber) {
    EXPECT_EQ(sheet.TextAt(row, col), expected) << where;
    return;
  }
  double want = 0;
  if (IsDateFormat(book.GetFormat(cell->format).numberFormat)) {
    ASSERT_TRUE(DateSerial(expected, &want)) << where << " " << expected;
    EXPECT_NEAR(cell->number, want, 1e-6) << where;
    return;
  }
  // LibreOffice writes booleans by name and numbers with 15 significant digits; a text it shows
  // is no number (a 0 in its place is no match).
  char* end = nullptr;
  want = expected == "TRUE" ? 1 : expected == "FALSE" ? 0 : std::strtod(expected.c_str(), &end);
  EXPECT_FALSE(expected.empty()) << where;
  EXPECT_TRUE(end == nullptr || *end == '\0') << where << " shows " << expected;
  EXPECT_NEAR(cell->number, want, std::fabs(want) * 1e-14) << where << " " << expected;
}

struct Book {
  const char* file;
  const char* csv;  // prefix of the CSV files
  // Formula cells the writer stored no result for: they read empty, where LibreOffice computes.
  std::set<std::string> withoutResult;
};

void PrintTo(const Book& book, std::ostream* out) { *out << book.file; }

class OutsideWorkbooksTest : public ::testing::TestWithParam<Book> {};

TEST_P(OutsideWorkbooksTest, EveryCellIsWhatLibreOfficeReads) {
  const Book& b = GetParam();
  const Workbook book = ReadWorkbook(kDir + b.file);
  const char* sheets[] = {"数据", "Strings", "Empty"};
  ASSERT_EQ(book.SheetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    const Sheet& sheet = book.GetSheet(i);
    EXPECT_EQ(sheet.Name(), sheets[i]);
    const auto csv = ReadCsv(kDir + b.csv + "-sheet" + std::to_string(i + 1) + ".csv");
    const int rows = std::max(sheet.RowCount(), static_cast<int>(csv.size()));
    for (int r = 0; r < rows; ++r) {
      const std::vector<std::string> none;
      const std::vector<std::string>& line = r < static_cast<int>(csv.size()) ? csv[r] : none;
      const int cols = std::max(sheet.ColCount(), static_cast<int>(line.size()));
      for (int c = 0; c < cols; ++c) {
        std::string name(1, static_cast<char>('A' + c));
        name += std::to_string(r + 1);
        std::string expected = c < static_cast<int>(line.size()) ? line[c] : "";
        if (i == 0 && b.withoutResult.count(name) != 0) {
          // LibreOffice computes what the writer left out; the reader notes it as unknown.
          expected.clear();
          ASSERT_NE(sheet.At(r, c), nullptr) << name;
          EXPECT_EQ(sheet.At(r, c)->note, CellNote::kNoResult) << name;
        } else if (const Cell* cell = sheet.At(r, c)) {
          // A result the writer stored, an empty text among them (F7), is what LibreOffice reads.
          EXPECT_NE(cell->note, CellNote::kNoResult) << name;
        }
        ExpectCell(book, sheet, r, c, expected);
      }
    }
  }
  ASSERT_EQ(book.GetSheet(0).Merges().size(), 1u);
  EXPECT_EQ(book.GetSheet(0).Merges()[0], (MergedArea{8, 0, 9, 2}));
}

INSTANTIATE_TEST_SUITE_P(
    Books, OutsideWorkbooksTest,
    ::testing::Values(Book{"libreoffice.xls", "libreoffice_xls", {}},
                      Book{"libreoffice.xlsx", "libreoffice_xlsx", {}},
                      Book{"openpyxl.xlsx", "openpyxl_xlsx", {"D2", "D3", "D4", "B7", "C7", "D7", "E7", "F7"}}),
    [](const ::testing::TestParamInfo<Book>& info) {
      std::string name = info.param.csv;
      return name;
    });

// What LibreOffice shows of the book's first sheet (BOOK_EXT-shown.csv beside it).
std::vector<std::vector<std::string>> ShownCsv(std::string book) {
  book.replace(book.rfind('.'), 1, "_");
  return ReadCsv(kDir + book + "-shown.csv");
}

// Numbers under number formats (one a row: the format, then a number carrying it) show as
// LibreOffice shows them in its export "as shown" (made by make_number_format_books.py).
class NumberFormatBooksTest : public ::testing::TestWithParam<const char*> {};

TEST_P(NumberFormatBooksTest, EveryNumberShowsAsLibreOfficeShowsIt) {
  const std::string stem = GetParam();
  const Workbook book = ReadWorkbook(kDir + stem);
  const Sheet& sheet = book.GetSheet(0);
  const auto shown = ShownCsv(stem);
  ASSERT_EQ(sheet.RowCount(), static_cast<int>(shown.size()));
  ASSERT_GE(shown.size(), 40u);
  for (int r = 0; r < sheet.RowCount(); ++r) {
    const Cell* cell = sheet.At(r, 1);
    ASSERT_TRUE(cell != nullptr && cell->kind == Cell::Kind::kNumber) << r + 1;
    const std::string& format = book.GetFormat(cell->format).numberFormat;
    const std::string want = shown[r].size() > 1 ? shown[r][1] : "";
    // The writers keep a format in their own words ("[Red]" as "[RED]", "-" as "\\-").
    if (sheet.TextAt(r, 0) != "General") {
      EXPECT_FALSE(format.empty()) << r + 1;
    }
    EXPECT_EQ(FormatNumber(cell->number, format), want) << r + 1 << " " << format;
  }
}

INSTANTIATE_TEST_SUITE_P(Books, NumberFormatBooksTest,
                         ::testing::Values("number_formats_openpyxl.xlsx", "number_formats_libreoffice.xlsx",
                                           "number_formats_libreoffice.xls"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           return name.substr(15, name.find('.') - 15) + "_" + name.substr(name.find('.') + 1);
                         });

// Chinese numerals show as LibreOffice shows them (make_round_books.py). 202412_chinese_numerals:
// [DBNum1] lower-case and [DBNum3] full-width under the general format and "0", whole numbers
// with zeros inside, decimals, negative numbers (its facts' B3-B5 and a table in H1:K15).
// 202412_chinese_formats: texts around them ([DBNum1]0"元", "第"0"号"), a second section that
// asks for no minus, zeros between groups (二十万一千 and 一亿〇一千), "#" of 0 showing nothing;
// a date and decimals in Chinese numerals are not shown here, and say why (its facts' B1:D6).
struct NumeralsBook {
  const char* file;
  int rows, lastCol, numbers;          // the cells looked at: rows from the first, columns B on
  std::set<std::string> notShown = {};  // cells whose number is not shown here
};

void PrintTo(const NumeralsBook& book, std::ostream* out) { *out << book.file; }

class ChineseNumeralBooksTest : public ::testing::TestWithParam<NumeralsBook> {};

TEST_P(ChineseNumeralBooksTest, EveryNumberShowsAsLibreOfficeShowsItOrSaysWhyNot) {
  const NumeralsBook& b = GetParam();
  std::string csv = b.file;
  const Workbook book = ReadWorkbook(kDir + "import/" + csv);
  csv.replace(csv.rfind('.'), 1, "_");
  const auto shown = ReadCsv(kDir + "import/" + csv + "-shown1.csv");
  const Sheet& sheet = book.GetSheet(0);
  int checked = 0;
  for (int r = 0; r < b.rows; ++r)
    for (int c = 1; c <= b.lastCol; ++c) {
      const Cell* cell = sheet.At(r, c);
      if (cell == nullptr || cell->kind != Cell::Kind::kNumber) continue;
      const std::string& format = book.GetFormat(cell->format).numberFormat;
      ++checked;
      if (b.notShown.count(CellName(r, c)) == 0) {
        EXPECT_EQ(FormatNumber(cell->number, format), shown[r][c]) << CellName(r, c) << " " << format;
        continue;
      }
      std::string why;
      EXPECT_FALSE(ShownNumber(cell->number, format, &why).has_value()) << CellName(r, c) << " " << format;
      EXPECT_FALSE(why.empty()) << CellName(r, c);
    }
  EXPECT_EQ(checked, b.numbers);
}

INSTANTIATE_TEST_SUITE_P(Books, ChineseNumeralBooksTest,
                         ::testing::Values(NumeralsBook{"202412_chinese_numerals.xlsx", 15, 10, 3 + 4 * 15},
                                           NumeralsBook{"202412_chinese_numerals.xls", 15, 10, 3 + 4 * 15},
                                           NumeralsBook{"202412_chinese_formats.xlsx", 6, 3, 12, {"D1", "D2"}},
                                           NumeralsBook{"202412_chinese_formats.xls", 6, 3, 12, {"D1", "D2"}}),
                         [](const ::testing::TestParamInfo<NumeralsBook>& info) {
                           std::string name = std::string(info.param.file).substr(7);
                           name.replace(name.find('.'), 1, "_");
                           return name;
                         });

// Dates and times under their formats show as LibreOffice shows them with the locale zh-CN: one
// case a row (a built-in format by its number, or a format's code), then a morning, an evening
// with fractions of a second and an elapsed time under it. The book is written part by part by
// make_date_books.py and saved again by LibreOffice and by Gnumeric; beside each, LibreOffice's
// export "as shown".
class DateFormatBooksTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DateFormatBooksTest, EveryDateAndTimeShowsAsLibreOfficeShowsIt) {
  const std::string stem = GetParam();
  const Workbook book = ReadWorkbook(kDir + stem);
  const Sheet& sheet = book.GetSheet(0);
  const auto shown = ShownCsv(stem);
  ASSERT_EQ(sheet.RowCount(), static_cast<int>(shown.size()));
  ASSERT_GE(shown.size(), 60u);
  // LibreOffice reads the Chinese AM/PM marker in its built-ins but not in a format's own code,
  // where it shows the bare number (and saves no format): these show what the marker means.
  const std::map<std::string, std::vector<std::string>> marked = {
      {"上午/下午h\"时\"mm\"分\"", {"上午9时05分", "下午9时45分", "下午6时07分"}},
      {"[$-804]上午/下午h:mm:ss", {"上午9:05:03", "下午9:45:59", "下午6:07:30"}}};
  int checked = 0;
  for (int r = 0; r < sheet.RowCount(); ++r) {
    for (int c = 1; c <= 3; ++c) {
      const Cell* cell = sheet.At(r, c);
      ASSERT_TRUE(cell != nullptr && cell->kind == Cell::Kind::kNumber) << r + 1;
      const std::string& format = book.GetFormat(cell->format).numberFormat;
      std::string want = static_cast<int>(shown[r].size()) > c ? shown[r][c] : "";
      if (auto mark = marked.find(shown[r][0]); mark != marked.end() && format.find("上午/下午") != std::string::npos) {
        want = mark->second[c - 1];
        ++checked;
      }
      EXPECT_EQ(FormatNumber(cell->number, format), want) << "row " << r + 1 << " (" << shown[r][0] << ") " << format;
    }
  }
  EXPECT_EQ(checked, stem.find("libreoffice") == std::string::npos ? 6 : 0);
}

INSTANTIATE_TEST_SUITE_P(Books, DateFormatBooksTest,
                         ::testing::Values("date_formats_handmade.xlsx", "date_formats_libreoffice.xlsx",
                                           "date_formats_libreoffice.xls", "date_formats_gnumeric.xlsx",
                                           "date_formats_gnumeric.xls"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           return name.substr(13, name.find('.') - 13) + "_" + name.substr(name.find('.') + 1);
                         });

// Books whose producer wrote them in a way that needs a second look, read against what
// LibreOffice reads of each sheet (tests/fixtures/workbooks/import/make_producer_books.py):
// Excel books LibreOffice saved as .xls without calculating them, every text result stored as 0
// (where the text cannot be worked out the cell is noted as without a result; a formula filled
// down a column, reading another sheet or looking a cell up is worked out like any other), and
// books whose structure is protected (by xlwt, by LibreOffice), saved by LibreOffice encrypted
// under the default password.
struct ProducerBook {
  const char* file;
  int sheets;
  std::set<std::string> withoutResult;  // in the first sheet
};

void PrintTo(const ProducerBook& book, std::ostream* out) { *out << book.file; }

class ProducerBooksTest : public ::testing::TestWithParam<ProducerBook> {};

TEST_P(ProducerBooksTest, EveryCellIsWhatLibreOfficeReadsOrNotedAsWithoutResult) {
  const ProducerBook& b = GetParam();
  const std::string dir = kDir + "import/";
  const Workbook book = ReadWorkbook(dir + b.file);
  ASSERT_EQ(book.SheetCount(), b.sheets);
  std::string csv = b.file;
  csv.replace(csv.rfind('.'), 1, "_");
  for (int i = 0; i < b.sheets; ++i) {
    const Sheet& sheet = book.GetSheet(i);
    const auto lines = ReadCsv(dir + csv + "-sheet" + std::to_string(i + 1) + ".csv");
    const int rows = std::max(sheet.RowCount(), static_cast<int>(lines.size()));
    for (int r = 0; r < rows; ++r) {
      const std::vector<std::string> none;
      const std::vector<std::string>& line = r < static_cast<int>(lines.size()) ? lines[r] : none;
      for (int c = 0; c < std::max(sheet.ColCount(), static_cast<int>(line.size())); ++c) {
        const std::string name = CellName(r, c);
        const Cell* cell = sheet.At(r, c);
        if (i == 0 && b.withoutResult.count(name) != 0) {
          ASSERT_NE(cell, nullptr) << name;
          EXPECT_EQ(cell->note, CellNote::kNoResult) << name;
          EXPECT_EQ(sheet.TextAt(r, c), "") << name;
          continue;
        }
        if (cell != nullptr) {
          EXPECT_NE(cell->note, CellNote::kNoResult) << name;
        }
        ExpectCell(book, sheet, r, c, c < static_cast<int>(line.size()) ? line[c] : "");
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Producers, ProducerBooksTest,
                         ::testing::Values(ProducerBook{"uncalculated_formulas.xls", 4, {"B6"}},
                                           ProducerBook{"202412_uncalculated_sheets.xls", 4, {}},
                                           ProducerBook{"202412_uncalculated.xls", 4, {}},
                                           // Texts folded and compared case aside for every letter
                                           // GBK holds, numbers to 15 digits, errors, empty cells and
                                           // positions past a list (LibreOffice writes CONCAT and
                                           // TEXTJOIN as the error #N/A); what producers disagree on or
                                           // is not worked out here (a truth value joined, LOOKUP,
                                           // ADDRESS, an approximate VLOOKUP, an array constant) noted
                                           // (make_uncalculated_cases.py).
                                           ProducerBook{"202412_uncalculated_cases.xls", 4,
                                                        {"B6", "B20", "B30", "B31", "B32", "B33"}},
                                           // A name whose row is relative seen from each row;
                                           // a stale stored 0 of a number formula (D1) no key
                                           // nor part of a join, -0 joined as 0, the first
                                           // error of a join; a book in the 1904 date system
                                           // whose formulas read its own day numbers; a
                                           // lookup filled down whose area starts at its row
                                           // (make_round_books.py).
                                           ProducerBook{"202412_relative_names.xls", 4, {}},
                                           ProducerBook{"202412_stored_results.xls", 4, {"B4"}},
                                           ProducerBook{"202412_stale_results.xls", 4, {}},
                                           ProducerBook{"202412_dates1904.xls", 4, {}},
                                           ProducerBook{"lookup_per_row.xls", 1, {}},
                                           // Dates written as ISO texts in a 1904 book, under a
                                           // date format no other number has and under the
                                           // general format, read by formulas whose stored
                                           // results are right (make_round_books.py).
                                           ProducerBook{"202412_iso_dates1904.xlsx", 1, {}},
                                           // Read, changed and written back by exceljs with its old
                                           // stored results (make_exceljs_books.py).
                                           ProducerBook{"202412_exceljs.xlsx", 4, {}},
                                           // That book saved again by Gnumeric, which does not
                                           // recalculate it (make_gnumeric_books.py).
                                           ProducerBook{"202412_exceljs_gnumeric.xlsx", 4, {}},
                                           ProducerBook{"202412_exceljs_gnumeric.xls", 4, {}},
                                           ProducerBook{"protected_xlwt.xls", 1, {}},
                                           ProducerBook{"202412_protected.xls", 4, {}}),
                         [](const ::testing::TestParamInfo<ProducerBook>& info) {
                           // An .xlsx beside an .xls of the same stem is told apart by its kind.
                           const std::string name = info.param.file;
                           const std::string stem = name.substr(0, name.find('.'));
                           return name.substr(name.find('.')) == ".xlsx" ? stem + "_xlsx" : stem;
                         });

// Books whose stored results stand where the reader cannot be sure of its own figure, each
// saved by LibreOffice and by Gnumeric after their own recalculation (make_standing_books.py): a
// name built on a relative name seen from each row; positions that are a text, a truth value or
// below 1; a referenced truth value summed; texts GBK cannot hold compared; results read again
// from their stored 15 digits; numbers one producer takes for equal and another not; a circle of
// formulas the book lets iterate; Gnumeric's infinity in .xls; sums and differences that cancel,
// 0 to LibreOffice and what is left to Gnumeric; a formula's empty text (an empty STRING record in
// Gnumeric's .xls) and texts that differ only in width; texts longer than a record, which
// Gnumeric's .xls goes on with byte for byte. Every cell of the first sheet is
// what its producer shows (LibreOffice's export after a hard recalculation, Gnumeric's after its
// own; its infinity is read as the error LibreOffice reads it as), and none is taken worked out.
// An .xls stored 0 of a formula that may give a text (a lookup at a position not sure) stands
// too: nothing in these books shows they were not calculated.
struct StandingBook {
  const char* file;
  std::set<std::string> withoutResult;
};

void PrintTo(const StandingBook& book, std::ostream* out) { *out << book.file; }

class StandingResultsTest : public ::testing::TestWithParam<StandingBook> {};

TEST_P(StandingResultsTest, EveryCellIsWhatItsProducerShows) {
  const std::string file = GetParam().file;
  const std::string dir = kDir + "import/";
  const Workbook book = ReadWorkbook(dir + file);
  std::string csv = file;
  csv.replace(csv.rfind('.'), 1, "_");
  const bool gnumeric = file.find("_gnumeric") != std::string::npos;
  const auto lines = ReadCsv(dir + csv + (gnumeric ? "-gnumeric1.csv" : "-sheet1.csv"));
  const Sheet& sheet = book.GetSheet(0);
  const int rows = std::max(sheet.RowCount(), static_cast<int>(lines.size()));
  int workedOut = 0;
  for (int r = 0; r < rows; ++r) {
    const std::vector<std::string> none;
    const std::vector<std::string>& line = r < static_cast<int>(lines.size()) ? lines[r] : none;
    for (int c = 0; c < std::max(sheet.ColCount(), static_cast<int>(line.size())); ++c) {
      std::string expected = c < static_cast<int>(line.size()) ? line[c] : "";
      if (std::isinf(std::strtod(expected.c_str(), nullptr))) expected = "#NUM!";
      const Cell* cell = sheet.At(r, c);
      if (GetParam().withoutResult.count(CellName(r, c)) != 0) {
        ASSERT_NE(cell, nullptr) << CellName(r, c);
        EXPECT_EQ(cell->note, CellNote::kNoResult) << CellName(r, c);
        continue;
      }
      if (cell != nullptr) {
        EXPECT_NE(cell->note, CellNote::kNoResult) << CellName(r, c);
        workedOut += cell->note == CellNote::kStoredDiffers;
      }
      ExpectCell(book, sheet, r, c, expected);
    }
  }
  EXPECT_EQ(workedOut, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Producers, StandingResultsTest,
    ::testing::Values(StandingBook{"202412_name_rows.xls", {}}, StandingBook{"202412_name_rows.xlsx", {}},
                      StandingBook{"202412_name_rows_gnumeric.xls", {}}, StandingBook{"202412_name_rows_gnumeric.xlsx", {}},
                      StandingBook{"202412_positions.xls", {}}, StandingBook{"202412_positions.xlsx", {}},
                      StandingBook{"202412_positions_gnumeric.xls", {}},
                      StandingBook{"202412_positions_gnumeric.xlsx", {}}, StandingBook{"202412_near_numbers.xls", {}},
                      StandingBook{"202412_near_numbers.xlsx", {}}, StandingBook{"202412_near_numbers_gnumeric.xls", {}},
                      StandingBook{"202412_near_numbers_gnumeric.xlsx", {}}, StandingBook{"202412_circle.xls", {}},
                      StandingBook{"202412_circle.xlsx", {}}, StandingBook{"202412_circle_gnumeric.xls", {}},
                      StandingBook{"202412_circle_gnumeric.xlsx", {}}, StandingBook{"202412_cancelling_sums.xls", {}},
                      StandingBook{"202412_cancelling_sums.xlsx", {}},
                      StandingBook{"202412_cancelling_sums_gnumeric.xls", {}},
                      StandingBook{"202412_cancelling_sums_gnumeric.xlsx", {}}, StandingBook{"202412_texts.xls", {}},
                      StandingBook{"202412_texts.xlsx", {}}, StandingBook{"202412_texts_gnumeric.xls", {}},
                      StandingBook{"202412_texts_gnumeric.xlsx", {}}, StandingBook{"202412_long_texts.xls", {}},
                      StandingBook{"202412_long_texts.xlsx", {}}, StandingBook{"202412_long_texts_gnumeric.xls", {}},
                      StandingBook{"202412_long_texts_gnumeric.xlsx", {}}),
    [](const ::testing::TestParamInfo<StandingBook>& info) {
      std::string name = info.param.file;
      name.replace(name.find('.'), 1, "_");
      return name;
    });

// A binary workbook, named .xlsb or .xlsx, is refused with what to do, not as broken XML.
TEST(BinaryBooks, AreRefusedWithWhatToDo) {
  for (const char* file : {"202412_binary.xlsb", "202412_binary.xlsx"}) {
    try {
      ReadWorkbook(kDir + "import/" + file);
      ADD_FAILURE() << file;
    } catch (const WorkbookError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("这是Excel二进制工作簿（.xlsb），不能读取，请在Excel中另存为.xlsx格式再导入"), std::string::npos)
          << message;
      EXPECT_EQ(message.find("XML"), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace xls
