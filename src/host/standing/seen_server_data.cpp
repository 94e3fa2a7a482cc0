#include "host/standing/seen_server_data.h"

#include <exception>

#include "core/key_value.h"
#include "core/md5.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_stream.h"
#include "platform/vcl/file_utils.h"
#include "server/packages/data_package_format.h"

namespace tw::host {

namespace {

// A key of a package file's head; "" when absent or the file cannot be read (readable, when
// given, then false).
std::string HeadValue(const std::string& packageFile, const char* key, bool* readable = nullptr) {
  std::string identity;
  if (readable) *readable = false;
  try {
    vcl::TFileStream file(packageFile, vcl::fmOpenRead);
    std::string head(4096, '\0');
    int got = 0;
    while (got < static_cast<int>(head.size())) {
      const int n = file.Read(head.data() + got, static_cast<int>(head.size()) - got);
      if (n < 0) return "";
      if (n == 0) break;
      got += n;
    }
    if (readable) *readable = true;
    head.resize(static_cast<size_t>(got));
    server::TPackageText text(head);
    server::TDataPackageHead read;
    server::ReadPackageHead(text, &read);
    if (read.valid) core::loadValue(read.text, key, &identity);
  } catch (const std::exception&) {
    return "";
  }
  return identity;
}

}  // namespace

std::string NamedStoredPackage(const std::string& packageFile) {
  return HeadValue(packageFile, server::kLatestPackageKey);
}

std::string BuiltOnPackage(const std::string& packageFile, bool* readable) {
  return HeadValue(packageFile, kBuiltOnKey, readable);
}

std::string SeenDataMark(const std::string& bbq, const std::string& id, const std::string& type,
                         const std::string& packageFile) {
  if (!vcl::FileExists(packageFile)) return "";
  core::Md5Digest digest;
  try {
    // The reading converts the path: converted here as well, a name with 年, 月 or a unit's name
    // would be another file.
    core::Md5OfFile(packageFile, digest);
  } catch (const std::exception&) {
    return "";
  }
  return UnitDataMark(bbq, id, type, core::MD5DigestToHex(digest));
}

std::string UnitDataMark(const std::string& bbq, const std::string& id, const std::string& type,
                         const std::string& digest) {
  return bbq + "\t" + id + "\t" + type + "\t" + digest;
}

std::string SeenDigest(const std::string& mark, const std::string& bbq, const std::string& id, const std::string& type) {
  const std::string unit = UnitDataMark(bbq, id, type, "");
  return mark.starts_with(unit) ? mark.substr(unit.size()) : "";
}

}  // namespace tw::host
