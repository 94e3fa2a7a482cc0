/*
 * Turns a text of question lines into a text of answer lines by exact lookup in a map,
 * form-decoding each question first where asked.
 */
#include "value_answers.h"

namespace report_server {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string FormDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      // For "%41" this is 4 * 16 + 1 = 65, the letter A.
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string AnswerEachLine(const std::map<std::string, std::string>& answers,
                           const std::string& questions, bool decode) {
  // A single CRLF anywhere makes CRLF the only break, so a lone LF then stays inside its question.
  const std::string sep = questions.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  std::string reply;
  size_t pos = 0;
  while (pos < questions.size()) {
    size_t end = questions.find(sep, pos);
    if (end == std::string::npos) end = questions.size();
    const std::string question = questions.substr(pos, end - pos);
    // After an unterminated last line this lies past the end, which stops the loop.
    pos = end + sep.size();
    auto found = answers.find(decode ? FormDecode(question) : question);
    if (found != answers.end()) reply += found->second;
    reply += "\r\n";
  }
  return reply;
}

}  // namespace report_server
