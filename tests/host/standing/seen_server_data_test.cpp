// What a control takes as the unit's package it saw on the loopback report server: a head key
// naming a stored package is the server's word only when the server confirms it. Another person
// uploads a package whose head names one of the first person's packages; it is never taken for
// that package, and the first person's submissions go.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "host/standing/seen_server_data.h"
#include "host/commands/server_fixture.h"
#include "platform/text/win_path.h"
#include "server/rp_server.h"
#include "server/server_records.h"

namespace tw::host::testing {
namespace {

class SeenServerDataTest : public TaskOnServerTest {
 protected:
  std::string Run(const std::string& command, TVostrelPlugin* on = nullptr) {
    return (on ? on : control.get())->doCommand2(command);
  }
  std::string SeenByAlice() { return SeenDigest(c->ServerDataSeen, "202405--", "U1", "0"); }
  // Bob's package of the unit with 88, its head naming the package given, sent as any client
  // may send one.
  void BobSendsNaming(TVostrelPlugin& bob, const std::string& named) {
    ASSERT_EQ(Run("loadData bbq=202405--;userid=U1;btype=0", &bob), "");
    Run("SetCellValue rpt=JB;cell=A1;value=88", &bob);
    ASSERT_TRUE(core::ForceDir("C:\\out"));
    const std::string package = "C:\\out\\bob.NDT";
    Run("makeDataPackage fn=" + package + ";submitAllReport=true;needzip=false", &bob);
    std::string bytes = core::file2str(text::LocalPath(package));
    const size_t head = bytes.find("</head>");
    ASSERT_NE(head, std::string::npos);
    bytes.insert(head, "latestmd5=" + named + "\r\n");
    core::str2file(bytes, text::LocalPath(package));
    static_cast<TStepCommander*>(bob.Commander())
        ->Server()
        .UploadData(kRoadId, "", "plugin", "", package, "client/uploaddata.jsp", {});
  }
};

// Alice submits twice; Bob sends a package whose head names one of hers: her older one, which
// she then downloads, or her latest, which she goes on from. Either way his package is not taken
// for hers: after a download her figures go up over his; without one she is asked about his
// before hers go (上报). Her next submission goes unasked.
TEST_F(SeenServerDataTest, APackageWhoseHeadNamesAnotherPackageIsNotTakenAsThatPackage) {
  std::unique_ptr<TVostrelPlugin> bob = NewControl();
  ASSERT_EQ(LogInAndOpen(*bob), "");
  struct Case {
    const char* name;
    bool namesLatest, downloads;
    size_t asked;
  } cases[] = {
      {"her latest package, not downloaded", true, false, 1},
      {"her older package, downloaded", false, true, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Run("SetCellValue rpt=JB;cell=A1;value=86");
    ASSERT_EQ(Run("SubmitData silent=true"), "OK");
    const std::string older = SeenByAlice();
    Run("SetCellValue rpt=JB;cell=A1;value=87");
    ASSERT_EQ(Run("SubmitData silent=true"), "OK");
    const std::string named = k.namesLatest ? SeenByAlice() : older;
    ASSERT_FALSE(named.empty());
    ASSERT_NO_FATAL_FAILURE(BobSendsNaming(*bob, named));

    if (k.downloads) {
      ASSERT_EQ(Run("loadData bbq=202405--;userid=U1;btype=0"), "");
      ASSERT_EQ(Value("A1"), "88");
      EXPECT_NE(SeenByAlice(), named);
    }
    boxes.clear();
    answers = {2};  // 上报, should she be asked
    Run("SetCellValue rpt=JB;cell=A1;value=89");
    EXPECT_EQ(Run("SubmitData silent=true"), "OK");
    EXPECT_EQ(boxes.size(), k.asked);
    boxes.clear();
    Run("SetCellValue rpt=JB;cell=A1;value=90");
    EXPECT_EQ(Run("SubmitData silent=true"), "OK");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
  }
  static_cast<TStepCommander*>(bob->Commander())->Workspace()->CloseTask();
}

}  // namespace
}  // namespace tw::host::testing
