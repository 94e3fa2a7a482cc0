#pragma once
// What a control has seen of a unit's data on the server: the package it loaded from the server
// or sent there, kept as a mark of the unit's key and the package's digest. The digest is the
// package's identity on the server: a submission names it, the server refuses a package built
// on another than the unit's latest, and the check for data submitted meanwhile asks for the
// unit's data unless they are still that package. No clock and no text inside a package is
// compared: clocks step and change zones, and a package's texts are whatever its sender wrote.
#include <string>

namespace tw::host {

// The open time a control tells a server of data it loaded: before any submission, so that a
// server that knows only times answers whatever it holds of the unit, and the package is then
// compared with the one seen.
inline constexpr const char* kNothingSeen = "1899-12-30 00:00:00";

// The mark of a unit's package file; "" when the file is missing or unreadable. A package the
// server built from the unit's stored packages is marked with the identity of the latest of them,
// which its head names.
std::string SeenDataMark(const std::string& bbq, const std::string& id, const std::string& type,
                         const std::string& packageFile);

// The package digest of a mark of the unit (bbq, id, type); "" for a mark of another unit or none.
std::string SeenDigest(const std::string& mark, const std::string& bbq, const std::string& id, const std::string& type);

}  // namespace tw::host
