// Special data: the request path, failed requests and the rows a reply fills.
#include "model/task/data/special_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_funcs.h"
#include "core/string_map.h"
#include "core/folder_funcs.h"
#include "model/defs/dataset.h"
#include "model/report/data_report.h"
#include "model/task/loaded_task.h"
#include "model/task/data/report_dataset_def.h"
#include "model/task/report_proxy.h"

namespace tw::model {
namespace {

using namespace tw::model::testing;

// Stands in for the server: every request gets the same Reply and Ok, and its path is recorded
// even when the call is set to fail.
class FakeSource : public ISpecialDataSource {
 public:
  bool Get(const std::string& path, std::string& payload) override {
    Paths.push_back(path);
    payload = Reply;
    return Ok;
  }
  std::vector<std::string> Paths;
  std::string Reply;
  bool Ok = true;
};

class SpecialDataTest : public LoadedTaskTest {
 protected:
  void SetUp() override {
    LoadedTaskTest::SetUp();
    // Rows of BB keyed by their code A2.
    TReportProxy& proxy = *task_.FindReportProxy("BB");
    auto& planar = static_cast<TReport2&>(*proxy.GetReport());
    planar.KeyCells = {"A2"};
    planar.Properties().setValue("D2KeyCells", "A2");
    // The key cells must be set before this, since a definition builds the MAININDEX tag that
    // ValueOf seeks on from D2KeyCells.
    proxy.SetDataset(proxy.DefineFreshDataset(TDefineRpDataset(task_.GetUseridLen())));
    // Borrowed from the proxy, so it is good only while the proxy keeps this record set.
    rows_ = proxy.Dataset().get();
    AddRow("K1");
    AddRow("K2");
  }
  void AddRow(const std::string& code) {
    task_.AppendBbhRow(*rows_, kBbq, "U1", "0", false, false);
    rows_->SetStringByName("A2", code);
    rows_->Post(true);
  }
  // Tells a missing row, "(none)", from a row whose B2 is empty.
  std::string ValueOf(const std::string& code) {
    rows_->setTag("MAININDEX");
    std::string key = task_.MakeBbhKey(kBbq, "U1", "0") + "0" + code;
    // Pads the code to 20 characters: for "K2" the key grows by 18 spaces.
    key.resize(key.size() + 20 - code.size(), ' ');
    return rows_->Seek(key) ? rows_->GetStringByName("B2") : "(none)";
  }
  void WriteList(const std::string& text) {
    core::ForceDir(std::string(kTaskDir) + "\\_Resource");
    core::str2file(text, std::string(kTaskDir) + "\\_Resource\\submitloaddata.txt");
  }
  IDataset* rows_ = nullptr;
  FakeSource source_;
};

TEST_F(SpecialDataTest, WithoutTheListNothingIsAsked) {
  TSpecialDataLoader loader(task_, source_);
  EXPECT_FALSE(loader.LoadSubmitData(kBbq, "U1", "0"));
  // LoadSubmitData also returns false on failure, so the empty Paths is what shows that no request
  // went out.
  EXPECT_TRUE(source_.Paths.empty());
}

TEST_F(SpecialDataTest, ReplyFillsOnlyTheRowsTheReportHolds) {
  // Of this list only BB is requested, with zbs reduced to A2,B2: the star is dropped and NOPE
  // left out.
  WriteList("BB=A2,*B2,NOPE;ZZ=A1");
  // Lines are rows and tabs part the cells in zbs order, so "K2\t7" puts 7 in B2 of row K2, while
  // K9 adds no row.
  source_.Reply = "K2\t7\r\nK9\t8\r\nK1\r\n";
  TSpecialDataLoader loader(task_, source_);
  EXPECT_TRUE(loader.LoadSubmitData(kBbq, "U1", "0"));
  ASSERT_EQ(source_.Paths.size(), 1u);
  EXPECT_EQ(source_.Paths[0],
            "client/qset.do?cls=%24rpt&taskid=%7B5D1F0B7A%2D0000%2D4000%2D8000%2D000000000029%7D"
            "%2E2&bbqtype=1&bbq=202401%2D%2D&bbhid=U1&btype=0&option=%22rpt%3DBB%22"
            "&zbs=A2%2CB2");
  EXPECT_EQ(ValueOf("K2"), "7");
  EXPECT_EQ(ValueOf("K1"), "");  // a row shorter than the list writes what it has
  EXPECT_EQ(ValueOf("K9"), "(none)");
}

TEST_F(SpecialDataTest, FailuresAreReported) {
  WriteList("BB=A2,B2");
  TSpecialDataLoader loader(task_, source_);
  source_.Ok = false;
  EXPECT_FALSE(loader.LoadSubmitData(kBbq, "U1", "0"));
  EXPECT_EQ(loader.FailureMessage(), "failed to queryServerObject!");
  source_.Ok = true;
  // Get succeeds here, yet a reply starting with EXCEPTION counts as a failure and the text after
  // it becomes the message.
  source_.Reply = "EXCEPTION 无权限";
  TSpecialDataLoader second(task_, source_);
  std::string reply;
  EXPECT_FALSE(second.QsetRequest(kBbq, "U1", "0", "BB", "A2,B2", reply));
  EXPECT_FALSE(second.LoadSubmitData(kBbq, "U1", "0"));
  EXPECT_EQ(second.FailureMessage(), "无权限");  // the first failure's reason
  EXPECT_EQ(ValueOf("K1"), "");
}

// A "&" or "=" inside a value is sent as %26 or %3D, so it cannot start another parameter; 甲 goes
// out as its GBK bytes BC D7 and a space as "+".
TEST_F(SpecialDataTest, ValuesCannotChangeTheRequest) {
  TSpecialDataLoader loader(task_, source_);
  EXPECT_EQ(loader.QsetPath("2024&x=1", "甲 1", "0", "B\"B", "A2"),
            "client/qset.do?cls=%24rpt&taskid=%7B5D1F0B7A%2D0000%2D4000%2D8000%2D000000000029%7D"
            "%2E2&bbqtype=1&bbq=2024%26x%3D1&bbhid=%BC%D7+1&btype=0&option=%22rpt%3DB%22B%22"
            "&zbs=A2");
}

}  // namespace
}  // namespace tw::model
