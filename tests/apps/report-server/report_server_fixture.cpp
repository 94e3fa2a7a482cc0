/*
 * Prepares a server folder, runs the server process on it and gives tests the clients, part
 * uploads and process figures they need. SetUp only fills the folder, so a test can add accounts
 * or files before it calls Start; clients and memory figures need the started process, which they
 * reach through the shared server pointer. The free functions stand apart from the fixture: some
 * ask whether the machine can carry a test, answering an empty string for yes, the others build or
 * read message values.
 */
#include "apps/report-server/report_server_fixture.h"

#include <openssl/evp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "cell_files.h"

namespace report_server::testing {

std::string RaiseOpenFileLimit(size_t wanted) {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return "the open-file limit cannot be read";
  if (files.rlim_cur >= wanted) return {};
  // Only the soft limit moves, and no higher than the hard one. With 5000 wanted and a hard limit
  // of 4096 it is raised to 4096, and the reason is still returned.
  files.rlim_cur = std::min<rlim_t>(wanted, files.rlim_max);
  if (setrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur < wanted)
    return "needs " + std::to_string(wanted) + " open files; the hard limit is " + std::to_string(files.rlim_max);
  return {};
}

std::string TooFewLocalPorts(size_t needed) {
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  long low = 0, high = -1;
  if (!(range >> low >> high)) return {};  // not told: tried as it is
  // Every socket of the machine counted as taking a port of the range.
  size_t used = 0;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream sockets(table);
    // The heading line of each table is counted too, so the estimate errs towards fewer free
    // ports.
    for (std::string line; std::getline(sockets, line);) ++used;
  }
  // Compared before subtracting, as the unsigned result would wrap when more sockets than ports
  // are counted. A range of 32768 to 60999 has 28232 ports; with 232 used, 28000 are free.
  const size_t free = high >= low && static_cast<size_t>(high - low + 1) > used ? high - low + 1 - used : 0;
  if (free >= needed) return {};
  return "needs " + std::to_string(needed) + " free local ports from one address; this machine gives about " +
         std::to_string(free);
}

std::string TooBusy(double mostLoadPerCore) {
  std::ifstream loadavg("/proc/loadavg");
  double load = 0;
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  // A load or core count that cannot be read does not hold the test back. At 0.5 a core, 8 cores
  // allow a load up to 4.
  if (!(loadavg >> load) || cores <= 0 || load <= mostLoadPerCore * static_cast<double>(cores)) return {};
  return "needs a load of at most " + std::to_string(mostLoadPerCore) + " a core; this machine has " +
         std::to_string(load) + " on " + std::to_string(cores) + " cores";
}

std::string Md5(const std::string& bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), out, &size, EVP_md5(), nullptr);
  static const char kHex[] = "0123456789ABCDEF";  // clients may write the digest in capitals
  std::string hex;
  // High half first, so the byte 0xAF gives "AF"; the 16 bytes of an MD5 give 32 digits.
  for (unsigned int i = 0; i < size; ++i) hex += std::string{kHex[out[i] >> 4], kHex[out[i] & 15]};
  return hex;
}

std::string NumberedGuid(int n) {
  // Holds the 38 characters of the GUID and the closing NUL.
  char guid[40];
  std::snprintf(guid, sizeof guid, "{00000000-0000-0000-0000-%012d}", n);
  return guid;
}

std::string PairValue(const std::string& message, const std::string& key) {
  const size_t at = message.find(key + "=");
  if (at == std::string::npos) return {};
  const size_t begin = at + key.size() + 1;
  // For "status=OK;total=1" and the key status, begin is 7 and the end 9, giving "OK". Without an
  // end mark the count is huge and substr stops at the message's end.
  return message.substr(begin, message.find_first_of("\r\n;", begin) - begin);
}

void ReportServerTest::SetUp() {
  // Comes first because the paths below lie under the root of the base class.
  TempRootTest::SetUp();
  tw::testing::ReportServerProcess::AddUser(serverRoot(), "u1", "secret", "Alice");
  WriteLocal("server/tasks/t1/task.txt", "caption=Monthly\r\nguid=G-1\r\nmajorVersion=2\r\n");
  WriteLocal("server/tasks/t1/package", "PKG");
  tw::testing::ReportServerProcess::GrantUnits(serverRoot(), "t1", "u1", {"U1", "U2", "U3", "U9", "u1"});
}

void ReportServerTest::TearDown() {
  // The process object goes before the base class tears down the folder it was started on; without
  // a Start this does nothing.
  server.reset();
  TempRootTest::TearDown();
}

void ReportServerTest::Start(const tw::testing::ServerLaunch& launch) {
  // On a second call the new process object is made before the old one is destroyed; reset server
  // first if the two must not overlap.
  server = std::make_unique<tw::testing::ReportServerProcess>(serverRoot(), launch);
}

std::unique_ptr<HttpClient> ReportServerTest::NewClient() const {
  return std::make_unique<HttpClient>(server->url());
}

std::string ReportServerTest::Login(HttpClient& client, const std::string& taskId,
                                    const std::string& password) const {
  return client.Post("client/logintask.jsp", {{"id", "u1"}, {"pw", password}, {"taskid", taskId}});
}

long ReportServerTest::ServerKiB(const std::string& field) const {
  std::ifstream status("/proc/" + std::to_string(server->pid()) + "/status");
  // The colon makes the whole field name match; stol skips the blanks before the number and stops
  // at the unit.
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

std::vector<std::string> ReportServerTest::FilesIn(const std::string& folder) const {
  std::vector<std::string> names;
  std::error_code ignored;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(serverRoot() + "/" + folder, ignored))
    names.push_back(entry.path().filename().string());
  // Directory order is unspecified, so tests could not compare the list unsorted.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReportServerTest::SendPart(HttpClient& client, const std::string& guid, int index, int total,
                                      const std::string& package, const std::string& indexText) const {
  // Rounded up, with index counted from 0: 10 bytes in 3 parts give size 4 and begins 0, 4 and 8,
  // the last part holding 2 bytes.
  const size_t size = (package.size() + total - 1) / total, begin = index * size;
  const FilePart part{"fn", "part", PartFile(guid, index, total, package, begin, std::min(size, package.size() - begin))};
  // indexText changes only the form field; the part itself is still built with index.
  return client.Post("client/uploadfile.do",
                     {{"act", "upload"}, {"guid", guid}, {"index", indexText.empty() ? std::to_string(index) : indexText},
                      {"total", std::to_string(total)}, {"totalsize", std::to_string(package.size())}},
                     &part);
}

}  // namespace report_server::testing
