/*
 * Runs TJobThread with small jobs that record, throw, block or call back into the thread, and
 * checks their order, logging, cancelling and freeing. Execute runs on the worker, so jobs report
 * to the test body through a mutex-guarded Journal and atomics. A test adds jobs, calls Resume,
 * polls with WaitFor until the worker has reached the wanted state, and then asserts. Journals and
 * counters are declared before the thread, so that they outlive the worker that writes to them.
 */
#include "core/job_thread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/logger.h"
#include "core/plugin_folder.h"
#include "platform/vcl/file_io.h"
#include "support/temp_root.h"

namespace tw::core {
namespace {

// Polls a condition for up to 5 seconds.
template <typename F>
bool WaitFor(F done) {
  for (int i = 0; i < 5000; ++i) {
    if (done()) return true;
    usleep(1000);
  }
  // The condition may have come true during the last sleep.
  return done();
}

struct Journal {
  std::mutex mutex;
  std::vector<std::string> entries;
  void Add(const std::string& s) {
    std::lock_guard<std::mutex> lock(mutex);
    entries.push_back(s);
  }
  std::vector<std::string> Get() {
    // The entries are copied while the lock is held, so the caller compares a snapshot that the
    // worker can no longer change.
    std::lock_guard<std::mutex> lock(mutex);
    return entries;
  }
};

class RecordingJob : public TAbstractThreadJob {
 public:
  RecordingJob(Journal* journal, std::string name, std::atomic<int>* alive = nullptr)
      : journal_(journal), name_(std::move(name)), alive_(alive) {
    if (alive_) ++*alive_;
  }
  ~RecordingJob() override {
    if (alive_) --*alive_;
  }
  void Execute() override { journal_->Add(name_); }

 private:
  Journal* journal_;
  std::string name_;
  // Goes up in the constructor and down in the destructor; null means the test does not watch
  // freeing.
  std::atomic<int>* alive_;
};

class ThrowingJob : public TAbstractThreadJob {
 public:
  void Execute() override { throw std::runtime_error("download failed"); }
};

// Runs until cancelled.
class BlockingJob : public TAbstractThreadJob {
 public:
  std::atomic<bool> started{false};
  void Execute() override {
    started = true;
    while (!Cancelled()) usleep(1000);
  }
};

class JobThreadTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    ReleaseLogger();
  }
  void TearDown() override {
    ReleaseLogger();
    TempRootTest::TearDown();
  }
};

TEST_F(JobThreadTest, JobsRunInOrderOnceAndAreFreed) {
  Journal journal;
  std::atomic<int> alive{0};
  {
    TJobThread thread(true, -1);
    for (const char* n : {"A", "B", "C"}) thread.AddJob(new RecordingJob(&journal, n, &alive));
    usleep(20000);
    EXPECT_TRUE(journal.Get().empty()) << "nothing runs before Resume";
    thread.Resume();
    // The third entry appears while C is still inside Execute, so the test also waits for the
    // thread to suspend before it counts living jobs.
    ASSERT_TRUE(WaitFor([&] { return journal.Get().size() == 3 && thread.IsSuspended(); }));
    EXPECT_EQ(journal.Get(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(alive.load(), 0) << "run jobs are freed";
    // Jobs added later run after the next Resume.
    thread.AddJob(new RecordingJob(&journal, "D", &alive));
    thread.Resume();
    ASSERT_TRUE(WaitFor([&] { return journal.Get().size() == 4; }));
  }
  // D may still exist when its entry shows up, so it is counted only after the thread is
  // destroyed.
  EXPECT_EQ(alive.load(), 0);
}

TEST_F(JobThreadTest, IdleThreadSuspendsItselfAtOnce) {
  TJobThread thread(true, -1);
  EXPECT_TRUE(thread.IsSuspended());
  thread.Resume();
  EXPECT_TRUE(WaitFor([&] { return thread.IsSuspended(); }));
  EXPECT_FALSE(thread.IsTerminated());
  thread.Stop();
  EXPECT_TRUE(WaitFor([&] { return thread.IsTerminated(); }));
}

TEST_F(JobThreadTest, ThrowingJobIsLoggedAndNextJobRuns) {
  Journal journal;
  TJobThread thread(true, -1);
  thread.AddJob(new ThrowingJob);
  thread.AddJob(new RecordingJob(&journal, "after"));
  thread.Resume();
  // The second job runs only once the exception has been dealt with, so its entry tells that the
  // log can be read.
  ASSERT_TRUE(WaitFor([&] { return journal.Get().size() == 1; }));
  std::string log;
  vcl::TryReadFileBytes(GetPluginFolder() + "log.txt", &log);
  EXPECT_NE(log.find("download failed"), std::string::npos) << log;
}

TEST_F(JobThreadTest, StopDuringAJobCancelsItAndStartsNoOther) {
  Journal journal;
  // With false the thread does not free its jobs, which here live on the stack.
  TJobThread thread(false, -1);
  BlockingJob blocking;
  RecordingJob next(&journal, "next");
  thread.AddJob(&blocking);
  thread.AddJob(&next);
  thread.Resume();
  ASSERT_TRUE(WaitFor([&] { return blocking.started.load(); }));
  thread.Stop();
  // The jobs are declared after the thread and so destroyed before it; the worker must have ended
  // by then.
  ASSERT_TRUE(WaitFor([&] { return thread.IsTerminated(); }));
  EXPECT_EQ(blocking.State(), TAbstractThreadJob::kStateCancelled);
  EXPECT_EQ(blocking.Message(), "取消操作");
  EXPECT_TRUE(journal.Get().empty());
}

// A job whose Cancel asks its thread something and waits for the worker to leave Execute:
// Cancel runs outside the queue lock, and the job is freed only after Cancel has returned.
struct CancelWitness {
  TJobThread* thread = nullptr;
  std::atomic<int> alive{0};
  std::atomic<bool> started{false}, stopped{false};
  // -1 means that Cancel has not come that far yet.
  std::atomic<int> suspendedAsked{-1}, aliveAtCancelEnd{-1};
};

class AskingJob : public TAbstractThreadJob {
 public:
  explicit AskingJob(CancelWitness* w) : w_(w) { ++w_->alive; }
  ~AskingJob() override { --w_->alive; }
  void Execute() override {
    w_->started = true;
    while (!Cancelled()) usleep(1000);
    w_->stopped = true;
  }
  void Cancel() override {
    // The base call sets the flag that ends the loop in Execute; without it the wait below would
    // use up its 5 seconds.
    TAbstractThreadJob::Cancel();
    w_->suspendedAsked = w_->thread->IsSuspended() ? 1 : 0;
    w_->thread->ClearJobs();
    WaitFor([this] { return w_->stopped.load(); });
    usleep(20000);  // room for a worker that would free the job too early
    w_->aliveAtCancelEnd = w_->alive.load();
  }

 private:
  CancelWitness* w_;
};

TEST_F(JobThreadTest, CancelRunsOutsideTheQueueLock) {
  CancelWitness w;
  auto thread = std::make_unique<TJobThread>(true, -1);
  w.thread = thread.get();
  thread->AddJob(new AskingJob(&w));
  thread->Resume();
  ASSERT_TRUE(WaitFor([&] { return w.started.load(); }));
  thread->Stop();
  // Both values are read without waiting, which relies on Stop returning only after Cancel has
  // finished.
  EXPECT_EQ(w.suspendedAsked.load(), 0);
  EXPECT_EQ(w.aliveAtCancelEnd.load(), 1);
  ASSERT_TRUE(WaitFor([&] { return thread->IsTerminated(); }));
  EXPECT_EQ(w.alive.load(), 0);
}

TEST_F(JobThreadTest, DestroyingWhileAJobRunsIsSafe) {
  std::atomic<int> alive{0};
  Journal journal;
  auto* blocking = new BlockingJob;
  {
    TJobThread thread(true, 10);
    thread.AddJob(blocking);
    for (int i = 0; i < 5; ++i) thread.AddJob(new RecordingJob(&journal, "x", &alive));
    thread.Resume();
    ASSERT_TRUE(WaitFor([&] { return blocking->started.load(); }));
  }
  EXPECT_EQ(alive.load(), 0) << "queued jobs are freed";
  EXPECT_TRUE(journal.Get().empty());
}

TEST_F(JobThreadTest, PollingThreadPicksUpJobsAddedWhileRunning) {
  Journal journal;
  // With 5 instead of -1 the worker does not suspend for good on an empty queue, so a job added
  // after Resume needs no second Resume.
  TJobThread thread(true, 5);
  thread.Resume();
  thread.AddJob(new RecordingJob(&journal, "late"));
  EXPECT_TRUE(WaitFor([&] { return journal.Get().size() == 1; }));
}

TEST(ThreadJobTest, CancelSetsFlagStateAndMessage) {
  class Job : public TAbstractThreadJob {
    void Execute() override {}
  } job;
  // State and message are set first to show that Cancel overwrites both.
  job.SetState(1, "下载中");
  EXPECT_EQ(job.State(), 1);
  job.Cancel();
  EXPECT_TRUE(job.Cancelled());
  EXPECT_EQ(job.State(), 3);
  EXPECT_EQ(job.Message(), "取消操作");
}

}  // namespace
}  // namespace tw::core
