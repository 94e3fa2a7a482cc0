#pragma once
// The task's rounding-balance engine lives above the model: it registers a creator at start-up
// (SetTaskBalanceCreator) and a task makes its balance through it on first use. What the task
// itself asks of the balance (the balance state, the decimals kept) goes through this link; the
// engine's callers reach the whole balance object. A task made without a creator has no
// balance and is never in the balance state.
#include <functional>
#include <memory>

#include "core/ref.h"

namespace tw::model {

class TTask;

class ITaskBalanceLink {
 public:
  virtual ~ITaskBalanceLink() = default;
  // The engine's balance object.
  virtual core::Ref<core::IInterface> Balance() = 0;
  // The balance is in its balance state.
  virtual bool IsBalancing() = 0;
  // The decimals the balance options keep.
  virtual int Decimals() = 0;
};

using TTaskBalanceCreator = std::function<std::unique_ptr<ITaskBalanceLink>(TTask& task)>;

// Installs the creator (empty: tasks have no balance); a later call replaces it.
void SetTaskBalanceCreator(TTaskBalanceCreator creator);
// The balance a task gets; none without a creator.
std::unique_ptr<ITaskBalanceLink> CreateTaskBalanceLink(TTask& task);

}  // namespace tw::model
