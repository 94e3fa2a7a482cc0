// Strangers' wrong passwords for her account from any number of addresses, and at her own
// address, through the real server over HTTP and HTTPS: the passwords checked stay within the
// account's bound, and her device (the token the server gave it) gets her in at once.
#include "apps/report-server/stranger_logins.h"

namespace report_server::testing {
namespace {

using DeviceTokensTest = StrangerLoginsTest;

// 22 addresses spend the bound, then each of 400 new ones tries once, and all of them again:
// none of those is checked. Her right password from a new address is refused unchecked too,
// until the hour is over; with the token of her device it gets her in.
TEST_P(DeviceTokensTest, NoNumberOfAddressesGetsMoreGuessesThanTheBound) {
  StartServer();
  const std::string token = TokenOf(LogIn("127.0.0.1", "secret"));
  ASSERT_FALSE(token.empty());
  EXPECT_EQ(Stranger(22), 100);
  EXPECT_EQ(Stranger(400, 22, 1), 0);
  EXPECT_EQ(Stranger(422, 0, 1), 0);
  const std::string fresh = LogIn("127.0.5.5", "secret");
  EXPECT_EQ(ResultOf(fresh), "FAIL");
  EXPECT_TRUE(WaitsTheHour(fresh)) << MessageOf(fresh);
  EXPECT_EQ(ResultOf(LogIn("127.0.5.5", "secret", token)), "OK");
  // Another account is none of it.
  EXPECT_EQ(ResultOf(LogIn(Address(3), "other", {}, "u2")), "OK");
}

// Strangers elsewhere spend the bound, and one at her address fails her password until it is
// held back there: without her token she is refused unchecked at her own address,
// with it she is in at once, there and anywhere. Her token is no token of another account, nor
// is a token the server never signed.
TEST_P(DeviceTokensTest, HerDeviceIsHeardAtOnceWhateverAStrangerAtHerAddressSends) {
  StartServer();
  const std::string reply = LogIn("127.0.0.1", "secret");
  const std::string token = TokenOf(reply);
  ASSERT_EQ(ResultOf(reply), "OK");
  ASSERT_FALSE(token.empty());
  EXPECT_EQ(Stranger(22), 100);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(MessageOf(LogIn("127.0.0.1", "guess")), kWrong) << i;
  EXPECT_EQ(MessageOf(LogIn("127.0.0.1", "secret")), "登录失败次数过多,请1秒后再试!");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ResultOf(LogIn("127.0.0.1", "secret", token)), "OK") << i;
  EXPECT_EQ(ResultOf(LogIn("127.0.7.7", "secret", token)), "OK");
  // A token of u1 for u2, where strangers spent u2's bound: refused unchecked.
  EXPECT_EQ(Stranger(22, 0, 5, "u2"), 100);
  EXPECT_TRUE(WaitsTheHour(LogIn("127.0.7.7", "other", token, "u2")));
  std::string forged = token;
  forged.back() = forged.back() == '0' ? '1' : '0';
  EXPECT_TRUE(WaitsTheHour(LogIn("127.0.8.8", "secret", forged)));
}

// Wrong passwords with a token slow that token on its own: after five, even her right password
// with it waits, while her other device's token is heard.
TEST_P(DeviceTokensTest, ATokenIsHeldBackByItsOwnFailuresOnly) {
  StartServer();
  const std::string laptop = TokenOf(LogIn("127.0.0.1", "secret"));
  const std::string desktop = TokenOf(LogIn("127.0.0.1", "secret"));
  ASSERT_FALSE(laptop.empty());
  ASSERT_NE(laptop, desktop);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(MessageOf(LogIn("127.0.3.3", "guess", laptop)), kWrong) << i;
  EXPECT_EQ(MessageOf(LogIn("127.0.3.3", "secret", laptop)), "登录失败次数过多,请1秒后再试!");
  EXPECT_EQ(ResultOf(LogIn("127.0.3.3", "secret", desktop)), "OK");
  EXPECT_EQ(ResultOf(LogIn("127.0.3.3", "secret")), "OK");
}

INSTANTIATE_TEST_SUITE_P(Plain, DeviceTokensTest, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(Tls, DeviceTokensTest, ::testing::Values(true));

}  // namespace
}  // namespace report_server::testing
