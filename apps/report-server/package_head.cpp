#include "package_head.h"

#include "core/key_value.h"
#include "server/packages/data_package_format.h"

namespace report_server {
namespace {

// Each line of the head block, read whole: where it starts, where its text ends (before CR LF or
// LF) and where the next line starts. Calls take(start, end, next) for the key lines; false when
// the bytes open no head. *end (when given) is where the bytes after the head start (their end
// when no "</head>" line closes it).
template <typename F>
bool EachHeadLine(std::string_view bytes, F take, size_t* headEnd = nullptr) {
  if (headEnd) *headEnd = bytes.size();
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
      if (headEnd) *headEnd = next;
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
  if (copied > 0) {
    out.append(bytes.substr(copied));
    bytes = out;
  }
  // A loader starts a key after a quoted value too ('caption="M"latestmd5=...'): what it would
  // still read as the server's key goes with its item, the head written again from its keys.
  const std::string keys = PackageHeadKeys(bytes);
  const std::string_view key = tw::server::kLatestPackageKey;
  if (tw::core::FindValueStart(keys, key, tw::core::kItemSep, tw::core::kPairSep) == std::string::npos) {
    if (copied == 0) return std::nullopt;
    return out;
  }
  tw::core::KeyValueIndex items(keys);
  while (items.Has(key)) items.Take(key);
  std::string rest = items.Rest();
  if (!rest.empty() && !rest.ends_with("\r\n")) rest += "\r\n";
  size_t headEnd = 0;
  EachHeadLine(bytes, [](size_t, size_t, size_t) {}, &headEnd);
  return "<head>\r\n" + rest + "</head>\r\n" + std::string(bytes.substr(headEnd));
}

}  // namespace report_server
