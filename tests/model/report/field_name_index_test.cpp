#include "model/report/field_name_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/cell.h"
#include "platform/text/gbk.h"
#include "support/gbk_print.h"

namespace tw::model {
namespace {

// The first cell whose upper-cased field name is the name, by a plain walk.
TDataCell* FirstOfName(const std::vector<TDataCell*>& cells, const std::string& upper) {
  for (TDataCell* cell : cells)
    if (text::AnsiUpperCase(cell->GetDbFieldName()) == upper) return cell;
  return nullptr;
}

// A name finds the first data cell of that name, in any case, for names that share their
// first eight bytes or part of them, GBK names (a trail byte that looks like a letter stays as
// it is), bytes above 0x7F in the first eight, names set through DBFieldName, the empty name;
// a forgotten cell leaves the next of its name to be found. The index holds the cells' folded
// names until a cell is forgotten or a field name is set.
TEST(FieldNameIndex, ANameFindsItsFirstDataCellInAnyCase) {
  const std::vector<std::string> names = {
      "A1",         "a1",          "A10",         "AB",           "ABC",         "ab",
      "LONGNAME_1", "longname_10", "LONGNAME_10", "LongName_1",   "LONGNAMEX",   "LONGNAME",
      "12345678",   "1234567",     "123456789",   "\xB1\xED",     "\xB1\xED" "a", "\x81\x61",
      "\x81\x41",   "\xFE" "A",    "\x7F" "B",    "",             "",            "Z9",
      "\xB1\xED\xB1\xED\xB1\xED\xB1\xED" "1", "\xB1\xED\xB1\xED\xB1\xED\xB1\xED" "2"};
  std::vector<std::unique_ptr<TDataCell>> owned;
  std::vector<TDataCell*> cells;
  std::mt19937 random(7);
  for (int round = 0; round < 3; ++round)
    for (size_t i = 0; i < names.size(); ++i) {
      auto cell = std::make_unique<TDataCell>();
      cell->SetFieldName(round == 1 ? "OTHER" : names[i]);
      if (round == 1) cell->SetPropText("DBFieldName=" + names[i]);
      cells.push_back(cell.get());
      owned.push_back(std::move(cell));
    }
  ASSERT_EQ(owned[names.size() + 6]->GetDbFieldName(), "LONGNAME_1");
  std::shuffle(cells.begin(), cells.end(), random);
  const std::vector<TDataCell*> all = cells;
  // Cells forgotten one by one in random order (the first of a name, then the next, ...), once
  // after names were looked up and once before, and cells the index never held.
  for (const bool askFirst : {true, false}) {
    cells = all;
    TFieldNameIndex index;
    index.Rebuild(cells);
    ASSERT_TRUE(index.Holds(cells));
    for (size_t i = 0; i < cells.size(); ++i)
      EXPECT_EQ(index.FoldedName(i), text::AnsiUpperCase(cells[i]->GetDbFieldName()));
    auto check = [&] {
      for (const std::string& name : names) {
        const std::string upper = text::AnsiUpperCase(name);
        EXPECT_EQ(index.Find(upper), FirstOfName(cells, upper)) << tw::testing::ShowGbk(name);
      }
      EXPECT_EQ(index.Find("A"), nullptr);
      EXPECT_EQ(index.Find("LONGNAME_2"), nullptr);
    };
    if (askFirst) check();
    index.Forget(nullptr);
    TDataCell stranger;
    index.Forget(&stranger);
    std::vector<TDataCell*> order = cells;
    std::shuffle(order.begin(), order.end(), random);
    for (size_t i = 0; i < order.size(); ++i) {
      index.Forget(order[i]);
      std::erase(cells, order[i]);
      if (i == order.size() / 3 || (askFirst && (i % 4 == 0 || i + 3 > order.size()))) check();
    }
    EXPECT_EQ(index.Find("A1"), nullptr);
    EXPECT_FALSE(index.Holds(all));
    cells = all;
    index.Rebuild(cells);
    check();
    EXPECT_TRUE(index.Holds(all));
    all[0]->SetFieldName(all[0]->FieldName());
    EXPECT_FALSE(index.Holds(all));
    index.Rebuild({});
    EXPECT_EQ(index.Find("A1"), nullptr);
  }
}

}  // namespace
}  // namespace tw::model
