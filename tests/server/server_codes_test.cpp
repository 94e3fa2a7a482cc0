/*
 * Checks how TServerCodeMgr loads the catalogue of code groups and then single groups through a
 * TConnctionRequst, which pairs a connection's address and account with a client. The catalogue is
 * loaded by EnsureLoaded or at first use, a group when its lines are first asked for, and later
 * reads come from the cache. The progress view installed in SetUp records each text shown, so the
 * length of shown tells how many downloads were made.
 */
#include "server/server_codes.h"

#include <gtest/gtest.h>

#include "core/string_map.h"
#include "platform/vcl/string_stream.h"
#include "server/server_connection.h"
#include "server/server_fixture.h"

namespace tw::server {
namespace {

using testing::ServerTest;

class ServerCodesTest : public ServerTest {
 protected:
  void SetUp() override {
    // The base SetUp goes first, since it creates the server whose address is used below and the
    // client.
    ServerTest::SetUp();
    connection.LoadFromText("url=" + server->url() + ";id=u1;pw=secret");
    sender.SetConnection(&connection);
    sender.SetServer(client.get());
    // The view is shared state outside the fixture and the lambda holds this, so the former view
    // is kept and put back in TearDown. Hide calls arrive with visible false and are not recorded.
    previousView = SetConnectingProgressView(
        [this](bool visible, const std::string&, const std::string& state) {
          if (visible) shown.push_back(state);
        });
  }
  void TearDown() override {
    SetConnectingProgressView(previousView);
    ServerTest::TearDown();
  }

  TServerConnection connection;
  TConnctionRequst sender;
  std::vector<std::string> shown;
  TConnectingProgressView previousView;
};

TEST_F(ServerCodesTest, AGroupIsFetchedOnceAndThenServedFromTheCache) {
  core::Ref<TServerCodeMgr> mgr(new TServerCodeMgr(&sender));
  mgr->EnsureLoaded();
  ASSERT_EQ(mgr->Count(), 2);
  EXPECT_EQ(mgr->Name(0), "kinds");
  EXPECT_EQ(mgr->Name(1), "regions");

  std::vector<std::string> lines;
  mgr->GetCodeList(mgr->IndexOf("regions"), &lines, true, nullptr);
  // An old-style group starts with its level widths.
  EXPECT_EQ(lines, (std::vector<std::string>{"2\t2", "01\tNorth", "0101\tNorth city", "02\tSouth"}));
  // The second read refills the vector instead of appending (4 lines, not 8). The shown list still
  // holds just the catalogue's and the group's text, so nothing was downloaded twice.
  mgr->GetCodeList(mgr->IndexOf("regions"), &lines, true, nullptr);
  EXPECT_EQ(lines.size(), 4u);
  EXPECT_EQ(shown, (std::vector<std::string>{"正在下载代码组名字列表......",
                                             "正在下载代码组:regions......"}));

  mgr->GetCodeList(mgr->IndexOf("kinds"), &lines, true, nullptr);
  EXPECT_EQ(lines, (std::vector<std::string>{"A\tFirst"}));  // new style: as it comes
  EXPECT_TRUE(mgr->IsNewStyle("kinds"));
  EXPECT_FALSE(mgr->IsNewStyle("regions"));

  // The texts so far are the catalogue, regions and kinds. Fetching regions anew makes the fourth.
  mgr->ClearCache("regions");
  mgr->GetCodeList(mgr->IndexOf("regions"), &lines, true, nullptr);
  EXPECT_EQ(shown.size(), 4u);  // fetched again after the cache was cleared
}

TEST_F(ServerCodesTest, AGroupTheCatalogueDoesNotListIsNeverAskedFor) {
  core::Ref<TServerCodeMgr> mgr(new TServerCodeMgr(&sender));
  mgr->EnsureLoaded();
  EXPECT_EQ(mgr->FindCodeInfo("missing"), nullptr);
  // Filled beforehand, so that a call which merely clears the vector would be noticed too.
  std::vector<std::string> lines{"old"};
  mgr->GetCodeList(mgr->IndexOf("missing"), &lines, true, nullptr);
  mgr->GetCodeList(mgr->Count(), &lines, true, nullptr);
  EXPECT_EQ(lines, std::vector<std::string>{"old"});  // an index out of range changes nothing
  EXPECT_EQ(shown.size(), 1u);  // only the catalogue
}

TEST_F(ServerCodesTest, TopCodeOptionsNarrowTheGroup) {
  core::Ref<TServerCodeMgr> mgr(new TServerCodeMgr(&sender));
  mgr->EnsureLoaded();
  core::TStringMap options("\r\n", "=");
  options.setValue("code.topcode", "01");
  options.setValue("code.notshowtopcode", "true");
  std::vector<std::string> lines;
  mgr->GetCodeList(mgr->IndexOf("regions"), &lines, false, &options);
  EXPECT_EQ(lines, (std::vector<std::string>{"2\t2", "0101\tNorth city"}));
  options.setValue("code.notshowtopcode", "false");
  mgr->GetCodeList(mgr->IndexOf("regions"), &lines, false, &options);
  EXPECT_EQ(lines, (std::vector<std::string>{"2\t2", "01\tNorth", "0101\tNorth city"}));
}

TEST_F(ServerCodesTest, TheCodeDictionarySeamWritesTheGroupToAFile) {
  core::Ref<TServerCodeMgr> mgr(new TServerCodeMgr(&sender));
  model::IServerCodeMgr& seam = *mgr;
  WriteLocal("c/codes/other.txt", "");  // the dictionary writes into its own folder
  core::TStringMap options("\r\n", "=");
  seam.SaveCodeGroupToFile("regions", "c:\\codes\\regions.txt", true, options);
  EXPECT_EQ(ReadLocal("c/codes/regions.txt"), "2\t2\r\n01\tNorth\r\n0101\tNorth city\r\n02\tSouth\r\n");
  seam.SaveCodeGroupToFile("missing", "c:\\codes\\missing.txt", true, options);
  EXPECT_EQ(ReadLocal("c/codes/missing.txt"), "");
}

TEST_F(ServerCodesTest, QuietDownloadsShowNoProgress) {
  bool before = SetQuietCodeDownload(true);
  core::Ref<TServerCodeMgr> mgr(new TServerCodeMgr(&sender));
  mgr->EnsureLoaded();
  std::vector<std::string> lines;
  mgr->GetCodeList(0, &lines, true, nullptr);
  SetQuietCodeDownload(before);
  EXPECT_FALSE(lines.empty());
  EXPECT_TRUE(shown.empty());
}

// A failed load sets Failed() on the sender and leaves the catalogue counted as not loaded. The
// next EnsureLoaded therefore asks again, and its success clears the failure.
TEST_F(ServerCodesTest, AFailedCatalogueLoadIsTriedAgainAtTheNextUse) {
  TRpServer unreachable;
  unreachable.SetServerUrl("http://127.0.0.1:1/");
  sender.SetServer(&unreachable);
  core::Ref<TServerCodeMgr> mgr(new TServerCodeMgr(&sender));
  mgr->EnsureLoaded();
  EXPECT_TRUE(sender.Failed());
  EXPECT_EQ(mgr->Count(), 0);
  sender.SetServer(client.get());
  mgr->EnsureLoaded();
  EXPECT_FALSE(sender.Failed());
  EXPECT_EQ(mgr->Count(), 2);
  EXPECT_NE(mgr->FindCodeInfo("regions"), nullptr);
}

TEST_F(ServerCodesTest, NothingIsLoadedBeforeAServerIsSet) {
  sender.SetServer(nullptr);
  core::Ref<TServerCodeMgr> mgr(new TServerCodeMgr(&sender));
  // Without a server this does nothing and is no failure, so a later use can still load.
  mgr->EnsureLoaded();
  EXPECT_EQ(mgr->Count(), 0);
  EXPECT_FALSE(sender.Failed());
  sender.SetServer(client.get());
  // The answer is false although kinds is a new-style group: the catalogue alone does not carry
  // the style, which is known once the group's own lines have been fetched.
  EXPECT_FALSE(mgr->IsNewStyle("kinds"));  // the first use after the server is set loads
  EXPECT_EQ(mgr->Count(), 2);
}

// At start-up the catalogue is registered before any connection exists; the first use after
// the server is set loads it.
TEST_F(ServerCodesTest, TheRegisteredCatalogueLoadsOnFirstUseAfterTheServerIsSet) {
  TServerConnectionMgr& connections = GetServerConnectionMgr();
  TServerConnection* previousActive = connections.Active;
  GetConnctionRequst().SetServer(nullptr);
  RegisterServerCodeMgr();
  connections.Active = &connection;
  GetConnctionRequst().SetServer(client.get());
  EXPECT_EQ(GetServerCodeMgr().Count(), 2);
  // The global sender outlives this test, so it must let go of the client before TearDown destroys
  // it.
  GetConnctionRequst().SetServer(nullptr);
  connections.Active = previousActive;
}

TEST(TServerCodeInfo, ReadsStructAndContentBlocks) {
  vcl::TStringStream text(
      "<code>\r\n<struct>\r\nstructDef=1-2-3\r\nextra=x\r\n</struct>\r\nnoise\r\n"
      "<content>\r\n1\tA\r\n</content>\r\n</code>\r\n");
  TServerCodeInfo info;
  info.LoadFromStream(text);
  EXPECT_FALSE(info.IsNewStyle());
  EXPECT_EQ(info.Struct().getValueDef("extra", ""), "x");
  EXPECT_EQ(info.Lines(), (std::vector<std::string>{"1\t2\t3", "1\tA"}));
}

TEST(TConnctionRequst, TellsWhetherTheConnectionChanged) {
  TServerConnection a, b;
  a.LoadFromText("url=http://a/;id=u;pw=p");
  b.LoadFromText("url=http://a/;id=u;pw=p");
  TConnctionRequst sender;
  EXPECT_TRUE(sender.SetConnection(&a));
  EXPECT_FALSE(sender.SetConnection(&a));
  // Same pointer, edited password: this counts as a change, so the comparison has to use values
  // kept from the last call and not the address alone.
  a.Password = "changed";
  EXPECT_TRUE(sender.SetConnection(&a));
  EXPECT_TRUE(sender.SetConnection(&b));
  EXPECT_EQ(sender.ServerAddress(), "http://a/");
  EXPECT_TRUE(sender.SetConnection(nullptr));
}

}  // namespace
}  // namespace tw::server
