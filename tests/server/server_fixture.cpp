#include "server/server_fixture.h"

namespace tw::server::testing {

void ServerTest::SetUp() {
  TempRootTest::SetUp();
  tw::testing::ReportServerProcess::AddUser(serverRoot(), "u1", "secret", "Alice");
  WriteLocal("server/tasks/t1/task.txt",
             "caption=Monthly\r\ngroup=g1\r\nguid=G-1\r\nmajorVersion=2\r\nminorVersion=5\r\n"
             "publishDate=2026-01-02\r\npublisher=hq\r\nBbqType=1\r\noutofdate=false\r\n"
             "canUploadSub=true\r\n");
  WriteLocal("server/tasks/t1/package", std::string("PKG\0\x01\x02task-one", 15));
  WriteLocal("server/tasks/t2/task.txt", "caption=Yearly\r\nguid=G-2\r\nmajorVersion=1\r\n");
  // An account reaches a unit of a task through that task's unit list only: u1's units in the
  // tasks these tests ask about (the sample tasks' ids, a related task's, a task guid's, those
  // published for a download). The task list, too, answers an account only those.
  for (const char* task : {"t1", "t2", "T.1", "G-1.2", "G-7.3", "g-7.3", "{R}.1", "{5D1F0B7A-0000-4000-8000-000000000029}.2"})
    tw::testing::ReportServerProcess::GrantUnits(serverRoot(), task, "u1", {"U1", "U2", "U3", "U&1", "0101"});
  WriteLocal("server/codes/regions.txt",
             "<code>\r\n<struct>\r\nstructDef=2-2\r\n</struct>\r\n<content>\r\n"
             "01\tNorth\r\n0101\tNorth city\r\n02\tSouth\r\n</content>\r\n</code>\r\n");
  WriteLocal("server/codes/kinds.txt",
             "<code>\r\n<struct>\r\nstyle=new\r\n</struct>\r\n<content>\r\nA\tFirst\r\n"
             "</content>\r\n</code>\r\n");
  server = std::make_unique<tw::testing::ReportServerProcess>(serverRoot());
  client = std::make_unique<TRpServer>();
  client->SetServerUrl(server->url());
}

void ServerTest::TearDown() {
  client.reset();
  server.reset();
  TempRootTest::TearDown();
}

void ServerTest::LoginU1() { client->LoginTask("t1", "u1", "secret", ""); }

}  // namespace tw::server::testing
