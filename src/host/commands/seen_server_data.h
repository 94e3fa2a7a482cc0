#pragma once
// What a control has seen of a unit's data on the server: the package it loaded from the server
// or sent there, kept as a mark of the unit's key and the package's digest. A submission's check
// for data submitted meanwhile need not ask about data that are that very package (a server
// that cannot tell the time of its data answers whatever it holds).
#include <string>

namespace tw::host {

// The open time of a unit none of whose server data were seen: before any submission, so that
// whatever the server holds of the unit counts as submitted after it.
inline constexpr const char* kNothingSeen = "1899-12-30 00:00:00";

// The open time of data loaded from the server: the submission time written in them, the
// server's own text, which the server reads in its own time zone; kNothingSeen when they carry
// none. Never a time of this computer, whose clock and zone may differ from the server's.
std::string OpenTimeOf(const std::string& submitted);

// The mark of a unit's package file; "" when the file is missing or unreadable.
std::string SeenDataMark(const std::string& bbq, const std::string& id, const std::string& type,
                         const std::string& packageFile);

// The package digest of a mark of the unit (bbq, id, type); "" for a mark of another unit or none.
std::string SeenDigest(const std::string& mark, const std::string& bbq, const std::string& id, const std::string& type);

}  // namespace tw::host
