#include "package_head.h"

#include "core/key_value.h"
#include "server/packages/data_package_format.h"

namespace report_server {
namespace {

// Each line of the head block: where it starts, where its text ends (before CR LF or LF) and
// where the next line starts. Calls take(start, end, next) for the key lines; false when the
// bytes open no head.
template <typename F>
bool EachHeadLine(std::string_view bytes, F take) {
  bytes = bytes.substr(0, kPackageHeadBytes);
  size_t at = 0;
  bool first = true;
  while (at < bytes.size()) {
    size_t eol = bytes.find('\n', at);
    const size_t next = eol == std::string_view::npos ? bytes.size() : eol + 1;
    if (eol == std::string_view::npos) eol = bytes.size();
    size_t end = eol;
    if (end > at && bytes[end - 1] == '\r' && eol < bytes.size()) --end;
    const std::string_view line = bytes.substr(at, end - at);
    if (first) {
      if (line != "<head>") return false;
      first = false;
    } else if (line == "</head>") {
      break;
    } else {
      take(at, end, next);
    }
    at = next;
  }
  return !first;
}

std::string_view NameOf(std::string_view line) { return line.substr(0, line.find('=')); }

}  // namespace

std::string PackageHeadKeys(std::string_view bytes) {
  std::string keys;
  EachHeadLine(bytes, [&](size_t start, size_t end, size_t) {
    keys.append(bytes.substr(start, end - start));
    keys += "\r\n";
  });
  return keys;
}

std::string HeadKey(const std::string& keys, std::string_view name) {
  std::string value;
  tw::core::loadValue(keys, name, &value);
  return value;
}

std::string PackageHeadUnit(std::string_view bytes) { return HeadKey(PackageHeadKeys(bytes), "userid"); }

bool IsServerHeadKey(std::string_view name) {
  const std::string_view key = tw::server::kLatestPackageKey;
  if (name.size() != key.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
    if (c != key[i]) return false;
  }
  return true;
}

std::optional<std::string> WithoutServerKeys(std::string_view bytes) {
  std::string out;
  size_t copied = 0;
  EachHeadLine(bytes, [&](size_t start, size_t end, size_t next) {
    if (!IsServerHeadKey(NameOf(bytes.substr(start, end - start)))) return;
    out.append(bytes.substr(copied, start - copied));
    copied = next;
  });
  if (copied == 0) return std::nullopt;
  out.append(bytes.substr(copied));
  return out;
}

}  // namespace report_server
