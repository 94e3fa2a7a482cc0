#pragma once
// The data-fetch service "client/qs.do": one request asks for the values of many keys at once.
#include <string>
#include <vector>

namespace report_server {

// The answer to the "params" of one request: the keys (five texts joined by TAB, the keys
// joined by CR LF) looked up in the task's table, whose lines hold the five key texts and the
// value, joined by TAB. One value per key, in request order, escaped for one line ("\t", "\n",
// "\r", "\\") and joined by CR LF; an empty text for a key the table does not hold.
std::string AnswerQsKeys(const std::string& table, const std::string& params);
// The units the keys of "params" name: the fifth text of each key.
std::vector<std::string> QsKeyUnits(const std::string& params);

}  // namespace report_server
