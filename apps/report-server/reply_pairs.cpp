/*
 * Joins pairs in their order: a=1 and b=2 give two lines without a trailing break, or "a=1;b=2;".
 */
#include "reply_pairs.h"

namespace report_server {

std::string PairText(const Pairs& pairs, PairForm form) {
  std::string text;
  for (const auto& [key, value] : pairs) {
    if (form == PairForm::kLines && !text.empty()) text += "\r\n";
    text += key + "=" + value;
    if (form == PairForm::kOneLine) text += ";";
  }
  return text;
}

}  // namespace report_server
