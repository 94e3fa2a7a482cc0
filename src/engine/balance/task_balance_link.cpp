/*
 * Gives the task model a way to create a rounding balance and wraps it in a link, through which
 * the model reads the balance's state and decimals. TaskBalanceOf goes the other way, querying the
 * engine's interface from what the task hands back.
 */
#include "engine/balance/task_balance_link.h"

#include "engine/balance/task_bound_balance.h"
#include "model/task/task.h"
#include "model/task/task_balance_seam.h"
#include "model/api/task_interfaces.h"
#include "model/defs/dataset.h"

namespace tw::engine {

namespace {

class TTaskBalanceLink : public model::ITaskBalanceLink {
 public:
  explicit TTaskBalanceLink(core::Ref<ITaskBalance> balance) : Balance_(std::move(balance)) {}

  core::Ref<core::IInterface> Balance() override {
    return core::Ref<core::IInterface>(Balance_.get());
  }
  bool IsBalancing() override { return Balance_->IsBalancing(); }
  int Decimals() override {
    TRoundBalanceOption option;
    Balance_->GetOption(option);
    return option.ReserveredDec;
  }

 private:
  core::Ref<ITaskBalance> Balance_;
};

}  // namespace

void RegisterTaskBalance() {
  model::SetTaskBalanceCreator([](model::TTask& task) -> std::unique_ptr<model::ITaskBalanceLink> {
    // A new balance starts with the task's settings, so its decimals are the task's before any
    // balance command has run.
    core::Ref<ITaskBalance> balance = NewTaskBalance(task.GetITask(false));
    TRoundBalanceOption option;
    balance->LoadOption(option);
    // LoadOption fills only this local copy, so SetOption must follow before Decimals, which reads
    // through GetOption, can see the task's values.
    balance->SetOption(option);
    return std::make_unique<TTaskBalanceLink>(std::move(balance));
  });
}

core::Ref<ITaskBalance> TaskBalanceOf(model::TTask& task) {
  return core::RefQuery<ITaskBalance>(task.GetTaskBalance());
}

}  // namespace tw::engine
