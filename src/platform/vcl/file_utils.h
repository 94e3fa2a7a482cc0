#pragma once
// The run-time library's file-name and file helpers over system paths (GBK, Windows form, "\"
// or "/" separators; a trail byte 0x5C of a double-byte character is no separator). File
// operations go through the path mapping.
#include <string>
#include <string_view>

namespace vcl {

// True for an existing file that is not a folder.
bool FileExists(std::string_view fileName);
// True for an existing folder.
bool DirectoryExistsPath(std::string_view path);
// Removes a file (not a folder); true on success.
bool DeleteFile(std::string_view fileName);
// Renames or moves a file or folder; true on success.
bool RenameFile(std::string_view oldName, std::string_view newName);

// "c:\a\b.txt": ExtractFilePath "c:\a\", ExtractFileName "b.txt", ExtractFileExt ".txt"
// (empty when the name part has no dot).
std::string ExtractFilePath(std::string_view fileName);
std::string ExtractFileName(std::string_view fileName);
std::string ExtractFileExt(std::string_view fileName);
// Replaces the extension of the name part (adds one when there is none).
std::string ChangeFileExt(std::string_view fileName, std::string_view ext);
// With or without one trailing separator.
std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExcludeTrailingPathDelimiter(std::string_view path);
// True when the last character is a separator (not a trail byte).
bool HasTrailingPathDelimiter(std::string_view path);

}  // namespace vcl
