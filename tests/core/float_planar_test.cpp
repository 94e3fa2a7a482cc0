/*
 * Tests a table of keyed, tagged rows with a fixed number of numeric columns. Reads and writes of
 * values, keys and tags go through a current row, which AddRow, Locate and SetRowIndex move.
 */
#include "core/float_planar.h"

#include <gtest/gtest.h>

#include "core/exception.h"

namespace tw::core {
namespace {

TEST(FloatPlanar, NewRowIsCurrentWithZeroValues) {
  TFloatPlanar t(3);
  EXPECT_EQ(t.AddRow("k1", 7), 0);
  t.SetColValue(1, 2.5L);
  EXPECT_EQ(t.AddRow("k2", 8), 1);
  EXPECT_EQ(t.GetRowKey(), "k2");
  EXPECT_EQ(t.GetRowTag(), 8);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(t.GetColValue(c), 0.0L);
  ASSERT_TRUE(t.SetRowIndex(0));
  EXPECT_EQ(t.GetColValue(1), 2.5L);
  // A refused index leaves the current row where it was.
  EXPECT_FALSE(t.SetRowIndex(2));
  EXPECT_EQ(t.RowIndex(), 0);
  // Unsorted tables take a key again.
  EXPECT_EQ(t.AddRow("K1", 0), 2);
}

TEST(FloatPlanar, SortedModeOrdersAndDoesNotRepeatKeys) {
  TFloatPlanar t(1);
  t.SetSorted(true);
  t.AddRow("b", 1);
  EXPECT_EQ(t.AddRow("a", 2), 0);
  t.SetColValue(0, 1.0L / 3);
  // Moves away from "a" so that the next AddRow has to bring the current row back.
  t.SetRowIndex(1);
  EXPECT_EQ(t.AddRow("A", 9), 0);  // an existing key becomes current
  EXPECT_EQ(t.RowCount(), 2);
  // The tag 9 of the repeated AddRow is dropped; the existing row keeps its own tag and values.
  EXPECT_EQ(t.GetRowTag(), 2);
  EXPECT_EQ(t.GetColValue(0), 1.0L / 3);  // extended precision kept
}

TEST(FloatPlanar, LocateWithoutRegardToCase) {
  TFloatPlanar t(2);
  t.AddRow("a", 1);
  t.AddRow("b", 2);
  EXPECT_TRUE(t.Locate("A"));
  EXPECT_EQ(t.GetRowTag(), 1);
  // A failed search does not move the current row either.
  EXPECT_FALSE(t.Locate("c"));
  EXPECT_EQ(t.GetRowKey(), "a");
  t.SetRowTag(5);
  EXPECT_EQ(t.GetRowTag(), 5);
  // Switching sorting on orders existing rows.
  t.AddRow("0", 0);
  t.SetSorted(true);
  t.SetRowIndex(0);
  EXPECT_EQ(t.GetRowKey(), "0");
}

TEST(FloatPlanar, OutOfContractAccessRaises) {
  TFloatPlanar t(2);
  EXPECT_THROW(t.GetColValue(0), Exception);
  t.AddRow("x", 0);
  EXPECT_THROW(t.GetColValue(2), Exception);
  EXPECT_THROW(t.SetColValue(-1, 1), Exception);
  t.Clear();
  EXPECT_EQ(t.RowCount(), 0);
  // RowIndex is 0 even with no rows, so it does not prove that a current row exists.
  EXPECT_EQ(t.RowIndex(), 0);
  EXPECT_THROW(t.GetRowKey(), Exception);
}

}  // namespace
}  // namespace tw::core
