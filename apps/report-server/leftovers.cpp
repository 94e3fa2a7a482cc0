/*
 * Sweeps a folder's direct entries by name and age, skipping those it cannot look at or remove.
 */
#include "leftovers.h"

namespace report_server {
namespace fs = std::filesystem;

int RemoveOlderThan(const fs::path& folder, long long maxAgeSeconds,
                    const std::function<bool(const std::string& name)>& namePicks) {
  const auto limit = fs::file_time_type::clock::now() - std::chrono::seconds(maxAgeSeconds);
  int removed = 0;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    const fs::path path = it->path();
    if (!namePicks(path.filename().string())) continue;
    // A folder is judged by its own time, not by that of the files inside it.
    const auto changed = fs::last_write_time(path, ignored);
    if (ignored || changed > limit) continue;
    // On failure remove_all returns the largest count, not zero, so the error is checked too.
    if (fs::remove_all(path, ignored) > 0 && !ignored) ++removed;
  }
  return removed;
}

}  // namespace report_server
