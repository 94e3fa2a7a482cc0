// The report wrapper over the fixture task: special property names, formulas, the rows and
// columns that are not printed, the row key text of a variable-length report, swapping the
// record set, and the builder handing its report to the task.
#include "model/wrappers/report_wraper.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/exception.h"
#include "core/string_map.h"
#include "model/defs/mem_table.h"
#include "model/cells/special_cells.h"
#include "model/fixed_cells.h"
#include "model/report/data_report.h"
#include "model/report/report_builder.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_folder.h"
#include "support/raised_message.h"
#include "support/temp_root.h"

namespace tw::model {
namespace {

using namespace tw::model::testing;

// Loads a task from a folder written under a temporary root. JB serves as the basic report and BB
// as the variable-length one.
class ReportWraperTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    // The folder has to exist before LoadFromFolder reads it.
    WriteTaskFolder();
    task.LoadFromFolder(kTaskDir, nullptr, true, true);
    jb = task.GetITask(false)->getReportByName("JB");
    bb = task.GetITask(false)->getReportByName("BB");
    ASSERT_TRUE(jb && bb);
  }
  // Gives the report behind the interface, so a test can change its definition directly and then
  // read it through the wrapper.
  TReport& Report(const core::Ref<IReport>& r) { return *r->GetReportProxy()->GetReport(); }

  // Declared before the report references: members are destroyed in reverse order, so the wrappers
  // are released while the task still exists.
  TTask task;
  core::Ref<IReport> jb, bb;
};

TEST_F(ReportWraperTest, PropertyNames) {
  TReport& basic = Report(jb);
  basic.BackgroundPicture.fileName = "bk.jpg";
  basic.Properties().setValue("D2SubHJ", "true");
  basic.Properties().setValue("width", "7");
  basic.AddProps().setValue("k", "v");
  task.Options().setValue("Tabfmt", "3");
  EXPECT_EQ(jb->getProperty("BKPICTURE"), "bk.jpg");
  EXPECT_EQ(jb->getProperty("planar.keycells"), "");  // not planar
  // The prefix sends the lookup to the additional properties, with the rest of the name, "k", as
  // the key.
  EXPECT_EQ(jb->getProperty("addprops.k"), "v");
  EXPECT_EQ(jb->getProperty("width"), "7");
  EXPECT_EQ(jb->getPropertyInt("width"), 7);
  EXPECT_EQ(jb->getPropertyInt("tabfmt"), 3);  // from the task
  // Nothing is stored under this name in the test; the value set above is D2SubHJ.
  EXPECT_TRUE(jb->getPropertyBool("AutoMultiSum"));
  EXPECT_EQ(jb->getPropertyBool("isvisible"), jb->IsVisible());
  // The cast is unchecked and relies on BB being a variable-length report.
  auto& planar = static_cast<TReport2&>(Report(bb));
  planar.CodeCellName = "A2";
  planar.KeyCells = {"B2"};
  EXPECT_EQ(bb->getProperty("codecell"), "A2");
  EXPECT_EQ(bb->getProperty("D2KeyCells"), "B2");
  bb->setPlanarDataDisplayCondition("B2>0");
  EXPECT_EQ(bb->getProperty("planarDataDisplayCondition"), "B2>0");
  EXPECT_EQ(jb->GetHjRow(), -1);
  EXPECT_EQ(jb->GetFirstDataRow(), -1);
  // Rows count from zero, so 1 is the row that holds A2. A basic report has no such row and
  // answers -1.
  EXPECT_EQ(bb->GetFirstDataRow(), 1);
  EXPECT_EQ(jb->exeCommand("other", ""), "");
}

TEST_F(ReportWraperTest, Formulas) {
  const std::string compiled = jb->ZzToHz("1+2");
  EXPECT_FALSE(compiled.empty());
  // Without the engine's expression managers a formula gives nothing.
  EXPECT_EQ(jb->calcHzExp(compiled), "");
  // The message carries the source formula as typed, so the user can see which one failed.
  EXPECT_EQ(tw::testing::RaisedMessage([&] { jb->ZzToHz("1+"); }), "表达式错误:1+");
}

TEST_F(ReportWraperTest, RowKeyText) {
  auto& planar = static_cast<TReport2&>(Report(bb));
  planar.CodeCellName = "A2";
  // XX is given no data length below, which shows what happens to a key part without a width.
  planar.KeyCells = {"B2", "XX"};
  planar.FindDataCell("A2")->SetDataLen(4);
  planar.FindDataCell("B2")->SetDataLen(2);
  // "1" is padded to A2's four characters, "2" to B2's two, and "abc" stays as it is: "1   " + "2
  // " + "abc".
  EXPECT_EQ(bb->GetRowKeyText("1,2,abc"), "1   2 abc");
  // An empty list gives an empty text, not a key made of padding.
  EXPECT_EQ(bb->GetRowKeyText(""), "");
  EXPECT_EQ(jb->GetRowKeyText("1,2"), "");
}

TEST_F(ReportWraperTest, RowsAndColumnsNotPrintedAreHiddenOnce) {
  TReport& basic = Report(jb);
  TReportDraw& draw = basic.GetDraw();
  draw.SetOrigin(10, 10);
  // With the origin at 10, three columns of 100 end at 310, which is also the right edge of the
  // header below.
  for (int c = 0; c < 3; ++c) draw.SetStoredColWidth(c, 100);
  auto header = std::make_unique<TFixCell>();
  basic.AddHeader("T", std::move(header), {200, 0, 310, 20}, 2);  // right aligned
  // The option counts columns from one, while GetColWidth counts from zero, so "2" hides the
  // column at index 1.
  basic.PrintOption.noPrintCol = "2";
  jb->HidePrintRowsCols();
  jb->HidePrintRowsCols();  // restores first: hidden once
  core::Ref<IReportDraw> d = jb->getDraw();
  EXPECT_EQ(d->GetColWidth(1), 0);
  // Losing one column of 100 moves the right edge from 310 to 210. A second hiding without a
  // restore would have to be undone twice.
  EXPECT_EQ(d->getHeadRect(0).Right, 10 + 200);  // ends at x + W1
  jb->RestoreHiddenRowsCols();
  EXPECT_EQ(d->GetColWidth(1), 100);
  EXPECT_EQ(d->getHeadRect(0).Right, 10 + 300);
  jb->RestoreHiddenRowsCols();  // nothing hidden: widths stay
  EXPECT_EQ(d->GetColWidth(1), 100);
}

TEST_F(ReportWraperTest, SwapDataDropsTheCachedDataWrappers) {
  core::Ref<IReportData> data = jb->getData();
  core::Ref<IDataset> current = jb->GetReportProxy()->Dataset();
  // An empty reference means no swap took place, so the cached wrapper below must still be the
  // same object.
  EXPECT_FALSE(jb->SwapData(current));  // the same set: nothing changes
  EXPECT_EQ(jb->getData(), data);
  core::Ref<IDataset> other(new TMemTabDataSet());
  // The replaced record set is handed back, which lets the caller swap it in again later.
  EXPECT_EQ(jb->SwapData(other), current);
  // The old wrapper is still held in data, so its address cannot be reused and the comparison is
  // reliable.
  EXPECT_NE(jb->getData(), data);
  EXPECT_EQ(jb->GetReportProxy()->Dataset(), other);
}

TEST_F(ReportWraperTest, BuilderClonesAReportAndHandsTheNewOneToTheTask) {
  TReportBuilder builder(&task);
  builder.setName("JB");  // taken: made unique
  EXPECT_EQ(builder.getName(), "JB1");
  builder.setType("basic");
  builder.cloneReport(jb);
  // Size, cell kinds and caption come from JB, while the name JB1 set earlier survives the
  // cloning.
  EXPECT_EQ(builder.getRowCount(), 1);
  EXPECT_EQ(builder.getColCount(), 3);
  EXPECT_EQ(builder.getCellType(0, 1), 'C');
  EXPECT_EQ(builder.getCaption(), "jb");
  core::Ref<IReport> made = builder.createReport();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->getName(), "JB1");
  // The task's lookup gives the very wrapper that createReport returned, not a second one for the
  // same report.
  EXPECT_EQ(task.GetITask(false)->getReportByName("JB1"), made);
  EXPECT_EQ(made->getDataCellCount(), 2);
}

TEST_F(ReportWraperTest, MasterAndDetailCommands) {
  core::Ref<IReport> xxb = task.GetITask(false)->getXxb();
  // The dest part, P9, is what the linked command at the end of this test must find.
  Report(jb).Properties().setValue("masterdetail", "src=XXB;dest=P9");
  core::Ref<IReportData> data = jb->getData();
  data->addBbh("20240100", "U1", "0", "");
  ASSERT_TRUE(data->seekBbh("20240100", "U1", "0"));
  data->setStringByName("B1", "乙方");
  // The row is posted before its bookmark is taken as the record number for the copy command.
  data->post(true);
  const std::string recNo = std::to_string(data->GetBookMark());
  // The command answers an empty text even when it copies, so the copy has to be proved by the
  // cell's value.
  EXPECT_EQ(xxb->exeCommand("copyDataToDetailReport", "planarrpf=JB;recno=" + recNo), "");
  EXPECT_EQ(Report(xxb).FindDataCell("B1")->GetValue(), "乙方");
  // Without a record number nothing is copied.
  Report(xxb).FindDataCell("B1")->SetValue("");
  xxb->exeCommand("COPYDATATODETAILREPORT", "planarrpf=JB");
  EXPECT_EQ(Report(xxb).FindDataCell("B1")->GetValue(), "");

  TReport& shown = Report(xxb);
  // The link cell goes into column index 2, so the report needs three columns first.
  shown.SetColCount(3);
  auto* link = dynamic_cast<TLinkRptCell*>(&shown.PlaceNewCell("linkrpt", 0, 2));
  ASSERT_NE(link, nullptr);
  // A link cell without a report name leads nowhere, and the command gives an empty text.
  EXPECT_EQ(xxb->exeCommand("linkedmasterplanar", ""), "");
  link->SetLinkedReportName("JB");
  // The command runs on the information table, follows its link cell to JB and returns the dest
  // part of JB's masterdetail property.
  EXPECT_EQ(xxb->exeCommand("LinkedMasterPlanar", ""), "P9");
}

}  // namespace
}  // namespace tw::model
