#pragma once
// Unguessable ids of the report server: sessions, announced packages, jobs.
#include <string>

namespace report_server {

// bytes random bytes as lower-case hexadecimal digits.
std::string RandomHex(size_t bytes);
// A random GUID text in braces, upper case.
std::string RandomGuid();

}  // namespace report_server
