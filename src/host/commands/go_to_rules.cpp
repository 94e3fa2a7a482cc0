/*
 * Turns the text of a conditional go-to command into rules, in the order of its items. Each item
 * is cut at its first "=" and then, by kind, into two periods or a cell and its value; items that
 * do not fit are dropped without an error.
 */
#include "host/commands/go_to_rules.h"

#include <algorithm>

#include "platform/text/gbk.h"
#include "platform/vcl/string_list.h"

namespace tw::host {

namespace {

std::string PeriodOf(const std::string& text, const std::string& currentBbq) {
  return text::AnsiSameText(text, "now") ? currentBbq : text + "--";
}

// The "-" that ends the cell name: the first one not followed by ">".
size_t CellEnd(const std::string& item) {
  for (size_t pos = item.find('-'); pos != std::string::npos; pos = item.find('-', pos + 1))
    if (pos + 1 >= item.size() || item[pos + 1] != '>') return pos;
  return std::string::npos;
}

}  // namespace

std::vector<gobbqreport> parasebbqparam(const std::string& params, const std::string& currentBbq, int kind) {
  vcl::TStringList items;
  items.SetDelimiter(';');
  items.SetDelimitedText(params);
  std::vector<gobbqreport> rules;
  for (int i = 0; i < items.Count(); ++i) {
    const std::string item = items[i];
    const size_t equal = item.find('=');
    if (equal == std::string::npos || item.find('-') == std::string::npos) continue;
    gobbqreport rule;
    rule.report = item.substr(equal + 1);
    if (kind == kCellRules) {
      const size_t dash = CellEnd(item);
      // A dash after the "=" belongs to the report text; without this test the length equal - dash
      // - 1 would wrap around.
      if (dash == std::string::npos || dash > equal) continue;
      rule.cell = item.substr(0, dash);
      rule.value = item.substr(dash + 1, equal - dash - 1);
    } else {
      const bool now = item.size() >= 4 && text::AnsiSameText(item.substr(0, 4), "now-");
      const size_t first = now ? 3 : 6;
      // Both cuts are held at the "=", so a short item cannot make equal - from wrap.
      // "202401-202406=r" has first 6, from 7 and equal 13, giving "202401--" and "202406--".
      const size_t from = std::min(first + 1, equal);
      rule.firstBbq = PeriodOf(item.substr(0, std::min(first, equal)), currentBbq);
      rule.lastBbq = PeriodOf(item.substr(from, equal - from), currentBbq);
    }
    rules.push_back(std::move(rule));
  }
  return rules;
}

}  // namespace tw::host
