/*
 * Keeps one replaceable creator for the whole program and calls it for each task that asks.
 */
#include "model/task/task_balance_seam.h"

namespace tw::model {

namespace {

// Built on first call, so registration during static initialisation works.
TTaskBalanceCreator& Creator() {
  static TTaskBalanceCreator creator;
  return creator;
}

}  // namespace

void SetTaskBalanceCreator(TTaskBalanceCreator creator) { Creator() = std::move(creator); }

std::unique_ptr<ITaskBalanceLink> CreateTaskBalanceLink(TTask& task) {
  return Creator() ? Creator()(task) : nullptr;
}

}  // namespace tw::model
