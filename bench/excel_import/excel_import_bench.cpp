// Reading an .xlsx of 10,000 rows as the sales list's import reads it: a product code and a
// remark as shared strings, a quantity, a price and an amount as numbers, written once by
// libxlsxwriter. Counters: the page faults of one read (minor_faults), the rows read per second.
// The argument is the number of rows.
//
// Beside openpyxl (python3-openpyxl) reading the same file, runs interleaved:
//   taskset -c 3 bench/excel_import/against_openpyxl.sh build/bench/excel_import/tw_excel_import_bench
//
// 15 Dec 2026, 10,000 rows, one pinned core of a machine loaded by other builds (load 10-15):
// with the whole sheet parsed into one tree, 70-130 ms and 633 or 2,880 page faults a read
// (which one depended on the heap's history: the benchmark's CSV output alone gave 2,031);
// with each value held in its element and the sheet's rows parsed a run at a time, 21-37 ms
// and no page fault a read. openpyxl 3.0.9 (read_only, every row's values) 170-300 ms: the
// script's median 21.9 ms against 205.6 ms, 0.11x. At load 5: before 48-49 ms, after 19 ms;
// the script's median 18.8 ms against 147.2 ms, 0.13x.
//
// BM_ReadFormulaXls reads an .xls of 10,000 rows of formulas (see FormulaBook). 16 Dec 2026,
// load 11-14, pinned, seven runs interleaved with the build before formulas were checked for a
// text result: median 9.86 ms before, 10.32 ms after (+5%: the 10,000 reference formulas that
// may give a text are worked out again); BM_ReadSalesBook 18.65 ms and 18.86 ms.
// BM_ReadLookupXls reads an .xls of 10,000 exact lookups that each find a 0 (see LookupBook).
// 16 Dec 2026, load 25-34, pinned, nine runs interleaved with the build before formulas filled
// down, reading other sheets, lookups and names were worked out: BM_ReadFormulaXls median
// 16.59 ms before, 16.39 ms after; BM_ReadSalesBook 25.83 ms and 30.01 ms (the last landing's
// 31.01 ms in the same runs); BM_ReadLookupXls 10.40 ms (each area's keys indexed once; looked
// up one cell after another, 5,000 such lookups took a second).
// 17 Dec 2026, load 9-15, pinned, seven runs interleaved with the last landing, after formulas
// fold every GBK letter, compare numbers to 15 digits, pass errors on and note what they cannot
// work out: BM_ReadFormulaXls median 13.2 ms before, 13.0 ms after; BM_ReadLookupXls 7.72 ms and
// 7.56 ms (a whole number's 15 digits are taken without formatting it).
// BM_ReadRowLookupXls reads an .xls whose one lookup filled down starts its area at each row
// (see RowLookupBook). 17 Dec 2026, load 27-30, pinned: with an index of each line read once,
// 1,000 rows 1.7 ms CPU and 11 MB peak, 30,000 rows 75-98 ms and 30 MB. The last landing, which
// indexed each area anew, read such a book of 1,000 rows in 0.55 s (46 MB), of 5,000 rows in
// 16-22 s (907 MB), and ran out of 3 GB at 30,000 rows. In the same runs, interleaved with the
// last landing (medians of three, CPU): BM_ReadSalesBook 22.6 ms before, 22.9 ms after;
// BM_ReadFormulaXls 14.7 and 14.3 ms; BM_ReadLookupXls 10.5 and 11.2 ms (every stored 0 is
// worked out now, and a lookup asks its line's runs of cells read).
// 17 Dec 2026, load 6-7, pinned, seven runs interleaved with the last landing, after every
// stored number of an .xls is worked out again (40,000 formulas of BM_ReadFormulaXls, not
// 10,000) and the pending formulas keep their tokens in one buffer (medians, CPU): BM_ReadSalesBook
// 17.4 ms before, 17.8 ms after; BM_ReadFormulaXls 10.4 and 11.6 ms; BM_ReadLookupXls 6.40 and
// 6.16 ms; BM_ReadRowLookupXls/1000 1.36 and 1.31 ms. BM_ReadFormulaXlsx (new: 10,000 amounts
// as formulas, each worked out) 11.8 ms; 15.3 ms against 15.1 ms in runs of its own with the
// working out left out.
// BM_ReadProducerBook reads the books LibreOffice saved whose formulas read formulas (see
// kProducerBooks; the .xls of 100,000 rows holds the 65,536 an .xls can). 17 Dec 2026, load
// high and changing, pinned, against_builds.sh with 63500446, the last landing (10d7c7b4) and
// this tree, two runs of three rounds, medians of CPU ms (first run / second run), after a
// stored result gives way only to a figure worked out for sure:
//   formulas_10000.xls    63500446 44.1 / 43.2   last landing 34.4 / 41.9   now 26.6 / 35.0
//   formulas_10000.xlsx   63500446 56.8 / 55.2   last landing 132 / 142     now 96.7 / 114
//   formulas_100000.xls   63500446 134 / 156     last landing 271 / 315     now 188 / 136
//   formulas_100000.xlsx  63500446 1471 / 1589   last landing 1453 / 1740   now 1309 / 1291
// The .xlsx of 10,000 rows costs 1.7-2.1 times 63500446's read: each of its 50,000 formulas is
// made into tokens and worked out again, which 63500446 did not do, so that a result a writer
// left stale (exceljs) does not come in; a number compared to another far from it is told
// apart without its digits, which made the last landing's reads slower than this.
// 18 Dec 2026, after formulas and names are worked out on a stack of the reader's own, sums as
// the producers sum and exact lookups bounded by their sheet: main 8794926c against this tree,
// the same source built on each, on a machine loaded by other builds, medians of CPU ms.
// against_builds.sh pinned to one core, three rounds:
//   formulas_10000.xls    36.2 / 69.0      formulas_10000.xlsx   94.9 / 97.1
//   formulas_100000.xls   192 / 298        formulas_100000.xlsx  1254 / 1306
//   lookup_sheets.xls     8078 / 8.53      lookup_sheets.xlsx    29.1 / 25.9
// the .xls rows again, alternating on a core the other builds left alone, three rounds:
//   formulas_10000.xls    46.2 / 35.7      formulas_100000.xls   226 / 231
// The .xls books' differences follow the load, not the tree; the lookups over whole columns of
// one-cell sheets read no place past each sheet's last row.
// 18 Dec 2026, load 1-4, pinned, three rounds interleaved with main c0d2304a, after the readers
// tell their pace (each run of an .xlsx sheet's rows, each 4,096 records of an .xls sheet):
// BM_ReadSalesBook 18.7 / 18.7 / 18.7 ms before, 18.8 / 18.9 / 18.6 ms after; BM_ReadFormulaXls
// 24.6 / 25.1 / 25.4 ms before, 24.0 / 23.9 / 24.8 ms after.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/text/encoding.h"
#include "platform/text/win_path.h"
#include "platform/xls/workbook.h"
#include "platform/xls/workbook_reader.h"
#include "support/biff8_writer.h"

namespace {

const char* const kRemarks[] = {"华东客户", "含安装", "样机", "配套出口", "返修件"};

// The workbook of that many rows under the benchmark's own root, written once per size.
std::string Book(int rows) {
  static const std::string root = [] {
    const std::string dir = std::filesystem::temp_directory_path() / ("tw_import_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir + "/c");
    static const std::string made = dir;
    std::atexit([] { std::filesystem::remove_all(made); });
    text::SetRootFolder(dir);
    return dir;
  }();
  const std::string name = "c:\\sales" + std::to_string(rows) + ".xlsx";
  const std::string path = text::LocalPath(name);
  if (std::filesystem::exists(path)) return name;
  lxw_workbook* book = workbook_new(path.c_str());
  // The library takes UTF-8; this file's literals are GBK.
  lxw_worksheet* sheet = workbook_add_worksheet(book, text::GbkToUtf8("销售明细表").c_str());
  const char* heads[] = {"产品代码", "数量", "单价", "销售额", "备注"};
  for (int c = 0; c < 5; ++c) worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), text::GbkToUtf8(heads[c]).c_str(), nullptr);
  std::string remarks[5];
  for (int i = 0; i < 5; ++i) remarks[i] = text::GbkToUtf8(kRemarks[i]);
  for (int r = 1; r <= rows; ++r) {
    const std::string code = "0" + std::to_string(100 + r % 900);
    const double quantity = 1 + r % 17, price = 100.25 + r % 1000;
    worksheet_write_string(sheet, static_cast<lxw_row_t>(r), 0, code.c_str(), nullptr);
    worksheet_write_number(sheet, static_cast<lxw_row_t>(r), 1, quantity, nullptr);
    worksheet_write_number(sheet, static_cast<lxw_row_t>(r), 2, price, nullptr);
    worksheet_write_number(sheet, static_cast<lxw_row_t>(r), 3, quantity * price, nullptr);
    worksheet_write_string(sheet, static_cast<lxw_row_t>(r), 4, remarks[r % 5].c_str(), nullptr);
  }
  workbook_close(book);
  if (const char* keep = std::getenv("KEEP_BOOK")) std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);
  return name;
}

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

void BM_ReadSalesBook(benchmark::State& state) {
  const std::string book = Book(static_cast<int>(state.range(0)));
  xls::ReadWorkbook(book);  // once untimed: the file in the page cache, the libraries started
  long faults = 0;
  for (auto _ : state) {
    const long before = MinorFaults();
    xls::Workbook read = xls::ReadWorkbook(book);
    faults += MinorFaults() - before;
    benchmark::DoNotOptimize(read.SheetCount());
  }
  state.counters["minor_faults"] = static_cast<double>(faults) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadSalesBook)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);

// The .xls named after stem and rows under the benchmark's root, one sheet of that name that
// write fills, written once and read by every run after.
template <class Write>
std::string XlsBook(const std::string& stem, int rows, Write write) {
  Book(1);  // the benchmark's root
  const std::string name = "c:\\" + stem + std::to_string(rows) + ".xls";
  const std::string path = text::LocalPath(name);
  if (std::filesystem::exists(path)) return name;
  tw::testing::Biff8Writer xls;
  write(xls, xls.AddSheet(stem));
  xls.Save(path);
  return name;
}

// An .xls of that many rows of formulas with their results, as a producer that calculated the
// book stores them: a number, twice it, it joined to a text, one more than the twice and the
// twice again by reference (a formula that may give a text, worked out once the sheet is read).
std::string FormulaBook(int rows) {
  using W = tw::testing::Biff8Writer;
  return XlsBook("formulas", rows, [rows](W& xls, int sheet) {
    auto ref = [](int row, int col) { return "\x24" + W::Le(static_cast<uint64_t>(row), 2) + W::Le(0xC000u | static_cast<uint64_t>(col), 2); };
    auto formula = [&](int row, int col, const std::string& result, const std::string& tokens) {
      xls.Raw(sheet, 0x0006, W::Le(static_cast<uint64_t>(row), 2) + W::Le(static_cast<uint64_t>(col), 2) + W::Le(1, 2) +
                                 result + W::Le(0, 2) + W::Le(0, 4) + W::Le(tokens.size(), 2) + tokens);
    };
    auto number = [](double value) {
      uint64_t bits = 0;
      std::memcpy(&bits, &value, sizeof bits);
      return W::Le(bits, 8);
    };
    for (int r = 0; r < rows; ++r) {
      const int value = 100 + r % 900;
      xls.Number(sheet, r, 0, value);
      formula(r, 1, number(value * 2.0), ref(r, 0) + "\x1E" + W::Le(2, 2) + "\x05");
      formula(r, 2, std::string("\0\0\0\0\0\0\xFF\xFF", 8), ref(r, 0) + std::string("\x17\x01\0x\x08", 5));
      const std::string text = std::to_string(value) + "x";
      xls.Raw(sheet, 0x0207, W::Le(text.size(), 2) + std::string(1, '\0') + text);
      formula(r, 3, number(value * 2.0 + 1), ref(r, 1) + "\x1E" + W::Le(1, 2) + "\x03");
      formula(r, 4, number(value * 2.0), ref(r, 1));
    }
  });
}

// An .xlsx of that many rows of the sales list whose amount is a formula (=B2*C2) with its
// result stored, written once by libxlsxwriter: every formula is worked out again.
std::string FormulaXlsxBook(int rows) {
  Book(1);  // the benchmark's root
  const std::string name = "c:\\amounts" + std::to_string(rows) + ".xlsx";
  const std::string path = text::LocalPath(name);
  if (std::filesystem::exists(path)) return name;
  lxw_workbook* book = workbook_new(path.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(book, "amounts");
  for (int r = 0; r < rows; ++r) {
    const double quantity = 1 + r % 17, price = 100.25 + r % 1000;
    worksheet_write_number(sheet, static_cast<lxw_row_t>(r), 1, quantity, nullptr);
    worksheet_write_number(sheet, static_cast<lxw_row_t>(r), 2, price, nullptr);
    const std::string formula = "=B" + std::to_string(r + 1) + "*C" + std::to_string(r + 1);
    worksheet_write_formula_num(sheet, static_cast<lxw_row_t>(r), 3, formula.c_str(), nullptr, quantity * price);
  }
  workbook_close(book);
  return name;
}

// Reads the book of state.range(0) rows that make(rows) writes, once untimed, then each time.
void ReadMadeBook(benchmark::State& state, std::string (*make)(int rows)) {
  const std::string book = make(static_cast<int>(state.range(0)));
  xls::ReadWorkbook(book);
  for (auto _ : state) {
    xls::Workbook read = xls::ReadWorkbook(book);
    benchmark::DoNotOptimize(read.SheetCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReadFormulaXls(benchmark::State& state) { ReadMadeBook(state, FormulaBook); }
BENCHMARK(BM_ReadFormulaXls)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ReadFormulaXlsx(benchmark::State& state) { ReadMadeBook(state, FormulaXlsxBook); }
BENCHMARK(BM_ReadFormulaXlsx)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);

// An .xls of that many rows each looking its number up, exactly, in the first column of all the
// rows (VLOOKUP(A1,$A$1:$B$n,2,FALSE)) and finding the 0 beside it: a stored 0 a lookup may have
// stood in for a text, so each is worked out again.
std::string LookupBook(int rows) {
  using W = tw::testing::Biff8Writer;
  return XlsBook("lookups", rows, [rows](W& xls, int sheet) {
    const std::string table = "\x25" + W::Le(0, 2) + W::Le(static_cast<uint64_t>(rows - 1), 2) + W::Le(0, 2) + W::Le(1, 2);
    for (int r = 0; r < rows; ++r) {
      xls.Number(sheet, r, 0, r);
      xls.Number(sheet, r, 1, 0);
      const std::string tokens = "\x44" + W::Le(static_cast<uint64_t>(r), 2) + W::Le(0xC000u, 2) + table + "\x1E" +
                                 W::Le(2, 2) + std::string("\x1D\0\x42\x04", 4) + W::Le(102, 2);
      xls.Raw(sheet, 0x0006, W::Le(static_cast<uint64_t>(r), 2) + W::Le(2, 2) + W::Le(1, 2) + W::Le(0, 8) + W::Le(0, 2) +
                                 W::Le(0, 4) + W::Le(tokens.size(), 2) + tokens);
    }
  });
}

void BM_ReadLookupXls(benchmark::State& state) { ReadMadeBook(state, LookupBook); }
BENCHMARK(BM_ReadLookupXls)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);

// An .xls of that many rows of a key and a number beside it, and one formula filled down
// looking each row's key up in the rows from its own on (VLOOKUP(A1,A1:B$n,2,FALSE), its area
// starting one row lower on each row), each storing 0, as a writer that did not calculate the
// book does: every lookup is worked out. 1,000 rows are a 37 KB book as
// LibreOffice saves it, 30,000 rows a 1.2 MB one. Counter: the process's peak resident memory
// (peak_rss_mb) after the reads.
std::string RowLookupBook(int rows) {
  using W = tw::testing::Biff8Writer;
  return XlsBook("rowlookups", rows, [rows](W& xls, int sheet) {
    const std::string tokens = "\x4C" + W::Le(0, 2) + W::Le(0xC0FEu, 2) + "\x2D" + W::Le(0, 2) +
                               W::Le(static_cast<uint64_t>(rows - 1), 2) + W::Le(0x8000u, 2) + W::Le(1, 2) + "\x1E" +
                               W::Le(2, 2) + std::string("\x1D\0\x42\x04", 4) + W::Le(102, 2);
    for (int r = 0; r < rows; ++r) {
      xls.Number(sheet, r, 0, r);
      xls.Number(sheet, r, 1, r + 1);
      xls.Raw(sheet, 0x0006, W::Le(static_cast<uint64_t>(r), 2) + W::Le(2, 2) + W::Le(1, 2) + W::Le(0, 8) + W::Le(0, 2) +
                                 W::Le(0, 4) + W::Le(5, 2) + "\x01" + W::Le(0, 2) + W::Le(2, 2));
      if (r == 0)
        xls.Raw(sheet, 0x04BC, W::Le(0, 2) + W::Le(static_cast<uint64_t>(rows - 1), 2) + std::string("\x02\x02\0\0", 4) +
                                   W::Le(tokens.size(), 2) + tokens);
    }
  });
}

void BM_ReadRowLookupXls(benchmark::State& state) {
  ReadMadeBook(state, RowLookupBook);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ReadRowLookupXls)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The books LibreOffice saved whose formulas read formulas (make_libreoffice_books.py: 10,000
// and 100,000 rows, each as .xls and .xlsx), from the folder TW_PRODUCER_BOOKS names; every
// stored result is worked out again. Against other builds, the same source built on each:
//   bench/excel_import/against_builds.sh DIR TREE:BUILD...
// lookup_sheets.xls and .xlsx (make_lookup_sheets_book.py, in the same folder): 10,240 exact
// lookups, each over a whole column of a sheet of one cell.
const char* const kProducerBooks[] = {"formulas_10000.xls",  "formulas_10000.xlsx", "formulas_100000.xls",
                                      "formulas_100000.xlsx", "lookup_sheets.xls",   "lookup_sheets.xlsx"};

void BM_ReadProducerBook(benchmark::State& state) {
  const char* dir = std::getenv("TW_PRODUCER_BOOKS");
  if (dir == nullptr) {
    state.SkipWithError("TW_PRODUCER_BOOKS names no folder");
    return;
  }
  const std::string book = std::string(dir) + "/" + kProducerBooks[state.range(0)];
  state.SetLabel(kProducerBooks[state.range(0)]);
  xls::ReadWorkbook(book);
  for (auto _ : state) {
    xls::Workbook read = xls::ReadWorkbook(book);
    benchmark::DoNotOptimize(read.SheetCount());
  }
}
BENCHMARK(BM_ReadProducerBook)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
