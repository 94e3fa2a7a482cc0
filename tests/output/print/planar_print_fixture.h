#pragma once
// The road fixture's variable-length BB made printable over several pages: a heading row, the
// data row and a total row "合 计", ruled; rows of unit U1 and the unit's total row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/number_text.h"
#include "model/api/report_data_interfaces.h"
#include "model/cell.h"
#include "model/fixed_cells.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "output/print/page_select.h"
#include "output/print/print_entry.h"
#include "output/print/road_print_fixture.h"
#include "platform/print/back_end.h"
#include "platform/text/encoding.h"

namespace tw::output::testing {

// BB with a heading row, its data row and a total row "合 计", ruled; 23 rows of unit U1 whose
// amounts are i × 1000 (shown with thousands separators), row 5 marked in OPTION, and the
// unit's total row.
class PlanarPrintTest : public RoadPrintTest {
 protected:
  void SetUp() override {
    RoadPrintTest::SetUp();
    task.AddBbhFields("202405--", "U1", "0", "一号单位", "");
    task.SelectBbh("202405--", "U1", "0");
    model::TReport& bb = *task.FindReportProxy("BB")->GetReport();
    bb.SetRowCount(3);
    static_cast<model::TFixCell&>(bb.PlaceNewCell("", 2, 0)).SetPropText("Text=合 计");
    bb.PlaceNewCell("", 2, 1);
    bb.PlaceNewCell("", 2, 2);
    bb.Properties().setValue("Planar_DataRowHeight", "25");
    model::TReportDraw& draw = bb.GetDraw();
    for (int col = 0; col < 3; ++col) draw.SetStoredColWidth(col, 120);
    draw.SetStoredRowHeight(0, 30);
    draw.SetStoredRowHeight(1, 25);
    draw.SetStoredRowHeight(2, 30);
    draw.SetOrigin(20, 40);
    view::TBorderLine line;
    line.Color = 0;
    line.Width = 1;
    for (int r = 0; r <= 3; ++r)
      for (int c = 0; c <= 3; ++c) {
        if (c < 3) draw.Borders().SetBorderLine(r, c, 1, line);
        if (r < 3) draw.Borders().SetBorderLine(r, c, 0, line);
      }
    planar = task.GetITask(false)->getReportByName("BB");
    core::Ref<model::IReportData2> rows = planar->getData2();
    double total = 0;
    for (int i = 1; i <= rowCount; ++i) {
      rows->AppendRow("202405--", "U1", "0");
      rows->setStringByName("A2", i < 10 ? "r0" + std::to_string(i) : "r" + std::to_string(i));
      rows->setStringByName("B2", std::to_string(i * 1000));
      rows->setStringByName("C2", std::to_string(i * 2000));
      rows->setOption(i == 5 ? "1" : "0");
      rows->post(true);
      total += i * 1000;
    }
    rows->SeekHjRow("202405--", "U1", "0", true);
    rows->setStringByName("B2", core::FloatToPlainText(18, total));
    rows->setStringByName("C2", core::FloatToPlainText(18, 2 * total));
    rows->post(true);
  }

  model::TrpfPrintOption Option(int sumOnPerPage) {
    model::TrpfPrintOption o = planar->getPrintOption();
    o.printMode = model::kPrintModeProportional;
    o.printRate = 1;
    o.pageType = 9;
    o.orient = 0;
    o.marginLeft = o.marginTop = o.marginRight = o.marginBottom = 10;
    o.rowsPerPage = 10;
    o.sumOnPerPage = sumOnPerPage;
    o.printZero = true;
    o.needPageNum = true;
    o.pageTail = "";
    return o;
  }

  std::string Print(const model::TrpfPrintOption& option, const TPrintSelectInfo& selection = {}) {
    planar->setPrintOption(option);
    PrintReportWithOptions(planar, true, selection);
    std::vector<std::string> jobs = printing::FolderJobs(kPrinters, "Office");
    return jobs.empty() ? "" : jobs.back();
  }

  static std::string Utf8(const char* gbk) { return text::GbkToUtf8(gbk); }
  static bool Has(const std::string& text, const char* gbk) { return text.find(Utf8(gbk)) != std::string::npos; }

  int rowCount = 23;
  core::Ref<model::IReport> planar;
};

}  // namespace tw::output::testing
