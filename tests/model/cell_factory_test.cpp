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

TEST(DataCellFactory, BuiltInHoldersAreMadeInTheRoomGivenWhenTheyFit) {
  TDataCellFactory factory;
  TDataCell cell;
  alignas(16) unsigned char room[TDataCell::kHolderRoom];
  for (char letter : std::string("CDILMNT")) {
    SCOPED_TRACE(letter);
    std::unique_ptr<TDataCellImpl> made;
    TDataCellImpl* placed = factory.CreateHolderIn(letter, cell, room, sizeof room, &made);
    ASSERT_EQ(static_cast<void*>(placed), static_cast<void*>(room));  // every kind fits
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(placed->GetDataType(), letter);
    placed->~TDataCellImpl();
    // Without room (or too little) the holder is made on the heap.
    EXPECT_EQ(factory.CreateHolderIn(letter, cell, room, 8, &made), nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetDataType(), letter);
  }
  std::unique_ptr<TDataCellImpl> made;
  EXPECT_THROW(factory.CreateHolderIn('c', cell, room, sizeof room, &made), core::Exception);
  // A registered creator's holder always goes to the heap.
  factory.AddCreator([](char letter, TDataCell&) -> std::unique_ptr<TDataCellImpl> {
    return letter == 'N' ? std::make_unique<TMemoCell>() : nullptr;
  });
  EXPECT_EQ(factory.CreateHolderIn('N', cell, room, sizeof room, &made), nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetDataType(), 'M');
}

TEST(DataCell, HoldersKeepTheirValuesWhereverTheyLive) {
  // A cell's holder changes kind, in the cell's room or handed in from the heap, and copies
  // take theirs: each holder answers for its own cell and value.
  TDataCell cell;
  const std::string letters = "NCDILMTN";
  for (char letter : letters) {
    SCOPED_TRACE(letter);
    cell.SetDataType(letter);
    ASSERT_NE(cell.Holder(), nullptr);
    EXPECT_EQ(cell.GetDataType(), letter);
    EXPECT_EQ(cell.Holder()->Owner(), &cell);
    cell.SetValue(letter == 'D' ? "20240131" : letter == 'L' ? "T" : letter == 'T' ? "12:00:00" : "7");
    const std::string value = cell.GetValue();
    EXPECT_FALSE(value.empty());
    std::unique_ptr<TCell> copy = cell.Clone();
    auto& data = static_cast<TDataCell&>(*copy);
    EXPECT_EQ(data.GetDataType(), letter);
    EXPECT_EQ(data.Holder()->Owner(), &data);
    data.SetValue("");
    EXPECT_EQ(cell.GetValue(), value);
  }
  cell.SetHolder(GetDataCellFactory().CreateHolder('C', cell));
  EXPECT_EQ(cell.GetDataType(), 'C');
  EXPECT_EQ(cell.Holder()->Owner(), &cell);
  cell.SetDataType('N');
  EXPECT_EQ(cell.GetDataType(), 'N');
}

}  // namespace
}  // namespace tw::model
