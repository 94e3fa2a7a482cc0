/*
 * Checks which cells of which reports count as locked, both after reading a text and after single
 * calls, with report and cell names compared without regard to case.
 */
#include "model/defs/lock_info.h"

#include <gtest/gtest.h>

namespace tw::model {
namespace {

TEST(LockInfoTest, TextReadsLowerCasedReportsAndWritesThemBack) {
  TBbhLockInfo info;
  info.LockCells("x", "A1");
  info.SetText("lockbbh=12;R1.allcell=false;R1.cells=A1,b2, A1;R2.ALLCELL=TRUE;.cells=x;R3=1;r4.other=1");
  EXPECT_FALSE(info.Modified());
  EXPECT_EQ(info.GetLockBbh(), "1");
  // r1, r2 and r4; ".cells" has no report name and "R3=1" no dot, so neither makes an entry.
  ASSERT_EQ(info.ReportCount(), 3);  // a key of no meaning still makes its entry
  EXPECT_EQ(info.ReportAt(0)->ReportName(), "r1");
  EXPECT_FALSE(info.HasReport("x"));
  EXPECT_TRUE(info.IsCellLocked("R1", "B2"));
  EXPECT_FALSE(info.IsCellLocked("R1", "C3"));
  EXPECT_TRUE(info.IsCellLocked("r2", "anything"));
  EXPECT_FALSE(info.IsCellLocked("R9", "A1"));
  EXPECT_EQ(info.GetText(),
            "lockbbh=1;r1.allcell=false;r1.cells=A1,b2;r2.allcell=true;r2.cells=;"
            "r4.allcell=false;r4.cells=");
}

TEST(LockInfoTest, AllCellsFlagAndSingleCells) {
  TBbhLockInfo info;
  info.SetReportLock("R1", true);
  info.LockCells("R1", "A1");
  EXPECT_TRUE(info.FindReport("R1")->AllCells());
  EXPECT_TRUE(info.Modified());
  info.SetReportLock("R1", false);
  // A1 was not stored while the whole report was locked, so clearing the flag leaves no cells.
  EXPECT_TRUE(info.FindReport("R1")->Cells().empty());
  info.LockCells("R1", "A1,A2");
  info.UnlockReport("R1");
  EXPECT_FALSE(info.IsCellLocked("R1", "A1"));
  info.Clear();
  EXPECT_EQ(info.ReportCount(), 0);
}

TEST(LockInfoTest, UnlockingACellOfAWhollyLockedReportKeepsTheOthers) {
  TBbhLockInfo info;
  // The text holds only the flag for r1. To unlock one cell the class needs the full list, and it
  // asks with the lower-cased report name.
  info.SetAllCellsCallback([](const std::string& report) {
    return report == "r1" ? std::string("A1,A2,A3") : std::string();
  });
  info.SetText("lockbbh=1;r1.allcell=true");
  info.UnlockCells("R1", "a1");
  const TReportLockInfo* r1 = info.FindReport("r1");
  EXPECT_FALSE(r1->AllCells());
  EXPECT_EQ(r1->Cells(), (std::vector<std::string>{"A2", "A3"}));
  EXPECT_FALSE(info.IsCellLocked("r1", "A1"));
  EXPECT_TRUE(info.IsCellLocked("r1", "A3"));
}

}  // namespace
}  // namespace tw::model
