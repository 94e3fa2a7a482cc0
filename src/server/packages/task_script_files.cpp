#include "server/packages/task_script_files.h"

#include <algorithm>
#include <filesystem>

#include "core/file_funcs.h"
#include "core/md5.h"
#include "core/net_functions.h"
#include "platform/text/encoding.h"
#include "platform/text/gbk.h"
#include "platform/text/reach_gate.h"
#include "platform/text/win_path.h"

namespace tw::server {

TTaskScriptFiles TTaskScriptFiles::Read(const std::string& scriptFolder) {
  namespace fs = std::filesystem;
  // The program's own look at a task's folder, whichever call asks.
  reach::OwnWork own;
  TTaskScriptFiles read;
  // Found as the scripts were found on the disk: in any case of its spelling.
  const fs::path folder = text::LocalPath(scriptFolder);
  std::error_code walking, error;
  for (fs::recursive_directory_iterator it(folder, walking), end; !walking && it != end; it.increment(walking)) {
    const fs::path& path = it->path();
    std::string name = path.lexically_relative(folder).string();
    std::replace(name.begin(), name.end(), '/', '\\');
    File& file = read.files_[name];
    if (it->is_symlink(error)) {
      // A package brings no links: one here leads wherever it was made to, and its bytes are
      // nobody's to check.
      file.digest = "link " + fs::read_symlink(path, error).string();
    } else if (!it->is_directory(error)) {
      try {
        file.bytes = core::file2str(text::SystemPath(path.string()));
        core::Md5Digest digest;
        core::Md5OfText(file.bytes, digest);
        file.digest = core::MD5DigestToHex(digest);
      } catch (const std::exception&) {
        file = {"unreadable", {}};
      }
    } else {
      read.files_.erase(name);
    }
  }
  return read;
}

std::string TTaskScriptFiles::Digests() const {
  // Names are encoded, so that no name can pass for a part of the list.
  std::string list;
  for (const auto& [name, file] : files_)
    list += (list.empty() ? "" : ",") + core::UrlParamsEncode(name) + ":" + core::UrlParamsEncode(file.digest);
  return list;
}

bool TTaskScriptFiles::Find(const std::string& name, std::string& script) const {
  auto found = files_.find(text::GbkToUtf8(name));
  if (found == files_.end()) {
    const std::string wanted = text::AnsiUpperCase(name);
    found = std::find_if(files_.begin(), files_.end(),
                         [&](const auto& file) { return text::AnsiUpperCase(text::Utf8ToGbk(file.first)) == wanted; });
  }
  if (found == files_.end()) return false;
  script = found->second.bytes;
  return true;
}

}  // namespace tw::server
