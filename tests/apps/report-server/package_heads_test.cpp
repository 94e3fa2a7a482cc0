// The report server reads a package's head as the client's loader reads it, whole: each field it
// reads (the unit, the period, the task's guid and major version, the key that is the server's
// word) counts whole wherever its line lies, however far into the package, on an upload and on a
// start that indexes packages again from their heads.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "apps/report-server/report_server_fixture.h"
#include "core/key_value.h"
#include "server/packages/data_package_format.h"
#include "server_files.h"

namespace report_server::testing {
namespace fs = std::filesystem;
namespace {

constexpr size_t kOldHeadBound = 4096;  // the bytes a head was once read from
constexpr const char* kHeadsTask = "G-0123456789.12";

// A head's field, with the values every other package of the test carries.
struct HeadField {
  const char* name;
  std::string Value(int number) const {
    if (std::string(name) == "userid") return "U7" + std::to_string(1000000 + number);
    if (std::string(name) == "bbq") return "20260115";
    if (std::string(name) == "guid") return "G-0123456789";
    return "12";
  }
};

// A package whose head has the field's line cut by the bound after cut of its bytes (the line
// starts cut bytes before the bound), the other fields at the head's start.
std::string PackageCutAt(const HeadField& cutField, size_t cut, int number, const std::string& extra = {}) {
  std::string head = "<head>\r\nID=" + std::string(tw::server::kDataPackageId) + "\r\nversion=3.0\r\nformat=txt\r\n";
  for (const char* name : {"userid", "bbq", "guid", "majorVersion"})
    if (std::string(name) != cutField.name) head += std::string(name) + "=" + HeadField{name}.Value(number) + "\r\n";
  const std::string line = std::string(cutField.name) + "=" + cutField.Value(number) + "\r\n";
  const size_t pad = kOldHeadBound - cut - head.size() - std::string("pad=\r\n").size();
  head += "pad=" + std::string(pad, 'x') + "\r\n" + line + extra + "</head>\r\n";
  const std::string unit = HeadField{"userid"}.Value(number);
  return head + "<structure>\r\n<report name=ZGRS type=planar>\r\nhash=3\r\ncells=A3/N/12/1\r\n</report>\r\n" +
         "</structure>\r\n<data>\r\n<user id=" + unit + " name=" + unit + " bbq=20260115 type=0>\r\n" +
         "<report name=ZGRS type=planar>\r\n" + std::to_string(number) + ",\r\n</report>\r\n</user>\r\n</data>\r\n";
}

// The head keys of a package as the client's loader reads them.
std::string LoadedHeadKeys(const std::string& package) {
  tw::server::TPackageText text(package);
  tw::server::TDataPackageHead head;
  tw::server::ReadPackageHead(text, &head);
  return head.text;
}

class PackageHeadsTest : public ReportServerTest {
 protected:
  void SetUp() override {
    ReportServerTest::SetUp();
    WriteLocal(std::string("server/tasks/") + kHeadsTask + "/task.txt", "caption=Monthly\r\nguid=G-0123456789\r\nmajorVersion=12\r\n");
  }
  // Every package of the cases, by number, with the number of the first.
  struct Made {
    int number;
    std::string bytes;
  };
  std::vector<Made> MakeEach(const std::vector<HeadField>& fields, int first) {
    std::vector<Made> made;
    for (const HeadField& field : fields) {
      const size_t length = std::string(field.name).size() + 1 + field.Value(first).size() + 2;
      for (size_t cut = 0; cut <= length; ++cut, ++first) made.push_back({first, PackageCutAt(field, cut, first)});
    }
    std::vector<std::string> units;
    for (const Made& m : made) units.push_back(HeadField{"userid"}.Value(m.number));
    tw::testing::ReportServerProcess::GrantUnits(serverRoot(), kHeadsTask, "u1", units);
    return made;
  }
  // Each package is served whole for its unit and period.
  void ExpectServed(const std::vector<Made>& made) {
    auto client = NewClient();
    Login(*client, kHeadsTask);
    for (const Made& m : made) {
      SCOPED_TRACE(m.number);
      const std::string reply = client->Post(
          "client/downloaddata.jsp", {{"taskid", kHeadsTask}, {"userid", HeadField{"userid"}.Value(m.number)}, {"bbq", "20260115"}});
      EXPECT_NE(reply.find(m.bytes), std::string::npos) << reply.substr(0, 300);
    }
  }
};

TEST_F(PackageHeadsTest, EveryFieldIsReadWholeWhereverTheBoundCutsItsLine) {
  // Uploaded: the unit and period the index keeps, the unit the reach is checked for.
  const std::vector<Made> uploaded = MakeEach({{"userid"}, {"bbq"}}, 0);
  Start();
  {
    auto client = NewClient();
    Login(*client, kHeadsTask);
    for (const Made& m : uploaded) {
      const FilePart pkg{"pkg", "p.NDT", m.bytes};
      EXPECT_EQ(ResultOf(client->Post("client/uploaddata.jsp", {{"taskid", kHeadsTask}}, &pkg)), "OK") << m.number;
    }
  }
  ExpectServed(uploaded);
  server->Stop();
  // Indexed again from their heads alone (no receipt, no index): the task's guid and major
  // version too.
  const std::vector<Made> kept = MakeEach({{"userid"}, {"bbq"}, {"guid"}, {"majorVersion"}}, 100);
  fs::remove_all(serverRoot() + "/received");
  fs::remove_all(serverRoot() + "/receipts");
  for (const char* file : {"/index.db", "/index.db-wal", "/index.db-shm"}) fs::remove(serverRoot() + file);
  fs::create_directories(serverRoot() + "/received");
  for (const Made& m : kept) WriteFileAtomic(serverRoot() + "/received/" + std::to_string(m.number) + "-p.NDT", m.bytes);
  Start();
  ExpectServed(kept);
}

// The key that is the server's word ("latestmd5") goes from an upload's head wherever a loader
// reads it: on a line of its own past the bound, and after a quoted value on another key's line.
TEST_F(PackageHeadsTest, TheServersKeyGoesWhereverALoaderReadsIt) {
  tw::testing::ReportServerProcess::GrantUnits(serverRoot(), kHeadsTask, "u1", {HeadField{"userid"}.Value(900)});
  const std::string claim = "d41d8cd98f00b204e9800998ecf8427e";
  struct Case {
    std::string name, bytes;
  };
  std::vector<Case> cases;
  const std::string line = "latestmd5=" + claim + "\r\n";
  const size_t unitLine = std::string("userid=\r\n").size() + HeadField{"userid"}.Value(900).size();
  // The claim's line (after the unit's) cut by the bound after cut of its bytes.
  for (size_t cut = 0; cut <= line.size(); ++cut)
    cases.push_back({"cut after " + std::to_string(cut), PackageCutAt(HeadField{"userid"}, unitLine + cut, 900, line)});
  cases.push_back({"after a quoted caption", PackageCutAt(HeadField{"userid"}, 0, 900, "caption=\"M\"latestmd5=" + claim + "\r\n")});
  cases.push_back({"after a quoted caption, in capitals",
                   PackageCutAt(HeadField{"userid"}, 0, 900, "caption=\"M\"LatestMD5=" + claim + "\r\nupid=1\r\n")});
  Start();
  auto client = NewClient();
  Login(*client, kHeadsTask);
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++number;
    ASSERT_NE(tw::core::FindValueStart(LoadedHeadKeys(c.bytes), "latestmd5", tw::core::kItemSep, tw::core::kPairSep),
              std::string::npos)
        << "the package claims";
    const FilePart pkg{"pkg", "p.NDT", c.bytes};
    ASSERT_EQ(ResultOf(client->Post("client/uploaddata.jsp", {{"taskid", kHeadsTask}}, &pkg)), "OK");
    const std::string stored = ReadFile(serverRoot() + "/received/" + std::to_string(number) + "-p.NDT");
    std::string named;
    EXPECT_FALSE(tw::core::loadValue(LoadedHeadKeys(stored), "latestmd5", &named)) << named;
    // Everything else a loader reads of the head stays.
    std::string caption, unit;
    tw::core::loadValue(LoadedHeadKeys(c.bytes), "caption", &caption);
    tw::core::loadValue(LoadedHeadKeys(stored), "userid", &unit);
    std::string keptCaption;
    tw::core::loadValue(LoadedHeadKeys(stored), "caption", &keptCaption);
    EXPECT_EQ(keptCaption, caption);
    EXPECT_EQ(unit, HeadField{"userid"}.Value(900));
    EXPECT_EQ(stored.substr(stored.find("</head>")), c.bytes.substr(c.bytes.find("</head>")));
  }
}

}  // namespace
}  // namespace report_server::testing
