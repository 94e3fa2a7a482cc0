#pragma once
// Runs a fixture's tests against both forms in which the report server writes the message pairs
// of its job replies: "key=value" lines, and "key=value;" on one line (the test switch "pairs"
// of the path "*"). The fixture holds the server as `server` (a ReportServerProcess).
//   using SubmitFormsTest = tw::testing::BothPairForms<SubmitTest>;
//   TEST_P(SubmitFormsTest, ...) { ... }
//   INSTANTIATE_TEST_SUITE_P(PairForms, SubmitFormsTest, tw::testing::kPairForms, tw::testing::PairFormName);
#include <gtest/gtest.h>

#include <string>

namespace tw::testing {

// Makes the server write its job pairs in the form ("lines" or "oneline").
template <class Server>
void UsePairForm(const Server& server, const char* form) {
  server.SetSwitch("*", std::string("pairs=") + form);
}

template <class Fixture>
class BothPairForms : public Fixture, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    if (!this->HasFatalFailure()) UsePairForm(*this->server, this->GetParam());
  }
};

// The client reads either form: its job tests run against both.
inline const auto kPairForms = ::testing::Values("lines", "oneline");

inline std::string PairFormName(const ::testing::TestParamInfo<const char*>& info) { return info.param; }

}  // namespace tw::testing
