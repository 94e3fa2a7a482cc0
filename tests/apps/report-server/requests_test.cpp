/*
 * Drives a running report server through HTTP clients and checks its logins, session limits,
 * cookies, kept connections and the data files it answers from. The tests share one pattern:
 * accounts and files the server needs are written under its root, then the server is started with
 * the options under test, then clients log in and ask. A session belongs to the client that logged
 * in, so tests about several sessions use several clients. Where a reply cannot show the point,
 * the server is watched from outside, through its log, the opens of a file or its resident memory.
 */
#include <sys/inotify.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "apps/report-server/report_server_fixture.h"
#include "platform/zip/zip_archive.h"
#include "server/http/test_certificate.h"
#include "server_files.h"

namespace report_server::testing {
namespace {

class RequestsTest : public ReportServerTest {
 protected:
  // Starts the server over HTTPS (a certificate of its own) or HTTP; answers a client trusting it.
  std::unique_ptr<HttpClient> StartServing(bool https) {
    const std::string cert = root() + "/cert.pem", key = root() + "/key.pem";
    // The files have to be there before Start, which hands the server only their paths.
    if (https) tw::server::testing::WriteSelfSignedCertificate(cert, key);
    if (https) Start({{"--cert", cert, "--key", key}});
    else Start();
    auto client = std::make_unique<HttpClient>(server->url(https));
    // No public authority vouches for a self-signed certificate, so without this the client's
    // handshake would fail.
    if (https) client->TrustCertificate(cert);
    return client;
  }
};

TEST_F(RequestsTest, LoginNeedsATaskTheServerHolds) {
  Start();
  auto client = NewClient();
  EXPECT_EQ(ResultOf(Login(*client, "t1")), "OK");
  const std::string unknown = Login(*client, "t9");
  EXPECT_EQ(ResultOf(unknown), "FAIL");
  EXPECT_EQ(MessageOf(unknown), "找不到任务:t9");
  // A login may name a group instead of a task; a new client keeps the first login's session out
  // of it.
  auto groupClient = NewClient();
  EXPECT_EQ(ResultOf(groupClient->Post("client/logintask.jsp", {{"id", "u1"}, {"pw", "secret"}, {"group", "g1"}})),
            "OK");
}

TEST_F(RequestsTest, OneLogLinePerRequestWithoutPasswordOrCookie) {
  tw::testing::ReportServerProcess::AddUser(serverRoot(), "u1", "topsecret", "Alice");
  Start();
  auto client = NewClient();
  // The password goes in the query here and in the body below, so both ways it could reach the log
  // are tried.
  client->Get("client/logintask.jsp?id=u1&pw=topsecret&taskid=t1");
  // Taken now, because the client is gone by the time the log is read.
  const std::string cookie = client->Cookies();
  ASSERT_NE(cookie.find("TWSESSIONID="), std::string::npos);
  client->Post("client/getlogininfo.jsp", {{"pw", "topsecret"}});
  client->Get("client/no-such-path");
  client.reset();
  // The server is stopped before its log is read, so no line is still to come when they are
  // counted.
  server->Stop();
  std::istringstream log(server->Log());
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  // An ASSERT, since the loop below indexes three lines.
  ASSERT_EQ(lines.size(), 3u) << server->Log();
  // The status follows the path directly, so a logged query would break the match; whatever comes
  // before the method is left open.
  const char* expected[] = {" GET /client/logintask.jsp 200", " POST /client/getlogininfo.jsp 200",
                            " GET /client/no-such-path 404"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(lines[i].find(expected[i]), std::string::npos) << lines[i];
    EXPECT_EQ(lines[i].find("topsecret"), std::string::npos);
    // The value alone is looked for: of "TWSESSIONID=abc" that is "abc", found even if logged
    // under another name.
    EXPECT_EQ(lines[i].find(cookie.substr(cookie.find('=') + 1)), std::string::npos);
  }
}

TEST_F(RequestsTest, SessionsAreBounded) {
  Start({{"--max-sessions", "1"}});
  auto first = NewClient(), second = NewClient();
  Login(*first);
  EXPECT_EQ(first->Get("client/needrelogin.jsp"), "ok");
  Login(*second);
  EXPECT_EQ(second->Get("client/needrelogin.jsp"), "ok");
  // With room for one session, the second login ended the first; "need" is the answer to a client
  // without a live session.
  EXPECT_EQ(first->Get("client/needrelogin.jsp"), "need");
}

// Bob's many logins fill the server's room for sessions; they push out his own oldest ones,
// never Alice's.
TEST_F(RequestsTest, OneAccountsLoginsNeverPushOutAnothersSession) {
  tw::testing::ReportServerProcess::AddUser(serverRoot(), "u2", "other", "Bob");
  tw::testing::ReportServerProcess::GrantUnits(serverRoot(), "t1", "u2", {"U2"});
  // Alice's one session and Bob's twenty make 21 for 8 places, so at least 13 have to go.
  Start({{"--max-sessions", "8"}});
  auto alice = NewClient();
  ASSERT_EQ(ResultOf(Login(*alice)), "OK");
  std::vector<std::unique_ptr<HttpClient>> bob;
  for (int i = 0; i < 20; ++i) {
    bob.push_back(NewClient());
    ASSERT_EQ(ResultOf(bob.back()->Post("client/logintask.jsp", {{"id", "u2"}, {"pw", "other"}, {"taskid", "t1"}})),
              "OK");
  }
  // Hers is the session used longest ago, so dropping simply the oldest of all would have ended
  // it.
  EXPECT_EQ(alice->Get("client/needrelogin.jsp"), "ok");
  EXPECT_EQ(bob.back()->Get("client/needrelogin.jsp"), "ok");
  EXPECT_EQ(bob.front()->Get("client/needrelogin.jsp"), "need");
}

// With the room for sessions full and every account holding as many, a login gives up its own
// account's oldest session, not another account's fresh one.
TEST_F(RequestsTest, ALoginGivesUpItsOwnSessionAmongEqualAccounts) {
  tw::testing::ReportServerProcess::AddUser(serverRoot(), "u2", "other", "Bob");
  tw::testing::ReportServerProcess::GrantUnits(serverRoot(), "t1", "u2", {"U2"});
  Start({{"--max-sessions", "2"}});
  auto alice = NewClient(), bobFirst = NewClient(), bobSecond = NewClient();
  // Alice and then Bob take the two places, one each; Bob's second login is the one that finds no
  // room.
  ASSERT_EQ(ResultOf(Login(*alice)), "OK");
  ASSERT_EQ(ResultOf(bobFirst->Post("client/logintask.jsp", {{"id", "u2"}, {"pw", "other"}})), "OK");
  ASSERT_EQ(ResultOf(bobSecond->Post("client/logintask.jsp", {{"id", "u2"}, {"pw", "other"}})), "OK");
  EXPECT_EQ(alice->Get("client/needrelogin.jsp"), "ok");
  EXPECT_EQ(bobSecond->Get("client/needrelogin.jsp"), "ok");
  EXPECT_EQ(bobFirst->Get("client/needrelogin.jsp"), "need");
}

// Over HTTPS the session cookie is for secure connections only; over HTTP it cannot be.
TEST_F(RequestsTest, TheSessionCookieIsSecureOverHttps) {
  for (const bool https : {true, false}) {
    SCOPED_TRACE(https ? "https" : "http");
    std::unique_ptr<HttpClient> served = StartServing(https);
    HttpClient& client = *served;
    ASSERT_EQ(ResultOf(Login(client)), "OK");
    const std::string& headers = client.Headers();
    const size_t line = headers.find("Set-Cookie: TWSESSIONID=");
    ASSERT_NE(line, std::string::npos) << headers;
    // Cut at the line's end, so that words of a later header cannot pass for attributes of the
    // cookie.
    const std::string cookie = headers.substr(line, headers.find("\r\n", line) - line);
    EXPECT_EQ(cookie.find("; HttpOnly") != std::string::npos, true) << cookie;
    EXPECT_EQ(cookie.find("; Secure") != std::string::npos, https) << cookie;
    // Shows that the client sends the cookie back over the same kind of connection.
    EXPECT_EQ(client.Get("client/needrelogin.jsp"), "ok");
  }
}

// A client keeps its connection for a hundred requests and more, over HTTPS (one handshake) as
// over HTTP, with another client's requests and failed requests of its own between them.
TEST_F(RequestsTest, AKeptConnectionCarriesAHundredRequests) {
  for (const bool https : {true, false}) {
    SCOPED_TRACE(https ? "https" : "http");
    std::unique_ptr<HttpClient> served = StartServing(https);
    HttpClient& client = *served;
    HttpClient other(server->url(https));
    // The HTTPS round comes first, so the file exists in both; over HTTP there is no handshake to
    // use it.
    other.TrustCertificate(root() + "/cert.pem");
    ASSERT_EQ(ResultOf(Login(client)), "OK");
    ASSERT_EQ(ResultOf(Login(other)), "OK");
    for (int request = 0; request < 120; ++request) {
      ASSERT_EQ(client.Get("client/needrelogin.jsp"), "ok") << request;
      // A query for an unknown upload is the failed request: it must leave the connection open.
      EXPECT_EQ(MessageOf(client.Post("client/uploaddata.do", {{"act", "query"}, {"progressguid", "x"}})),
                "msg=找不到上报任务:x");
      EXPECT_EQ(other.Get("client/needrelogin.jsp"), "ok");
    }
    // One connection carried the login and two requests in each of 120 rounds, 241 in all; the
    // other client's carried 121.
    EXPECT_EQ(client.Connections(), 1);
    EXPECT_EQ(other.Connections(), 1);
  }
}

// The values file is opened once for a request of many lines, not once per line.
TEST_F(RequestsTest, CellValuesReadTheirFileOncePerRequest) {
  // The key "a" stands twice, to show that its first value is the one answered.
  WriteLocal("server/cellvalues/t1.txt", "a\t1\r\nb\t2\r\na\tlater\r\n");
  Start();
  auto client = NewClient();
  Login(*client);
  const std::string archive = root() + "/request.zip";
  {
    zipfile::ZipWriter writer(archive);
    // Asks a, c, b, a, b and expects 1, an empty line, 2, 1, 2: the unknown c keeps its place,
    // repeats are answered again, and the last line needs no line end.
    writer.AddBytes("request.txt", "a\r\nc\r\nb\r\na\r\nb");
    writer.Close();
  }
  // Non-blocking, so that the read loop below ends once the events are used up instead of waiting
  // for more.
  int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  // Watched only from here, after start and login, so that earlier opens do not count.
  ASSERT_GE(inotify_add_watch(watch, (serverRoot() + "/cellvalues/t1.txt").c_str(), IN_OPEN), 0);
  FilePart package{"package", "request.zip", ReadFile(archive)};
  const std::string reply = client->Post("client/listcellvalue.jsp", {{"defaulttaskid", "t1"}}, &package);
  EXPECT_NE(reply.find("<detail>\r\n1\r\n\r\n2\r\n1\r\n2\r\n"), std::string::npos) << reply;
  int opens = 0;
  char buffer[4096];
  for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
    for (char* p = buffer; p < buffer + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
      ++opens;
  close(watch);
  EXPECT_EQ(opens, 1);
}

// The units an account reports for in the task it logged in to (or the one asked for), as the
// client reads them; an account or task without a list has none.
TEST_F(RequestsTest, UnitsOfTheAccountComeFromItsList) {
  const std::string units = "G1\tGroup\t9\t\nU1\tOne\t0\tG1\n";
  WriteLocal("server/units/t1/u1.txt", units);
  Start();
  auto client = NewClient();
  // Before the login there is no account to list units for, so the request fails.
  EXPECT_EQ(ResultOf(client->Post("client/listbbhofuser.jsp", {{"taskid", "t1"}})), "FAIL");
  Login(*client);
  // An empty task stands for the one logged in to, so both rounds expect the same list, byte for
  // byte as in the file.
  for (const char* task : {"t1", ""}) {
    const std::string reply =
        client->Post("client/listbbhofuser.jsp", {{"group", ""}, {"taskid", task}, {"onlycurbbh", "true"}});
    EXPECT_EQ(ResultOf(reply), "OK");
    EXPECT_NE(reply.find("<detail>\r\n" + units), std::string::npos) << reply;
  }
  // No list was written for t2: the reply is still OK, only without units.
  const std::string other = client->Post("client/listbbhofuser.jsp", {{"taskid", "t2"}});
  EXPECT_EQ(ResultOf(other), "OK");
  EXPECT_EQ(other.find("Group"), std::string::npos);
  EXPECT_EQ(ResultOf(client->Post("client/listbbhofuser.jsp", {{"taskid", "../t1"}})), "OK");
}

// 26 announcements of one 4 MiB file hold one copy of it, not 26.
TEST_F(RequestsTest, AnnouncingOneCellFileOftenKeepsOneCopy) {
  // The path is built from the fields sent below: task, rpt and fieldname as folders, then bbq,
  // userid and btype joined by underscores.
  WriteLocal("server/cellfiles/t1/R1/F1/202601_u1_0", std::string(4 << 20, 'f'));
  Start();
  auto client = NewClient();
  Login(*client);
  const std::map<std::string, std::string> fields{{"taskid", "t1"}, {"rpt", "R1"}, {"fieldname", "F1"},
                                                  {"bbq", "202601"}, {"userid", "u1"}, {"btype", "0"}};
  // The first announcement comes before the measuring, so the one copy allowed is already in the
  // baseline.
  EXPECT_NE(client->Post("client/readstreamdata.do", fields).find("totalsize=4194304;"), std::string::npos);
  const long before = ServerKiB("VmRSS");
  for (int i = 0; i < 25; ++i) client->Post("client/readstreamdata.do", fields);
  const long grown = ServerKiB("VmRSS") - before;
  // A copy for each of the 25 further announcements would add 102400 KiB; the bound of 16384 KiB
  // is four copies' worth, which leaves room for ordinary growth.
  EXPECT_LT(grown, 16 * 1024) << grown << " KiB";
}

}  // namespace
}  // namespace report_server::testing
