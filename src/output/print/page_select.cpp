/*
 * Decides whether a page belongs to a print run. PageSelected goes by the scope and passes a range
 * to PageInList, which asks PageInItem about one item after another until one holds the page.
 */
#include "output/print/page_select.h"

#include <vector>

#include "core/key_value.h"
#include "core/number_text.h"
#include "model/prop_text.h"
#include "platform/text/gbk.h"

namespace tw::output {

void InitPrintSelectInfo(TPrintSelectInfo& selection) { selection = TPrintSelectInfo{}; }

bool PageSelected(const TPrintSelectInfo& selection, int page) {
  if (text::AnsiSameText(selection.Scope, kPageAll)) return true;
  if (text::AnsiSameText(selection.Scope, kPageCurrent)) return page == selection.CurrentPage;
  if (text::AnsiSameText(selection.Scope, kPageRange)) return PageInList(selection.Pages, page);
  return true;
}

bool PageInList(const std::string& list, int page) {
  std::vector<std::string> items;
  core::CutStrToList(list, ",", &items);
  for (const std::string& item : items)
    if (PageInItem(item, page)) return true;
  return false;
}

bool PageInItem(const std::string& item, int page) {
  const size_t dash = item.find('-');
  // Compared as text, so "03" or " 3" does not hold page 3.
  if (dash == std::string::npos) return item == std::to_string(page);
  const int a = core::ParseIntDef(item.substr(0, dash), -1);
  const int b = core::ParseIntDef(model::TrimText(item.substr(dash + 1)), -1);
  // -1 marks a side that is no number, so "3-" holds nothing rather than everything from 3.
  if (a == -1 || b == -1) return false;
  return page >= a && page <= b;
}

}  // namespace tw::output
