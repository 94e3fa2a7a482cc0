// What keeping a package costs the report server, for several builds of the server side by side
// in one run (rounds interleaved, medians): one judged upload of a 1 MB compressed package (the
// server's CPU time and the wall time, its root on the disk and on tmpfs), judged uploads per
// second from 1, 8 and 32 clients, a start without an index over many packages of one unit
// ("starts"), a package of 70 MB sent in parts of 5 MB, joined and taken by the submit job (the
// server's CPU and its peak memory; "joined"), small requests on a kept connection ("small") and
// the full task list of an account with a unit in every task, with 100 and 1,000 tasks published,
// on one kept connection and on 32 at once ("tasks").
//   TW_BENCH_SERVERS="old=/path/tallyweir-server,new=/path/tallyweir-server" TW_BENCH_STARTS=10000,30000
//   TW_BENCH_TASKS=100,1000 (the counts of tasks the task list is measured with)
//   TW_BENCH_PARTS=upload,clients,starts,joined,small,tasks (the first three when not given)
//     build/bench/report_server/report_server_keeping_bench
// Without TW_BENCH_SERVERS the server of this build is measured alone. Loopback only; every
// measure is bounded by its count of uploads or packages.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "apps/report-server/http_client.h"
#include "cell_files.h"
#include "support/md5_hex.h"

namespace {
namespace fs = std::filesystem;
using report_server::testing::FilePart;
using report_server::testing::HttpClient;

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

std::string Md5(const std::string& bytes) { return tw::testing::Md5Hex(bytes); }

std::string Deflate(const std::string& bytes) {
  uLongf size = compressBound(bytes.size());
  std::string out(size, '\0');
  if (compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()) != Z_OK)
    throw std::runtime_error("compress");
  out.resize(size);
  return out;
}

// A client's compressed package of the unit: a head, the structure of three reports, and rows of
// figures, as many as make about wanted bytes compressed; round makes each package its own.
std::string Package(const std::string& unit, long round, size_t wanted) {
  std::string body = "<structure>\r\n<report name=XXB type=xxb>\r\nhash=1\r\ncells=NAME/C/20/1\r\n</report>\r\n"
                     "<report name=ZCFZ type=basic>\r\nhash=2\r\ncells=C4/N/12/1\r\n</report>\r\n"
                     "<report name=ZGRS type=planar>\r\nhash=3\r\ncells=A1/N/12/1,A2/N/12/2,A3/C/40/3\r\n</report>\r\n"
                     "</structure>\r\n<data>\r\n<user id=" + unit + " name=" + unit + " bbq=202601 type=0>\r\n"
                     "<report name=XXB type=xxb shtag=0>\r\nUnit " + unit + ",\r\n</report>\r\n"
                     "<report name=ZCFZ type=basic shtag=0>\r\n" + std::to_string(round) + ",\r\n</report>\r\n"
                     "<report name=ZGRS type=planar>\r\n";
  unsigned seed = static_cast<unsigned>(round * 7919 + 17);
  const size_t rows = wanted / 9 + 1;  // figures compress about threefold
  for (size_t row = 0; row < rows; ++row) {
    seed = seed * 1103515245u + 12345u;
    body += std::to_string(seed % 1000000) + "." + std::to_string(seed % 97) + "," + std::to_string(row) + ",\"item " +
            std::to_string(seed % 5000) + "\",0,0,\r\n";
  }
  body += "</report>\r\n</user>\r\n</data>\r\n";
  return "<head>\r\nID={8289FDC7-3AA6-4EF6-85FE-5B94A234BA0A}\r\nversion=3.0\r\nformat=zip\r\nguid=G-1\r\n"
         "majorVersion=1\r\nuserid=" + unit + "\r\nbbq=202601\r\nbbhcount=1\r\n</head>\r\n" + Deflate(body);
}

// A server program started on a root, on a free loopback port, stopped when it goes.
class Server {
 public:
  Server(const std::string& program, const std::string& root) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    const double start = Now();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      // 32 clients of one account at once keep their sessions.
      execl(program.c_str(), program.c_str(), "--root", root.c_str(), "--port", "0", "--max-account-sessions", "64",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string line;
    pollfd p{fds[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&p, 1, 3600 * 1000) > 0) {
      char buffer[128];
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      line.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    startSeconds_ = Now() - start;
    const size_t colon = line.rfind(':');
    if (line.rfind("listening on 127.0.0.1:", 0) != 0 || colon == std::string::npos)
      throw std::runtime_error(program + " did not start: " + line);
    port_ = std::stoi(line.substr(colon + 1));
  }
  ~Server() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  // A figure of the server's /proc status, in KiB (VmHWM: its peak resident memory).
  long KiB(const std::string& field) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
  }
  double StartSeconds() const { return startSeconds_; }
  // The CPU seconds the server has used.
  double CpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = stat.rfind(')');
    std::vector<std::string> fields;
    for (size_t next; at != std::string::npos && at < stat.size(); at = next) {
      next = stat.find(' ', at + 1);
      fields.push_back(stat.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
      if (next == std::string::npos) break;
    }
    // utime and stime are the 14th and 15th fields, the 12th and 13th after the name.
    return fields.size() > 13 ? (std::stod(fields[12]) + std::stod(fields[13])) / static_cast<double>(sysconf(_SC_CLK_TCK)) : 0;
  }

 private:
  int pid_ = -1, port_ = 0;
  double startSeconds_ = 0;
};

// A root with the account u1, the task t1 and the units U0 to U63 it reports for.
void MakeRoot(const std::string& program, const fs::path& root) {
  fs::remove_all(root);
  fs::create_directories(root / "tasks" / "t1");
  std::ofstream(root / "tasks" / "t1" / "task.txt") << "caption=Monthly\r\nguid=G-1\r\nmajorVersion=1\r\n";
  const std::string add = program + " --root " + root.string() + " --add-user u1 --password - --name Bench <<< secret >/dev/null 2>&1";
  if (std::system(("bash -c '" + add + "'").c_str()) != 0) throw std::runtime_error("cannot add the account");
  fs::create_directories(root / "units" / "t1");
  std::ofstream units(root / "units" / "t1" / "u1.txt", std::ios::binary);
  for (int unit = 0; unit < 64; ++unit) units << "U" << unit << "\tU" << unit << "\t0\t\r\n";
}

// A client logged in as u1 that submits one unit's packages, each judged over the one before.
class Submitter {
 public:
  Submitter(const std::string& url, std::string unit) : client_(url), unit_(std::move(unit)) {
    client_.Post("client/logintask.jsp", {{"id", "u1"}, {"pw", "secret"}, {"taskid", "t1"}});
  }
  bool Submit(const std::string& package) {
    const FilePart fn{"fn", unit_ + ".NDT", package};
    const std::string reply =
        client_.Post("client/uploaddata.do", {{"act", "upload"}, {"taskid", "t1"}, {"seenmd5", seen_}, {"date", "x"}}, &fn);
    seen_ = Md5(package);
    return reply.find("status=OK") != std::string::npos;
  }

 private:
  HttpClient client_;
  std::string unit_, seen_;
};

struct Build {
  std::string name, program;
};

std::vector<Build> Builds() {
  std::vector<Build> builds;
  const char* given = std::getenv("TW_BENCH_SERVERS");
  std::string list = given ? given : std::string("this=") + TW_REPORT_SERVER;
  for (size_t at = 0; at < list.size();) {
    size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    const std::string item = list.substr(at, end - at);
    const size_t eq = item.find('=');
    builds.push_back({item.substr(0, eq), item.substr(eq + 1)});
    at = end + 1;
  }
  return builds;
}

constexpr int kRounds = 5;

// One judged 1 MB upload: the server's CPU and the wall time, medians of the rounds (each round
// the mean of a few uploads, the CPU counted in clock ticks).
void OneUpload(const std::vector<Build>& builds, const fs::path& base, const char* where) {
  constexpr int kPerRound = 8;
  std::vector<std::string> packages;
  for (int i = 0; i < kRounds * kPerRound + 1; ++i) packages.push_back(Package("U1", i, 1 << 20));
  std::map<std::string, std::vector<double>> cpu, wall;
  std::vector<std::unique_ptr<Server>> servers;
  std::vector<std::unique_ptr<Submitter>> submitters;
  for (const Build& b : builds) {
    const fs::path root = base / ("tw-keeping-" + b.name);
    MakeRoot(b.program, root);
    servers.push_back(std::make_unique<Server>(b.program, root.string()));
    submitters.push_back(std::make_unique<Submitter>(servers.back()->Url(), "U1"));
    submitters.back()->Submit(packages.back());  // the unit holds a package already
  }
  for (int round = 0; round < kRounds; ++round)
    for (size_t i = 0; i < builds.size(); ++i) {
      const double cpu0 = servers[i]->CpuSeconds(), t0 = Now();
      for (int k = 0; k < kPerRound; ++k)
        if (!submitters[i]->Submit(packages[round * kPerRound + k])) std::fprintf(stderr, "%s: an upload failed\n", builds[i].name.c_str());
      wall[builds[i].name].push_back((Now() - t0) / kPerRound * 1000);
      cpu[builds[i].name].push_back((servers[i]->CpuSeconds() - cpu0) / kPerRound * 1000);
    }
  for (const Build& b : builds)
    std::printf("one judged 1 MB upload, %-6s %-10s server CPU %7.1f ms  wall %7.1f ms\n", where, b.name.c_str(),
                Median(cpu[b.name]), Median(wall[b.name]));
  submitters.clear();
  servers.clear();
  for (const Build& b : builds) fs::remove_all(base / ("tw-keeping-" + b.name));
}

// Judged uploads per second from clients at once, each its own unit.
void Clients(const std::vector<Build>& builds, const fs::path& base) {
  constexpr int kPerClient = 6;
  const std::vector<std::string> packages = [] {
    std::vector<std::string> made;
    for (int i = 0; i < kPerClient; ++i) made.push_back(Package("U1", i, 1 << 20));
    return made;
  }();
  for (int clients : {1, 8, 32}) {
    std::map<std::string, std::vector<double>> rates;
    for (int round = 0; round < 3; ++round)
      for (const Build& b : builds) {
        const fs::path root = base / ("tw-keeping-" + b.name);
        MakeRoot(b.program, root);
        Server server(b.program, root.string());
        std::vector<std::unique_ptr<Submitter>> submitters;
        std::vector<std::vector<std::string>> own(clients);
        for (int c = 0; c < clients; ++c) {
          submitters.push_back(std::make_unique<Submitter>(server.Url(), "U" + std::to_string(c)));
          for (const std::string& p : packages) {
            std::string mine = p;
            const std::string from = "userid=U1\r\n", to = "userid=U" + std::to_string(c) + "\r\n";
            mine.replace(mine.find(from), from.size(), to);
            own[c].push_back(std::move(mine));
          }
        }
        std::atomic<int> failed{0};
        const double t0 = Now();
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
          threads.emplace_back([&, c] {
            for (const std::string& p : own[c]) failed += !submitters[c]->Submit(p);
          });
        for (auto& t : threads) t.join();
        rates[b.name].push_back(clients * kPerClient / (Now() - t0));
        if (failed) std::fprintf(stderr, "%s: %d uploads failed\n", b.name.c_str(), failed.load());
        fs::remove_all(root);
      }
    for (const Build& b : builds)
      std::printf("judged 1 MB uploads from %2d clients, %-10s %7.1f per second\n", clients, b.name.c_str(), Median(rates[b.name]));
  }
}

// A package of 70 MB (more than the server reads whole) sent in parts of 5 MB, joined and taken by
// the submit job: the server's CPU for the whole road and for the take alone, and its peak
// resident memory, each round on a fresh server.
void Joined(const std::vector<Build>& builds, const fs::path& base) {
  std::string package = "<head>\r\nID={8289FDC7-3AA6-4EF6-85FE-5B94A234BA0A}\r\nversion=3.0\r\nformat=txt\r\nguid=G-1\r\n"
                        "majorVersion=1\r\nuserid=U1\r\nbbq=202601\r\nbbhcount=1\r\n</head>\r\n<data>\r\n"
                        "<user id=U1 name=U1 bbq=202601 type=0>\r\n<report name=ZGRS type=planar>\r\n";
  const std::string row = "123456.78,42,\"item 4711\",0,0,123456.78,42,\"item 4711\",0,0,\r\n";
  package.reserve(70u << 20);
  while (package.size() < (70u << 20)) package += row;
  package += "</report>\r\n</user>\r\n</data>\r\n";
  constexpr int kParts = 14;
  const size_t size = (package.size() + kParts - 1) / kParts;
  std::map<std::string, std::vector<double>> road, take, peak;
  for (int round = 0; round < 3; ++round)
    for (const Build& b : builds) {
      const fs::path root = base / ("tw-keeping-" + b.name);
      MakeRoot(b.program, root);
      {
        Server server(b.program, root.string());
        HttpClient client(server.Url());
        client.Post("client/logintask.jsp", {{"id", "u1"}, {"pw", "secret"}, {"taskid", "t1"}});
        const std::string guid = "{41111111-2222-3333-4444-5555555555" + std::to_string(10 + round) + "}";
        const double cpu0 = server.CpuSeconds();
        for (int i = 0; i < kParts; ++i) {
          const size_t begin = i * size;
          const FilePart part{"fn", "part",
                              report_server::PartFile(guid, i, kParts, package, begin, std::min(size, package.size() - begin))};
          client.Post("client/uploadfile.do", {{"act", "upload"}, {"guid", guid}, {"index", std::to_string(i)},
                                               {"total", std::to_string(kParts)}, {"totalsize", std::to_string(package.size())}},
                      &part);
        }
        const std::string joined = client.Post("client/uploadfile.do", {{"act", "query"}, {"guid", guid}});
        const double cpu1 = server.CpuSeconds();
        const std::string reply =
            client.Post("client/uploaddata.do", {{"act", "upload"}, {"taskid", "t1"}, {"pkgguid", guid}});
        if (joined.find("COMBINED") == std::string::npos || reply.find("status=OK") == std::string::npos)
          std::fprintf(stderr, "%s: the joined upload failed: %s\n", b.name.c_str(), reply.substr(0, 200).c_str());
        const double cpu2 = server.CpuSeconds();
        road[b.name].push_back((cpu2 - cpu0) * 1000);
        take[b.name].push_back((cpu2 - cpu1) * 1000);
        peak[b.name].push_back(static_cast<double>(server.KiB("VmHWM")) / 1024);
      }
      fs::remove_all(root);
    }
  for (const Build& b : builds)
    std::printf("a joined 70 MB upload, %-10s server CPU %7.1f ms (the take %7.1f ms)  peak memory %6.1f MB\n",
                b.name.c_str(), Median(road[b.name]), Median(take[b.name]), Median(peak[b.name]));
}

// Small requests (needrelogin) of one kept connection, each round the mean of many.
void SmallRequests(const std::vector<Build>& builds, const fs::path& base) {
  const int perRound = 2000;
  std::map<std::string, std::vector<double>> wall, cpu;
  std::vector<std::unique_ptr<Server>> servers;
  std::vector<std::unique_ptr<HttpClient>> clients;
  for (const Build& b : builds) {
    const fs::path root = base / ("tw-keeping-" + b.name);
    MakeRoot(b.program, root);
    servers.push_back(std::make_unique<Server>(b.program, root.string()));
    clients.push_back(std::make_unique<HttpClient>(servers.back()->Url()));
    clients.back()->Post("client/logintask.jsp", {{"id", "u1"}, {"pw", "secret"}, {"taskid", "t1"}});
  }
  for (int round = 0; round < kRounds; ++round)
    for (size_t i = 0; i < builds.size(); ++i) {
      const double cpu0 = servers[i]->CpuSeconds(), t0 = Now();
      for (int k = 0; k < perRound; ++k) clients[i]->Post("client/needrelogin.jsp", {});
      wall[builds[i].name].push_back((Now() - t0) / perRound * 1e6);
      cpu[builds[i].name].push_back((servers[i]->CpuSeconds() - cpu0) / perRound * 1e6);
    }
  for (const Build& b : builds)
    std::printf("%-28s %-10s wall %8.1f us  server CPU %8.1f us\n", "a small request, kept,", b.name.c_str(),
                Median(wall[b.name]), Median(cpu[b.name]));
  clients.clear();
  servers.clear();
  for (const Build& b : builds) fs::remove_all(base / ("tw-keeping-" + b.name));
}

// The full task list of u1, who has a unit in every task, with count tasks published besides t1
// (each with its package): of one kept connection (wall and server CPU a list, each round the mean
// of many), and of 32 kept connections at once (lists a second). Every list is checked to name
// every task.
void TaskLists(const std::vector<Build>& builds, const fs::path& base, int count) {
  const int perRound = std::max(20, 20000 / count), clientsAtOnce = 32;
  std::map<std::string, std::vector<double>> wall, cpu, rate;
  std::vector<std::unique_ptr<Server>> servers;
  for (const Build& b : builds) {
    const fs::path root = base / ("tw-keeping-" + b.name);
    MakeRoot(b.program, root);
    for (int t = 0; t < count; ++t) {
      const std::string id = "task" + std::to_string(1000 + t);
      fs::create_directories(root / "tasks" / id);
      std::ofstream(root / "tasks" / id / "task.txt", std::ios::binary)
          << "caption=Task " << t << "\r\nguid=G-" << t << "\r\nmajorVersion=1\r\nminorVersion=3\r\n"
          << "BbqType=1\r\npublishDate=2026-12-01 10:00:00.000\r\n";
      std::ofstream(root / "tasks" / id / "package", std::ios::binary) << Package("T" + std::to_string(t), t, 4096);
      fs::create_directories(root / "units" / id);
      std::ofstream(root / "units" / id / "u1.txt", std::ios::binary) << "U" << t << "\tUnit " << t << "\t0\t\r\n";
    }
    servers.push_back(std::make_unique<Server>(b.program, root.string()));
  }
  // Whether a list names every task (t1 and the count published).
  const auto whole = [count](const std::string& reply) {
    size_t tasks = 0;
    for (size_t at = reply.find("<task>"); at != std::string::npos; at = reply.find("<task>", at + 1)) ++tasks;
    return tasks == static_cast<size_t>(count) + 1;
  };
  const auto loggedIn = [](const Server& server) {
    auto client = std::make_unique<HttpClient>(server.Url());
    client->Post("client/logintask.jsp", {{"id", "u1"}, {"pw", "secret"}, {"taskid", "t1"}});
    return client;
  };
  for (int round = 0; round < kRounds; ++round)
    for (size_t i = 0; i < builds.size(); ++i) {
      const std::string& name = builds[i].name;
      auto one = loggedIn(*servers[i]);
      double cpu0 = servers[i]->CpuSeconds(), t0 = Now();
      int lacking = 0;
      for (int k = 0; k < perRound; ++k) lacking += whole(one->Post("client/listtask.jsp", {})) ? 0 : 1;
      wall[name].push_back((Now() - t0) / perRound * 1e6);
      cpu[name].push_back((servers[i]->CpuSeconds() - cpu0) / perRound * 1e6);
      std::vector<std::unique_ptr<HttpClient>> many;
      for (int c = 0; c < clientsAtOnce; ++c) many.push_back(loggedIn(*servers[i]));
      std::atomic<int> missing{0};
      t0 = Now();
      std::vector<std::thread> threads;
      for (auto& client : many)
        threads.emplace_back([&, c = client.get()] {
          for (int k = 0; k < std::max(2, perRound / 8); ++k) missing += whole(c->Post("client/listtask.jsp", {})) ? 0 : 1;
        });
      for (std::thread& t : threads) t.join();
      rate[name].push_back(clientsAtOnce * std::max(2, perRound / 8) / (Now() - t0));
      if (lacking + missing > 0) std::fprintf(stderr, "%s: %d task lists lack a task\n", name.c_str(), lacking + missing);
    }
  for (const Build& b : builds)
    std::printf("the task list, %5d tasks, %-10s wall %8.1f us  server CPU %8.1f us  32 kept clients %7.1f lists/s\n",
                count, b.name.c_str(), Median(wall[b.name]), Median(cpu[b.name]), Median(rate[b.name]));
  servers.clear();
  for (const Build& b : builds) fs::remove_all(base / ("tw-keeping-" + b.name));
}

// A start without an index over packages of one unit, each with its receipt.
void Starts(const std::vector<Build>& builds, const fs::path& base, long count, int rounds) {
  const fs::path root = base / "tw-keeping-start";
  MakeRoot(builds.front().program, root);
  fs::create_directories(root / "received");
  fs::create_directories(root / "receipts");
  for (long n = 1; n <= count; ++n) {
    const std::string package = Package("U1", n, 1500);
    std::ofstream(root / "received" / (std::to_string(n) + "-U1.NDT"), std::ios::binary) << package;
    std::ofstream(root / "receipts" / (std::to_string(n) + ".txt"), std::ios::binary)
        << "dataset=main\r\nkind=data\r\nmd5=" << Md5(package) << "\r\nname=U1.NDT\r\ntaskid=t1\r\ntime=" << 1700000000 + n
        << "\r\nuserid=u1\r\n";
  }
  std::map<std::string, std::vector<double>> wall, cpu;
  for (int round = 0; round < rounds; ++round)
    for (const Build& b : builds) {
      for (const char* file : {"index.db", "index.db-wal", "index.db-shm"}) fs::remove(root / file);
      Server server(b.program, root.string());
      wall[b.name].push_back(server.StartSeconds());
      cpu[b.name].push_back(server.CpuSeconds());
    }
  for (const Build& b : builds)
    std::printf("a start without an index over %6ld packages, %-10s wall %7.2f s  CPU %7.2f s\n", count, b.name.c_str(),
                Median(wall[b.name]), Median(cpu[b.name]));
  fs::remove_all(root);
}

}  // namespace

int main() {
  const std::vector<Build> builds = Builds();
  const fs::path disk = fs::temp_directory_path(), memory = "/dev/shm";
  const char* what = std::getenv("TW_BENCH_PARTS");
  const std::string parts = what ? what : "upload,clients,starts";
  if (parts.find("upload") != std::string::npos) {
    OneUpload(builds, disk, "disk");
    if (fs::is_directory(memory)) OneUpload(builds, memory, "tmpfs");
  }
  if (parts.find("clients") != std::string::npos) Clients(builds, disk);
  if (parts.find("joined") != std::string::npos) Joined(builds, disk);
  if (parts.find("small") != std::string::npos) SmallRequests(builds, disk);
  if (parts.find("tasks") != std::string::npos) {
    const char* given = std::getenv("TW_BENCH_TASKS");
    const std::string counts = given ? given : "100,1000";
    for (size_t at = 0; at < counts.size();) {
      size_t end = counts.find(',', at);
      if (end == std::string::npos) end = counts.size();
      TaskLists(builds, disk, std::atoi(counts.substr(at, end - at).c_str()));
      at = end + 1;
    }
  }
  if (parts.find("starts") != std::string::npos) {
    const char* given = std::getenv("TW_BENCH_STARTS");
    std::string counts = given ? given : "10000";
    for (size_t at = 0; at < counts.size();) {
      size_t end = counts.find(',', at);
      if (end == std::string::npos) end = counts.size();
      const long count = std::atol(counts.substr(at, end - at).c_str());
      Starts(builds, disk, count, count > 20000 ? 2 : 3);
      at = end + 1;
    }
  }
  return 0;
}
