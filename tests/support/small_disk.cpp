/*
 * Swaps a folder for a size-limited tmpfs holding a copy of its contents. The constructor sets the
 * originals aside under a ".kept" name, mounts, then copies them in; the destructor detaches the
 * disk and moves the originals back, so changes made on the disk are lost. Fill and SetReadOnly
 * reach the disk through folder_, so they need the mount in place.
 */
#include "support/small_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace tw::testing {
namespace fs = std::filesystem;

namespace {

// Bytes the folder's files take on a page-granular file system.
uintmax_t PagesOf(const fs::path& folder) {
  uintmax_t total = 0;
  std::error_code ignored;
  for (fs::recursive_directory_iterator it(folder, ignored), end; it != end; it.increment(ignored)) {
    // One page for the entry itself, besides its data: a 5000-byte file counts 4096 + 8192 =
    // 12288.
    total += 4096;
    if (it->is_regular_file(ignored)) total += (it->file_size(ignored) + 4095) / 4096 * 4096;
  }
  return total;
}

}  // namespace

SmallDisk::SmallDisk(const std::string& folder, long spareKiB) : folder_(folder) {
  fs::create_directories(folder_);
  const uintmax_t size = PagesOf(folder_) + static_cast<uintmax_t>(spareKiB) * 1024;
  // What the folder holds moves aside and is copied onto the new disk.
  kept_ = folder_ + ".kept";
  fs::rename(folder_, kept_);
  fs::create_directory(folder_);
  const std::string options = "size=" + std::to_string(size) + ",mode=0700";
  if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    // errno is read before the calls below can change it.
    failure_ = std::string("mounting a small disk is not permitted here: ") + std::strerror(errno);
    fs::remove(folder_);
    fs::rename(kept_, folder_);
    return;
  }
  mounted_ = true;
  fs::copy(kept_, folder_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

SmallDisk::~SmallDisk() {
  // After a refused mount the constructor has already moved the folder back.
  if (!mounted_) return;
  ::umount2(folder_.c_str(), MNT_DETACH);
  std::error_code ignored;
  fs::remove(folder_, ignored);
  fs::rename(kept_, folder_, ignored);
}

void SmallDisk::Fill() {
  const int fd = ::open((folder_ + "/.filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::vector<char> block(4096, 'f');
  for (size_t size = block.size(); size > 0;) {
    // A refused 4096 is retried as 2048, 1024 and so on; a refused single byte gives 0 and ends
    // the loop.
    if (::write(fd, block.data(), size) <= 0) size /= 2;  // the last partial page too
  }
  ::close(fd);
}

void SmallDisk::SetReadOnly(bool readOnly) {
  const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
  if (::mount("tmpfs", folder_.c_str(), "tmpfs", flags, nullptr) != 0)
    failure_ = std::string("remounting the small disk failed: ") + std::strerror(errno);
}

}  // namespace tw::testing
