// A variable-length report of 100 pages (the road fixture's BB: 2000 rows of a code and two
// numbers, 20 to a page, ruled, with page subtotals) printed to PDF on a test printer, beside a
// cairo program drawing the same page content (texts in the same font, lines and fills) on a PDF
// surface. The *First benchmarks time one print in a process that has drawn no page yet (its
// fonts started, as after a report was shown): run each alone, e.g. --benchmark_filter=FirstPrint.
// Both report the bytes of the written PDF per page (pdf_bytes_per_page).
//
// 15 Dec 2026, steady prints (medians of 3 repetitions, 8 interleaved processes on one pinned
// core of a loaded machine): with the heap room given back at each document's end the print took
// a median 1.46x the cairo program's time (1.28-1.68x) and the process 7,370 page faults; with
// the room kept across documents 1.36x (1.23-1.46x) and 3,487.
#include <benchmark/benchmark.h>

#include <cairo-pdf.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/folder_funcs.h"
#include "core/string_map.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/fixed_cells.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "output/print/page_select.h"
#include "output/print/print_entry.h"
#include "output/print/printer_access.h"
#include "platform/print/back_end.h"
#include "platform/text/encoding.h"
#include "platform/text/win_path.h"

namespace {

constexpr int kRows = 2000;
constexpr int kRowsPerPage = 20;
constexpr int kPages = kRows / kRowsPerPage;
constexpr const char* kDir = "C:\\tasks\\road";
constexpr const char* kBbq = "202405--";

std::string Code(int row) { return "C" + std::to_string(row); }

// The task with BB laid out and filled, made once for all runs. It lives until the process
// ends: the toolkit's and the printer's own statics go before it otherwise.
struct TRoad {
  std::unique_ptr<tw::model::TTask> task;
  tw::core::Ref<tw::model::IReport> report;
};

tw::core::Ref<tw::model::IReport> Planar() {
  static TRoad& road = *new TRoad;
  if (road.report) return road.report;
  std::unique_ptr<tw::model::TTask>& task = road.task;
  road.report = [&task] {
    const std::string root = std::filesystem::temp_directory_path() / ("tw_print_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    static const std::string made = root;
    std::atexit([] { std::filesystem::remove_all(made); });  // the printed documents are large
    text::SetRootFolder(root);
    printing::SetBackEnd(printing::MakeFolderBackEnd("C:\\printers", {{"Office", 300, 300, true}}));
    tw::output::ResetPrinterAccess();
    tw::core::ShellCopyOrMove(std::string(TW_FIXTURES_DIR) + "/road", kDir, false);
    task = std::make_unique<tw::model::TTask>();
    task->LoadFromFolder(kDir, nullptr, true, true);
    task->AddBbhFields(kBbq, "U1", "0", "一号单位", "");
    task->SelectBbh(kBbq, "U1", "0");
    tw::model::TReport& bb = *task->FindReportProxy("BB")->GetReport();
    bb.SetRowCount(3);
    static_cast<tw::model::TFixCell&>(bb.PlaceNewCell("", 2, 0)).SetPropText("Text=合 计");
    bb.PlaceNewCell("", 2, 1);
    bb.PlaceNewCell("", 2, 2);
    bb.Properties().setValue("Planar_DataRowHeight", "25");
    tw::model::TReportDraw& draw = bb.GetDraw();
    for (int col = 0; col < 3; ++col) draw.SetStoredColWidth(col, 120);
    for (int row = 0; row < 3; ++row) draw.SetStoredRowHeight(row, row == 1 ? 25 : 30);
    draw.SetOrigin(20, 40);
    tw::view::TBorderLine line;
    line.Width = 1;
    for (int r = 0; r <= 3; ++r)
      for (int c = 0; c <= 3; ++c) {
        if (c < 3) draw.Borders().SetBorderLine(r, c, 1, line);
        if (r < 3) draw.Borders().SetBorderLine(r, c, 0, line);
      }
    tw::core::Ref<tw::model::IReport> planar = task->GetITask(false)->getReportByName("BB");
    tw::core::Ref<tw::model::IReportData2> rows = planar->getData2();
    for (int i = 0; i < kRows; ++i) {
      rows->AppendRow(kBbq, "U1", "0");
      rows->setStringByName("A2", Code(i));
      rows->setStringByName("B2", std::to_string(i * 10));
      rows->setStringByName("C2", std::to_string(i * 20));
      rows->post(true);
    }
    tw::model::TrpfPrintOption o = planar->getPrintOption();
    o.printMode = tw::model::kPrintModeProportional;
    o.printRate = 1;
    o.pageType = 9;
    o.rowsPerPage = kRowsPerPage;
    o.sumOnPerPage = 1;
    planar->setPrintOption(o);
    return planar;
  }();
  return road.report;
}

// A first print or drawing is only first in a process that has drawn no page yet.
bool g_drawn = false;
bool FirstInProcess(benchmark::State& state) {
  if (!g_drawn) return true;
  state.SkipWithError("not the first drawing of this process: run it alone");
  return false;
}

// The font both sides draw with: the cell font of 12 pixels at 96 dpi, in dots at 300 dpi.
PangoFontDescription* PageFont() {
  PangoFontDescription* font = pango_font_description_from_string("WenQuanYi Zen Hei");
  pango_font_description_set_absolute_size(font, 12 * 300.0 / 96.0 * PANGO_SCALE);
  return font;
}

// Starts the font system as a shown report would have: one text of the page font laid out.
void StartFonts() {
  static const bool started = [] {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = PageFont();
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, "0", -1);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return true;
  }();
  (void)started;
}

// KEEP_PDF=prefix keeps the written document as prefix<side>.pdf.
void ReportPdfSize(benchmark::State& state, const std::string& path, const char* side) {
  std::error_code error;
  const auto bytes = std::filesystem::file_size(path, error);
  if (!error) state.counters["pdf_bytes_per_page"] = static_cast<double>(bytes) / kPages;
  if (const char* keep = std::getenv("KEEP_PDF"))
    std::filesystem::copy_file(path, keep + std::string(side) + ".pdf", std::filesystem::copy_options::overwrite_existing,
                               error);
}

void Print(benchmark::State& state) {
  const tw::core::Ref<tw::model::IReport> planar = Planar();
  StartFonts();
  for (auto _ : state) tw::output::PrintReportWithOptions(planar, true, tw::output::TPrintSelectInfo{});
  g_drawn = true;
  state.SetItemsProcessed(state.iterations() * kPages);
  const std::vector<std::string> jobs = printing::FolderJobs("C:\\printers", "Office");
  if (!jobs.empty()) ReportPdfSize(state, jobs.back(), "print");
}
void BM_PrintPlanarReport(benchmark::State& state) { Print(state); }
void BM_FirstPrint(benchmark::State& state) {
  if (FirstInProcess(state)) Print(state);
}
BENCHMARK(BM_PrintPlanarReport)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same pages drawn directly: a ruled table of 3 columns with the heading, 20 rows of
// texts as the print shows them (codes in the order of the report's key, numbers with thousands
// separators), the subtotal row (the total row on the last page) and the footer, at 300 dpi on
// A4, in the print's font.
void Text(cairo_t* cr, PangoLayout* layout, const std::string& utf8, double x, double y) {
  pango_layout_set_text(layout, utf8.c_str(), -1);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
}

std::string Grouped(long n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

void Direct(benchmark::State& state) {
  Planar();
  StartFonts();
  const std::string path = text::LocalPath("C:\\direct.pdf");
  const double scale = 300.0 / 96.0;
  std::vector<int> rows(kRows);
  for (int i = 0; i < kRows; ++i) rows[i] = i;
  std::sort(rows.begin(), rows.end(), [](int a, int b) { return Code(a) < Code(b); });
  for (auto _ : state) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 595.28, 841.89);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 72.0 / 300.0, 72.0 / 300.0);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = PageFont();
    pango_layout_set_font_description(layout, font);
    const std::string heads[3] = {text::GbkToUtf8("代码"), text::GbkToUtf8("金额"), text::GbkToUtf8("两倍")};
    for (int page = 0; page < kPages; ++page) {
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_paint(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_set_line_width(cr, scale);
      const double left = 58 * scale, top = 78 * scale;
      for (int c = 0; c <= 3; ++c) {
        cairo_move_to(cr, left + c * 120 * scale, top);
        cairo_line_to(cr, left + c * 120 * scale, top + (30 + 25 * kRowsPerPage + 30) * scale);
      }
      for (int r = 0; r <= kRowsPerPage + 2; ++r) {
        const double y = top + (r == 0 ? 0 : 30 + 25 * (r - 1)) * scale;
        cairo_move_to(cr, left, y);
        cairo_line_to(cr, left + 360 * scale, y);
      }
      cairo_stroke(cr);
      for (int c = 0; c < 3; ++c) Text(cr, layout, heads[c], left + (c * 120 + 40) * scale, top + 8 * scale);
      long sum = 0;
      for (int r = 0; r < kRowsPerPage; ++r) {
        const int row = rows[page * kRowsPerPage + r];
        const double y = top + (30 + 25 * r + 6) * scale;
        Text(cr, layout, Code(row), left + 40 * scale, y);
        Text(cr, layout, Grouped(row * 10), left + 160 * scale, y);
        Text(cr, layout, Grouped(row * 20), left + 280 * scale, y);
        sum += row * 10;
      }
      const double y = top + (30 + 25 * kRowsPerPage + 8) * scale;
      if (page + 1 < kPages) {
        Text(cr, layout, text::GbkToUtf8("本页小计"), left + 30 * scale, y);
        Text(cr, layout, Grouped(sum), left + 160 * scale, y);
        Text(cr, layout, Grouped(2 * sum), left + 280 * scale, y);
      } else {
        Text(cr, layout, text::GbkToUtf8("合 计"), left + 30 * scale, y);
      }
      Text(cr, layout, text::GbkToUtf8("第") + std::to_string(page + 1) + text::GbkToUtf8("页"), 380 * scale,
           1080 * scale);
      cairo_show_page(cr);
    }
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
  }
  g_drawn = true;
  state.SetItemsProcessed(state.iterations() * kPages);
  ReportPdfSize(state, path, "direct");
}
void BM_CairoDirect(benchmark::State& state) { Direct(state); }
void BM_FirstDirect(benchmark::State& state) {
  if (FirstInProcess(state)) Direct(state);
}
BENCHMARK(BM_CairoDirect)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstPrint)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FirstDirect)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
