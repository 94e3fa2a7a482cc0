/*
 * Checks the registry functions by writing values, reading them back and listing or deleting keys.
 * Each function takes a root key, a path and mostly a value name, and opens and closes its own
 * handle. The fixture's teardown counts the handles still open, so each test also proves that its
 * calls closed theirs.
 */
#include "core/reg_functions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/gbk_print.h"
#include "support/temp_root.h"

namespace tw::core {
namespace {

class RegFunctionsTest : public tw::testing::TempRootTest {
 protected:
  void TearDown() override {
    // Counted before the base class takes down the root that the test ran in.
    EXPECT_EQ(reg::OpenHandleCount(), 0) << "a handle was left open";
    TempRootTest::TearDown();
  }
};

constexpr const char* kKey = "SOFTWARE\\Brelkin\\Tallyweir\\TaskLists";

TEST_F(RegFunctionsTest, StringsRoundTrip) {
  RegWriteString(reg::HKEY_LOCAL_MACHINE, kKey, "任务一", "c:\\任务\\一");
  EXPECT_GBK_EQ(RegReadString(reg::HKEY_LOCAL_MACHINE, kKey, "任务一", "d"), "c:\\任务\\一");
  WriteStrToRegKey(reg::HKEY_LOCAL_MACHINE, kKey, "empty", "");
  // A stored empty text is a value, so the default is not used; a missing one does give the
  // default.
  EXPECT_EQ(ReadStrFromRegKey(reg::HKEY_LOCAL_MACHINE, kKey, "empty", "d"), "");
  EXPECT_EQ(RegReadString(reg::HKEY_LOCAL_MACHINE, kKey, "missing", "d"), "d");
}

// Every read opens its key by creating it: a missing key answers the defaults and is left made
// and empty.
TEST_F(RegFunctionsTest, ReadOfMissingKeyAnswersDefaultAndLeavesTheKeyMadeAndEmpty) {
  struct Case {
    const char* key;
    std::function<void(const char* key)> read;
  };
  const Case cases[] = {
      {"S\\Str", [](const char* k) { EXPECT_EQ(RegReadString(reg::HKEY_CURRENT_USER, k, "v", "dflt"), "dflt"); }},
      {"S\\Old", [](const char* k) { EXPECT_EQ(ReadStrFromRegKey(reg::HKEY_CURRENT_USER, k, "v", "d"), "d"); }},
      {"S\\Int", [](const char* k) { EXPECT_EQ(RegReadInteger(reg::HKEY_CURRENT_USER, k, "v", 42), 42); }},
      {"S\\Bool", [](const char* k) { EXPECT_FALSE(RegReadBool(reg::HKEY_CURRENT_USER, k, "v")); }},
      {"S\\Keys", [](const char* k) { EXPECT_TRUE(RegGetKeyNames(reg::HKEY_CURRENT_USER, k).empty()); }},
      {"S\\Values", [](const char* k) { EXPECT_TRUE(RegGetValueNames(reg::HKEY_CURRENT_USER, k).empty()); }},
  };
  std::vector<std::string> made;
  for (const Case& c : cases) {
    c.read(c.key);
    // Cuts off the leading "S\" to get the bare name, as RegGetKeyNames lists it.
    made.push_back(std::string(c.key).substr(2));
    std::sort(made.begin(), made.end());
    // The list grows by one name in each round, which shows that the read just made did create its
    // key. This has to come before the next check, since RegGetValueNames would create the key
    // itself.
    EXPECT_EQ(RegGetKeyNames(reg::HKEY_CURRENT_USER, "S"), made) << c.key;
    EXPECT_TRUE(RegGetValueNames(reg::HKEY_CURRENT_USER, c.key).empty()) << c.key;
  }
}

TEST_F(RegFunctionsTest, IntegersAndBools) {
  RegWriteBool(reg::HKEY_LOCAL_MACHINE, kKey, "b", true);
  EXPECT_TRUE(RegReadBool(reg::HKEY_LOCAL_MACHINE, kKey, "b"));
  RegWriteBool(reg::HKEY_LOCAL_MACHINE, kKey, "b", false);
  EXPECT_FALSE(RegReadBool(reg::HKEY_LOCAL_MACHINE, kKey, "b"));
  RegWriteInteger(reg::HKEY_LOCAL_MACHINE, kKey, "i", -123456);
  EXPECT_EQ(RegReadInteger(reg::HKEY_LOCAL_MACHINE, kKey, "i", 7), -123456);
  EXPECT_EQ(RegReadInteger(reg::HKEY_LOCAL_MACHINE, kKey, "nope", 7), 7);
  EXPECT_FALSE(RegReadBool(reg::HKEY_LOCAL_MACHINE, kKey, "nope"));
  // A short value overwrites only the low bytes of the default.
  RegWriteString(reg::HKEY_LOCAL_MACHINE, kKey, "s", "A");
  // "A" is stored with its terminator as the bytes 41 00. In little-endian order they replace the
  // two low bytes of 0x7F7F7F7F, which leaves 0x7F7F0041.
  EXPECT_EQ(RegReadInteger(reg::HKEY_LOCAL_MACHINE, kKey, "s", 0x7F7F7F7F), 0x7F7F0041);
}

TEST_F(RegFunctionsTest, NamesAndDelete) {
  // Keys and values are written in reverse order, so the lists below show that names come back
  // sorted.
  RegWriteString(reg::HKEY_LOCAL_MACHINE, "T\\b", "x", "1");
  RegWriteString(reg::HKEY_LOCAL_MACHINE, "T\\a", "x", "1");
  RegWriteInteger(reg::HKEY_LOCAL_MACHINE, "T", "v2", 1);
  RegWriteInteger(reg::HKEY_LOCAL_MACHINE, "T", "v1", 1);
  EXPECT_TRUE((RegGetKeyNames(reg::HKEY_LOCAL_MACHINE, "T") == std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(
      (RegGetValueNames(reg::HKEY_LOCAL_MACHINE, "T") == std::vector<std::string>{"v1", "v2"}));
  EXPECT_TRUE(RegGetKeyNames(reg::HKEY_LOCAL_MACHINE, "Missing").empty());
  // "T" still has the keys "a" and "b" below it, so it is not deleted.
  EXPECT_FALSE(RegDeleteAKey(reg::HKEY_LOCAL_MACHINE, "T"));
  EXPECT_TRUE(RegDeleteAKey(reg::HKEY_LOCAL_MACHINE, "T\\a"));
  EXPECT_TRUE((RegGetKeyNames(reg::HKEY_LOCAL_MACHINE, "T") == std::vector<std::string>{"b"}));
  // The key is gone by now, and deleting it again answers false.
  EXPECT_FALSE(RegDeleteAKey(reg::HKEY_LOCAL_MACHINE, "T\\a"));
}

}  // namespace
}  // namespace tw::core
