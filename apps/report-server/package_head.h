#pragma once
// A package's head as a loader of the package reads it: the key lines between a first line
// "<head>" and a line "</head>", each line up to LF (a CR before it dropped), key names
// compared without regard to the case of their letters.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace report_server {

// A package's head lies in its first bytes: this many are read for it.
inline constexpr size_t kPackageHeadBytes = 4096;

// The key lines of the head within the first kPackageHeadBytes of bytes, each ended by CR LF
// (a line the bound cuts is taken as far as it goes); "" when the bytes open no head.
std::string PackageHeadKeys(std::string_view bytes);
// The value of a key of those lines; "" when there is none.
std::string HeadKey(const std::string& keys, std::string_view name);
// The unit ("userid") the head names; "" when it names none.
std::string PackageHeadUnit(std::string_view bytes);

// The head keys that are the server's word, never a sender's (the identity of the stored package
// an answer stands for).
bool IsServerHeadKey(std::string_view name);
// The bytes without the head lines whose key is the server's; nothing when the head has none.
// Only the head's lines are touched, each other byte stays.
std::optional<std::string> WithoutServerKeys(std::string_view bytes);

}  // namespace report_server
