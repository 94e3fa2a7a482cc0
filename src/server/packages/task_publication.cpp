#include "server/packages/task_publication.h"

#include <filesystem>

#include "core/md5.h"
#include "core/rp_property.h"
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
  core::SetPropertyAtOnce(KeyOf(taskFolder), publication.server + "\t" + publication.taskId + "\t" +
                                                 publication.digest);
}

std::optional<TTaskPublication> FindTaskPublication(const std::string& taskFolder) {
  const std::string value = core::GetRpProperty().getValueDef(KeyOf(taskFolder), "");
  const size_t first = value.find('\t');
  const size_t second = first == std::string::npos ? first : value.find('\t', first + 1);
  if (second == std::string::npos) return std::nullopt;
  return TTaskPublication{value.substr(0, first), value.substr(first + 1, second - first - 1),
                          value.substr(second + 1)};
}

std::string PackageDigest(const std::string& packageFile) {
  core::Md5Digest digest;
  core::Md5OfFile(packageFile, digest);
  return core::MD5DigestToHex(digest);
}

}  // namespace tw::server
