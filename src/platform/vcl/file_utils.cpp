/*
 * Answers questions about files and splits or joins their names, on GBK paths in Windows form. The
 * calls that touch the disk map the path with text::LocalPath first; the name functions work on
 * the text alone and never look at the disk. Both walk or test by whole characters where a byte
 * could mislead.
 */
#include "platform/vcl/file_utils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/text/gbk.h"
#include "platform/text/reach_gate.h"
#include "platform/text/win_path.h"

namespace vcl {
namespace {

// Position of the extension's dot in the name part, npos when none.
size_t ExtStart(std::string_view path) {
  size_t start = text::FileNameStart(path);
  size_t dot = std::string_view::npos;
  // The last dot of the name part wins: "a.tar.gz" gives ".gz", and for ".profile" the whole name
  // is the extension.
  for (size_t i = start; i < path.size(); i += text::CharLengthAt(path, i))
    if (path[i] == '.' && text::CharLengthAt(path, i) == 1) dot = i;
  return dot;
}

bool StatPath(std::string_view path, struct stat* st) {
  std::string local = text::LocalPath(path);
  while (local.size() > 1 && local.back() == '/') local.pop_back();
  // stat follows links: a link to a folder counts as a folder, one whose target is gone as
  // missing.
  return !local.empty() && ::stat(local.c_str(), st) == 0;
}

}  // namespace

bool FileExists(std::string_view fileName) {
  struct stat st;
  return StatPath(fileName, &st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExistsPath(std::string_view path) {
  struct stat st;
  return StatPath(path, &st) && S_ISDIR(st.st_mode);
}

bool DeleteFile(std::string_view fileName) {
  // Folders and missing files end here with false, before anything is removed.
  if (!FileExists(fileName)) return false;
  return reach::Unlink(text::LocalPath(fileName)) == 0;
}

bool RenameFile(std::string_view oldName, std::string_view newName) {
  std::string from = text::LocalPath(ExcludeTrailingPathDelimiter(oldName));
  std::string to = text::LocalPath(ExcludeTrailingPathDelimiter(newName));
  return reach::Rename(from, to) == 0;
}

std::string ExtractFilePath(std::string_view fileName) {
  return std::string(fileName.substr(0, text::FileNameStart(fileName)));
}

std::string ExtractFileName(std::string_view fileName) {
  return std::string(fileName.substr(text::FileNameStart(fileName)));
}

std::string ExtractFileExt(std::string_view fileName) {
  size_t dot = ExtStart(fileName);
  return dot == std::string_view::npos ? std::string() : std::string(fileName.substr(dot));
}

std::string ChangeFileExt(std::string_view fileName, std::string_view ext) {
  size_t dot = ExtStart(fileName);
  std::string base(dot == std::string_view::npos ? fileName : fileName.substr(0, dot));
  // ext is appended as it stands and must bring its own dot; an empty one strips the extension.
  return base + std::string(ext);
}

bool HasTrailingPathDelimiter(std::string_view path) {
  // The second byte of a GBK character can equal the backslash, so the last byte alone does not
  // prove a delimiter.
  return !path.empty() && text::IsPathDelimiter(path.back()) &&
         !text::IsTrailByteAt(path, path.size() - 1);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string out(path);
  if (!HasTrailingPathDelimiter(path)) out += '\\';
  return out;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
  std::string out(path);
  // Takes off one delimiter at most.
  if (HasTrailingPathDelimiter(path)) out.pop_back();
  return out;
}

}  // namespace vcl
