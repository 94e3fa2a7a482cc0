#pragma once
// A small file system of its own (tmpfs) in place of a folder, holding a copy of what the folder
// held, so that a test can fill it up or make it read-only for real (root ignores permission
// bits, so a read-only folder must be a read-only file system). Mounting needs root: where it is
// not permitted the test skips with the reason.
#include <string>

namespace tw::testing {

class SmallDisk {
 public:
  // folder: a local path; it is made when missing. The disk has room for its contents and
  // spareKiB more.
  SmallDisk(const std::string& folder, long spareKiB);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // Empty when the disk is in place, else why not.
  const std::string& failure() const { return failure_; }
  // Fills what room is left with one file (".filler"), until the disk refuses a byte.
  void Fill();
  // Remounts the disk read-only, or writable again.
  void SetReadOnly(bool readOnly);

 private:
  std::string folder_, kept_;
  bool mounted_ = false;
  std::string failure_;
};

}  // namespace tw::testing

#ifndef TW_SKIP_WITHOUT_DISK
// Skips the test when the disk could not be put in place.
#define TW_SKIP_WITHOUT_DISK(disk)                                                 \
  if (!(disk).failure().empty()) GTEST_SKIP() << (disk).failure()
#endif
