#pragma once
// Files that a job leaves behind when its client never comes back (parts of an abandoned
// submit, a balance run never asked for, a package never fetched) are removed once they are
// older than an age.
#include <filesystem>
#include <functional>

namespace report_server {

// Removes the entries of folder (folders with everything in them) that namePicks accepts and
// whose last change is more than maxAgeSeconds ago; answers how many it removed. A missing folder
// removes nothing.
int RemoveOlderThan(const std::filesystem::path& folder, long long maxAgeSeconds,
                    const std::function<bool(const std::string& name)>& namePicks);

}  // namespace report_server
