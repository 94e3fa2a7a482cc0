#include "package_head.h"

#include <utility>
#include <vector>

#include "core/key_value.h"
#include "server/packages/data_package_format.h"

namespace report_server {
namespace {

// Each line of the head block, read whole: where it starts, where its text ends (before CR LF or
// LF) and where the next line starts. Calls take(start, end, next) for the key lines; false when
// the bytes open no head. *headEnd (when given) is where the bytes after the head start (their end
// when no "</head>" line closes it), *closed whether one does.
template <typename F>
bool EachHeadLine(std::string_view bytes, F take, size_t* headEnd = nullptr, bool* closed = nullptr) {
  if (headEnd) *headEnd = bytes.size();
  if (closed) *closed = false;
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
      if (closed) *closed = true;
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

std::optional<size_t> PackageHeadEnd(std::string_view bytes, bool ended) {
  size_t end = 0;
  bool closed = false;
  if (!EachHeadLine(bytes, [](size_t, size_t, size_t) {}, &end, &closed)) {
    // Its first line may be still coming.
    if (!ended && bytes.find('\n') == std::string_view::npos && std::string_view("<head>\r").starts_with(bytes))
      return std::nullopt;
    return 0;
  }
  // A closing line the bytes end in may go on ("</head>=x" is a key line).
  if (!closed || (!ended && end == bytes.size() && bytes.back() != '\n')) return std::nullopt;
  return end;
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
  const std::string keys = PackageHeadKeys(bytes);
  const std::string_view key = tw::server::kLatestPackageKey;
  tw::core::KeyValueIndex items(keys);
  if (!items.Has(key)) return std::nullopt;
  while (items.Has(key)) items.Take(key);
  const std::vector<std::pair<std::string, std::string>> wanted = items.Items();
  // What a loader reads of the head then is all that stays of it: every item but the server's.
  auto readAsWanted = [&](const std::string& candidate) {
    const std::string left = PackageHeadKeys(candidate);
    return tw::core::KeyValueIndex(left).Items() == wanted;
  };
  // The lines that hold the server's key go, each other byte staying.
  std::string out;
  size_t copied = 0;
  EachHeadLine(bytes, [&](size_t start, size_t end, size_t next) {
    const std::string_view line = bytes.substr(start, end - start);
    if (line.find('=') == std::string_view::npos || !IsServerHeadKey(NameOf(line))) return;
    out.append(bytes.substr(copied, start - copied));
    copied = next;
  });
  out.append(bytes.substr(copied));
  if (readAsWanted(out)) return out;
  // A key a loader finds within another line (after a quoted value) goes with its item, the head
  // written again from its other items; a head that never closes is not closed by the server.
  size_t headEnd = 0;
  bool closed = false;
  EachHeadLine(bytes, [](size_t, size_t, size_t) {}, &headEnd, &closed);
  if (closed) {
    std::string rest = items.Rest();
    if (!rest.empty() && !rest.ends_with("\r\n")) rest += "\r\n";
    out = "<head>\r\n" + rest + "</head>\r\n" + std::string(bytes.substr(headEnd));
    if (readAsWanted(out)) return out;
  }
  throw PackageRefused(kServerKeysStay);
}

}  // namespace report_server
