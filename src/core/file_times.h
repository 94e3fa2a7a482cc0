#pragma once
// File times (local date-times) and the attribute letters H (hidden), R (read-only) and
// S (system) of a system path. On Linux a file is hidden when its name starts with ".",
// read-only when nobody may write it, and never a system file.
#include <string>
#include <string_view>

#include "core/datetime.h"

namespace tw::core {

// The modification time; 0 when it cannot be read.
TDateTime GetFileModifyTime(std::string_view fileName);
// Sets the modification time; true on success.
bool SetFileModifyTime(std::string_view fileName, TDateTime time);
// The birth time where the file system keeps one, else the modification time; 0 on failure.
TDateTime GetFileCreateTime(std::string_view fileName);
// The last access time; 0 on failure.
TDateTime GetFileAccessTime(std::string_view fileName);

// The letters of the attributes that are set, in the order H, R, S ("" for none or when the
// path does not exist). One trailing backslash is dropped first.
std::string GetFileAttrText(std::string_view path);
// Sets read-only from an "R" in the letters (either case) and clears it otherwise; hidden and
// system cannot be set here and are ignored. True on success.
bool SetFileAttrText(std::string_view path, std::string_view letters);

}  // namespace tw::core
