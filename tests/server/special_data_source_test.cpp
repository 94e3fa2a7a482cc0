// Special data from the loopback report server: the task's list names the report and its
// fields, "client/qset.do" answers the unit's rows, and only rows the report holds change.
#include "server/special_data_source.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/string_map.h"
#include "model/task/task.h"
#include "platform/vcl/file_utils.h"
#include "server/server_fixture.h"
#include "server/special_data_rows.h"
#include "support/test_paths.h"

namespace tw::server {
namespace {

using testing::ServerTest;

const std::string kFixture = std::string(TW_FIXTURES_DIR) + "/task29";
constexpr const char* kTaskDir = "C:\\tasks\\t29";
// The period fills eight characters, six digits and two dashes, and must match the bbq column of
// the server's table.
constexpr const char* kBbq = "202405--";
// A unit id that would break an unencoded request path.
constexpr const char* kOddUnit = "甲 2&bbhid=U1";
// The path is built from what a request names: the task's guid and version as folder, then data
// source $rpt and report BB.
constexpr const char* kTable = "server/qset/{5D1F0B7A-0000-4000-8000-000000000029}.2/$rpt.BB.txt";

class SpecialDataSourceTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    ASSERT_TRUE(core::ShellCopyOrMove(kFixture, kTaskDir, false));
    core::ForceDir(std::string(kTaskDir) + "\\_Resource");
    // Names report BB with its fields A2 and B2. The file is read when special data is loaded and
    // not with the task: the last test deletes it after LoadFromFolder, and then nothing is asked.
    core::str2file("BB=A2,*B2", std::string(kTaskDir) + "\\_Resource\\submitloaddata.txt");
    task.LoadFromFolder(kTaskDir, nullptr, true, true);
    rows = testing::KeyListByCode(task);
    for (const char* unit : {"U1", kOddUnit}) task.AddBbhFields(kBbq, unit, "0", "单位", "");
    // The odd unit is not among the fixture's grants. Both task ids are needed, because the login
    // goes to t1 while the rows are asked for under the guid and version.
    for (const char* taskId : {"t1", "{5D1F0B7A-0000-4000-8000-000000000029}.2"})
      tw::testing::ReportServerProcess::GrantUnits(serverRoot(), taskId, "u1", {"U1", kOddUnit});
    AddRow("U1", "0101", "1");
    AddRow("U1", "0102", "2");
    AddRow(kOddUnit, "0101", "3");
    // B2 stands before A2 here, unlike in the list file, so values have to be matched by column
    // name.
    WriteLocal(kTable,
               "bbq\tbbhid\tbtype\tB2\tA2\r\n"
               "202405--\tU1\t0\t11\t0101\r\n"
               "202405--\tU1\t0\t99\t0109\r\n"  // a row the report does not hold
               "202405--\tU1\t0\t-3.5\t0102\r\n"
               "202405--\t甲 2&bbhid=U1\t0\t33\t0101\r\n"
               "202405--\tU1\t9\t77\t0101\r\n");  // same id, another unit type
  }

  void AddRow(const std::string& unit, const std::string& code, const std::string& amount) {
    testing::AddCodeRow(task, *rows, kBbq, unit, code, amount);
  }
  // Every row of BB as "unit|code|amount", in index order.
  std::vector<std::string> Rows() { return testing::CodeRows(*rows, true); }

  model::TTask task;
  model::IDataset* rows = nullptr;
};

// Loading U1 turns 1 and 2 into 11 and -3.5. Code 0109 adds no row, the 77 of unit type 9 is not
// taken, and the other unit keeps its 3 until its own load brings 33.
TEST_F(SpecialDataSourceTest, FillsOnlyTheRowsTheReportHolds) {
  LoginU1();
  EXPECT_TRUE(LoadSpecialData(*client, task, kBbq, "0", "U1"));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"U1|0101|11", "U1|0102|-3.5",
                                              std::string(kOddUnit) + "|0101|3"}));
  EXPECT_TRUE(LoadSpecialData(*client, task, kBbq, "0", kOddUnit));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"U1|0101|11", "U1|0102|-3.5",
                                              std::string(kOddUnit) + "|0101|33"}));
}

TEST_F(SpecialDataSourceTest, FailuresRaiseAndChangeNothing) {
  const std::vector<std::string> before = Rows();
  struct Case {
    const char* name;
    bool login;
    const char* switchFields;
    const char* message;
  } cases[] = {
      {"not logged in", false, "clear=1", "未登录或登录已超时!"},
      {"server error", true, "status=500", ""},
      {"no data source", true, "clear=1", "找不到数据源:$rpt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This removes the table for the rest of the test, so the case has to stay last.
    if (std::string(c.name) == "no data source")
      std::remove((root() + "/" + kTable).c_str());
    server->SetSwitch("client/qset.do", "clear=1");
    server->SetSwitch("client/qset.do", c.switchFields);
    if (c.login) LoginU1();
    try {
      LoadSpecialData(*client, task, kBbq, "0", "U1");
      ADD_FAILURE() << "taken as success";
    } catch (const core::Exception& e) {
      EXPECT_NE(e.message().find(c.message), std::string::npos) << e.message();
    }
    EXPECT_EQ(Rows(), before);
    // Logging out gives each case a fresh start, so a login is present only where the case asks
    // for it.
    client->LoginOut();
  }
}

// The service answers the fields in the order of zbs, and the unknown NOPE leaves an empty column,
// hence the two tabs. Row 0109 is included, as leaving out rows the report lacks is up to
// LoadSpecialData, while btype=0 drops the 77. Separators stand between rows, with none after the
// last.
TEST_F(SpecialDataSourceTest, TheQueryServiceJoinsRowsWithTheGivenSeparator) {
  LoginU1();
  const std::string path = std::string("client/qset.do?cls=$rpt&taskid=") +
                           "{5D1F0B7A-0000-4000-8000-000000000029}.2&bbqtype=1&bbq=202405--" +
                           "&bbhid=U1&btype=0&option=rpt=BB&zbs=A2,NOPE,B2";
  EXPECT_EQ(client->Query(path, true), "0101\t\t11\r\n0109\t\t99\r\n0102\t\t-3.5");
  // The separator ends in digits and runs straight into the next code: ...201508241200000109 is
  // the separator followed by 0109.
  EXPECT_EQ(client->Query(path + "&sep=ZORV_QS_LINES_SEPERATOR_20150824120000", true),
            "0101\t\t11ZORV_QS_LINES_SEPERATOR_201508241200000109\t\t99"
            "ZORV_QS_LINES_SEPERATOR_201508241200000102\t\t-3.5");
}

TEST_F(SpecialDataSourceTest, WithoutTheListNothingIsAsked) {
  vcl::DeleteFile(std::string(kTaskDir) + "\\_Resource\\submitloaddata.txt");
  // Not logged in: any request would raise.
  EXPECT_FALSE(LoadSpecialData(*client, task, kBbq, "0", "U1"));
}

}  // namespace
}  // namespace tw::server
