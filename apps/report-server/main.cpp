// tallyweir-server --root DIR --port N [--cert FILE --key FILE] [--session-idle SECONDS]
//                  [--max-sessions N] [--max-account-sessions N] [--max-body BYTES] [--max-form BYTES]
//                  [--max-merged BYTES] [--head-timeout MS] [--stall-timeout MS] [--connections N]
//                  [--held-bytes BYTES] [--skin-bytes BYTES] [--event-loops N] [--test-switches]
// tallyweir-server --root DIR --add-user ID --password PW|- [--name NAME]
// tallyweir-server --root DIR --add-task FOLDER
// Serves the report server's paths on 127.0.0.1 only. Port 0 picks a free port; the line
// "listening on 127.0.0.1:PORT" tells which. SIGINT or SIGTERM stops it. "--password -" reads
// the password from the first line of standard input, so that it stays out of the process list
// and the shell's history. --max-body bounds every request body (default four part limits),
// --max-form url-encoded forms (default 1 MiB); both are refused before they are read.
// --max-merged bounds the package a unit-list download merges (default 64 MiB); --head-timeout
// the time a request's head may take to arrive (default 10000 ms); --stall-timeout the time a
// reply waits for its client to take any of it (default 5000 ms); --connections the connections
// kept at once (default 4096), --held-bytes the bytes they hold in all (default 256 MiB);
// --skin-bytes the bytes of skin files kept read between requests (default 64 MiB);
// --event-loops the threads that own the connections (default one per core). A port another
// program listens on is refused at start.
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "report_server.h"
#include "task_publish.h"

namespace {

int Usage(const char* problem = nullptr) {
  if (problem) std::fprintf(stderr, "tallyweir-server: %s\n", problem);
  std::fprintf(stderr,
               "usage: tallyweir-server --root DIR --port N [--cert FILE --key FILE] "
               "[--session-idle SECONDS] [--max-sessions N] [--max-account-sessions N]\n"
               "                        [--max-body BYTES] [--max-form BYTES] [--max-merged BYTES] [--head-timeout MS]\n"
               "                        [--stall-timeout MS] [--connections N] [--held-bytes BYTES] [--event-loops N]\n"
               "                        [--skin-bytes BYTES] [--test-switches]\n"
               "       tallyweir-server --root DIR --add-user ID --password PW|- [--name NAME]\n"
               "       tallyweir-server --root DIR --add-task FOLDER\n");
  return 2;
}

// A whole decimal number from 0 to max; nothing for anything else ("8080x", "", "-1").
std::optional<long> WholeNumber(const std::string& text, long max) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  long n = std::stol(text);
  if (n > max) return std::nullopt;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  report_server::Options options;
  std::string addUser, addTask, name;
  std::optional<std::string> password;
  std::optional<long> port, idle, maxSessions, maxAccountSessions, maxBody, maxForm, maxMerged, headTimeout, stallTimeout,
      connections, heldBytes, eventLoops, skinBytes;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    auto next = [&]() -> std::string { return hasValue ? argv[++i] : ""; };
    if (arg == "--test-switches") { options.testSwitches = true; continue; }
    if (!hasValue) return Usage(("missing value after " + arg).c_str());
    if (arg == "--root") options.root = next();
    else if (arg == "--port") { if (!(port = WholeNumber(next(), 65535))) return Usage("bad port"); }
    else if (arg == "--session-idle") { if (!(idle = WholeNumber(next(), 86400 * 365)) || *idle == 0) return Usage("bad session idle time"); }
    else if (arg == "--max-sessions") { if (!(maxSessions = WholeNumber(next(), 1000000)) || *maxSessions == 0) return Usage("bad session count"); }
    else if (arg == "--max-account-sessions") { if (!(maxAccountSessions = WholeNumber(next(), 1000000)) || *maxAccountSessions == 0) return Usage("bad session count"); }
    else if (arg == "--max-body") { if (!(maxBody = WholeNumber(next(), 2147483647)) || *maxBody == 0) return Usage("bad body limit"); }
    else if (arg == "--max-form") { if (!(maxForm = WholeNumber(next(), 2147483647)) || *maxForm == 0) return Usage("bad form limit"); }
    else if (arg == "--max-merged") { if (!(maxMerged = WholeNumber(next(), 2147483647)) || *maxMerged == 0) return Usage("bad merged package limit"); }
    else if (arg == "--head-timeout") { if (!(headTimeout = WholeNumber(next(), 3600000)) || *headTimeout == 0) return Usage("bad head timeout"); }
    else if (arg == "--stall-timeout") { if (!(stallTimeout = WholeNumber(next(), 3600000)) || *stallTimeout == 0) return Usage("bad stall timeout"); }
    else if (arg == "--connections") { if (!(connections = WholeNumber(next(), 1000000)) || *connections == 0) return Usage("bad connection count"); }
    else if (arg == "--held-bytes") { if (!(heldBytes = WholeNumber(next(), 2147483647)) || *heldBytes < (1 << 20)) return Usage("bad held bytes"); }
    else if (arg == "--skin-bytes") { if (!(skinBytes = WholeNumber(next(), 2147483647))) return Usage("bad skin bytes"); }
    else if (arg == "--event-loops") { if (!(eventLoops = WholeNumber(next(), 1024)) || *eventLoops == 0) return Usage("bad event loop count"); }
    else if (arg == "--cert") options.certFile = next();
    else if (arg == "--key") options.keyFile = next();
    else if (arg == "--add-user") addUser = next();
    else if (arg == "--add-task") addTask = next();
    else if (arg == "--password") password = next();
    else if (arg == "--name") name = next();
    else return Usage(("unknown option " + arg).c_str());
  }
  if (options.root.empty()) return Usage("--root is required");
  if (idle) options.sessionIdleSeconds = static_cast<int>(*idle);
  if (maxSessions) options.maxSessions = static_cast<size_t>(*maxSessions);
  if (maxAccountSessions) options.maxAccountSessions = static_cast<size_t>(*maxAccountSessions);
  if (maxBody) options.maxBodyBytes = static_cast<size_t>(*maxBody);
  if (maxForm) options.maxFormBytes = static_cast<size_t>(*maxForm);
  if (maxMerged) options.maxMergedBytes = static_cast<size_t>(*maxMerged);
  if (headTimeout) options.headTimeoutMs = *headTimeout;
  if (stallTimeout) options.stallTimeoutMs = *stallTimeout;
  if (connections) options.waitingConnections = static_cast<size_t>(*connections);
  if (heldBytes) options.waitingBytes = static_cast<size_t>(*heldBytes);
  if (skinBytes) options.skinBytes = static_cast<size_t>(*skinBytes);
  if (eventLoops) options.eventLoops = static_cast<size_t>(*eventLoops);
  // Packages and replies of a megabyte and more go back to the system when they are freed:
  // without a fixed threshold the allocator raises it after the first large free, and keeps
  // what later ones free in its own pools.
  mallopt(M_MMAP_THRESHOLD, 256 << 10);
  // Each connection waiting for its request takes a file descriptor: the server may open as
  // many as the system lets it.
  if (rlimit files{}; getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  // A write past a file size limit fails with an error the server answers, not with a signal.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    if (!addTask.empty()) {
      const std::string id = report_server::PublishTask(options.root, addTask);
      std::printf("task %s published\n", id.c_str());
      return 0;
    }
    if (!addUser.empty()) {
      if (!password) return Usage("--add-user needs --password (\"--password -\" reads it from standard input)");
      if (*password == "-") {
        password.emplace();
        std::getline(std::cin, *password);
        if (!password->empty() && password->back() == '\r') password->pop_back();
      }
      if (password->empty()) return Usage("an empty password is refused");
      bool replaced = report_server::Store::AddAccount(options.root, addUser, *password, name);
      std::printf("account %s %s\n", addUser.c_str(), replaced ? "replaced" : "added");
      return 0;
    }
    if (!port) return Usage("--port is required");
    options.port = static_cast<int>(*port);
    // Signals are taken by a waiting thread, which stops the server.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    report_server::ReportServer server(options);
    int bound = server.Bind();
    if (bound <= 0) {
      std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", options.port);
      return 1;
    }
    std::printf("listening on 127.0.0.1:%d\n", bound);
    std::fflush(stdout);
    // A signal can come before Run has started listening, when a stop finds nothing to stop:
    // the waiter asks again until Run has returned.
    std::atomic<bool> finished{false};
    std::thread waiter([&] {
      int sig = 0;
      sigwait(&signals, &sig);
      while (!finished) {
        server.Stop();
        usleep(10000);
      }
    });
    server.Run();
    finished = true;
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tallyweir-server: %s\n", e.what());
    return 1;
  }
}
