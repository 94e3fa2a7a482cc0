#pragma once
// Files that a job leaves behind when its client never comes back (parts of an abandoned
// submit, a balance run never asked for, a package never fetched) are removed once they are
// older than an age.
#include <chrono>
#include <filesystem>
#include <functional>

namespace report_server {

// Removes the entries of folder (folders with everything in them) that namePicks accepts and
// whose last change is more than maxAge ago; answers how many it removed. A missing folder
// removes nothing.
int RemoveOlderThan(const std::filesystem::path& folder, std::chrono::seconds maxAge,
                    const std::function<bool(const std::string& name)>& namePicks);

}  // namespace report_server
