// Requests to the report server: each on a fresh connection, and 1,000 on one kept-alive
// connection (a kept-alive answer should cost no more than a fresh one: no Nagle stall); and a
// 50 MB data package submitted by the submit job in parts against one plain POST of the same
// bytes.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/string_map.h"
#include "platform/text/win_path.h"
#include "server/packages/new_upload_data.h"
#include "server/rp_server.h"
#include "bench_server.h"

namespace {

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

constexpr size_t kPackageBytes = 50u << 20;

// The server with the task and account, and a 50 MB package beside them.
class Server {
 public:
  Server()
      : server_("server", [](const std::filesystem::path& root) {
          tw::bench::AddMonthlyTaskAndU1(root);
          std::ofstream out(root / "package.NDT", std::ios::binary);
          for (size_t i = 0; i < kPackageBytes; i += 4096) {
            std::string block(4096, static_cast<char>(i / 4096));
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
          }
        }),
        package_((server_.Root() / "package.NDT").string()) {}
  std::string Url(const std::string& path) const { return server_.Url(path); }
  const std::string& Package() const { return package_; }

 private:
  tw::bench::BenchServer server_;
  std::string package_;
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
  const std::string url = TheServer().Url("client/needrelogin.jsp");
  for (auto _ : state) {
    CURL* curl = NewHandle(url);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("request failed");
    curl_easy_cleanup(curl);
  }
}
BENCHMARK(BM_FreshConnection)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_KeptAliveConnection(benchmark::State& state) {
  CURL* curl = NewHandle(TheServer().Url("client/needrelogin.jsp"));
  for (auto _ : state)
    if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("request failed");
  curl_easy_cleanup(curl);
}
BENCHMARK(BM_KeptAliveConnection)->Iterations(1000)->Unit(benchmark::kMillisecond);

// One multipart POST of the package to the single upload path, after a login.
void BM_PlainPost50MB(benchmark::State& state) {
  CURL* curl = NewHandle(TheServer().Url("client/logintask.jsp"));
  curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "id=u1&pw=secret&taskid=t1");
  if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("login failed");
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
  const std::string url = TheServer().Url("client/uploaddata.jsp");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  for (auto _ : state) {
    curl_mime* mime = curl_mime_init(curl);
    curl_mimepart* part = curl_mime_addpart(mime);
    curl_mime_name(part, "taskid");
    curl_mime_data(part, "t1", CURL_ZERO_TERMINATED);
    part = curl_mime_addpart(mime);
    curl_mime_name(part, "pkg");
    curl_mime_filedata(part, TheServer().Package().c_str());
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
    if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("post failed");
    curl_mime_free(mime);
  }
  curl_easy_cleanup(curl);
}
BENCHMARK(BM_PlainPost50MB)->Iterations(3)->Unit(benchmark::kMillisecond);

// The submit job: checkuser, ten parts of 5 MB, the join, the upload and the polled job.
void BM_SubmitJob50MBInParts(benchmark::State& state) {
  tw::server::TRpServer client;
  client.SetServerUrl(TheServer().Url(""));
  client.LoginTask("t1", "u1", "secret", "");
  const std::string package = text::SystemPath(TheServer().Package());
  const std::string parts = text::SystemPath((std::filesystem::temp_directory_path() / "tw-bench-parts").string());
  for (auto _ : state) {
    tw::core::TStringMap request("\r\n", "=");
    tw::server::TNewUploadData job(client, request, "main", parts, package, "t1");
    job.PollPauseMs = 1;
    if (!job.Upload(nullptr)) state.SkipWithError("submit failed");
  }
}
BENCHMARK(BM_SubmitJob50MBInParts)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
