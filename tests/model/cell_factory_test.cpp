/*
 * Checks the two factories behind cells and the holders that data cells keep their values in. One
 * turns a word into a cell; the other turns a letter into a holder, on the heap or in room the
 * caller gives. Both ask registered creators first and fall back to the built-in kinds when these
 * decline; for an unknown word the first returns null, while for an unknown letter the second
 * throws. A data cell comes from the factory without a holder and gets one from SetDataType or
 * SetHolder, and the last test follows it through such changes.
 */
#include "model/cell_factory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/exception.h"
#include "model/cell.h"
#include "model/fixed_cells.h"
#include "model/value_kinds.h"

namespace tw::model {
namespace {

// Tells by its type word that a creator made it; a built-in fixed cell answers with an empty word.
class ImageCell : public TFixCell {
 public:
  std::string GetCellType() const override { return "image"; }
};

class SpecialCreator : public ICellCreator {
 public:
  std::unique_ptr<TCell> CreateCell(const std::string& word, const std::string&) override {
    // Null means the word is not this creator's, and the factory goes on to the built-in kinds, as
    // for "bias" below.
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
  // Words match in any case: "BIAS", "bias" and "Line" all find their kind.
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

// A creator that counts the words it is asked for; it makes a fixed cell for its own word.
class CountingCreator : public ICellCreator {
 public:
  CountingCreator(std::string word, bool dataCells) : Word(std::move(word)), DataCells(dataCells) {}
  std::unique_ptr<TCell> CreateCell(const std::string& word, const std::string&) override {
    ++Asked;
    return word == Word ? std::make_unique<ImageCell>() : nullptr;
  }
  bool MakesDataCells() const override { return DataCells; }
  std::string Word;
  bool DataCells;
  int Asked = 0;
};

TEST(CellFactory, CreatorsOfNoDataCellsAreNotAskedForOneLetter) {
  TCellFactory factory;
  auto longer = std::make_shared<CountingCreator>("image", false);
  factory.AddCreator(longer);
  EXPECT_NE(dynamic_cast<TDataCell*>(factory.CreateCell("N", "").get()), nullptr);
  EXPECT_EQ(longer->Asked, 0);
  EXPECT_EQ(factory.CreateCell("image", "")->GetCellType(), "image");
  EXPECT_EQ(factory.CreateCell("", "")->GetCellType(), "");
  // Asked for "image" and for the empty word, but not for "N".
  EXPECT_EQ(longer->Asked, 2);
  // Once one creator may make data cells, every creator is asked again, in order.
  auto letter = std::make_shared<CountingCreator>("Q", true);
  factory.AddCreator(letter);
  EXPECT_EQ(factory.CreateCell("Q", "")->GetCellType(), "image");
  EXPECT_NE(dynamic_cast<TDataCell*>(factory.CreateCell("N", "").get()), nullptr);
  // Two from before plus "Q" and "N" make 4; the later creator saw only those last two.
  EXPECT_EQ(longer->Asked, 4);
  EXPECT_EQ(letter->Asked, 2);
}

TEST(DataCellFactory, CreatorsOfSomeLettersAreAskedForThoseOnly) {
  TDataCellFactory factory;
  TDataCell cell;
  std::string asked;
  factory.AddCreator(
      [&](char letter, TDataCell&) -> std::unique_ptr<TDataCellImpl> {
        asked += letter;
        return letter == 'Z' ? std::make_unique<TMemoCell>() : nullptr;
      },
      "ZN\x81");
  for (char letter : std::string("CNZ")) EXPECT_NO_THROW(factory.CreateHolder(letter, cell));
  // This letter is negative where char is signed, yet must still be found in the creator's list;
  // the creator declines and no built-in kind exists, so the call throws.
  EXPECT_THROW(factory.CreateHolder('\x81', cell), core::Exception);
  EXPECT_EQ(asked, "NZ\x81");
  EXPECT_EQ(factory.CreateHolder('Z', cell)->GetDataType(), 'M');
  EXPECT_EQ(factory.CreateHolder('N', cell)->GetDataType(), 'N');
  // A creator of any letter is asked for every one, after the earlier ones.
  asked.clear();
  factory.AddCreator([&](char letter, TDataCell&) -> std::unique_ptr<TDataCellImpl> {
    // Adding 32 logs the letter in lower case, which tells the two creators apart: 'C' skips the
    // first and logs c, while 'N' is logged as N by the first, then as n here.
    asked += static_cast<char>(letter + 32);
    return nullptr;
  });
  factory.CreateHolder('C', cell);
  factory.CreateHolder('N', cell);
  EXPECT_EQ(asked, "cNn");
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
  // X, N and C, once each; the calls that threw came before the creator was added.
  EXPECT_EQ(asked, 3);
}

TEST(DataCellFactory, BuiltInHoldersAreMadeInTheRoomGivenWhenTheyFit) {
  TDataCellFactory factory;
  TDataCell cell;
  alignas(16) unsigned char room[TDataCell::kHolderRoom];
  for (char letter : std::string("CDILMNT")) {
    SCOPED_TRACE(letter);
    // Without room (or too little) the holder is made on the heap.
    std::unique_ptr<TDataCellImpl> made;
    // Eight bytes are too few, so the result is null and the holder comes back through made; it
    // serves as the model for the comparisons below.
    EXPECT_EQ(factory.CreateHolderIn(letter, cell, room, 8, &made), nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetDataType(), letter);
    // A room holding anything gives the holder a heap one starts with.
    for (const unsigned char fill : {0x00, 0xA5, 0xFF}) {
      std::memset(room, fill, sizeof room);
      std::unique_ptr<TDataCellImpl> none;
      TDataCellImpl* placed = factory.CreateHolderIn(letter, cell, room, sizeof room, &none);
      ASSERT_EQ(static_cast<void*>(placed), static_cast<void*>(room));  // every kind fits
      EXPECT_EQ(none, nullptr);
      EXPECT_EQ(placed->GetDataType(), letter);
      EXPECT_EQ(placed->GetDataLen(), made->GetDataLen());
      EXPECT_EQ(placed->GetDecLen(), made->GetDecLen());
      EXPECT_EQ(placed->AsString(), made->AsString());
      EXPECT_EQ(placed->GetDisplayText(), made->GetDisplayText());
      EXPECT_EQ(placed->StoredPropText(), made->StoredPropText());
      EXPECT_EQ(placed->Owner(), made->Owner());
      // Both start with the same text, so whether GetPropText appends or replaces, equal holders
      // give equal results.
      std::string placedText = "a=1", madeText = "a=1";
      placed->GetPropText(placedText);
      made->GetPropText(madeText);
      EXPECT_EQ(placedText, madeText);
      TCellInput placedInput, madeInput;
      placedInput.CodeName = madeInput.CodeName = "x";
      placed->GetInput(placedInput);
      made->GetInput(madeInput);
      EXPECT_EQ(placedInput.InputType, madeInput.InputType);
      EXPECT_EQ(placedInput.CodeName, madeInput.CodeName);
      // Set beforehand, so that the comparison is defined even for a kind that leaves the number
      // alone.
      long double placedNumber = 1, madeNumber = 1;
      EXPECT_EQ(placed->FixedNumber(0, &placedNumber), made->FixedNumber(0, &madeNumber));
      EXPECT_EQ(placedNumber, madeNumber);
      EXPECT_EQ(placed->HoldsNumberText(0), made->HoldsNumberText(0));
      EXPECT_EQ(placed->AsFloat(), made->AsFloat());
      EXPECT_EQ(placed->AsBoolean(), made->AsBoolean());
      std::string placedValue, madeValue;
      EXPECT_EQ(placed->NumberToValueText(1.5L, placedValue), made->NumberToValueText(1.5L, madeValue));
      EXPECT_EQ(placedValue, madeValue);
      // The holder lives in the array, not on the heap, so its destructor is called by hand, and
      // before the next fill overwrites it.
      placed->~TDataCellImpl();
    }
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
  // N stands at both ends, so it is reached from a fresh cell and again from another kind.
  const std::string letters = "NCDILMTN";
  for (char letter : letters) {
    SCOPED_TRACE(letter);
    cell.SetDataType(letter);
    ASSERT_NE(cell.Holder(), nullptr);
    EXPECT_EQ(cell.GetDataType(), letter);
    EXPECT_EQ(cell.Holder()->GetDataType(), letter);  // the letter the cell keeps is the holder's
    EXPECT_EQ(cell.Holder()->Owner(), &cell);
    // Each kind gets text it can read: a date, a truth letter, a time, or a digit that also passes
    // as plain text.
    cell.SetValue(letter == 'D' ? "20240131" : letter == 'L' ? "T" : letter == 'T' ? "12:00:00" : "7");
    const std::string value = cell.GetValue();
    EXPECT_FALSE(value.empty());
    std::unique_ptr<TCell> copy = cell.Clone();
    auto& data = static_cast<TDataCell&>(*copy);
    EXPECT_EQ(data.GetDataType(), letter);
    EXPECT_EQ(data.Holder()->Owner(), &data);
    // Emptying the copy must leave the original's value alone, which fails if the two share a
    // holder.
    data.SetValue("");
    EXPECT_EQ(cell.GetValue(), value);
  }
  cell.SetHolder(GetDataCellFactory().CreateHolder('C', cell));
  EXPECT_EQ(cell.GetDataType(), 'C');
  EXPECT_EQ(cell.Holder()->Owner(), &cell);
  cell.SetDataType('N');
  EXPECT_EQ(cell.GetDataType(), 'N');
  // A holder handed in is asked; none, and one that raises, make a blank.
  class Raising : public TStrCell {
   public:
    char GetDataType() const override { throw core::Exception("no type"); }
  };
  // The exception stays inside the cell: neither SetHolder nor GetDataType lets it out.
  cell.SetHolder(std::make_unique<Raising>());
  EXPECT_EQ(cell.GetDataType(), ' ');
  cell.SetHolder(nullptr);
  EXPECT_EQ(cell.GetDataType(), ' ');
  cell.SetDataType('D');
  EXPECT_EQ(cell.GetDataType(), 'D');
  EXPECT_THROW(cell.SetDataType('c'), core::Exception);  // the old holder is gone
  // A failed change is not undone: the cell does not go back to D but is left without a holder.
  EXPECT_EQ(cell.GetDataType(), ' ');
  EXPECT_EQ(cell.Holder(), nullptr);
}

}  // namespace
}  // namespace tw::model
