/*
 * Tests the balance of a single report, from the rounding of one value up to the switching of
 * record sets. A balance copies the report's data, swaps the copy in, rounds it there and keeps
 * the own data aside until EndBalance puts it back. The usual order is SetOption,
 * PrepareBalanceData, RoundAndBalance, EndBalance, and other orders are tried as well. The factory
 * that makes the copies is global, so the fixture sets and clears it around each test.
 */
#include "engine/balance/rpt_balance.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/exception.h"
#include "engine/balance/balance_fixture.h"
#include "core/fake_progress.h"
#include "support/raised_message.h"

namespace tw::engine {
namespace {

using namespace testing;

TEST(RoundBalanceValueTest, ScalesAndKeepsDecimals) {
  struct Case {
    long double value;
    char type;
    double rate;
    int dec;
    long double expected;
  };
  const Case cases[] = {
      {2.5L, 'N', 1, 0, 3},          {2.4L, 'N', 1, 0, 2},
      {123456, 'N', 10000, 2, 12.35L}, {-123456, 'N', 10000, 2, -12.35L},
      {-2.5L, 'N', 1, 0, -3},        {-2.4L, 'N', 1, 0, -2},
      {0.125L, 'N', 1, 2, 0.13L},    {2.5L, 'I', 1, 2, 3},
      {123456, 'I', 10000, 4, 12},   {0.0000005L, 'N', 1, 2, 0},
      {-0.0000005L, 'N', 1, 2, 0},   {-0.001L, 'N', 1, 2, 0},
      {1234.5678L, 'B', 1000, 3, 1.235L},
  };
  for (const Case& c : cases) {
    TRoundBalanceOption option;
    option.AdjustRate = c.rate;
    option.ReserveredDec = c.dec;
    model::TFieldInfo field;
    field.type = c.type;
    field.size = 16;
    // The last argument is the multiplier 1 / rate, not the rate itself.
    const long double got = RoundBalanceValue(c.value, field, &option, 1.0L / c.rate);
    EXPECT_NEAR(static_cast<double>(got), static_cast<double>(c.expected), 1e-12)
        << static_cast<double>(c.value) << " " << c.type << " /" << c.rate;
    // A small negative such as -0.001 rounds to zero and must lose its sign. The comparison above
    // cannot see this, because -0.0 equals 0.0.
    EXPECT_FALSE(std::signbit(static_cast<double>(got)) && got == 0) << "negative zero";
  }
}

class RptBalanceTest : public ::testing::Test {
 protected:
  void SetUp() override { SetBalanceDataFactory(core::Ref<IRptBalanceDataFactory>(new MemCopyFactory)); }
  void TearDown() override { SetBalanceDataFactory(nullptr); }

  // The rows cover the cases that matter: B1 carries a false flag and must stay unscaled, C1 is an
  // integer, D1 and E1 are not numbers, and some cells are empty. The returned reference belongs
  // to the fixture's task.
  FakeReport& MakeReport() {
    FakeReport& r = task.Add("R1", "basic", true,
                             {{"A1", 'N'}, {"B1", 'N', false}, {"C1", 'I'}, {"D1", 'C'}, {"E1", 'D'}});
    r.AddRow("2026----", "001", {"123456", "123456", "25000", "甲", "20260101"});
    r.AddRow("2026----", "002", {"-98765.4", "", "-15000", "", ""});
    r.AddRow("2026----", "003", {"0.0000001", "7", "", "乙", ""});
    return r;
  }

  FakeTask task;
  TRoundBalanceOption option{"", 10000, 2, "单  位:万元"};
};

TEST_F(RptBalanceTest, RoundsEveryRecordIntoTheCopyAndSwitchesBack) {
  FakeReport& report = MakeReport();
  const core::Ref<model::IDataset> own = report.Data();
  const auto ownRows = Rows(*own);
  // Starting past the first record also shows that rounding covers the whole set and not just the
  // rows from the cursor on.
  own->SetRecNo(2);  // the report shows unit 002

  core::Ref<TestRptBalance> rb(new TestRptBalance(report));
  std::vector<int> steps;
  // BeginBalance is not called in this test, yet kBalanceStarted is expected among the steps and
  // the copy is in place afterwards.
  rb->SetOnProgress([&](model::IReport*, TRptBalanceStep s) { steps.push_back(s); });
  rb->SetOption(&option);
  rb->PrepareBalanceData();
  rb->RoundAndBalance(nullptr);
  rb->LoadAdjustSettings();

  EXPECT_TRUE(rb->IsBalanced());
  EXPECT_EQ(report.Data(), rb->GetDataObject());
  EXPECT_EQ(rb->OwnData(), own);
  // A1 is divided by 10000 and kept to two decimals: -98765.4 becomes -9.88 and 0.0000001 becomes
  // 0.00. C1 gives 25000 / 10000 = 2.5, so 3, and -1.5, so -2. Empty cells stay empty instead of
  // turning into 0.
  const std::vector<std::vector<std::string>> expected = {
      {"2026----", "001", "12.35", "123456", "3", "甲", "20260101"},
      {"2026----", "002", "-9.88", "", "-2", "", ""},
      {"2026----", "003", "0.00", "7", "", "乙", ""},
  };
  EXPECT_EQ(Rows(*rb->GetDataObject()), expected);
  EXPECT_EQ(rb->adjustTexts.back(), "adjustheadstr=单  位:万元;dec=2");
  EXPECT_EQ(steps, (std::vector<int>{kBalanceCopyPrepared, kBalanceStarted, kReportRounded, kAdjustApplied}));

  rb->EndBalance();
  EXPECT_FALSE(rb->IsBalanced());
  EXPECT_EQ(report.Data(), own);
  EXPECT_EQ(Rows(*own), ownRows);
  EXPECT_EQ(rb->adjustTexts.back(), "");
  EXPECT_EQ(steps.back(), kOwnDataRestored);
}

// The cursor is put on unit 002 before the copy is made. The own data must keep that position, and
// the copy must take it over after rounding, so that the report goes on showing the same unit.
TEST_F(RptBalanceTest, TheCopyStandsOnTheRecordTheReportShowed) {
  FakeReport& report = MakeReport();
  const core::Ref<model::IDataset> own = report.Data();
  own->First();
  own->Next();
  const int shown = own->GetRecNo();
  core::Ref<TestRptBalance> rb(new TestRptBalance(report));
  rb->SetOption(&option);
  rb->PrepareBalanceData();
  rb->RoundAndBalance(nullptr);
  EXPECT_EQ(own->GetRecNo(), shown);
  EXPECT_EQ(rb->GetDataObject()->GetStringByName("USERID"), "002");
}

// The own data goes back exactly once, whatever order the switches come in.
TEST_F(RptBalanceTest, OwnDataIsNeverLostWhateverTheOrder) {
  using Op = void (*)(TestRptBalance&);
  const Op prepare = [](TestRptBalance& b) { b.PrepareBalanceData(); };
  const Op swapIn = [](TestRptBalance& b) { b.SwapInBalanceData(nullptr); };
  const Op begin = [](TestRptBalance& b) { b.BeginBalance(); };
  const Op round = [](TestRptBalance& b) { b.RoundAndBalance(nullptr); };
  const Op end = [](TestRptBalance& b) { b.EndBalance(); };
  // Each order finishes with end, so the own data is due back whatever came before, including
  // repeated swaps and an end without a begin.
  const std::vector<std::vector<Op>> orders = {
      {prepare, round, end},
      {prepare, round, prepare, round, end, end},
      {prepare, end, prepare, round, end},        // a state set up first, then balanced
      {end, prepare, swapIn, swapIn, end, swapIn, end},
      {prepare, begin, round, begin, end},
      {begin, end},                               // no copy yet: nothing to swap
  };
  for (size_t i = 0; i < orders.size(); ++i) {
    // A fresh task and report for each order keep one sequence from affecting the next.
    FakeTask t;
    FakeReport& report = t.Add("R", "basic", true, {{"A1"}});
    report.AddRow("2026----", "001", {"5000"});
    const core::Ref<model::IDataset> own = report.Data();
    core::Ref<TestRptBalance> rb(new TestRptBalance(report));
    rb->SetOption(&option);
    for (Op op : orders[i]) op(*rb);
    EXPECT_EQ(report.Data(), own) << "order " << i;
    EXPECT_EQ(Rows(*own), (std::vector<std::vector<std::string>>{{"2026----", "001", "5000"}})) << "order " << i;
    // An empty OwnData shows that nothing is held back any more, so a further end has nothing to
    // swap.
    EXPECT_FALSE(rb->OwnData()) << "order " << i;
  }
}

// The scale is 1 / rate, so 0 has no scale and a negative rate would flip signs. After the refusal
// the scale must still be 1 / 10000 = 0.0001 from the valid option set first.
TEST_F(RptBalanceTest, ARateThatGivesNoScaleIsRefusedBeforeAnythingChanges) {
  FakeReport& report = MakeReport();
  core::Ref<TestRptBalance> rb(new TestRptBalance(report));
  rb->SetOption(&option);
  for (double rate : {0.0, -10.0}) {
    TRoundBalanceOption bad = option;
    bad.AdjustRate = rate;
    EXPECT_EQ(tw::testing::RaisedMessage([&] { rb->SetOption(&bad); }), kMsgBadAdjustRate);
    EXPECT_DOUBLE_EQ(static_cast<double>(rb->Scale()), 0.0001);
  }
}

TEST_F(RptBalanceTest, WithoutAFactoryNoCopyIsMadeAndNothingSwitches) {
  SetBalanceDataFactory(nullptr);
  FakeReport& report = MakeReport();
  const core::Ref<model::IDataset> own = report.Data();
  core::Ref<TestRptBalance> rb(new TestRptBalance(report));
  rb->SetOption(&option);
  EXPECT_THROW(rb->PrepareBalanceData(), core::Exception);
  EXPECT_FALSE(rb->IsBalanced());
  // After the failed preparation there is no copy, so a swap must leave the report on its own
  // data.
  rb->SwapInBalanceData(nullptr);
  EXPECT_EQ(report.Data(), own);
}

TEST_F(RptBalanceTest, ProgressLinesNameTheReport) {
  FakeReport& report = MakeReport();
  core::Ref<core::testing::FakeProgress> progress(new core::testing::FakeProgress);
  core::Ref<TestRptBalance> rb(new TestRptBalance(report));
  rb->SetOption(&option);
  rb->PrepareBalanceData();
  // Passing a progress object yields two lines for the rounding and then two for the balance
  // calculation, in this order.
  rb->RoundAndBalance(progress.get());
  EXPECT_EQ(progress->states, (std::vector<std::string>{"正在舍位表:R1", "舍位表:R1完成!", "正在对表:R1进行平衡计算",
                                                         "正在对表:R1平衡计算完成"}));
}

}  // namespace
}  // namespace tw::engine
