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

// The open time of data loaded from the server: the earlier of the submission time written in
// them and the server's own time when it sent them ("" for either when unknown), never this
// computer's clock, which may run ahead of the server's; kNothingSeen when neither is known.
std::string OpenTimeOf(const std::string& submitted, const std::string& serverTime);

// The mark of a unit's package file; "" when the file is missing or unreadable.
std::string SeenDataMark(const std::string& bbq, const std::string& id, const std::string& type,
                         const std::string& packageFile);

}  // namespace tw::host
