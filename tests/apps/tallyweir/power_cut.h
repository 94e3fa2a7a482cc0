#pragma once
// A power cut staged after a program was killed at a counted call (its calls logged by the preloaded
// library with TW_KILL_SYNC and TW_KILL_INODES): every file under the folder written and not
// flushed after its last write loses its bytes, wherever it has been renamed to, as on a disk that
// had not written them back.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "apps/tallyweir/program_run.h"

namespace tw::testing {

inline void LoseWhatWasNotFlushed(const std::string& folder, const std::string& log) {
  // The files written and not flushed after their last write, by the file.
  std::map<std::string, bool> unflushed;
  std::string last;
  for (const std::string& line : Lines(ReadAll(log))) {
    if (line.find(" write ") != std::string::npos || line.find(" fsync ") != std::string::npos) last = line;
    if (line.find(" inode ") == std::string::npos || last.empty()) continue;
    const std::string file = line.substr(line.find(" inode ") + 7);
    unflushed[file] = last.find(" write ") != std::string::npos;
    last.clear();
  }
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    struct stat st;
    if (!e.is_regular_file() || stat(e.path().c_str(), &st) != 0) continue;
    const auto found = unflushed.find(std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino));
    if (found != unflushed.end() && found->second) std::filesystem::resize_file(e.path(), 0);
  }
}

}  // namespace tw::testing
