/*
 * Each worker loops: it runs the task in its own slot, else the front of the shared queue, else it
 * sleeps. Enqueue fills the slot of an idle worker or, when none is idle, the queue. One mutex
 * guards the slots, the queue, the idle list and the finishing flag.
 */
#include "answering_threads.h"

#include <algorithm>

namespace report_server {

AnsweringThreads::AnsweringThreads(size_t count) {
  for (size_t i = 0; i < count; ++i) workers_.push_back(std::make_unique<Worker>());
  for (const std::unique_ptr<Worker>& worker : workers_) threads_.emplace_back([this, w = worker.get()] { Run(*w); });
}

AnsweringThreads::~AnsweringThreads() { Finish(); }

void AnsweringThreads::Enqueue(std::function<void()> task) {
  Worker* worker = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (idle_.empty()) {
      queue_.push_back(std::move(task));
      return;
    }
    worker = idle_.back();
    // Off the list under the same lock that fills the slot, so no second task can overwrite the
    // first.
    idle_.pop_back();
    worker->task = std::move(task);
  }
  // Woken outside the lock: it need not wait for it at once. It waits for its task alone, which
  // no other thread takes once it is given.
  worker->wake.notify_one();
}

void AnsweringThreads::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finishing_ = true;
    for (const std::unique_ptr<Worker>& worker : workers_) worker->wake.notify_one();
  }
  for (std::thread& thread : threads_)
    if (thread.joinable()) thread.join();
}

void AnsweringThreads::Run(Worker& worker) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    std::function<void()> task;
    if (worker.task) {
      task = std::move(worker.task);
      worker.task = nullptr;
    } else if (!queue_.empty()) {
      task = std::move(queue_.front());
      queue_.pop_front();
    } else if (finishing_) {
      // Reached only with the slot and the queue both empty, so tasks given earlier still run.
      return;
    } else {
      idle_.push_back(&worker);
      worker.wake.wait(lock, [&] { return worker.task != nullptr || finishing_; });
      // Enqueue already took a worker given a task off the list; one woken only by finishing must
      // remove itself.
      if (!worker.task) idle_.erase(std::find(idle_.begin(), idle_.end(), &worker));
      continue;
    }
    lock.unlock();
    task();
    lock.lock();
  }
}

}  // namespace report_server
