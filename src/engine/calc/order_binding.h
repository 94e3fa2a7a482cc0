#pragma once
// Binding a task's calculation order to the loaded cells: each entry's cell, found by its
// name, and the note a dependent's lookup from its own report would leave (so the first
// change after binding finds its dependents as later changes do), and the order's dependents'
// tables.
#include <functional>
#include <string>

namespace tw::model {
class TExpCalcSequence;
class TReport;
}  // namespace tw::model

namespace tw::engine {

// findReport gives the report of a name as written (none when unknown); asked once per name.
void BindCalcOrder(model::TExpCalcSequence& order,
                   const std::function<model::TReport*(const std::string&)>& findReport);

}  // namespace tw::engine
