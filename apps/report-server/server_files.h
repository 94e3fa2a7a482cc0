#pragma once
// Whole-file reads and writes of the report server's folder.
#include <filesystem>
#include <string>

namespace report_server {

// The file's bytes; empty when it does not exist or cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Writes bytes to a new file beside path, flushes it to the disk and renames it over path.
// Every write, the flush, the close and the rename are checked: on a failure (a full disk, a
// file size limit) it throws std::runtime_error, the old file stays as it was and no temporary
// file is left.
void WriteFileAtomic(const std::filesystem::path& path, const std::string& bytes);

}  // namespace report_server
