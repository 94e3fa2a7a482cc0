// tallyweir-server --root DIR --port N [--cert FILE --key FILE] [--test-switches]
// tallyweir-server --root DIR --add-user ID --password PW [--name NAME]
// Serves the report server's paths on 127.0.0.1 only. Port 0 picks a free port; the line
// "listening on 127.0.0.1:PORT" tells which. SIGINT or SIGTERM stops it.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

#include "report_server.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: tallyweir-server --root DIR --port N [--cert FILE --key FILE] "
               "[--test-switches]\n"
               "       tallyweir-server --root DIR --add-user ID --password PW [--name NAME]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  report_server::Options options;
  std::string addUser, password, name;
  bool portGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (arg == "--root") options.root = next();
    else if (arg == "--port") { options.port = std::atoi(next().c_str()); portGiven = true; }
    else if (arg == "--cert") options.certFile = next();
    else if (arg == "--key") options.keyFile = next();
    else if (arg == "--test-switches") options.testSwitches = true;
    else if (arg == "--add-user") addUser = next();
    else if (arg == "--password") password = next();
    else if (arg == "--name") name = next();
    else return Usage();
  }
  if (options.root.empty()) return Usage();
  try {
    if (!addUser.empty()) {
      report_server::Store::AddAccount(options.root, addUser, password, name);
      return 0;
    }
    if (!portGiven || options.port < 0 || options.port > 65535) return Usage();
    // Signals are taken by a waiting thread, which stops the server.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    report_server::ReportServer server(options);
    int port = server.Bind();
    if (port <= 0) {
      std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", options.port);
      return 1;
    }
    std::printf("listening on 127.0.0.1:%d\n", port);
    std::fflush(stdout);
    std::thread waiter([&] {
      int sig = 0;
      sigwait(&signals, &sig);
      server.Stop();
    });
    server.Run();
    waiter.detach();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tallyweir-server: %s\n", e.what());
    return 1;
  }
}
