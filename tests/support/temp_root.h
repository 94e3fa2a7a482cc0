#pragma once
// A fresh temporary root folder for the path mapping, removed when the test ends.
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tw::testing {

class TempRootTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The root as a local UTF-8 path.
  const std::string& root() const { return root_; }
  // Writes a file (local UTF-8 path relative to the root), creating folders.
  void WriteLocal(const std::string& relative, const std::string& bytes) const;
  std::string ReadLocal(const std::string& relative) const;

 private:
  std::string root_;
  std::optional<std::string> programRoot_;  // the environment's program root before the test
};

}  // namespace tw::testing
