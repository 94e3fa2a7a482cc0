#include "server/packages/task_publication.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/md5.h"
#include "core/net_functions.h"
#include "core/rp_property.h"
#include "platform/text/reach_gate.h"
#include "platform/text/win_path.h"

namespace tw::server {
namespace {

// The folder resolved, so that every spelling of it finds one record.
std::string KeyOf(const std::string& taskFolder) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::weakly_canonical(
      std::filesystem::absolute(text::LocalPath(taskFolder), error), error);
  return kTaskPublicationPrefix + text::SystemPath(path.string());
}

}  // namespace

void RecordTaskPublication(const std::string& taskFolder, const TTaskPublication& publication) {
  std::string value = publication.server + "\t" + publication.taskId + "\t" + publication.digest;
  if (publication.scripts) value += "\t" + *publication.scripts;
  core::SetPropertyAtOnce(KeyOf(taskFolder), value);
}

std::optional<TTaskPublication> FindTaskPublication(const std::string& taskFolder) {
  const std::string value = core::GetRpProperty().getValueDef(KeyOf(taskFolder), "");
  const size_t first = value.find('\t');
  const size_t second = first == std::string::npos ? first : value.find('\t', first + 1);
  if (second == std::string::npos) return std::nullopt;
  // Records made before the script files were kept end with the package's digest.
  const size_t third = value.find('\t', second + 1);
  const size_t digestEnd = third == std::string::npos ? value.size() : third;
  TTaskPublication publication{value.substr(0, first), value.substr(first + 1, second - first - 1),
                               value.substr(second + 1, digestEnd - second - 1), std::nullopt};
  if (third != std::string::npos) publication.scripts = value.substr(third + 1);
  return publication;
}

std::string PackageDigest(const std::string& packageFile) {
  core::Md5Digest digest;
  core::Md5OfFile(packageFile, digest);
  return core::MD5DigestToHex(digest);
}

std::string TaskScriptDigests(const std::string& taskFolder) {
  namespace fs = std::filesystem;
  // The program's own look at a folder of its cache, whichever call asks.
  reach::OwnWork own;
  // Found as the scripts are read: in any case of its spelling.
  const fs::path folder = text::LocalPath(taskFolder + "\\" + kTaskScriptFolder);
  std::map<std::string, std::string> files;
  std::error_code walking, error;
  for (fs::recursive_directory_iterator it(folder, walking), end; !walking && it != end; it.increment(walking)) {
    const fs::path& path = it->path();
    std::string name = path.lexically_relative(folder).string();
    std::replace(name.begin(), name.end(), '/', '\\');
    if (it->is_symlink(error)) {
      // A package brings no links: one here leads wherever it was made to.
      files[name] = "link " + fs::read_symlink(path, error).string();
    } else if (!it->is_directory(error)) {
      try {
        core::Md5Digest digest;
        core::Md5OfFile(text::SystemPath(path.string()), digest);
        files[name] = core::MD5DigestToHex(digest);
      } catch (const std::exception&) {
        files[name] = "unreadable";
      }
    }
  }
  // Names are encoded, so that no name can pass for a part of the list.
  std::string text;
  for (const auto& [name, digest] : files)
    text += (text.empty() ? "" : ",") + core::UrlParamsEncode(name) + ":" + core::UrlParamsEncode(digest);
  return text;
}

}  // namespace tw::server
