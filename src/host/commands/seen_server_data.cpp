/*
 * Builds and checks marks that tie a package file's MD5 to its unit, as four tab-separated fields
 * with the digest last.
 */
#include "host/commands/seen_server_data.h"

#include <exception>

#include "core/md5.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"

namespace tw::host {

std::string SeenDataMark(const std::string& bbq, const std::string& id, const std::string& type,
                         const std::string& packageFile) {
  if (!vcl::FileExists(packageFile)) return "";
  core::Md5Digest digest;
  try {
    core::Md5OfFile(text::LocalPath(packageFile), digest);
  } catch (const std::exception&) {
    return "";
  }
  return bbq + "\t" + id + "\t" + type + "\t" + core::MD5DigestToHex(digest);
}

std::string SeenDigest(const std::string& mark, const std::string& bbq, const std::string& id, const std::string& type) {
  // The closing tab makes the last field match whole: type "1" does not accept a mark whose type
  // is "12".
  const std::string unit = bbq + "\t" + id + "\t" + type + "\t";
  return mark.starts_with(unit) ? mark.substr(unit.size()) : "";
}

}  // namespace tw::host
