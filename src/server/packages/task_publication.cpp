#include "server/packages/task_publication.h"

#include <filesystem>

#include "core/md5.h"
#include "core/rp_property.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "server/packages/local_task_cache.h"
#include "server/packages/task_script_files.h"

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

bool IsInstalledTaskId(const std::string& taskId) {
  if (taskId.empty()) return false;
  core::TRpProperty& settings = core::GetRpProperty();
  const std::string prefix = kTaskPublicationPrefix;
  for (int i = 0; i < settings.count(); ++i) {
    if (!settings.getValueName(i).starts_with(prefix)) continue;
    const std::string value = settings.getValue(i);
    const size_t first = value.find('\t');
    if (first != std::string::npos &&
        text::AnsiSameText(value.substr(first + 1, value.find('\t', first + 1) - first - 1), taskId))
      return true;
  }
  // Found as a cached task's folder is: in any case.
  if (text::FileNameStart(taskId) != 0) return false;
  for (const std::string& root : TLocalTaskCache::Roots())
    if (std::error_code error; std::filesystem::exists(text::LocalPath(root + taskId), error)) return true;
  return false;
}

std::string PackageDigest(const std::string& packageFile) {
  core::Md5Digest digest;
  core::Md5OfFile(packageFile, digest);
  return core::MD5DigestToHex(digest);
}

std::string TaskScriptDigests(const std::string& taskFolder) {
  return TTaskScriptFiles::Read(taskFolder + "\\" + kTaskScriptFolder).Digests();
}

}  // namespace tw::server
