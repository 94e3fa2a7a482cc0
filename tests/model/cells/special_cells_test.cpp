/*
 * Checks the creator that makes report-link and picture cells, and how the general cell factory
 * uses it. The task given to the creator is handed on to the cells, which take their settings from
 * property text and keep them when cloned. Drawing goes to a recording canvas, so the tests
 * compare what was drawn rather than pixels.
 */
#include "model/cells/special_cells.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/win/picture.h"
#include "ui/draw/test_canvas.h"

namespace tw::model {
namespace {

// Serves pictures from a map and records every id asked for. It returns a pointer into the map, or
// null for an unknown id, so a test can compare addresses to see which picture was drawn.
class FakeTask : public ISpecialCellTask {
 public:
  std::map<std::string, win::Picture> images;
  std::vector<std::string> asked;
  const win::Picture* GetImage(const std::string& name) override {
    asked.push_back(name);
    auto it = images.find(name);
    return it == images.end() ? nullptr : &it->second;
  }
};

TEST(SpecialCells, CreatorMakesTheTwoKinds) {
  FakeTask task;
  TCellCreator creator(&task);
  auto link = creator.CreateCell("linkrpt", "");
  auto image = creator.CreateCell("image", "");
  ASSERT_NE(dynamic_cast<TLinkRptCell*>(link.get()), nullptr);
  ASSERT_NE(dynamic_cast<TPictureCell*>(image.get()), nullptr);
  EXPECT_EQ(link->GetCellType(), "linkrpt");
  EXPECT_EQ(image->GetCellType(), "image");
  EXPECT_EQ(creator.CreateCell("bias", ""), nullptr);
  // It says it makes no data cells, so factories do not ask it for them: it answers no
  // one-letter word.
  EXPECT_FALSE(creator.MakesDataCells());
  // Building the string with a length of 1 keeps the zero byte as a real one-letter word, so all
  // 256 values are tried.
  for (int byte = 0; byte < 256; ++byte)
    EXPECT_EQ(creator.CreateCell(std::string(1, static_cast<char>(byte)), ""), nullptr) << byte;
}

TEST(SpecialCells, CellFactoryAsksTheCreatorFirst) {
  FakeTask task;
  TCellFactory factory;
  factory.AddCreator(std::make_shared<TCellCreator>(&task));
  EXPECT_EQ(factory.CreateCell("linkrpt", "")->GetCellType(), "linkrpt");
  // A kind the added creator does not make still comes from the factory.
  EXPECT_EQ(factory.CreateCell("line", "")->GetCellType(), "line");
}

TEST(SpecialCells, LinkCellReadsItsSettings) {
  FakeTask task;
  TLinkRptCell cell(&task);
  // The leading star is not part of the name: "*R2" is stored as "R2" with the star flag set.
  cell.SetPropText("linkedrpt.name=*R2\r\nCopyParColWidth=true\r\nkeepSelfRowHeight=TRUE");
  EXPECT_EQ(cell.LinkedReportName(), "R2");
  EXPECT_TRUE(cell.Star());
  EXPECT_TRUE(cell.CopyParColWidth());
  EXPECT_FALSE(cell.KeepSelfRowHeight());  // only "true" counts
  // A name without star leaves the flag; absent keys leave their settings.
  cell.SetPropText("linkedrpt.name=R3");
  EXPECT_EQ(cell.LinkedReportName(), "R3");
  EXPECT_TRUE(cell.Star());
  EXPECT_TRUE(cell.CopyParColWidth());
  // A key that is present with another value switches the setting off, unlike an absent key, which
  // leaves it alone.
  cell.SetPropText("CopyParColWidth=no");
  EXPECT_FALSE(cell.CopyParColWidth());
  EXPECT_EQ(cell.LinkedReportName(), "R3");

  auto copy = cell.Clone();
  auto* link = dynamic_cast<TLinkRptCell*>(copy.get());
  ASSERT_NE(link, nullptr);
  // The clone shares the original's task pointer, so the task must outlive both.
  EXPECT_EQ(link->Task(), &task);
  EXPECT_EQ(link->LinkedReportName(), "R3");
  EXPECT_TRUE(link->Star());

  view::testing::TestCanvas canvas;
  // A link cell draws no text of its own, even when it is handed some.
  cell.DrawText(canvas, {0, 0, 50, 20}, 1.0f, 0, "R3");
  EXPECT_TRUE(canvas.texts.empty());
}

TEST(SpecialCells, PictureCellDrawsTheTaskImage) {
  FakeTask task;
  task.images["logo.bmp"] = win::Picture{};
  TPictureCell cell(&task);
  cell.SetPropText("imageid=logo.bmp");
  EXPECT_EQ(cell.ImageId(), "logo.bmp");
  view::testing::TestCanvas canvas;
  cell.Draw(canvas, {1, 2, 40, 30}, 1.0f, 0);
  ASSERT_EQ(canvas.pictures.size(), 1u);
  EXPECT_EQ(canvas.pictures[0].first, (view::TRect{1, 2, 40, 30}));
  // Equal addresses show that the task's own picture reaches the canvas, not a copy.
  EXPECT_EQ(canvas.pictures[0].second, &task.images["logo.bmp"]);

  // An id the task has no image for draws nothing and does not fail.
  TPictureCell missing(&task);
  missing.SetPropText("imageid=none.bmp");
  view::testing::TestCanvas other;
  missing.Draw(other, {0, 0, 10, 10}, 1.0f, 0);
  EXPECT_TRUE(other.pictures.empty());
  EXPECT_EQ(task.asked.back(), "none.bmp");
  auto copy = cell.Clone();
  EXPECT_EQ(dynamic_cast<TPictureCell*>(copy.get())->ImageId(), "logo.bmp");
}

}  // namespace
}  // namespace tw::model
