#pragma once
// The units a data package carries data for, read as a loader of the package reads them, and
// how its bytes end.
#include <string>
#include <string_view>
#include <vector>

namespace report_server {

// The most of a compressed body's text PackageUnits hands on: larger ones are not held.
inline constexpr size_t kKeptInflatedBytes = 8u << 20;

// The text of a compressed body, inflated once for all that is read of it. Its room is meant to
// serve one package after another: fresh pages cost more to touch than inflating the text.
struct InflatedBody {
  std::string text;
  bool whole = false;  // text is the body inflated whole and undamaged
};

// How a package's bytes end as PackageUnits reads them: a package cut short or damaged on its way
// shows it here, whatever of it was read before.
struct PackageEnding {
  static constexpr size_t kTailBytes = 32;
  bool headClosed = true;  // the head block it opens closes (true for a package without one)
  bool bodyEnded = true;   // a compressed body ran to its zlib stream's end, its checksum right
  std::string tail;        // the last bytes of its text (inflated), at most kTailBytes
  // Why the package is not whole, in the sender's words; "" when its head closed and its
  // compressed body is whole.
  std::string Fault() const;
  // Whether its text ends with its data block's end line (blank lines after it aside): what tells
  // a package read no further that its text was not cut.
  bool DataEnded() const;
};

// The unit its head names ("" when none) and the unit of every record ("<user id=...>" line)
// of its body, a compressed body inflated as it is read (never held whole). A package a loader
// would refuse (a head of another version, a body that does not inflate) answers what was read
// before the fault: no loader applies its records. A record line or a head longer than any
// real package has raises std::runtime_error.
// inflated (when given) receives the text of a compressed body (whole set) when it inflated whole
// and undamaged within kKeptInflatedBytes, so that it is inflated once for what else is read of
// it; whole is false otherwise. Its room is reused, never grown past that bound.
// ending (when given) receives how its bytes end.
std::vector<std::string> PackageUnits(std::string_view package, InflatedBody* inflated = nullptr,
                                      PackageEnding* ending = nullptr);
// The same of a file, read in place.
std::vector<std::string> PackageFileUnits(const std::string& path, PackageEnding* ending = nullptr);

}  // namespace report_server
