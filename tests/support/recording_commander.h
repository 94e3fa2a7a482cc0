#pragma once
// A commander for tests: keeps every command it runs (with its sender), answers it with the
// reply text (or raises the failure message when one is set), and answers state questions from
// sets the test fills; counts the questions.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/commander.h"
#include "core/exception.h"

namespace tw::testing {

class TRecordingCommander : public core::ICommander {
 public:
  // Owned by the test: the count is not used.
  int AddRef() override { return 1; }
  int Release() override { return 1; }

  void Execute(vcl::TObject* sender, const std::string& command, std::string& result) override {
    executed.emplace_back(sender, command);
    if (!failure.empty()) throw core::Exception(failure);
    result = reply;
  }
  bool GetCommandState(vcl::TObject*, const std::string& command) override {
    ++stateQueries;
    return !disabled.count(command);
  }
  bool IsCommandVisible(vcl::TObject*, const std::string& command) override {
    ++visibleQueries;
    return !hidden.count(command);
  }
  bool IsCommandChecked(vcl::TObject*, const std::string& command) override {
    ++checkedQueries;
    return checked.count(command) > 0;
  }

  // The command texts run so far, in order.
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    for (const auto& e : executed) out.push_back(e.second);
    return out;
  }

  std::vector<std::pair<vcl::TObject*, std::string>> executed;
  std::string reply = "OK", failure;
  std::set<std::string> disabled, hidden, checked;
  int stateQueries = 0, visibleQueries = 0, checkedQueries = 0;
};

}  // namespace tw::testing
