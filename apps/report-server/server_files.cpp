#include "server_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace report_server {
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFileAtomic(const fs::path& path, const std::string& bytes) {
  // A unique name per write: two requests writing one file never share a temporary file.
  std::string pattern = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) throw std::runtime_error("cannot create a file beside " + path.string() + ": " + std::strerror(errno));
  auto fail = [&](const char* step) {
    const int error = errno;
    if (fd >= 0) close(fd);
    unlink(name.data());
    throw std::runtime_error(std::string("cannot ") + step + " " + path.string() + ": " + std::strerror(error));
  };
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) fail("write");
    done += static_cast<size_t>(n);
  }
  if (fsync(fd) != 0) fail("flush");
  const int closed = close(fd);
  fd = -1;
  if (closed != 0) fail("close");
  if (rename(name.data(), path.c_str()) != 0) fail("rename over");
}

}  // namespace report_server
