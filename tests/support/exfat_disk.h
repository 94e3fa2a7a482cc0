#pragma once
// A real exFAT file system in place of a folder, through the exFAT FUSE driver on a loop device:
// no links, no nameless files, no renames that refuse to replace, as on a USB stick or a card.
// The folder must be empty or missing. Mounting needs root, the driver (exfat-fuse), mkfs.exfat
// (exfatprogs), /dev/fuse and a free loop device: where one is missing the test skips with the
// reason (TW_SKIP_WITHOUT_DISK).
#include <string>

namespace tw::testing {

class ExfatDisk {
 public:
  // folder: a local path; sizeMiB: the disk's size.
  explicit ExfatDisk(const std::string& folder, int sizeMiB = 16);
  ~ExfatDisk();
  ExfatDisk(const ExfatDisk&) = delete;
  ExfatDisk& operator=(const ExfatDisk&) = delete;

  // Empty when the disk is in place, else why not.
  const std::string& failure() const { return failure_; }

 private:
  std::string folder_, image_, device_, failure_;
  bool mounted_ = false;
};

}  // namespace tw::testing

#ifndef TW_SKIP_WITHOUT_DISK
// Skips the test when the disk could not be put in place.
#define TW_SKIP_WITHOUT_DISK(disk)                                                 \
  if (!(disk).failure().empty()) GTEST_SKIP() << (disk).failure()
#endif
