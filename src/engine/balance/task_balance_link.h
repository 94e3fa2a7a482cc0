#pragma once
// The rounding balance as the task model makes it: registering the creator lets every task make
// its balance (a TTaskBalance over the task's ITask) on first use; TaskBalanceOf reaches it.
#include "core/ref.h"

namespace tw::model {
class TTask;
}

namespace tw::engine {

class ITaskBalance;

// Registers the task balance creator; the library's start-up calls it.
void RegisterTaskBalance();
// The task's balance, made on first use; empty when no creator is registered.
core::Ref<ITaskBalance> TaskBalanceOf(model::TTask& task);

}  // namespace tw::engine
