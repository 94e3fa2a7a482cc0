#pragma once
// Where the checked-out tree lies. The paths are compiled into one object only, so the
// test objects stay the same in every work tree and the compiler cache serves them all.
namespace tw::testing {
const char* FixturesDir();
const char* SourceDir();
}  // namespace tw::testing

#define TW_FIXTURES_DIR ::tw::testing::FixturesDir()
#define TW_SOURCE_DIR ::tw::testing::SourceDir()
