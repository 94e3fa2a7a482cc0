// The pace a reading of a large workbook reports, in both formats: fractions that grow to the
// whole, several of them along the way; and a pace that raises stops the reading with what it
// raised.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/text/win_path.h"
#include "platform/xls/workbook.h"
#include "platform/xls/workbook_reader.h"
#include "platform/xls/xlsx_writer.h"
#include "support/biff8_writer.h"
#include "support/temp_root.h"

namespace xls {
namespace {

constexpr int kPaceRows = 30000;

class ReadPaceTest : public tw::testing::TempRootTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // Two sheets (a short one, then a long one) of a workbook in the parameter's format.
  std::string Book() {
    std::filesystem::create_directories(root() + "/c");
    const std::string name = std::string("c:\\pace.") + GetParam();
    if (std::string(GetParam()) == "xls") {
      tw::testing::Biff8Writer writer;
      const int first = writer.AddSheet("short"), second = writer.AddSheet("long");
      writer.Number(first, 0, 0, 1);
      for (int r = 0; r < kPaceRows; ++r)
        for (int c = 0; c < 3; ++c) writer.Number(second, r, c, r + c);
      writer.Save(text::LocalPath(name));
    } else {
      Workbook book;
      book.AddSheet("short").SetNumber(0, 0, 1);
      Sheet& sheet = book.AddSheet("long");
      for (int r = 0; r < kPaceRows; ++r)
        for (int c = 0; c < 3; ++c) sheet.SetNumber(r, c, r + c);
      WriteXlsx(book, name);
    }
    return name;
  }
};

INSTANTIATE_TEST_SUITE_P(Formats, ReadPaceTest, ::testing::Values("xlsx", "xls"));

TEST_P(ReadPaceTest, TheReadingTellsItsPaceAlongTheWay) {
  const std::string name = Book();
  std::vector<double> told;
  const Workbook book = ReadWorkbook(name, [&told](double done) { told.push_back(done); });
  EXPECT_EQ(book.GetSheet(1).RowCount(), kPaceRows);
  ASSERT_GT(told.size(), 3u) << "a long sheet is read in several steps";
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
  EXPECT_GT(told.front(), 0.0);
  EXPECT_LE(told.back(), 1.0);
  EXPECT_GT(told.back(), 0.75);
  // Read without a pace, the workbook is the same.
  EXPECT_EQ(ReadWorkbook(name).GetSheet(1).TextAt(kPaceRows - 1, 2), book.GetSheet(1).TextAt(kPaceRows - 1, 2));
}

TEST_P(ReadPaceTest, APaceThatRaisesStopsTheReading) {
  const std::string name = Book();
  int told = 0;
  EXPECT_THROW(ReadWorkbook(name,
                            [&told](double) {
                              if (++told == 2) throw std::logic_error("stopped");
                            }),
               std::logic_error);
  EXPECT_EQ(told, 2);
}

}  // namespace
}  // namespace xls
