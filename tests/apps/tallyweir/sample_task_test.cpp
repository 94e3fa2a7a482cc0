// The sample task kept in apps/tallyweir/sample-task/task is what its writer makes: the committed
// report files and task file are byte for byte the model's own output, and the task loads with
// its reports, formulas, audit rules, code group and import script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "model/cell.h"
#include "model/fixed_cells.h"
#include "model/report/data_report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/encoding.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SampleTaskTest : public tw::testing::TempRootTest {};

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
  task.LoadFromFolder(text::SystemPath(std::string(TW_SOURCE_DIR) + "/apps/tallyweir/sample-task/task"), nullptr,
                      true, true);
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
  EXPECT_EQ(summed, "B2 D2 ");
}

}  // namespace
