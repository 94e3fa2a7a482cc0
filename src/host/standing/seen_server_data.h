#pragma once
// What a control has seen of a unit's data on the server: the package it loaded from the server
// or sent there, kept as a mark of the unit's key and the package's digest. The digest is the
// package's identity on the server: a submission names it, the server refuses a package built
// on another than the unit's latest, and the check for data submitted meanwhile asks for the
// unit's data unless they are still that package. No clock and no text inside a package is
// taken on its word: clocks step and change zones, and a package's texts are whatever its
// sender wrote, the head key naming a stored package among them until the server confirms it.
#include <string>

namespace tw::host {

// The open time a control tells a server of data it loaded: before any submission, so that a
// server that knows only times answers whatever it holds of the unit, and the package is then
// compared with the one seen.
inline constexpr const char* kNothingSeen = "1899-12-30 00:00:00";

// The head key of a package this control made: the digest of the unit's package it had seen,
// which the package was built on. A copy loaded again keeps that as what it saw.
inline constexpr const char* kBuiltOnKey = "seenmd5";

class TRpPlugInCommander;

// The mark of a unit's package file by its own digest; "" when the file is missing or
// unreadable.
std::string SeenDataMark(const std::string& bbq, const std::string& id, const std::string& type,
                         const std::string& packageFile);

// The stored package a package file's head names (the key a server writes into a package it
// built from the unit's stored packages); "" when none is named or the file cannot be read.
std::string NamedStoredPackage(const std::string& packageFile);

// The digest of the package a package file's head says it was built on (kBuiltOnKey); "" when none
// is named or the file cannot be read (readable, when given, then false).
std::string BuiltOnPackage(const std::string& packageFile, bool* readable = nullptr);

// The mark of a unit's package the server just answered. A package built from the unit's stored
// packages stands for the latest of them, which its head names; that name is taken only when the
// server confirms it (asked for the unit's data other than that package, it has none), since a
// sender may have written any head. Otherwise, or when the server's answer is unknown, the
// package's own digest. "" when the file is missing or unreadable.
std::string ServerDataMark(TRpPlugInCommander& c, const std::string& bbq, const std::string& id,
                           const std::string& type, const std::string& packageFile);

// The mark of the unit's package of the digest given.
std::string UnitDataMark(const std::string& bbq, const std::string& id, const std::string& type,
                         const std::string& digest);

// The package digest of a mark of the unit (bbq, id, type); "" for a mark of another unit or none.
std::string SeenDigest(const std::string& mark, const std::string& bbq, const std::string& id, const std::string& type);

}  // namespace tw::host
