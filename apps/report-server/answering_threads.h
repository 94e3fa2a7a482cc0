#pragma once
// The threads that answer whole requests. The one idle for the shortest time takes the next
// task: a light load keeps to a few warm threads, whose stacks and caches are in use already,
// however many there are.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace report_server {

class AnsweringThreads {
 public:
  explicit AnsweringThreads(size_t count);
  ~AnsweringThreads();
  AnsweringThreads(const AnsweringThreads&) = delete;
  AnsweringThreads& operator=(const AnsweringThreads&) = delete;

  void Enqueue(std::function<void()> task);
  // Runs every task given, then ends the threads.
  void Finish();

 private:
  struct Worker {
    std::condition_variable wake;
    std::function<void()> task;
  };
  void Run(Worker& worker);

  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  std::vector<Worker*> idle_;  // the latest idle last
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<std::thread> threads_;
  bool finishing_ = false;
};

}  // namespace report_server
