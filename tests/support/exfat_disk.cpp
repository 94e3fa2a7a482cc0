/*
 * Sets up an exFAT disk inside an image file: the constructor looks for the tools, formats the
 * image, ties it to a loop device and mounts that on the folder, each step building on the one
 * before. A tool that fails leaves its reason in failure_ and ends the constructor early. Run
 * hands back what each program printed, which serves as the device name or as the reason. The
 * destructor unmounts before it removes the image.
 */
#include "support/exfat_disk.h"

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace tw::testing {
namespace fs = std::filesystem;

namespace {

// Runs a program with its arguments, its output into out; its exit status (-1: not run).
int Run(const std::vector<std::string>& argv, std::string* out) {
  std::string file = fs::temp_directory_path() / "exfat-disk-XXXXXX";
  const int made = ::mkstemp(file.data());
  if (made < 0) return -1;
  ::close(made);
  const pid_t child = fork();
  if (child == 0) {
    // Errors join the output so that the caller can quote them. Exit status 126 means the
    // redirection failed, 127 that the program could not be started.
    if (!freopen(file.c_str(), "w", stdout) || dup2(1, 2) < 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  std::ifstream in(file);
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  while (!out->empty() && out->back() == '\n') out->pop_back();
  std::error_code ignored;
  fs::remove(file, ignored);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ExfatDisk::ExfatDisk(const std::string& folder, int sizeMiB) : folder_(folder) {
  for (const char* need : {"/dev/fuse", "/usr/sbin/mount.exfat-fuse", "/usr/sbin/mkfs.exfat", "/usr/sbin/losetup"}) {
    if (::access(need, F_OK) != 0) {
      failure_ = std::string("no exFAT disk here: ") + need + " is missing (exfat-fuse, exfatprogs)";
      return;
    }
  }
  fs::create_directories(folder_);
  image_ = folder_ + ".exfat";
  std::string out;
  if (!fs::is_empty(folder_)) {
    failure_ = "the folder for the exFAT disk is not empty";
    return;
  }
  std::ofstream(image_).close();
  // Widened before the shift: 16 gives 16777216 bytes, while 2048 would already overflow an int.
  fs::resize_file(image_, static_cast<uintmax_t>(sizeMiB) << 20);
  if (Run({"mkfs.exfat", image_}, &out) != 0) {
    failure_ = "mkfs.exfat failed: " + out;
    return;
  }
  // The output may hold an error message, so it must look like a device path before it is used as
  // one.
  if (Run({"losetup", "-f", "--show", image_}, &device_) != 0 || !device_.starts_with("/dev/")) {
    failure_ = "no loop device for an exFAT disk: " + device_;
    device_.clear();
    return;
  }
  const bool mounted = Run({"mount.exfat-fuse", "-o", "umask=0022", device_, folder_}, &out) == 0;
  // Let go at once: the system detaches the loop device when the driver closes it, even after a
  // test that never reaches its end.
  std::string detached;
  Run({"losetup", "-d", device_}, &detached);
  if (!mounted) {
    failure_ = "mounting an exFAT disk is not permitted here: " + out;
    return;
  }
  mounted_ = true;
}

ExfatDisk::~ExfatDisk() {
  // A busy mount refuses the plain unmount; the lazy one detaches it now and finishes once its
  // last user lets go.
  if (mounted_ && ::umount2(folder_.c_str(), 0) != 0) ::umount2(folder_.c_str(), MNT_DETACH);
  std::error_code ignored;
  if (!image_.empty()) fs::remove(image_, ignored);
}

}  // namespace tw::testing
