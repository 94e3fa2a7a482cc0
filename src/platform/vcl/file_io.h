#pragma once
// Whole-file reads and safe whole-file writes by system path (GBK, Windows form).
#include <string>
#include <string_view>

namespace vcl {

// The file's bytes; raises EFOpenError when it cannot be opened or read.
std::string ReadFileBytes(std::string_view fileName);
// The same without raising: false (and *bytes empty) when the file cannot be read.
bool TryReadFileBytes(std::string_view fileName, std::string* bytes);

// Writes the bytes to a new file beside the target (created exclusively) and renames it over
// the target, so that a failure leaves the old file as it was. An existing target keeps its
// permission bits. Raises EFCreateError "Cannot create file "name". reason" on failure.
void WriteFileBytes(std::string_view fileName, std::string_view bytes);

}  // namespace vcl
