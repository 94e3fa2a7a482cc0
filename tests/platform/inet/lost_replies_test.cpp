// A request whose kept-alive connection is lost under it, before any byte of a reply, is sent
// again by the client on a fresh connection, whatever its verb, and the report server answers it
// the second time as it did the first: every request the client sends, an upload stored once, a
// package joined from parts, an upload sent again after another account's newer package of the
// unit, and the end of a rounding balance.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "apps/report-server/http_client.h"
#include "platform/inet/wininet.h"
#include "support/md5_hex.h"
#include "support/report_server_process.h"
#include "support/temp_root.h"

namespace inet {
namespace {

using report_server::testing::HttpClient;
using report_server::testing::ResultOf;

constexpr const char* kHead = "<head>\r\nID={8289FDC7-3AA6-4EF6-85FE-5B94A234BA0A}\r\nversion=3.0\r\nformat=txt\r\n";

// A data package of the unit whose staff table holds the figure.
std::string Package(const std::string& unit, const std::string& figure) {
  return std::string(kHead) + "userid=" + unit + "\r\nbbq=202601\r\nbbhcount=1\r\n</head>\r\n<structure>\r\n" +
         "<report name=ZGRS type=planar>\r\nhash=3\r\ncells=A3/N/12/1\r\n</report>\r\n</structure>\r\n<data>\r\n" +
         "<user id=" + unit + " name=" + unit + " bbq=202601 type=0>\r\n<report name=ZGRS type=planar>\r\n" + figure +
         ",\r\n</report>\r\n</user>\r\n</data>\r\n";
}

// The MD5 of bytes in capital hex, as a client names a package it saw.
std::string Md5(const std::string& bytes) { return tw::testing::Md5Hex(bytes); }

// A file sent in a form.
struct File {
  std::string field, name, bytes;
};

// One part file of a package sent in one part, as the client writes it.
std::string PartOf(const std::string& guid, const std::string& bytes) {
  return "<head>\r\nguid=" + guid + "\r\nindex=0\r\nsize=" + std::to_string(bytes.size()) +
         "\r\ntotal=1\r\ntotalsize=" + std::to_string(bytes.size()) + "\r\n</head>\r\n<data>\r\n" + bytes;
}

// The reply with what differs by nature between the answers of two twins of a request: the ids a
// job or run is given, the device token every log-in gives, the times of the answer, each twin's
// own unit.
std::string Normal(const std::string& reply) {
  static const std::regex kIds("(progressguid|processguid|guid|pkgguid|submittime|devicetoken)=[^;\r\n]*");
  static const std::regex kGuids("\\{[0-9A-Fa-f-]{36}\\}");
  static const std::regex kUnits("U[1-9][0-9]");
  return std::regex_replace(std::regex_replace(std::regex_replace(reply, kIds, "$1=*"), kGuids, "{*}"), kUnits, "U*");
}

// The value of a pair of a job reply's message.
std::string PairOf(const std::string& reply, const std::string& name) {
  const std::regex pair(name + "=([^;\r\n]*)");
  std::smatch found;
  return std::regex_search(reply, found, pair) ? found[1].str() : std::string();
}

class LostRepliesTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    const std::string serverRoot = root() + "/server";
    tw::testing::ReportServerProcess::AddUser(serverRoot, "u1", "secret", "Alice");
    tw::testing::ReportServerProcess::AddUser(serverRoot, "u2", "secret", "Bob");
    WriteLocal("server/tasks/t1/task.txt", "caption=Monthly\r\nguid=G-1\r\nmajorVersion=2\r\n");
    WriteLocal("server/tasks/t1/package", "PKG");
    std::vector<std::string> units{"U1"};
    for (int unit = 10; unit < 100; ++unit) units.push_back("U" + std::to_string(unit));
    tw::testing::ReportServerProcess::GrantUnits(serverRoot, "t1", "u1", units);
    tw::testing::ReportServerProcess::GrantUnits(serverRoot, "t1", "u2", units);
    server = std::make_unique<tw::testing::ReportServerProcess>(serverRoot);
    internet = InternetOpenA("test agent", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    connection = InternetConnectA(internet, "127.0.0.1", static_cast<INTERNET_PORT>(server->port()), nullptr,
                                  nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    ASSERT_EQ(ResultOf(Send("client/logintask.jsp", {{"id", "u1"}, {"pw", "secret"}, {"taskid", "t1"}})), "OK");
  }
  void TearDown() override {
    InternetCloseHandle(internet);
    server.reset();
    TempRootTest::TearDown();
  }
  // Posts the fields (and the file) as a form on the client's kept-alive connection; answers the
  // reply's body ("" when the request failed).
  std::string Send(const std::string& path, const std::map<std::string, std::string>& fields,
                   const File* file = nullptr) {
    std::string body;
    for (const auto& [name, value] : fields)
      body += "--b\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    if (file)
      body += "--b\r\nContent-Disposition: form-data; name=\"" + file->field + "\"; filename=\"" + file->name +
              "\"\r\n\r\n" + file->bytes + "\r\n";
    body += "--b--\r\n";
    HINTERNET request = HttpOpenRequestA(connection, "POST", ("/" + path).c_str(), nullptr, nullptr, nullptr,
                                         INTERNET_FLAG_KEEP_CONNECTION, 0);
    const std::string header = "Content-Type: multipart/form-data; boundary=b\r\n";
    std::string reply;
    if (HttpSendRequestA(request, header.c_str(), static_cast<DWORD>(header.size()), body.data(),
                         static_cast<DWORD>(body.size()))) {
      char block[4096];
      DWORD read = 0;
      while (InternetReadFile(request, block, sizeof block, &read) && read > 0) reply.append(block, read);
    }
    InternetCloseHandle(request);
    return reply;
  }
  // Sends the request with its first reply dropped once the server acted on it; answers what
  // the client got in the end.
  std::string SendLost(const std::string& path, const std::map<std::string, std::string>& fields,
                       const File* file = nullptr) {
    server->SetSwitch(path, "drop=1");
    const size_t before = Count(path);
    std::string reply = Send(path, fields, file);
    EXPECT_EQ(Count(path), before + 2) << "the request was sent again once: " << path;
    return reply;
  }
  // How many requests of the path the server's log shows.
  size_t Count(const std::string& path) const {
    const std::string log = server->Log(), line = "POST /" + path + " ";
    size_t count = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
    return count;
  }
  size_t Received() const {
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root() + "/server/received"))
      files += entry.is_regular_file() && entry.path().filename().string()[0] != '.';
    return files;
  }
  // Sends the package in one part and joins it under the guid; answers the join's reply.
  std::string SendParts(const std::string& guid, const std::string& package) {
    const File part{"fn", "part", PartOf(guid, package)};
    EXPECT_EQ(ResultOf(Send("client/uploadfile.do",
                            {{"act", "upload"}, {"guid", guid}, {"index", "0"}, {"total", "1"},
                             {"totalsize", std::to_string(package.size())}},
                            &part)),
              "OK");
    return Send("client/uploadfile.do", {{"act", "query"}, {"guid", guid}});
  }
  // The unit's figures a download answers.
  std::string Download(const std::string& unit) {
    return Send("client/downloaddata.jsp", {{"taskid", "t1"}, {"userid", unit}, {"bbq", "202601"}});
  }

  std::unique_ptr<tw::testing::ReportServerProcess> server;
  HINTERNET internet = nullptr;
  HINTERNET connection = nullptr;
};

// The server takes an upload, then ends the kept-alive connection without a byte of its reply:
// the client sends it again on a fresh connection, and it is stored once, its sender told so.
TEST_F(LostRepliesTest, AnUploadLostWithItsKeptConnectionIsSentAgainAndStoredOnce) {
  const File pkg{"pkg", "U1.NDT",
                 "<head>\r\nuserid=U1\r\nbbq=202601\r\n</head>\r\n<data>\r\n<user id=U1>\r\nfigures\r\n</user>\r\n</data>\r\n"};
  const std::string reply = SendLost("client/uploaddata.jsp", {{"taskid", "t1"}}, &pkg);
  EXPECT_EQ(reply.rfind("<result>\r\nOK\r\n", 0), 0u) << reply;
  EXPECT_EQ(Received(), 1u);
}

// A package sent in parts is joined and stored; the reply to the upload that took it is lost:
// sent again, it is answered as the first (the package taken), not as a package never sent.
TEST_F(LostRepliesTest, AJoinedPackageWhoseReplyWasLostIsAnsweredAsTaken) {
  const std::string guid = "{11111111-2222-3333-4444-555555555501}";
  const std::string package = Package("U1", "86");
  ASSERT_EQ(PairOf(SendParts(guid, package), "status"), "COMBINED");
  const std::string reply =
      SendLost("client/uploaddata.do", {{"act", "upload"}, {"taskid", "t1"}, {"pkgguid", guid}, {"seenmd5", ""}});
  EXPECT_EQ(ResultOf(reply), "OK") << reply;
  EXPECT_EQ(PairOf(reply, "status"), "OK") << reply;
  EXPECT_EQ(Received(), 1u);
  // The job it started goes on as the first reply said.
  const std::string job = PairOf(reply, "progressguid");
  EXPECT_EQ(PairOf(Send("client/uploaddata.do", {{"act", "query"}, {"progressguid", job}}), "status"), "PROCESSING");
  EXPECT_EQ(PairOf(Send("client/uploaddata.do", {{"act", "query"}, {"progressguid", job}}), "status"), "OK");
  EXPECT_NE(Download("U1").find("86,"), std::string::npos);
}

// Alice's upload is stored and its reply lost; Bob, who saw her package, submits his before her
// upload comes again: hers is answered as taken (it was), and Bob's stays the unit's latest.
TEST_F(LostRepliesTest, AnUploadSentAgainAfterAnotherAccountsNewerPackageIsAnsweredAsTaken) {
  HttpClient bob(server->url());
  ASSERT_EQ(ResultOf(bob.Post("client/logintask.jsp", {{"id", "u2"}, {"pw", "secret"}, {"taskid", "t1"}})), "OK");
  const std::string older = Package("U1", "85"), alice = Package("U1", "86"), bobs = Package("U1", "87");
  const File first{"pkg", "U1.NDT", older};
  ASSERT_EQ(ResultOf(Send("client/uploaddata.jsp", {{"taskid", "t1"}, {"seenmd5", ""}, {"date", "x"}}, &first)), "OK");
  // Her reply is dropped once the package is stored, and the upload sent again waits there until
  // Bob's is in.
  server->SetSwitch("client/uploaddata.jsp", "drop=1&holdafterdrop=true");
  std::string reply;
  std::thread sending([&] {
    const File pkg{"pkg", "U1.NDT", alice};
    reply = Send("client/uploaddata.jsp", {{"taskid", "t1"}, {"seenmd5", Md5(older)}}, &pkg);
  });
  while (Received() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const report_server::testing::FilePart fn{"fn", "U1.NDT", bobs};
  const std::string bobsReply =
      bob.Post("client/uploaddata.do", {{"act", "upload"}, {"taskid", "t1"}, {"seenmd5", Md5(alice)}}, &fn);
  server->SetSwitch("client/uploaddata.jsp", "hold=false");
  sending.join();
  ASSERT_EQ(PairOf(bobsReply, "status"), "OK") << bobsReply;
  EXPECT_EQ(ResultOf(reply), "OK") << reply;
  EXPECT_EQ(Count("client/uploaddata.jsp"), 3u);
  EXPECT_EQ(Received(), 3u);
  EXPECT_NE(Download("U1").find("87,"), std::string::npos) << "Bob's figures stay the latest";
  // Built over another package than those, an upload is refused as before.
  const File stale{"pkg", "U1.NDT", Package("U1", "88")};
  EXPECT_EQ(ResultOf(Send("client/uploaddata.jsp", {{"taskid", "t1"}, {"seenmd5", Md5(older)}}, &stale)), "FAIL");
}

// A rounding balance's query ends its run with the balanced package; that reply lost, the query
// sent again gets the same package, not "no such run".
TEST_F(LostRepliesTest, ABalanceWhoseLastAnswerWasLostIsAnsweredAgain) {
  const std::string started =
      Send("client/balance.do", {{"act", "getdata"}, {"taskid", "t1"}, {"bbh", "U1"}, {"ndtData", Package("U1", "86")}});
  const std::string id = PairOf(started, "processguid");
  ASSERT_FALSE(id.empty()) << started;
  const std::map<std::string, std::string> query{
      {"act", "query"}, {"taskid", "t1"}, {"bbh", "U1"}, {"bbq", "202601"}, {"processguid", id}};
  const std::string reply = SendLost("client/balance.do", query);
  EXPECT_EQ(ResultOf(reply), "OK") << reply;
  EXPECT_NE(reply.find("status=OK"), std::string::npos) << reply;
  EXPECT_NE(reply.find("86,"), std::string::npos) << reply;
  // Asked once more, the run answers the same.
  EXPECT_EQ(Send("client/balance.do", query), reply);
}

// A request sent on a fresh connection is never sent again: its reply lost after the server acted
// on it, the call fails and tells that the request went out whole (what the server did is
// unknown); a request that never reached a server did not.
TEST_F(LostRepliesTest, ARequestLostOnAFreshConnectionFailsAsSentWhole) {
  const std::string package = Package("U1", "86");
  const std::string body = "--b\r\nContent-Disposition: form-data; name=\"taskid\"\r\n\r\nt1\r\n"
                           "--b\r\nContent-Disposition: form-data; name=\"pkg\"; filename=\"U1.NDT\"\r\n\r\n" +
                           package + "\r\n--b--\r\n";
  const std::string header = "Content-Type: multipart/form-data; boundary=b\r\n";
  auto send = [&](HINTERNET to) {
    HINTERNET request = HttpOpenRequestA(to, "POST", "/client/uploaddata.jsp", nullptr, nullptr, nullptr, 0, 0);
    const BOOL sent = HttpSendRequestA(request, header.c_str(), static_cast<DWORD>(header.size()), body.data(),
                                       static_cast<DWORD>(body.size()));
    const std::pair<BOOL, BOOL> answer{sent, HttpRequestSentWhole(request)};
    InternetCloseHandle(request);
    return answer;
  };
  // A connection handle of its own keeps no connection yet.
  HINTERNET fresh = InternetConnectA(internet, "127.0.0.1", static_cast<INTERNET_PORT>(server->port()), nullptr,
                                     nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  server->SetSwitch("client/uploaddata.jsp", "drop=1");
  const size_t before = Count("client/uploaddata.jsp");
  EXPECT_EQ(send(fresh), std::make_pair(BOOL{0}, BOOL{1}));
  EXPECT_EQ(Count("client/uploaddata.jsp"), before + 1) << "sent once";
  EXPECT_EQ(Received(), 1u);
  EXPECT_EQ(send(fresh), std::make_pair(BOOL{1}, BOOL{1}));  // answered

  HINTERNET nowhere = InternetConnectA(internet, "127.0.0.1", 1, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  EXPECT_EQ(send(nowhere), std::make_pair(BOOL{0}, BOOL{0}));
}

// The server takes an upload sent on the kept connection and ends before a byte of its reply; the
// request sent again afresh finds no server. The call fails and tells that the request went out
// whole: the server may hold the upload, so what it did is unknown, not refused.
TEST_F(LostRepliesTest, ARequestWhoseServerEndedAfterTakingItFailsAsSentWhole) {
  // Started again, it stops itself just before its first reply after it began storing an upload.
  server.reset();
  tw::testing::ServerLaunch launch;
  launch.environment = {{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_KILL_ARM", "/received/"}, {"TW_PAUSE_ON", "send"}};
  server = std::make_unique<tw::testing::ReportServerProcess>(root() + "/server", launch);
  connection = InternetConnectA(internet, "127.0.0.1", static_cast<INTERNET_PORT>(server->port()), nullptr, nullptr,
                                INTERNET_SERVICE_HTTP, 0, 0);
  ASSERT_EQ(ResultOf(Send("client/logintask.jsp", {{"id", "u1"}, {"pw", "secret"}, {"taskid", "t1"}})), "OK");
  const std::string body = "--b\r\nContent-Disposition: form-data; name=\"taskid\"\r\n\r\nt1\r\n"
                           "--b\r\nContent-Disposition: form-data; name=\"pkg\"; filename=\"U1.NDT\"\r\n\r\n" +
                           Package("U1", "86") + "\r\n--b--\r\n";
  const std::string header = "Content-Type: multipart/form-data; boundary=b\r\n";
  BOOL sent = 1, whole = 0;
  std::thread sending([&] {
    HINTERNET request = HttpOpenRequestA(connection, "POST", "/client/uploaddata.jsp", nullptr, nullptr, nullptr,
                                         INTERNET_FLAG_KEEP_CONNECTION, 0);
    sent = HttpSendRequestA(request, header.c_str(), static_cast<DWORD>(header.size()), body.data(),
                            static_cast<DWORD>(body.size()));
    whole = HttpRequestSentWhole(request);
    InternetCloseHandle(request);
  });
  // Stopped with the upload stored, it is ended as a crash ends it.
  const auto state = [&] {
    std::ifstream stat("/proc/" + std::to_string(server->pid()) + "/stat");
    std::string pid, name, letter;
    stat >> pid >> name >> letter;
    return letter;
  };
  while (state() != "T") std::this_thread::sleep_for(std::chrono::milliseconds(10));
  kill(server->pid(), SIGKILL);
  sending.join();
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(whole, 1) << "the first sending went out whole";
  EXPECT_EQ(Received(), 1u);
}

// Every request the client sends, its reply lost once: the request sent again is answered as a
// twin of it whose reply came (ids and times aside). Each twin is made in a state of its own
// (its own unit, parts and run).
TEST_F(LostRepliesTest, EveryRequestSentAgainIsAnsweredAsTheFirst) {
  struct Request {
    std::string path;
    std::map<std::string, std::string> fields;
    std::optional<File> file;
  };
  int guids = 0;
  auto guid = [&] { return "{11111111-2222-3333-4444-5555555556" + std::to_string(10 + guids++) + "}"; };
  struct Case {
    const char* name;
    // Makes the state of one twin and answers its request.
    std::function<Request(const std::string& unit)> make;
  };
  auto upload = [&](const std::string& unit) {
    const File pkg{"pkg", unit + ".NDT", Package(unit, "1")};
    EXPECT_EQ(ResultOf(Send("client/uploaddata.jsp", {{"taskid", "t1"}}, &pkg)), "OK");
  };
  const Case cases[] = {
      {"login", [](const std::string&) { return Request{"client/logintask.jsp", {{"id", "u1"}, {"pw", "secret"}, {"taskid", "t1"}}, {}}; }},
      {"login information", [](const std::string&) { return Request{"client/getlogininfo.jsp", {{"taskid", "t1"}}, {}}; }},
      {"login check", [](const std::string&) { return Request{"client/needrelogin.jsp", {{"taskid", "t1"}}, {}}; }},
      {"task list", [](const std::string&) { return Request{"client/listtask.jsp", {{"taskid", "t1"}}, {}}; }},
      {"task download", [](const std::string&) { return Request{"client/downloadtask.jsp", {{"taskid", "t1"}}, {}}; }},
      {"code groups", [](const std::string&) { return Request{"client/listcodes.do", {{"taskid", "t1"}}, {}}; }},
      {"upload", [](const std::string& unit) {
         return Request{"client/uploaddata.jsp", {{"taskid", "t1"}, {"seenmd5", ""}, {"date", "x"}},
                        File{"pkg", unit + ".NDT", Package(unit, "2")}};
       }},
      {"submit: its part limit", [](const std::string&) { return Request{"client/uploaddata.do", {{"act", "checkuser"}}, {}}; }},
      {"submit: a whole package", [](const std::string& unit) {
         return Request{"client/uploaddata.do", {{"act", "upload"}, {"taskid", "t1"}, {"seenmd5", ""}, {"date", "x"}},
                        File{"fn", unit + ".NDT", Package(unit, "3")}};
       }},
      {"submit: a joined package", [&](const std::string& unit) {
         const std::string g = guid();
         SendParts(g, Package(unit, "4"));
         return Request{"client/uploaddata.do", {{"act", "upload"}, {"taskid", "t1"}, {"pkgguid", g}, {"seenmd5", ""}}, {}};
       }},
      {"submit: its job done", [&](const std::string& unit) {
         const File fn{"fn", unit + ".NDT", Package(unit, "5")};
         const std::string job = PairOf(Send("client/uploaddata.do", {{"act", "upload"}, {"taskid", "t1"}}, &fn), "progressguid");
         Send("client/uploaddata.do", {{"act", "query"}, {"progressguid", job}});
         return Request{"client/uploaddata.do", {{"act", "query"}, {"progressguid", job}}, {}};
       }},
      {"a part", [&](const std::string& unit) {
         const std::string g = guid(), package = Package(unit, "6");
         return Request{"client/uploadfile.do",
                        {{"act", "upload"}, {"guid", g}, {"index", "0"}, {"total", "1"}, {"totalsize", std::to_string(package.size())}},
                        File{"fn", "part", PartOf(g, package)}};
       }},
      {"the join of parts", [&](const std::string& unit) {
         const std::string g = guid(), package = Package(unit, "7");
         const File part{"fn", "part", PartOf(g, package)};
         Send("client/uploadfile.do",
              {{"act", "upload"}, {"guid", g}, {"index", "0"}, {"total", "1"}, {"totalsize", std::to_string(package.size())}}, &part);
         return Request{"client/uploadfile.do", {{"act", "query"}, {"guid", g}}, {}};
       }},
      {"a unit's data", [&](const std::string& unit) {
         upload(unit);
         return Request{"client/downloaddata.jsp", {{"taskid", "t1"}, {"userid", unit}, {"bbq", "202601"}}, {}};
       }},
      {"download: held data", [&](const std::string& unit) {
         upload(unit);
         return Request{"client/downloaddata.do", {{"act", "hasbbhdata"}, {"taskid", "t1"}, {"bbh", unit}, {"bbq", "202601"}}, {}};
       }},
      {"download: a unit's data", [&](const std::string& unit) {
         upload(unit);
         return Request{"client/downloaddata.do", {{"act", "download"}, {"taskid", "t1"}, {"users", unit + ",0"}, {"bbq", "202601"}}, {}};
       }},
      {"balance: started", [](const std::string& unit) {
         return Request{"client/balance.do", {{"act", "getdata"}, {"taskid", "t1"}, {"bbh", unit}, {"ndtData", Package(unit, "8")}}, {}};
       }},
      {"balance: its end", [&](const std::string& unit) {
         const std::string id = PairOf(Send("client/balance.do", {{"act", "getdata"}, {"taskid", "t1"}, {"bbh", unit}, {"ndtData", Package(unit, "9")}}),
                                       "processguid");
         return Request{"client/balance.do", {{"act", "query"}, {"taskid", "t1"}, {"bbh", unit}, {"bbq", "202601"}, {"processguid", id}}, {}};
       }},
      {"a lock", [](const std::string& unit) {
         return Request{"client/lockdata.jsp", {{"taskid", "t1"}, {"bbq", "202601"}, {"lock", "true"}, {"bbhs", unit}}, {}};
       }},
      {"a large cell file", [&](const std::string& unit) {
         const std::string g = guid();
         SendParts(g, "cell file of " + unit);
         return Request{"client/uploadstreamdata.do",
                        {{"pkgguid", g}, {"taskid", "t1"}, {"rpt", "ZCFZ"}, {"fieldname", "M1"}, {"bbq", "202601"}, {"userid", unit}, {"btype", "0"}},
                        {}};
       }},
      {"a large cell file read", [](const std::string& unit) {
         return Request{"client/readstreamdata.do",
                        {{"taskid", "t1"}, {"rpt", "ZCFZ"}, {"fieldname", "M1"}, {"bbq", "202601"}, {"userid", unit}, {"btype", "0"}}, {}};
       }},
      {"cell values", [](const std::string&) { return Request{"client/listcellvalue.jsp", {{"taskid", "t1"}}, {}}; }},
      {"server values", [](const std::string&) { return Request{"client/queryserverinfo.do", {{"taskid", "t1"}}, {}}; }},
      {"login values", [](const std::string&) { return Request{"client/querylogininfs.do", {{"taskid", "t1"}}, {}}; }},
      {"child sums", [](const std::string&) { return Request{"querysumchild.do", {{"taskid", "t1"}}, {}}; }},
      {"information tables", [](const std::string&) { return Request{"client/queryxxb.do", {{"taskid", "t1"}}, {}}; }},
      {"the account's units", [](const std::string&) { return Request{"client/listbbhofuser.jsp", {{"taskid", "t1"}}, {}}; }},
      {"lock information", [](const std::string& unit) { return Request{"lockbbh.do", {{"taskid", "t1"}, {"bbh", unit}}, {}}; }},
      {"query tables", [](const std::string&) { return Request{"client/qset.do", {{"taskid", "t1"}}, {}}; }},
      {"query values", [](const std::string& unit) { return Request{"client/qs.do", {{"taskid", "t1"}, {"bbhid", unit}}, {}}; }},
      {"list data", [](const std::string&) { return Request{"client/listdata.do", {{"taskid", "t1"}}, {}}; }},
      {"query data", [](const std::string&) { return Request{"client/qsdata.do", {{"taskid", "t1"}}, {}}; }},
      {"a part of a download", [](const std::string&) {
         return Request{"client/downloadfile.do", {{"act", "download"}, {"guid", "{11111111-2222-3333-4444-555555555599}"}, {"lackpkgindexs", "0"}}, {}};
       }},
      {"logout", [](const std::string&) { return Request{"client/loginout.jsp", {{"taskid", "t1"}}, {}}; }},
  };
  int unit = 9;  // two twins a case, each with a unit of its own: U10 to U99
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Request first = c.make("U" + std::to_string(++unit));
    const std::string answered = Send(first.path, first.fields, first.file ? &*first.file : nullptr);
    const Request twin = c.make("U" + std::to_string(++unit));
    const std::string again = SendLost(twin.path, twin.fields, twin.file ? &*twin.file : nullptr);
    EXPECT_FALSE(answered.empty());
    EXPECT_EQ(Normal(again), Normal(answered));
    if (std::string(c.name) == "logout")
      Send("client/logintask.jsp", {{"id", "u1"}, {"pw", "secret"}, {"taskid", "t1"}});
  }
}

}  // namespace
}  // namespace inet
