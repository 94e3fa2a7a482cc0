/*
 * Checks the progress proxy, which passes calls on to an inner progress and does without one, and
 * StepProgress, which advances a progress and lets a cancel end the work by an exception.
 * FakeProgress records the calls and positions that the tests compare.
 */
#include "core/progress.h"

#include <gtest/gtest.h>

#include "fake_progress.h"

namespace tw::core {
namespace {

TEST(ProxyProgress, WithoutInnerIsSilent) {
  Ref<TProxyProgress> p(new TProxyProgress);
  p->SetCaption("x");
  p->SetProgress(0, 10, 1, 0);
  EXPECT_FALSE(p->IsCancelled());
  EXPECT_NO_THROW(p->CheckCancel());
  EXPECT_EQ(p->GetHandle(), 0u);
  // Without an inner progress, the argument itself comes back from GetMax and GetPosition.
  EXPECT_EQ(p->GetMax(5), 5);
  EXPECT_EQ(p->GetPosition(1), 1);
}

TEST(ProxyProgress, ForwardsToInnerAndAsksBarZero) {
  Ref<testing::FakeProgress> inner(new testing::FakeProgress);
  Ref<TProxyProgress> p(new TProxyProgress);
  p->SetInner(inner);
  p->SetProgress(0, 10, 2, 0);
  p->SetProgress(0, 50, 1, 1);
  // Bar 0 was set up with a step of 2, so one StepIt brings it to 2.
  p->StepIt(0);
  p->Step(5, 1);
  EXPECT_EQ(p->GetMax(1), 10);  // bar 0 whatever the argument
  EXPECT_EQ(p->GetPosition(1), 2);
  EXPECT_EQ(inner->position[1], 5);
  EXPECT_EQ(p->GetHandle(), 42u);
  // 99 lies past the range, and the bar ends at its maximum of 10.
  p->SetPosition(99, 0);
  EXPECT_EQ(inner->position[0], 10);
}

TEST(StepProgress, StepsRepaintsThenChecksCancel) {
  StepProgress(nullptr);  // nothing to do
  Ref<testing::FakeProgress> inner(new testing::FakeProgress);
  inner->SetProgress(0, 10, 1, 0);
  // Forgets the calls of the setup, so the list below holds those of StepProgress alone.
  inner->calls.clear();
  StepProgress(inner);
  // The cancel check comes last, so a cancel made while messages are processed counts in the same
  // step.
  EXPECT_EQ(inner->calls, (std::vector<std::string>{"StepIt", "ProcessMessages", "CheckCancel"}));
  inner->cancelled = true;
  try {
    StepProgress(inner);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_TRUE(IsCancel(e));
    EXPECT_STREQ(e.what(), "cancel");
  }
}

}  // namespace
}  // namespace tw::core
