/*
 * Exercises a Windows-style registry API whose data lives in a registry.db file under the test's
 * temporary root. Tests mostly seed keys through WriteString, then open handles of their own to
 * read, list, change or delete, and compare the returned status codes. Keys and values outlast the
 * handle that wrote them, which is what lets one helper prepare data for a later open. Handles are
 * counted for the process, and the fixture expects the count to be zero at the end, so a test must
 * close what it opens successfully.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/gbk_print.h"
#include "support/temp_root.h"

namespace reg {
namespace {

class RegistryTest : public tw::testing::TempRootTest {
 protected:
  // The handle count is checked before the base class tears down, so a handle left open fails the
  // test that leaked it.
  void TearDown() override {
    EXPECT_EQ(OpenHandleCount(), 0);
    TempRootTest::TearDown();
  }
  // Creates the key if needed and stores the string with its terminator, hence size + 1. A failed
  // ASSERT returns from this helper but not from the calling test.
  void WriteString(std::string_view path, std::string_view name, const std::string& value) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, &k), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(k, name, REG_SZ, value.c_str(), static_cast<uint32_t>(value.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(k);
  }
  // Asks for index 0, 1, 2 and so on until the first status other than success, and keeps the
  // order the registry reports.
  std::vector<std::string> SubKeys(HKEY k) {
    std::vector<std::string> names;
    std::string n;
    for (uint32_t i = 0; RegEnumKeyEx(k, i, &n) == ERROR_SUCCESS; ++i) names.push_back(n);
    return names;
  }
};

TEST_F(RegistryTest, WriteAndReadStringAndDword) {
  WriteString("SOFTWARE\\Brelkin\\Tallyweir", "Path", "c:\\任务");
  HKEY k;
  // The path differs in case from the one written, and so does the value name below: lookups
  // ignore case.
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\BRELKIN\\Tallyweir", KEY_READ, &k),
            ERROR_SUCCESS);
  uint32_t type = 0;
  std::string data;
  ASSERT_EQ(RegQueryValueEx(k, "path", &type, &data), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  // The stored terminator is part of the data and comes back with it.
  EXPECT_GBK_EQ(data, std::string("c:\\任务") + '\0');
  RegCloseKey(k);

  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "A\\B", &k), ERROR_SUCCESS);
  uint32_t v = 0xDEADBEEF;
  ASSERT_EQ(RegSetValueEx(k, "n", REG_DWORD, &v, 4), ERROR_SUCCESS);
  ASSERT_EQ(RegQueryValueEx(k, "N", &type, &data), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  ASSERT_EQ(data.size(), 4u);
  uint32_t back;
  // The data arrives as bytes in a string, so it is copied out instead of read through a cast
  // pointer.
  std::memcpy(&back, data.data(), 4);
  EXPECT_EQ(back, v);
  // Roots are separate trees.
  EXPECT_EQ(RegQueryValueEx(HKEY_LOCAL_MACHINE, "n", nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  RegCloseKey(k);
}

TEST_F(RegistryTest, ReadingAMissingKeyCreatesNothing) {
  HKEY k;
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Nope\\Deeper", KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  struct stat st;
  EXPECT_NE(stat((root() + "/registry.db").c_str(), &st), 0) << "no store made by a read";
  // Now the store exists, so the next open shows that a failed read left no "Nope" key behind in
  // it either.
  WriteString("Other", "x", "1");
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Nope", KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(SubKeys(HKEY_LOCAL_MACHINE) == std::vector<std::string>{"Other"});
}

TEST_F(RegistryTest, ReadOnlyHandleRefusesChanges) {
  WriteString("K", "v", "1");
  HKEY k;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "K", KEY_READ, &k), ERROR_SUCCESS);
  // The right to change belongs to the handle, not the key: the same call succeeds below once the
  // key is reopened with full access.
  EXPECT_EQ(RegSetValueEx(k, "v", REG_SZ, "2", 2), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValue(k, "v"), ERROR_ACCESS_DENIED);
  HKEY sub;
  EXPECT_EQ(RegCreateKeyEx(k, "Sub", &sub), ERROR_ACCESS_DENIED);
  RegCloseKey(k);
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "K", KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueEx(k, "v", REG_SZ, "2", 2), ERROR_SUCCESS);
  RegCloseKey(k);
}

TEST_F(RegistryTest, EnumerateKeysAndValues) {
  WriteString("Tasks\\beta", "a", "1");
  WriteString("Tasks\\Alpha", "b", "2");
  WriteString("Tasks\\任务", "c", "3");
  HKEY k;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Tasks", &k), ERROR_SUCCESS);
  // The names go in reverse order so that sorted enumeration can be told from insertion order.
  for (const char* n : {"z", "Y", "x"}) RegSetValueEx(k, n, REG_SZ, "", 1);
  uint32_t subKeys, maxKey, values, maxValue;
  ASSERT_EQ(RegQueryInfoKey(k, &subKeys, &maxKey, &values, &maxValue), ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 3u);
  // The longest name is "Alpha" with 5 bytes, terminator not counted; "beta" and the GBK name take
  // 4 each.
  EXPECT_EQ(maxKey, 5u);
  EXPECT_EQ(values, 3u);
  EXPECT_EQ(maxValue, 1u);
  std::vector<std::string> keys = SubKeys(k);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0], "Alpha");
  EXPECT_EQ(keys[1], "beta");
  EXPECT_GBK_EQ(keys[2], "任务");
  std::string n;
  std::vector<std::string> vals;
  for (uint32_t i = 0; RegEnumValue(k, i, &n) == ERROR_SUCCESS; ++i) vals.push_back(n);
  // Sorting ignores case. Plain byte order would put "Y" before "x".
  EXPECT_TRUE((vals == std::vector<std::string>{"x", "Y", "z"}));
  EXPECT_EQ(RegEnumValue(k, 3, &n), ERROR_NO_MORE_ITEMS);
  RegCloseKey(k);
}

TEST_F(RegistryTest, DeleteKeyOnlyWithoutSubKeys) {
  WriteString("P\\C", "v", "1");
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "P"), ERROR_ACCESS_DENIED);
  HKEY open;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "P\\C", KEY_READ, &open), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "P\\C"), ERROR_SUCCESS);
  // A handle that outlives its key reports the deletion, yet it still has to be closed.
  EXPECT_EQ(RegQueryValueEx(open, "v", nullptr, nullptr), ERROR_KEY_DELETED);
  RegCloseKey(open);
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "P"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "P"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, ""), ERROR_INVALID_PARAMETER);
  // A recreated key starts without the old values.
  HKEY k;
  // P was deleted as well, so this one call makes both levels again.
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "P\\C", &k), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueEx(k, "v", nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  RegCloseKey(k);
}

TEST_F(RegistryTest, DeleteValueAndBadHandles) {
  WriteString("K", "v", "1");
  HKEY k;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "K", &k), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(k, "V"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(k, "V"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(k);
  // A closed handle is rejected instead of being closed twice.
  EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueEx(k, "v", nullptr, nullptr), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, ChangesFromAnotherProcessAreSeen) {
  // Each change is its own transaction in the file: a second process sees committed values.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    HKEY k;
    int rc = RegCreateKeyEx(HKEY_LOCAL_MACHINE, "FromChild", &k);
    if (rc == ERROR_SUCCESS) rc = RegSetValueEx(k, "x", REG_SZ, "c", 2);
    // _exit skips the parent's exit handlers and test teardown in the child. The registry status
    // becomes the exit code, so 0 means both calls succeeded.
    _exit(rc);
  }
  int status = 0;
  // Waiting first ensures that the child's writes are finished before the parent looks for them.
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  HKEY k;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "FromChild", KEY_READ, &k), ERROR_SUCCESS);
  std::string data;
  EXPECT_EQ(RegQueryValueEx(k, "x", nullptr, &data), ERROR_SUCCESS);
  EXPECT_EQ(data, std::string("c\0", 2));
  RegCloseKey(k);
}

}  // namespace
}  // namespace reg
