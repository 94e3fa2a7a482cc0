#pragma once
// A package's head as a loader of the package reads it: the key lines between a first line
// "<head>" and a line "</head>", each line up to LF (a CR before it dropped), key names
// compared without regard to the case of their letters.
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace report_server {

// A package's head lies in its first bytes: at least this many are read for it, more until its
// "</head>" line is read.
inline constexpr size_t kPackageHeadBytes = 4096;
// No real package head comes near this: a head not closed within it names nothing.
inline constexpr size_t kLongestPackageHead = 1 << 20;

// The key lines of the head, read whole, each ended by CR LF (a head never closed is taken as
// far as the bytes go); "" when the bytes open no head.
std::string PackageHeadKeys(std::string_view bytes);
// Where the bytes after the head start in the first bytes of a package (the byte after its
// "</head>" line, read as PackageHeadKeys reads it); 0 when they open no head; nothing when no
// closing line ends within them (more bytes may still close it or go on with its last line,
// unless ended says there are no more).
std::optional<size_t> PackageHeadEnd(std::string_view bytes, bool ended);
// The value of a key of those lines; "" when there is none.
std::string HeadKey(const std::string& keys, std::string_view name);
// The unit ("userid") the head names; "" when it names none.
std::string PackageHeadUnit(std::string_view bytes);

// The head keys that are the server's word, never a sender's (the identity of the stored package
// an answer stands for).
bool IsServerHeadKey(std::string_view name);
// A package the server will not keep: its text is what the client is answered.
struct PackageRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};
inline constexpr const char* kServerKeysStay = "数据包头中服务器的关键字无法去除!";

// The bytes without the head keys that are the server's, as a loader reads the items of the
// head; nothing when the head has none. Lines that hold one go, each other byte staying; a key a
// loader finds within another line (after a quoted value) goes with its item, the head's keys
// written anew. Whatever goes, a loader reads every other item of the head as before: bytes
// where that cannot be raise PackageRefused (kServerKeysStay). A line that only looks like the
// key (no item to a loader, its name running on into the next line's) stays as it is.
std::optional<std::string> WithoutServerKeys(std::string_view bytes);

}  // namespace report_server
