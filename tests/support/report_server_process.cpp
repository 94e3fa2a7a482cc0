/*
 * Runs the report server program as a child process, either kept alive for a test or run once to
 * its end. A kept server is asked for port 0 and announces the port it got on its standard output,
 * which the constructor waits for; its standard error goes to a log file beside the root. Both
 * ways share one fork and exec step, where time zone, environment and file size limit are set in
 * the child alone. The account helper uses the one-shot run, while unit lists are written straight
 * into the server's folder.
 */
#include "support/report_server_process.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tw::testing {
namespace {

// Starts the server program with its standard streams on the given descriptors (-1: inherited).
int Start(const std::vector<std::string>& args, int stdinFd, int stdoutFd, int stderrFd,
          long fileSizeLimit, const std::string& timeZone = {},
          const std::map<std::string, std::string>& environment = {}) {
  // The parent returns here with the child's pid, or -1 when fork fails; all that follows runs in
  // the child, so the test's own environment and limits stay as they are.
  int pid = fork();
  if (pid != 0) return pid;
  if (!timeZone.empty()) setenv("TZ", timeZone.c_str(), 1);
  for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
  // A descriptor made by dup2 does not carry the close-on-exec flag, so the log, opened with that
  // flag, still reaches the server as its standard error.
  if (stdinFd >= 0) dup2(stdinFd, 0);
  if (stdoutFd >= 0) dup2(stdoutFd, 1);
  if (stderrFd >= 0) dup2(stderrFd, 2);
  if (fileSizeLimit > 0) {
    // Writes past the limit then fail with an error, as on a full disk, instead of a signal.
    signal(SIGXFSZ, SIG_IGN);
    // An ignored signal stays ignored across execv and the limit is kept too, so both apply to the
    // server program.
    rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(TW_REPORT_SERVER, argv.data());
  // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from the
  // test process, which exit would run and flush a second time.
  _exit(127);
}

// The child wrote through the same open file, which left the shared offset at the end, hence the
// rewind.
std::string ReadAll(FILE* f) {
  std::string s;
  std::rewind(f);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) s.append(buffer, n);
  return s;
}

}  // namespace

// The given list replaces the default arguments of ServerLaunch, so a caller that passes its own
// must repeat "--test-switches" to keep the switches.
ReportServerProcess::ReportServerProcess(const std::string& root,
                                         const std::vector<std::string>& extraArguments)
    : ReportServerProcess(root, ServerLaunch{extraArguments}) {}

ReportServerProcess::ReportServerProcess(const std::string& root, const ServerLaunch& launch) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  logPath_ = root + ".log";
  int log = open(logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  std::vector<std::string> args{TW_REPORT_SERVER, "--root", root, "--port", "0"};
  args.insert(args.end(), launch.arguments.begin(), launch.arguments.end());
  pid_ = Start(args, -1, fds[1], log, launch.fileSizeLimit, launch.timeZone, launch.environment);
  // With the parent's write end closed, a server that exits early ends the read loop at once
  // instead of after the timeout.
  close(fds[1]);
  if (log >= 0) close(log);
  std::string line;
  pollfd p{fds[0], POLLIN, 0};
  // The ten seconds apply to each wait for more output, not to the whole start.
  while (line.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
    char buffer[128];
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, n);
  }
  close(fds[0]);
  size_t colon = line.rfind(':');
  if (line.rfind("listening on 127.0.0.1:", 0) != 0 || colon == std::string::npos) {
    // The destructor does not run for an object whose constructor throws, so the child is ended
    // here. Stop also waits for it, so the log read next is complete.
    Stop();
    throw std::runtime_error("tallyweir-server did not start: " + line + Log());
  }
  // stoi stops at the line end: a line ending in ":40123" gives 40123.
  port_ = std::stoi(line.substr(colon + 1));
}

ReportServerProcess::~ReportServerProcess() { Stop(); }

void ReportServerProcess::Stop() {
  // Covers a second call and a failed fork. The check matters, because kill with pid -1 would
  // signal every process the user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::string ReportServerProcess::Log() const {
  std::ifstream in(logPath_, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string ReportServerProcess::url(bool https) const {
  return std::string(https ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + "/";
}

// path and fields go into the form body as they are, so a caller must encode special characters
// itself. For path "*" and fields "pairs=oneline" the body is "path=*&pairs=oneline".
void ReportServerProcess::SetSwitch(const std::string& path, const std::string& fields) const {
  CURL* e = curl_easy_init();
  std::string body = "path=" + path + "&" + fields;
  std::string target = url() + "_test/switch";
  curl_easy_setopt(e, CURLOPT_URL, target.c_str());
  curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.c_str());
  // An empty proxy overrides any proxy set in the environment, which could not reach this loopback
  // port.
  curl_easy_setopt(e, CURLOPT_PROXY, "");
  // Swallows the reply, which curl would otherwise print to standard output. The plus turns the
  // lambda into the plain function pointer that this variadic call needs.
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, +[](char*, size_t s, size_t n, void*) { return s * n; });
  CURLcode rc = curl_easy_perform(e);
  curl_easy_cleanup(e);
  // Only a failed transfer raises; an HTTP error status does not.
  if (rc != CURLE_OK) throw std::runtime_error("cannot set the test switch");
}

const char* ReportServerProcess::Program() { return TW_REPORT_SERVER; }

ReportServerProcess::Outcome ReportServerProcess::Run(const std::vector<std::string>& arguments,
                                                      const std::string& input,
                                                      long fileSizeLimit) {
  int in[2];
  if (pipe(in) != 0) throw std::runtime_error("pipe");
  // Files take output of any length. With pipes, a program that writes more than a pipe holds
  // would block while this process waits for it to end.
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  std::vector<std::string> args{TW_REPORT_SERVER};
  args.insert(args.end(), arguments.begin(), arguments.end());
  int pid = Start(args, in[0], fileno(out), fileno(err), fileSizeLimit);
  close(in[0]);
  // The input is small: it fits the pipe, and a program that does not read it is no problem.
  signal(SIGPIPE, SIG_IGN);
  if (!input.empty() && write(in[1], input.data(), input.size()) < 0) { /* not read: fine */ }
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  Outcome outcome;
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.out = ReadAll(out);
  outcome.err = ReadAll(err);
  std::fclose(out);
  std::fclose(err);
  return outcome;
}

void ReportServerProcess::AddUser(const std::string& root, const std::string& id,
                                  const std::string& password, const std::string& name) {
  // The password travels as a line on standard input and so stays out of the process's argument
  // list.
  Outcome o = Run({"--root", root, "--add-user", id, "--password", "-", "--name", name}, password + "\n");
  if (o.exitCode != 0) throw std::runtime_error("add-user failed: " + o.err);
}

void ReportServerProcess::GrantUnits(const std::string& root, const std::string& taskId, const std::string& id,
                                     const std::vector<std::string>& units) {
  const std::string folder = root + "/units/" + taskId;
  std::filesystem::create_directories(folder);
  std::ofstream list(folder + "/" + id + ".txt", std::ios::binary);
  // Unit "A01" gives the tab-separated columns A01, A01, 0 and an empty one. An existing list of
  // this account is replaced.
  for (const std::string& unit : units) list << unit << '\t' << unit << "\t0\t\r\n";
  // The flush brings out late write errors, and it also fails when the file could not be opened.
  if (!list.flush()) throw std::runtime_error("unit list not written: " + folder);
}

}  // namespace tw::testing
