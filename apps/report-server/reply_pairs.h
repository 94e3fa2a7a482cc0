#pragma once
// The "key=value" pairs of a reply's message block: one pair a line, or each followed by ";"
// on one line (cell-file announcements, and clients that read only that form).
#include <string>
#include <utility>
#include <vector>

namespace report_server {

using Pairs = std::vector<std::pair<std::string, std::string>>;

enum class PairForm { kLines, kOneLine };

std::string PairText(const Pairs& pairs, PairForm form);

}  // namespace report_server
