// The grid over the rows of a variable-length report as the model keeps them (the in-memory
// table behind the report's sorted rows): its record-set flags, positions and editing calls.
#include <gtest/gtest.h>

#include "grid_fixture.h"
#include "model/task/data/report_data2.h"
#include "model/task/data/report_data_factory.h"
#include "model/task/report_data_fixture.h"

namespace tw::view {
namespace {

using namespace win;
using testing::GridHost;
using Texts = std::vector<std::string>;

using RpGridPlanar = ui::UiTest;

class PlanarRows {
 public:
  PlanarRows() {
    factory_.Install();
    rows = dynamic_cast<model::IRpData2*>(factory_.FindData("PLAN"));
  }
  void Add(const std::string& code, const std::string& value) {
    rows->AppendRow();
    rows->SetStringByName("A1", code);
    rows->SetStringByName("B1", value);
    rows->Post();
  }
  // The code cell of the record a grid row shows.
  std::string CodeOf(TRpGrid& grid, int row) {
    if (!rows->SetRecNo(grid.GetRowRecNo(row))) return "?";
    std::string code = rows->GetStringByName("A1");
    while (!code.empty() && code.back() == ' ') code.pop_back();
    return code;
  }
  Texts Window(TRpGrid& grid) {
    Texts out;
    for (int r = 0; r < grid.Dataview().Filled(); ++r) out.push_back(CodeOf(grid, r));
    return out;
  }
  model::IRpData2* rows = nullptr;

 private:
  model::testing::DataTask task_;
  model::TReportDataFactory_db factory_{task_};
};

Texts Codes(int from, int to) {
  Texts out;
  for (int n = from; n <= to; ++n) out.push_back((n < 10 ? "0" : "") + std::to_string(n));
  return out;
}

TEST_F(RpGridPlanar, PagesInsertsAndPostsOverTheReportsRows) {
  PlanarRows data;
  ASSERT_NE(data.rows, nullptr);
  for (int n = 1; n <= 25; ++n) data.Add(Codes(n, n)[0], std::to_string(n));
  data.rows->Resort();
  GridHost h(data.rows, 10);
  EXPECT_EQ(data.Window(*h.grid), Codes(1, 10));
  h.Key(VK_NEXT);
  h.Key(VK_NEXT);
  EXPECT_EQ(data.Window(*h.grid), Codes(21, 25));
  EXPECT_EQ(h.Current().first, 4);  // the last row shown, so that the keys go on working
  h.Key(VK_PRIOR);
  EXPECT_EQ(data.Window(*h.grid), Codes(11, 20));
  h.Key(VK_PRIOR);
  EXPECT_EQ(data.Window(*h.grid), Codes(1, 10));  // the first record is read backward too
  h.Key(VK_END, VK_CONTROL);
  EXPECT_EQ(data.Window(*h.grid), Codes(16, 25));
  // A value typed into a row is stored in its record.
  h.Key(VK_HOME, VK_CONTROL);
  const int recNo = h.grid->GetRowRecNo(3);
  ASSERT_TRUE(data.rows->SetRecNo(recNo));
  const std::string shown = data.rows->GetStringByName("B1");
  int column = -1;
  for (int c = 0; c < h.grid->ColCount() && column < 0; ++c)
    if (h.grid->GetCellText(3, c) == shown) column = c;
  ASSERT_GE(column, 0) << shown;
  h.grid->SetCurrentCell(3, column);
  h.grid->SetCellValue(3, column, "40");
  h.Key(VK_DOWN);
  ASSERT_TRUE(data.rows->SetRecNo(recNo));
  EXPECT_EQ(data.rows->GetStringByName("B1"), "40");
  EXPECT_EQ(h.grid->GetRowRecNo(3), recNo);
}

}  // namespace
}  // namespace tw::view
