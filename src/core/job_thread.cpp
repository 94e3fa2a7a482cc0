/*
 * Runs queued jobs one at a time on a worker thread while other threads add jobs, resume, stop or
 * clear the queue. One mutex covers the queue, the current job and the stop and suspend flags; it
 * is released while a job executes, is cancelled or is freed. A job leaves the queue before it
 * runs, so ClearJobs does not touch the running one.
 */
#include "core/job_thread.h"

#include <exception>
#include <vector>

#include "core/logger.h"
#include "platform/text/reach_gate.h"

namespace tw::core {

TAbstractThreadJob::~TAbstractThreadJob() = default;

void TAbstractThreadJob::Cancel() {
  cancelled_.store(true);
  SetState(kStateCancelled, "取消操作");
}

void TAbstractThreadJob::SetState(int state, const std::string& message) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  state_ = state;
  message_ = message;
}

int TAbstractThreadJob::State() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return state_;
}

std::string TAbstractThreadJob::Message() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return message_;
}

TJobThread::TJobThread(bool ownsJobs, int idleWait) : ownsJobs_(ownsJobs), idleWait_(idleWait) {}

TJobThread::~TJobThread() {
  ClearJobs();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    suspended_ = false;
  }
  // Must come before the join: an idle worker leaves its loop only when it sees the stop flag.
  Stop();
  if (thread_.joinable()) thread_.join();
}

void TJobThread::Discard(TAbstractThreadJob* job) const {
  if (ownsJobs_) std::unique_ptr<TAbstractThreadJob> free(job);
}

void TJobThread::AddJob(TAbstractThreadJob* job) {
  if (!job) return;
  // Set before the job is queued, as the worker may take it as soon as the lock is free.
  job->reachGuard_ = reach::Current();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(job);
  }
  wake_.notify_all();
}

void TJobThread::Resume() {
  std::lock_guard<std::mutex> lock(mutex_);
  suspended_ = false;
  if (!started_) {
    started_ = true;
    thread_ = std::thread(&TJobThread::Run, this);
  }
  wake_.notify_all();
}

void TJobThread::Stop() {
  TAbstractThreadJob* job = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    job = current_;
    // Counted under the lock that read current_, so Run cannot free the job before Cancel has
    // returned.
    if (job) ++cancelling_;
  }
  wake_.notify_all();
  if (!job) return;
  // Cancel runs outside the queue lock, so an override may add jobs or ask the thread; the
  // worker keeps the job alive until the count of running cancels is back to 0.
  job->Cancel();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --cancelling_;
  }
  cancelDone_.notify_all();
}

bool TJobThread::IsSuspended() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return suspended_;
}

void TJobThread::ClearJobs() {
  std::deque<TAbstractThreadJob*> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(queue_);
  }
  for (TAbstractThreadJob* job : dropped) Discard(job);
}

void TJobThread::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    if (queue_.empty()) {
      if (idleWait_ < 0) {
        suspended_ = true;
        // Jobs added meanwhile do not end this wait; they stay queued until Resume or Stop.
        wake_.wait(lock, [this] { return stop_ || !suspended_; });
      } else {
        wake_.wait_for(lock, std::chrono::milliseconds(idleWait_),
                       [this] { return stop_ || !queue_.empty(); });
      }
      continue;
    }
    TAbstractThreadJob* job = queue_.front();
    queue_.pop_front();
    current_ = job;
    lock.unlock();
    try {
      reach::GuardScope scope(job->reachGuard_);
      job->Execute();
    } catch (const std::exception& e) {
      GetLogger()->WriteEntry(std::string("job failed: ") + e.what());
    } catch (...) {
      GetLogger()->WriteEntry("job failed: unknown error");
    }
    lock.lock();
    // The wait releases the lock, which Stop needs to lower the count.
    cancelDone_.wait(lock, [this] { return cancelling_ == 0; });
    current_ = nullptr;
    // A job's destructor may call back into this thread object, and the mutex cannot be locked
    // twice.
    lock.unlock();
    Discard(job);
    lock.lock();
  }
  terminated_.store(true);
}

}  // namespace tw::core
