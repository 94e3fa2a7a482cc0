// The copies of the packages a control saw: kept under the package's digest, found again by the
// seen mark (also by another program sharing the folder), and let go after a month unused.
#include "host/commands/seen_packages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/file_funcs.h"
#include "core/plugin_folder.h"
#include "host/commands/seen_server_data.h"
#include "platform/text/win_path.h"
#include "support/temp_root.h"

namespace tw::host::testing {
namespace {

namespace fs = std::filesystem;

class SeenPackagesTest : public tw::testing::TempRootTest {
 protected:
  // A package file of the bytes given, and its mark for unit U1.
  std::string Package(const std::string& name, const std::string& bytes, std::string* mark) {
    const std::string file = core::GetPluginFolder() + name;
    core::str2file(bytes, text::LocalPath(file));
    *mark = SeenDataMark("202405--", "U1", "0", file);
    return file;
  }
};

TEST_F(SeenPackagesTest, ACopyIsFoundByItsMarkAndLetGoAfterAMonthUnused) {
  std::string first, second;
  const std::string package = Package("a.NDT", "first package", &first);
  EXPECT_EQ(SeenPackageFile(first, "202405--", "U1", "0"), "");
  KeepSeenPackage(first, package);
  const std::string copy = SeenPackageFile(first, "202405--", "U1", "0");
  ASSERT_NE(copy, "");
  EXPECT_EQ(core::file2str(text::LocalPath(copy)), "first package");
  // The package file may go: the copy stays.
  fs::remove(text::LocalPath(package));
  EXPECT_EQ(SeenPackageFile(first, "202405--", "U1", "0"), copy);
  // It is no copy of another unit's or period's package.
  EXPECT_EQ(SeenPackageFile(first, "202405--", "U2", "0"), "");
  EXPECT_EQ(SeenPackageFile(first, "202406--", "U1", "0"), "");
  // Nothing is kept for no mark or another unit's text.
  KeepSeenPackage("", package);
  EXPECT_EQ(SeenPackageFile("", "202405--", "U1", "0"), "");
  EXPECT_EQ(SeenPackageFile("202405--\tU1\t0\t../x", "202405--", "U1", "0"), "");

  // A month unused: the next copy kept lets it go.
  fs::last_write_time(text::LocalPath(copy), fs::file_time_type::clock::now() - std::chrono::hours(24 * 31));
  KeepSeenPackage(second, Package("b.NDT", "second package", &second));
  EXPECT_EQ(SeenPackageFile(first, "202405--", "U1", "0"), "");
  EXPECT_NE(SeenPackageFile(second, "202405--", "U1", "0"), "");
}

}  // namespace
}  // namespace tw::host::testing
