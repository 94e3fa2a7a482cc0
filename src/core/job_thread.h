#pragma once
// The program's worker thread: runs queued jobs one after another, in the order they were
// added. The queue is locked, so jobs may be added while the worker runs. A job that raises is
// logged and the next job still runs.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/text/reach_gate.h"

namespace tw::core {

class TAbstractThreadJob {
 public:
  TAbstractThreadJob() = default;
  virtual ~TAbstractThreadJob();
  TAbstractThreadJob(const TAbstractThreadJob&) = delete;
  TAbstractThreadJob& operator=(const TAbstractThreadJob&) = delete;

  // The job's work, on the worker thread. Long work reads Cancelled() and stops.
  virtual void Execute() = 0;
  // Sets the cancelled flag, then the state 3 with the message "取消操作". Safe from any thread.
  // TJobThread calls it outside its queue lock, so an override may add jobs or ask the thread;
  // it must not wait for its own job to be freed (that happens only after Cancel returns).
  virtual void Cancel();

  // State and message are written by the worker and read by the interface thread.
  void SetState(int state, const std::string& message);
  int State() const;
  std::string Message() const;
  bool Cancelled() const { return cancelled_.load(); }

  static constexpr int kStateCancelled = 3;

 private:
  friend class TJobThread;
  // The gate's guard of the call that queued the job: its work is judged as that call's.
  std::shared_ptr<reach::Guard> reachGuard_;
  std::atomic<bool> cancelled_{false};
  mutable std::mutex stateMutex_;
  int state_ = 0;
  std::string message_;
};

class TJobThread {
 public:
  // Created suspended: nothing runs before the first Resume. idleWait below 0: the worker
  // suspends itself when the queue is empty; otherwise it waits up to idleWait milliseconds
  // for a job (an added job wakes it at once). With ownsJobs, run and discarded jobs are freed.
  TJobThread(bool ownsJobs, int idleWait);
  // Clears the queue, stops after the running job (cancelled) and waits for the worker.
  ~TJobThread();
  TJobThread(const TJobThread&) = delete;
  TJobThread& operator=(const TJobThread&) = delete;

  // Appends a job; does not resume a suspended worker. Without ownsJobs the caller keeps the
  // job alive until it has run or been cleared.
  void AddJob(TAbstractThreadJob* job);
  // Starts the worker the first time, later wakes it from its idle suspension.
  void Resume();
  // Sets the stop flag and cancels the running job; no further job starts and the worker's
  // loop ends (an idle worker ends at once; one never resumed is only joined on destruction).
  void Stop();
  // True once the worker's loop has ended.
  bool IsTerminated() const { return terminated_.load(); }
  // True while the worker is suspended (before the first Resume, or idle with idleWait < 0).
  bool IsSuspended() const;
  // Empties the queue, freeing the jobs when the thread owns them.
  void ClearJobs();

 private:
  void Run();
  void Discard(TAbstractThreadJob* job) const;

  const bool ownsJobs_;
  const int idleWait_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable cancelDone_;
  int cancelling_ = 0;  // Cancel calls running on current_; it is not freed before they end
  std::deque<TAbstractThreadJob*> queue_;
  TAbstractThreadJob* current_ = nullptr;
  bool stop_ = false;
  bool suspended_ = true;
  bool started_ = false;
  std::atomic<bool> terminated_{false};
  std::thread thread_;
};

}  // namespace tw::core
