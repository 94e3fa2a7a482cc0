#pragma once
// What a control has seen of a unit's data on the server: the package it loaded from the server
// or sent there, kept as a mark of the unit's key and the package's digest. A submission's check
// for data submitted meanwhile need not ask about data that are that very package (a server
// that cannot tell the time of its data answers whatever it holds).
#include <string>

namespace tw::host {

// The mark of a unit's package file; "" when the file is missing or unreadable.
std::string SeenDataMark(const std::string& bbq, const std::string& id, const std::string& type,
                         const std::string& packageFile);

}  // namespace tw::host
