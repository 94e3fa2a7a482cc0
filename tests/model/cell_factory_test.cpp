#include "model/cell_factory.h"

#include <gtest/gtest.h>

#include "core/exception.h"
#include "model/cell.h"
#include "model/fixed_cells.h"
#include "model/value_kinds.h"

namespace tw::model {
namespace {

class ImageCell : public TFixCell {
 public:
  std::string GetCellType() const override { return "image"; }
};

class SpecialCreator : public ICellCreator {
 public:
  std::unique_ptr<TCell> CreateCell(const std::string& word, const std::string&) override {
    if (word == "image") return std::make_unique<ImageCell>();
    return nullptr;
  }
};

TEST(CellFactory, BuiltInKinds) {
  TCellFactory factory;
  EXPECT_NE(dynamic_cast<TFixCell*>(factory.CreateCell("", "").get()), nullptr);
  auto data = factory.CreateCell("N", "");
  ASSERT_NE(dynamic_cast<TDataCell*>(data.get()), nullptr);
  EXPECT_EQ(dynamic_cast<TDataCell&>(*data).Holder(), nullptr);
  EXPECT_NE(dynamic_cast<TBiasCell*>(factory.CreateCell("BIAS", "").get()), nullptr);
  EXPECT_NE(dynamic_cast<TLineCell*>(factory.CreateCell("Line", "").get()), nullptr);
  EXPECT_EQ(factory.CreateCell("image", ""), nullptr);
  EXPECT_EQ(factory.CreateCell("xy", ""), nullptr);
}

TEST(CellFactory, CreatorsComeFirst) {
  TCellFactory factory;
  EXPECT_TRUE(factory.AddCreator(std::make_shared<SpecialCreator>()));
  EXPECT_EQ(factory.CreateCell("image", "")->GetCellType(), "image");
  EXPECT_NE(dynamic_cast<TBiasCell*>(factory.CreateCell("bias", "").get()), nullptr);
}

TEST(DataCellFactory, BuiltInHoldersAndRegisteredKinds) {
  TDataCellFactory factory;
  TDataCell cell;
  for (char letter : std::string("CDILMNT"))
    EXPECT_EQ(factory.CreateHolder(letter, cell)->GetDataType(), letter);
  try {
    factory.CreateHolder('X', cell);
    FAIL();
  } catch (const core::Exception& e) {
    EXPECT_EQ(e.message(), "can not create data cell,type:X");
  }
  EXPECT_THROW(factory.CreateHolder('c', cell), core::Exception);
  int asked = 0;
  factory.AddCreator([&](char letter, TDataCell&) -> std::unique_ptr<TDataCellImpl> {
    ++asked;
    if (letter == 'X' || letter == 'N') return std::make_unique<TMemoCell>();
    return nullptr;
  });
  EXPECT_EQ(factory.CreateHolder('X', cell)->GetDataType(), 'M');
  EXPECT_EQ(factory.CreateHolder('N', cell)->GetDataType(), 'M');  // the creator wins
  EXPECT_EQ(factory.CreateHolder('C', cell)->GetDataType(), 'C');
  EXPECT_EQ(asked, 3);
}

}  // namespace
}  // namespace tw::model
