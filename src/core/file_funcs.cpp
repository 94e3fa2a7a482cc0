/*
 * Reads, writes, copies and measures whole files, and tests and joins path texts. Paths arrive in
 * the program's own form, and LocalPath converts them where this code calls the system or the
 * local copy routine itself. Names are walked by whole GBK characters, because the second byte of
 * a character can equal a forbidden one such as a backslash. Failures are reported in different
 * ways: writing a text and making a backup raise, reading drops the success flag, and measuring a
 * file gives 0.
 */
#include "core/file_funcs.h"

#include <sys/stat.h>


#include "core/exception.h"
#include "core/folder_funcs.h"
#include "core/local_files.h"
#include "core/strfunc.h"
#include "core/work_folders.h"
#include "platform/text/disk_errors.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "platform/vcl/errors.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/file_utils.h"

namespace tw::core {
namespace {

bool IsBadFileNameChar(char c) {
  switch (c) {
    case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
      return true;
    default:
      return false;
  }
}

// The delimiter must follow the two dots, so a name that merely starts with them is not taken for
// a step up.
bool StartsWithParent(std::string_view p) {
  return p.size() >= 3 && p[0] == '.' && p[1] == '.' && text::IsPathDelimiter(p[2]);
}

}  // namespace

std::string file2str(std::string_view fileName) {
  std::string bytes;
  // The success flag is dropped, so a caller that has to know whether the read worked must find
  // out in another way.
  vcl::TryReadFileBytes(fileName, &bytes);
  return bytes;
}

std::string LoadFileText(std::string_view fileName) { return file2str(fileName); }

// Files that IsOwnTempFile recognises take the unsynced write; other files take the standard one.
void WriteWholeFile(std::string_view fileName, const std::function<void(vcl::TFileStream&)>& write) {
  if (IsOwnTempFile(fileName)) vcl::WriteFileBesideUnsynced(fileName, write);
  else vcl::WriteFileBesideWith(fileName, write);
}

void str2file(std::string_view text, std::string_view fileName) {
  try {
    vcl::WriteFileBytes(fileName, text);
  } catch (const vcl::EStreamError& e) {
    throw Exception(text::WithDiskCause("can not create file :" + std::string(fileName), e.Error()));
  } catch (const vcl::Exception&) {
    throw Exception("can not create file :" + std::string(fileName));
  }
}

void SaveTextFile(std::string_view text, std::string_view fileName) { str2file(text, fileName); }

bool CopyOneFile(std::string_view source, std::string_view target, bool failIfExists) {
  return local::CopyFile(text::LocalPath(source), text::LocalPath(target), failIfExists);
}

std::string BackupFileCopy(std::string_view fileName, std::string_view backupName) {
  // With no file to back up, nothing is copied and the given name comes back as it is, possibly
  // empty.
  if (!vcl::FileExists(fileName)) return std::string(backupName);
  // Without a name, the backup of a.txt is a.txt~.bak in the same folder.
  std::string backup = backupName.empty() ? std::string(fileName) + "~.bak" : std::string(backupName);
  // The copy replaces an older backup in one step; there is no moment without a backup.
  if (!CopyOneFile(fileName, backup, false)) throw Exception("can not create file :" + backup);
  return backup;
}

// The two backslash patterns count wherever they occur in the text, the slash only at the start. A
// path with one leading backslash is relative here, and ResolveRelativePath joins it to the base.
bool IsAbsolutePath(std::string_view path) {
  return path.find(":\\") != std::string_view::npos || path.find("\\\\") != std::string_view::npos ||
         (!path.empty() && path[0] == '/');
}

std::string ResolveRelativePath(std::string_view baseFolder, std::string_view path) {
  if (IsAbsolutePath(path)) return std::string(path);
  std::string base = vcl::ExcludeTrailingPathDelimiter(
      baseFolder.empty() ? std::string_view(GetCurrentFolder()) : baseFolder);
  std::string_view rest = path;
  // Each leading step up removes the last folder of the base: C:\a\b\c with ..\..\x.txt gives
  // C:\a\x.txt. The base loses its trailing delimiter each time, otherwise ExtractFilePath would
  // return the same folder again.
  while (StartsWithParent(rest)) {
    rest.remove_prefix(3);
    base = vcl::ExcludeTrailingPathDelimiter(vcl::ExtractFilePath(base));
  }
  if (!rest.empty() && text::IsPathDelimiter(rest[0])) rest.remove_prefix(1);
  return base + "\\" + std::string(rest);
}

bool IsValidFileName(std::string_view name) {
  if (name.empty()) return false;
  // Only single-byte characters are tested, so the second byte of a Chinese character is not
  // mistaken for a backslash or a bar.
  for (size_t i = 0; i < name.size(); i += text::CharLengthAt(name, i))
    if (text::CharLengthAt(name, i) == 1 && IsBadFileNameChar(name[i])) return false;
  return true;
}

std::string RemoveBadFileNameChars(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    size_t n = text::CharLengthAt(s, i);
    // Two-byte characters are kept whole. The result is empty when the name consists only of
    // forbidden characters.
    if (n == 2 || !IsBadFileNameChar(s[i])) out.append(s.substr(i, n));
    i += n;
  }
  return out;
}

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  return endWith(text::AnsiUpperCase(s), text::AnsiUpperCase(suffix));
}

uint64_t GetPathSize(std::string_view path) {
  if (vcl::DirectoryExistsPath(path)) return GetFolderSize(path);
  struct stat st;
  // A path that cannot be examined gives 0, just as an empty file does. CopyFileWithProgress
  // therefore tests that the source exists before it asks for the size.
  if (::stat(text::LocalPath(path).c_str(), &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

}  // namespace tw::core
