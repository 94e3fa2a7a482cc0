#pragma once
// A report server store in a folder of its own under the temporary folder, removed with it.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "store.h"

class BenchStore {
 public:
  // name: part of the folder's name; prepare runs on the folder before the store opens it.
  explicit BenchStore(const std::string& name, const std::function<void(const std::string&)>& prepare = {}) {
    root_ = std::filesystem::temp_directory_path() / ("tw-bench-" + name + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(root_);
    if (prepare) prepare(root_.string());
    store_ = std::make_unique<report_server::Store>(root_.string());
  }
  ~BenchStore() {
    store_.reset();
    std::filesystem::remove_all(root_);
  }
  BenchStore(const BenchStore&) = delete;
  BenchStore& operator=(const BenchStore&) = delete;
  report_server::Store& Store() { return *store_; }

 private:
  std::filesystem::path root_;
  std::unique_ptr<report_server::Store> store_;
};
