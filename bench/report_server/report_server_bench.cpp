// Requests to the report server: each on a fresh connection, and 1,000 on one kept-alive
// connection. A kept-alive answer should cost no more than a fresh one (no Nagle stall).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "support/report_server_process.h"

namespace {

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

class Server {
 public:
  Server() {
    root_ = std::filesystem::temp_directory_path() / ("tw-bench-server-" + std::to_string(getpid()));
    std::filesystem::create_directories(root_);
    process_ = std::make_unique<tw::testing::ReportServerProcess>(root_.string(), std::vector<std::string>{});
    url_ = process_->url() + "client/needrelogin.jsp";
  }
  ~Server() {
    process_.reset();
    std::filesystem::remove_all(root_);
    std::filesystem::remove(root_.string() + ".log");
  }
  const std::string& url() const { return url_; }

 private:
  std::filesystem::path root_;
  std::unique_ptr<tw::testing::ReportServerProcess> process_;
  std::string url_;
};

Server& TheServer() {
  static Server server;
  return server;
}

CURL* NewHandle(const std::string& url) {
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  return curl;
}

void BM_FreshConnection(benchmark::State& state) {
  const std::string& url = TheServer().url();
  for (auto _ : state) {
    CURL* curl = NewHandle(url);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("request failed");
    curl_easy_cleanup(curl);
  }
}
BENCHMARK(BM_FreshConnection)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_KeptAliveConnection(benchmark::State& state) {
  CURL* curl = NewHandle(TheServer().url());
  for (auto _ : state)
    if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("request failed");
  curl_easy_cleanup(curl);
}
BENCHMARK(BM_KeptAliveConnection)->Iterations(1000)->Unit(benchmark::kMillisecond);

}  // namespace
