#include "core/system_functions.h"
#include "core/net_functions.h"

#include <gtest/gtest.h>

#include "platform/text/win_path.h"
#include "support/gbk_print.h"

namespace tw::core {
namespace {

TEST(SystemFunctionsTest, ClampInt) {
  EXPECT_EQ(ClampInt(5, 1, 3), 3);
  EXPECT_EQ(ClampInt(0, 1, 3), 1);
  EXPECT_EQ(ClampInt(2, 1, 3), 2);
}

TEST(SystemFunctionsTest, ModuleAndExePaths) {
  std::string module = GetModuleFilePath();
  ASSERT_FALSE(module.empty());
  EXPECT_NE(module.find("tw_core_tests"), std::string::npos) << module;
  std::string exe = getExePath();
  ASSERT_FALSE(exe.empty());
  EXPECT_TRUE(text::IsPathDelimiter(exe.back()));
  EXPECT_EQ(module.substr(0, exe.size()), exe);
  EXPECT_EQ(GetFileVersionText(module), kVersionText);
  EXPECT_EQ(GetFileVersionText("/bin/sh"), "");
  EXPECT_EQ(GetFileVersionText("c:\\no\\such.dll"), "");
}

TEST(NetFunctionsTest, ResolveNames) {
  EXPECT_EQ(HostToIPv4("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(HostToIPv4("localhost"), "127.0.0.1");
  EXPECT_EQ(HostToIPv4("no-such-host.invalid"), "");
  EXPECT_TRUE(IsLocalHost("localhost"));
  EXPECT_FALSE(IsLocalHost("no-such-host.invalid"));
  std::string name = GetComputerNameText();
  EXPECT_FALSE(name.empty());
  EXPECT_LE(name.size(), 15u);
}

TEST(NetFunctionsTest, UrlParamsEncode) {
  EXPECT_EQ(UrlParamsEncode("a b&c"), "a+b%26c");
  EXPECT_EQ(UrlParamsEncode("中"), "%D6%D0");
  EXPECT_EQ(UrlParamsEncode("Az09-_."), "Az09%2D%5F%2E");
  EXPECT_EQ(UrlParamsEncode(""), "");
}

TEST(NetFunctionsTest, CombineUrl) {
  EXPECT_EQ(CombineUrl("http://h/a", "/b"), "http://h/a/b");
  EXPECT_EQ(CombineUrl("http://h/a/", "b"), "http://h/a/b");
  EXPECT_EQ(CombineUrl("http://h/a/", "//b"), "http://h/a//b");
  EXPECT_EQ(CombineUrl("http://h/a", "https://x/y"), "https://x/y");
  EXPECT_EQ(CombineUrl("", "/b"), "/b");
}

}  // namespace
}  // namespace tw::core
