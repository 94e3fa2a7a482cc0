#include "support/report_server_process.h"

#include <curl/curl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace tw::testing {
namespace {

int Run(const std::vector<std::string>& args, int stdoutFd) {
  int pid = fork();
  if (pid != 0) return pid;
  if (stdoutFd >= 0) dup2(stdoutFd, 1);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(TW_REPORT_SERVER, argv.data());
  _exit(127);
}

}  // namespace

ReportServerProcess::ReportServerProcess(const std::string& root,
                                         const std::vector<std::string>& extraArguments) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> args{TW_REPORT_SERVER, "--root", root, "--port", "0"};
  args.insert(args.end(), extraArguments.begin(), extraArguments.end());
  pid_ = Run(args, fds[1]);
  close(fds[1]);
  std::string line;
  pollfd p{fds[0], POLLIN, 0};
  while (line.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
    char buffer[128];
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, n);
  }
  close(fds[0]);
  size_t colon = line.rfind(':');
  if (line.rfind("listening on 127.0.0.1:", 0) != 0 || colon == std::string::npos)
    throw std::runtime_error("tallyweir-server did not start: " + line);
  port_ = std::stoi(line.substr(colon + 1));
}

ReportServerProcess::~ReportServerProcess() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

std::string ReportServerProcess::url(bool https) const {
  return std::string(https ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + "/";
}

void ReportServerProcess::SetSwitch(const std::string& path, const std::string& fields) const {
  CURL* e = curl_easy_init();
  std::string body = "path=" + path + "&" + fields;
  std::string target = url() + "_test/switch";
  curl_easy_setopt(e, CURLOPT_URL, target.c_str());
  curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(e, CURLOPT_PROXY, "");
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, +[](char*, size_t s, size_t n, void*) { return s * n; });
  CURLcode rc = curl_easy_perform(e);
  curl_easy_cleanup(e);
  if (rc != CURLE_OK) throw std::runtime_error("cannot set the test switch");
}

void ReportServerProcess::AddUser(const std::string& root, const std::string& id,
                                  const std::string& password, const std::string& name) {
  int pid = Run({TW_REPORT_SERVER, "--root", root, "--add-user", id, "--password", password,
                 "--name", name},
                -1);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("add-user failed");
}

}  // namespace tw::testing
