// The sample task kept in apps/tallyweir/sample-task/task is what its writer makes: the committed
// report files and task file are byte for byte the model's own output, and the task loads with
// its reports, formulas, audit rules, code group and import script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "model/cell.h"
#include "model/fixed_cells.h"
#include "model/report/data_report.h"
#include "model/task/report_proxy.h"
#include "model/report/audit_item.h"
#include "model/report/report.h"
#include "model/task/task.h"
#include "apps/tallyweir/sample_server.h"
#include "platform/text/encoding.h"
#include "support/report_server_process.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SampleTaskTest : public tw::testing::TempRootTest {
 protected:
  // The sample task loaded from a copy: loading makes the task's data folders, which have no
  // place in the source tree.
  void LoadSample(tw::model::TTask& task) {
    const fs::path copy = fs::path(root()) / "sample";
    fs::copy(fs::path(TW_SOURCE_DIR) / "apps/tallyweir/sample-task/task", copy, fs::copy_options::recursive);
    task.LoadFromFolder(text::SystemPath(copy.string()), nullptr, true, true);
  }
};

TEST_F(SampleTaskTest, TheCommittedFilesAreTheWritersOutput) {
  const fs::path made = root() + "/made";
  const std::string command = "TALLYWEIR_ROOT='" + root() + "' " + TW_MAKE_SAMPLE_TASK + " " + made.string();
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const fs::path kept = fs::path(TW_SOURCE_DIR) / "apps/tallyweir/sample-task/task";
  int compared = 0;
  for (const auto& entry : fs::recursive_directory_iterator(made)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), made);
    EXPECT_EQ(Read(entry.path()), Read(kept / relative)) << relative << " differs from the writer's output";
    ++compared;
  }
  EXPECT_EQ(compared, 8);  // Task.TSK, two registration files, five reports
  for (const char* kept_file : {"_Resource/CP.COD", "_Resource/exceldata/monthly.spt", "_Resource/skins/main.cfg",
                                "_Resource/skins/toolbar.bmp"})
    EXPECT_TRUE(fs::exists(kept / kept_file)) << kept_file;
}

// The sales list's total row has a cell under every column it adds up, where the view shows the
// sum; a price is not added up.
TEST_F(SampleTaskTest, TheSalesListsTotalRowHasACellForEverySum) {
  tw::model::TTask task;
  LoadSample(task);
  auto* sales = dynamic_cast<tw::model::TReport2*>(task.FindReportProxy("SRMX")->GetReport());
  ASSERT_NE(sales, nullptr);
  const int total = sales->GetHjRow();
  ASSERT_GT(total, sales->GetDataRow());
  std::string summed;
  for (int col = 0; col < sales->ColCount(); ++col) {
    auto* cell = dynamic_cast<tw::model::TDataCell*>(sales->GetOriginCell(sales->GetDataRow(), col));
    if (!cell || !cell->IsNumeric() || !cell->IsAutoSum()) continue;
    summed += cell->GetName() + " ";
    EXPECT_NE(dynamic_cast<tw::model::TFixCell*>(sales->GetOriginCell(total, col)), nullptr) << cell->GetName();
  }
  EXPECT_EQ(summed, "B3 D3 ");
}

// The rules that ask for a reason ("请说明原因") take the person's note: the task wants notes and
// keeps them in its audit detail report, and those rules allow one.
TEST_F(SampleTaskTest, TheRulesThatAskForAReasonTakeANote) {
  tw::model::TTask task;
  LoadSample(task);
  EXPECT_TRUE(task.GetNeedAuditNote());
  const std::pair<const char*, const char*> rules[] = {{"ZCFZ", "ZC03"}, {"LR", "LR01"}};
  for (const auto& [report, tag] : rules) {
    const tw::model::TAuditItem* item = task.FindReportProxy(report)->GetReport()->AuditItems().FindByTag(tag);
    ASSERT_NE(item, nullptr) << tag;
    EXPECT_TRUE(item->canEditAuditNote) << tag;
  }
}

// The group is a summary unit: what it shows for November are its companies' figures summed (as
// the server holds them), and its summed number cells take no typing, while its text cells do.
TEST_F(SampleTaskTest, TheGroupShowsItsCompaniesFiguresSummed) {
  const std::string serverRoot = root() + "/server";
  tw::testing::PublishSample(serverRoot);
  tw::testing::ReportServerProcess server(serverRoot);
  for (const std::string& line : tw::testing::PreloadSample(serverRoot, server.url(), root() + "/preload"))
    EXPECT_NE(line.rfind("result: EXCEPTION", 0), 0u) << line;
  const std::vector<std::string> cells = {"LR->C4",   "LR->C8",   "ZCFZ->C4", "ZCFZ->C7", "ZCFZ->C8",
                                          "ZCFZ->C12", "ZCFZ->D5", "ZCFZ->D8", "ZCFZ->D12", "ZCFZ->D13"};
  // The figures of a unit as a client that opens it for November reads them, after the lines.
  auto open = [&](const std::string& unit, const std::string& type, const std::string& upid,
                  const std::vector<std::string>& then) {
    std::vector<std::string> lines = tw::testing::SampleLogin(server.url());
    lines.push_back("InitPlugIn serverurl=" + server.url() + ";taskid=" + tw::testing::kSampleTaskId +
                    ";taskpublishdate=" + tw::testing::SamplePublishDate(serverRoot) + ";bbq=202411--;userid=" + unit +
                    ";btype=" + type + ";upid=" + upid + ";loaddata=true");
    lines.insert(lines.end(), then.begin(), then.end());
    for (const std::string& cell : cells)
      lines.push_back("GetCellValue rpt=" + cell.substr(0, cell.find('-')) + ";cell=" + cell.substr(cell.find('>') + 1));
    lines.push_back("GetCellValue rpt=XXB;cell=B5");
    std::vector<std::string> results;
    for (const std::string& line : tw::testing::RunHostProgram(root() + "/" + unit, lines))
      if (line.rfind("result: ", 0) == 0) results.push_back(line.substr(8));
    // The last answers are the cells'.
    const size_t asked = cells.size() + 1;
    return results.size() >= asked ? std::vector<std::string>(results.end() - asked, results.end()) : results;
  };
  const auto first = open("U1", "0", "G01", {}), second = open("U2", "0", "G01", {});
  const auto group = open("G01", "9", "", {"SetCellValue rpt=ZCFZ;cell=C4;value=1", "SetCellValue rpt=XXB;cell=B5;value=010-1"});
  ASSERT_EQ(group.size(), cells.size() + 1) << ::testing::PrintToString(group);
  ASSERT_EQ(first.size(), group.size());
  ASSERT_EQ(second.size(), group.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_GT(std::atof(first[i].c_str()), 0) << cells[i];
    EXPECT_DOUBLE_EQ(std::atof(group[i].c_str()), std::atof(first[i].c_str()) + std::atof(second[i].c_str())) << cells[i];
  }
  EXPECT_EQ(group.back(), "010-1");
}

}  // namespace
