#pragma once
// Answers of the value queries (server values, child sums, login information): one answer line
// per question line, from the answers the store keeps.
#include <map>
#include <string>

namespace report_server {

// "+" is a blank and "%" with two hex digits one byte; a malformed escape stays as it is.
std::string FormDecode(const std::string& s);

// For each line of questions (split at CRLF, or at LF without one; a last empty line after a
// final break is no question): its answer, or an empty line; each followed by CRLF. With
// decode every question is form-decoded before it is looked up.
std::string AnswerEachLine(const std::map<std::string, std::string>& answers,
                           const std::string& questions, bool decode);

}  // namespace report_server
