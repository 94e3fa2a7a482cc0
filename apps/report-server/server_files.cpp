#include "server_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace report_server {
namespace fs = std::filesystem;

std::optional<std::string> ReadFileIfThere(const fs::path& path) {
  // Opened first and asked what it is after: one look-up of the name. A pipe does not hold the
  // open up, and a folder opens too (and answers a nonsense size).
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return std::nullopt;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;  // gone since
      throw std::runtime_error("cannot read " + path.string() + ": " + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) return std::string();
    throw std::runtime_error("cannot open " + path.string() + ": " + std::strerror(error));
  }
  struct Close {
    int fd;
    ~Close() { close(fd); }
  } closing{fd};
  // Read in one piece into a string of the file's size: large packages are copied once.
  struct stat st {};
  if (fstat(fd, &st) != 0) throw std::runtime_error("cannot read " + path.string() + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return std::string();
  std::string bytes(static_cast<size_t>(std::max<off_t>(st.st_size, 0)), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("cannot read " + path.string() + ": " + std::strerror(errno));
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

std::string ReadFile(const fs::path& path) { return ReadFileIfThere(path).value_or(std::string()); }

namespace {

using Producer = std::function<void(const std::function<void(const char*, size_t)>&)>;

// Hands produce a writer into a new hidden file beside path, flushes the file to the disk when
// durable and answers its name; any failure (also one produce throws) removes the new file.
std::string WriteHidden(const fs::path& path, bool durable, const Producer& produce) {
  // A unique name per write: two requests writing one file never share a temporary file.
  std::string pattern = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) throw std::runtime_error("cannot create a file beside " + path.string() + ": " + std::strerror(errno));
  auto discard = [&] {
    if (fd >= 0) close(fd);
    fd = -1;
    unlink(name.data());
  };
  auto fail = [&](const char* step) {
    const int error = errno;
    discard();
    throw std::runtime_error(std::string("cannot ") + step + " " + path.string() + ": " + std::strerror(error));
  };
  auto put = [&](const char* data, size_t size) {
    for (size_t done = 0; done < size;) {
      ssize_t n = write(fd, data + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) errno = ENOSPC;
      if (n <= 0) fail("write");
      done += static_cast<size_t>(n);
    }
  };
  try {
    produce(put);
  } catch (...) {
    discard();
    throw;
  }
  if (durable && fsync(fd) != 0) fail("flush");
  const int closed = close(fd);
  fd = -1;
  if (closed != 0) fail("close");
  return name.data();
}

// The same, the new file renamed over path (and its name flushed to the disk when durable).
void WriteBeside(const fs::path& path, bool durable, const Producer& produce) {
  const std::string name = WriteHidden(path, durable, produce);
  if (rename(name.c_str(), path.c_str()) != 0) {
    const int error = errno;
    unlink(name.c_str());
    throw std::runtime_error("cannot rename over " + path.string() + ": " + std::strerror(error));
  }
  if (durable) SyncFolder(path.parent_path());
}

}  // namespace

void SyncFolder(const fs::path& folder) {
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open the folder " + folder.string() + ": " + std::strerror(errno));
  const int synced = fsync(fd);
  const int error = errno;
  close(fd);
  if (synced != 0) throw std::runtime_error("cannot flush the folder " + folder.string() + ": " + std::strerror(error));
}

void WriteFileAtomic(const fs::path& path, const std::string& bytes) {
  WriteBeside(path, true, [&](const auto& put) { put(bytes.data(), bytes.size()); });
}

fs::path WriteFileBeside(const fs::path& path, std::string_view bytes) {
  return WriteHidden(path, true, [&](const auto& put) { put(bytes.data(), bytes.size()); });
}

fs::path WriteFileBesideFrom(const fs::path& path, std::string_view first, const fs::path& source, uintmax_t offset) {
  return WriteHidden(path, true, [&](const auto& put) {
    put(first.data(), first.size());
    std::ifstream in(source, std::ios::binary);
    if (!in || !in.seekg(static_cast<std::streamoff>(offset))) throw std::runtime_error("cannot read " + source.string());
    std::vector<char> buffer(1 << 20);
    while (in) {
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      if (in.gcount() > 0) put(buffer.data(), static_cast<size_t>(in.gcount()));
    }
    if (!in.eof()) throw std::runtime_error("cannot read " + source.string());
  });
}

void WriteFileAtomicUnsynced(const fs::path& path, const std::string& bytes) {
  WriteBeside(path, false, [&](const auto& put) { put(bytes.data(), bytes.size()); });
}

void JoinFilesAtomic(const fs::path& path, const std::vector<fs::path>& parts) {
  WriteBeside(path, true, [&](const auto& put) {
    std::vector<char> buffer(1 << 20);
    for (const fs::path& part : parts) {
      std::ifstream in(part, std::ios::binary);
      if (!in) throw std::runtime_error("cannot read " + part.string());
      while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (in.gcount() > 0) put(buffer.data(), static_cast<size_t>(in.gcount()));
      }
      if (!in.eof()) throw std::runtime_error("cannot read " + part.string());
    }
  });
}

}  // namespace report_server
