#pragma once
// Unguessable ids of the report server: sessions, announced packages, jobs.
#include <string>

namespace report_server {

// bytes random bytes as lower-case hexadecimal digits.
std::string RandomHex(size_t bytes);
// A random GUID text in braces, upper case.
std::string RandomGuid();
// A GUID text as RandomGuid and clients write it: hexadecimal digits in groups of 8-4-4-4-12
// joined by "-", in braces or not. Ids that name files on the server must have this form.
bool IsGuid(const std::string& text);

}  // namespace report_server
