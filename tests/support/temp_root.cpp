#include "support/temp_root.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/text/win_path.h"

namespace tw::testing {

void TempRootTest::SetUp() {
  std::string tmpl = std::filesystem::temp_directory_path().string() + "/tw_test_XXXXXX";
  char* made = mkdtemp(tmpl.data());
  ASSERT_NE(made, nullptr);
  root_ = made;
  text::SetRootFolder(root_);
  // Programs a test starts take their root from the environment: one a test sets there is its
  // own, and goes with the test's folder.
  const char* programRoot = getenv("TALLYWEIR_ROOT");
  programRoot_ = programRoot ? std::optional<std::string>(programRoot) : std::nullopt;
}

void TempRootTest::TearDown() {
  text::SetRootFolder("");
  if (programRoot_) setenv("TALLYWEIR_ROOT", programRoot_->c_str(), 1);
  else unsetenv("TALLYWEIR_ROOT");
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

void TempRootTest::WriteLocal(const std::string& relative, const std::string& bytes) const {
  std::filesystem::path p = std::filesystem::path(root_) / relative;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string TempRootTest::ReadLocal(const std::string& relative) const {
  std::ifstream in(std::filesystem::path(root_) / relative, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace tw::testing
