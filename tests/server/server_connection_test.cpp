/*
 * Checks how connections are read from lines of text, which one becomes active, when two count as
 * the same, and how progress texts reach the installed view. The first line of a list carries the
 * active index and each later line is one connection, so a list of n lines gives n - 1
 * connections.
 */
#include "server/server_connection.h"

#include <gtest/gtest.h>

#include "core/des_cipher.h"

namespace tw::server {
namespace {

TEST(TServerConnectionMgr, ReadsConnectionsAndTheActiveOne) {
  std::string pw = core::EncryptStoredPassword("s3cret");
  TServerConnectionMgr mgr;
  // The index counts from 0 and skips the header line, so 1 picks the empty second connection
  // here.
  mgr.LoadFromLines({"activeconnectionindex=1", "name=Main;url=http://a/;id=u1;pw=" + pw, "",
                     "url=http://c/;id=u3;pw=plain-text"});
  ASSERT_EQ(mgr.Count(), 3);
  EXPECT_EQ(mgr.GetItem(0)->Name, "Main");
  EXPECT_EQ(mgr.GetItem(0)->Password, "s3cret");
  EXPECT_EQ(mgr.GetItem(1)->Url, "");  // an empty line is a connection of its own
  EXPECT_EQ(mgr.Active, mgr.GetItem(1));
  // A connection without a name takes its address as the name.
  EXPECT_EQ(mgr.GetItem(2)->Name, "http://c/");
  EXPECT_EQ(mgr.GetItem(2)->Password, "plain-text");  // not enciphered: used as stored
  EXPECT_EQ(mgr.GetItem(3), nullptr);
  EXPECT_EQ(mgr.GetItem(-1), nullptr);
}

TEST(TServerConnectionMgr, AnIndexOutOfRangeOrAOneLineFileLeavesNoneActive) {
  TServerConnectionMgr mgr;
  mgr.LoadFromLines({"activeconnectionindex=5", "url=a", "url=b", "url=c"});
  EXPECT_EQ(mgr.Count(), 3);
  EXPECT_EQ(mgr.Active, nullptr);
  mgr.LoadFromLines({"activeconnectionindex=0", "url=a"});
  EXPECT_EQ(mgr.Active, mgr.GetItem(0));
  // Only the header is left, so index 0 points at nothing. The connection from the load before is
  // gone too.
  mgr.LoadFromLines({"activeconnectionindex=0"});
  EXPECT_EQ(mgr.Count(), 0);
  EXPECT_EQ(mgr.Active, nullptr);
  mgr.LoadFromLines({});
  EXPECT_EQ(mgr.Active, nullptr);
}

TEST(TServerConnection, SameAsComparesAddressUserAndPasswordIgnoringCase) {
  TServerConnection a, b;
  a.LoadFromText("url=HTTP://Host/;id=U1;pw=x");
  // The differing name plays no part in the comparison.
  b.LoadFromText("url=http://host/;id=u1;pw=X;name=other");
  EXPECT_TRUE(a.SameAs(&b));
  b.UserId = "u2";
  EXPECT_FALSE(a.SameAs(&b));
  EXPECT_FALSE(a.SameAs(nullptr));
}

TEST(ConnectingProgress, ShowsTheTextUnderTheWaitCaptionAndHidesAgain) {
  std::vector<std::string> seen;
  TConnectingProgressView previous =
      SetConnectingProgressView([&](bool visible, const std::string& caption, const std::string& state) {
        seen.push_back((visible ? "show " : "hide ") + caption + "|" + state);
      });
  ShowConnectingProgress("working");
  HideConnectingProgress();
  SetConnectingProgressView(previous);
  EXPECT_EQ(seen, (std::vector<std::string>{"show 请稍等...|working", "hide |"}));
}

}  // namespace
}  // namespace tw::server
