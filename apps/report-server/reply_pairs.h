#pragma once
// The "key=value" pairs of a reply's message block. The job paths write one pair a line; the
// one-line form (each pair followed by ";") is what cell-file announcements use, and what the
// job paths write under a test switch, for clients that read only that form.
#include <string>
#include <utility>
#include <vector>

namespace report_server {

using Pairs = std::vector<std::pair<std::string, std::string>>;

enum class PairForm { kLines, kOneLine };

std::string PairText(const Pairs& pairs, PairForm form);

}  // namespace report_server
