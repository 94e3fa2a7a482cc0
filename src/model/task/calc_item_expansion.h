#pragma once
// Calc items in formula texts: a name between two "%" signs stands for the item's formula.
#include <string>

namespace tw::model {

class TCalcItemMgr;

// Every "%name%" span whose name is a calc item replaced by the item's formula as written;
// spans that name no item stay as they were written.
std::string ExpandCalcItems(const TCalcItemMgr& items, const std::string& text);

}  // namespace tw::model
