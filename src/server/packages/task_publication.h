#pragma once
// The publication a cached task folder holds: the server it came from, the task id the server
// lists, and the digest of the package as received. Recorded when the package is installed,
// in the settings the program alone writes (never in the task's folder, which its scripts may
// change), so that what the user allows is what they were asked about.
#include <optional>
#include <string>

namespace tw::server {

inline constexpr const char* kTaskPublicationPrefix = "taskPublication.";

struct TTaskPublication {
  std::string server;
  std::string taskId;
  std::string digest;
  // One text naming the publication.
  std::string Text() const { return server + "|" + taskId + "|" + digest; }
};

// Records what the folder (system path) now holds; written to the settings at once.
void RecordTaskPublication(const std::string& taskFolder, const TTaskPublication& publication);
// What was recorded for the folder; nothing for a folder no package was installed into.
std::optional<TTaskPublication> FindTaskPublication(const std::string& taskFolder);
// The digest of a package file as received (32 hex digits).
std::string PackageDigest(const std::string& packageFile);

}  // namespace tw::server
