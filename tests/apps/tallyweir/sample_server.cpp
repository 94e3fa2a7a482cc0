/*
 * Prepares a report server's folder for tests and drives the host program against it with command
 * files. PreloadSample takes SampleLogin's lines, adds those of the demo's file with its
 * placeholders filled in, and hands them to RunHostProgram, which answers what the program
 * printed. The publication date is read from the server's folder, so the sample task must be
 * published there first. The certificate helpers run openssl through the shell.
 */
#include "apps/tallyweir/sample_server.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "support/report_server_process.h"
#include "support/test_paths.h"

namespace tw::testing {

namespace fs = std::filesystem;

bool PublishRoad(const std::string& serverRoot, std::string* error, const std::string& taskFolder) {
  // An empty taskFolder stands for the road fixture. When adding the task fails, the account and
  // its grant are left out.
  auto added = ReportServerProcess::Run(
      {"--root", serverRoot, "--add-task", taskFolder.empty() ? std::string(TW_FIXTURES_DIR) + "/road" : taskFolder});
  if (added.exitCode != 0) {
    *error = added.err;
    return false;
  }
  ReportServerProcess::AddUser(serverRoot, "u1", "s3cret", "Alice");
  ReportServerProcess::GrantUnits(serverRoot, kRoadTaskId, "u1", {"U1"});
  return true;
}

std::string SamplePublishDate(const std::string& serverRoot) {
  std::ifstream task(serverRoot + "/tasks/" + kSampleTaskId + "/task.txt");
  for (std::string line; std::getline(task, line);) {
    // The key must begin the line: of "publishDate=2024-05-01" the first 12 characters go and
    // "2024-05-01" is answered. A missing file or key gives "".
    if (line.rfind("publishDate=", 0) != 0) continue;
    line = line.substr(12);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line;
  }
  return {};
}

std::vector<std::string> RunHostProgram(const std::string& programRoot, const std::vector<std::string>& lines) {
  fs::create_directories(programRoot);
  const std::string file = programRoot + "/commands.txt";
  {
    // The inner block closes the stream, so the commands are written out before the program is
    // started on the file.
    std::ofstream out(file);
    for (const std::string& line : lines) out << line << "\n";
  }
  // Error output joins the standard output, so callers find both among the lines.
  const std::string command =
      "TALLYWEIR_ROOT='" + programRoot + "' " + std::string(TW_TALLYWEIR) + " --commands '" + file + "' 2>&1";
  std::vector<std::string> output;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) {
    std::string line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    output.push_back(line);
  }
  if (pipe) pclose(pipe);
  return output;
}

std::vector<std::string> SampleLogin(const std::string& url) {
  return {"setprogress null", "SetServerUrl serverurl=" + url,
          "LoginTask taskid=" + kSampleTaskId + ";userid=u1;password=s3cret;btype=0"};
}

std::vector<std::string> PreloadSample(const std::string& serverRoot, const std::string& url,
                                       const std::string& programRoot) {
  std::vector<std::string> lines = SampleLogin(url);
  const std::string published = SamplePublishDate(serverRoot);
  std::ifstream in(std::string(TW_SOURCE_DIR) + "/apps/tallyweir/demo/preload.txt");
  for (std::string line; std::getline(in, line);) {
    for (const auto& [name, value] :
         {std::pair<std::string, std::string>{"$URL", url}, {"$TASK", kSampleTaskId}, {"$PUBLISHED", published}})
      for (size_t at; (at = line.find(name)) != std::string::npos;) line.replace(at, name.size(), value);
    lines.push_back(line);
  }
  return RunHostProgram(programRoot, lines);
}

bool MakeCertificateAsTheReferenceSays(const std::string& serverRoot) {
  std::ifstream reference(std::string(TW_SOURCE_DIR) + "/docs/reference.md");
  std::string line, make;
  while (make.empty() && std::getline(reference, line))
    if (line.rfind("    openssl req ", 0) == 0) make = line.substr(4);
  if (make.empty()) return false;
  // The 11 characters of "~/tw-server" give way to the quoted root wherever they occur, so the
  // files land in the test's folder instead of the home folder.
  for (size_t at = make.find("~/tw-server"); at != std::string::npos; at = make.find("~/tw-server", at))
    make.replace(at, 11, "'" + serverRoot + "'");
  return std::system((make + " > /dev/null 2>&1").c_str()) == 0;
}

std::string FingerprintOf(const std::string& certificate) {
  const std::string out = certificate + ".sha256";
  if (std::system(("openssl x509 -noout -fingerprint -sha256 -in '" + certificate + "' > '" + out + "'").c_str()) != 0)
    return {};
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  // "Fingerprint=AB:CD" gives "AB:CD". Without "=", npos + 1 wraps to 0 and the whole line is
  // answered.
  return line.substr(line.find('=') + 1);
}

std::string TrustFileText(const std::string& clientRoot) {
  std::error_code error;
  // With the error code a missing client folder does not throw; the loop is skipped and the answer
  // is "".
  for (fs::recursive_directory_iterator it(clientRoot, error), end; !error && it != end; it.increment(error))
    if (it->path().filename() == "trusted_certificates.txt") {
      std::ifstream in(it->path());
      return std::string(std::istreambuf_iterator<char>(in), {});
    }
  return {};
}

}  // namespace tw::testing
