// A configured data fetch against the loopback server: the configuration comes down, builds one
// request per data set, and each request brings that data set's package.
#include <gtest/gtest.h>

#include <string>

#include "core/file_funcs.h"
#include "server/fetch/qs_data_config.h"
#include "server/rp_server.h"
#include "server/server_fixture.h"
#include "support/raised_message.h"

namespace tw::server {
namespace {

using QsDataFetchTest = testing::ServerTest;

TEST_F(QsDataFetchTest, TheConfigurationBuildsOneRequestPerDataSetWhosePackageComesBack) {
  // Set "a" names no dataset of its own and is expected to come out as "main", while "b" names
  // "extra"; the empty filter entries add nothing to either request.
  WriteLocal("server/qsdata/T.1/fetchconfig.txt",
             "a.filter=\r\na.cells=F1->A1,F2->B1\r\nb.filter=\r\nb.dataset=extra\r\nb.cells=G1->C1\r\n");
  // The middle part of the file name is the data set the server looks up, so a request with
  // dataset=main is answered from this file.
  WriteLocal("server/qsdata/T.1/fetch.main.NDT", "main package");
  WriteLocal("server/qsdata/T.1/fetch.extra.NDT", "extra package");
  LoginU1();
  const std::string config = "C:\\qs\\config.txt";
  client->QsData("fetchconfig", "T.1", "202405--", "U1", "0", "", config);
  TQsDataConfig read;
  read.LoadFromText(config);
  ASSERT_EQ(read.Count(), 2);
  TQsDataProcess process;
  // In a cells entry the arrow becomes an equals sign and the comma a semicolon: F1->A1,F2->B1
  // turns into F1=A1;F2=B1 behind the data set.
  const char* expected[][2] = {{"dataset=main;F1=A1;F2=B1", "main package"},
                               {"dataset=extra;G1=C1", "extra package"}};
  for (int i = 0; i < read.Count(); ++i) {
    const std::string request = process.BuildRequest(read.GetDatasetName(i), read.GetItems(i));
    EXPECT_EQ(request, expected[i][0]);
    const std::string file = "C:\\qs\\data" + std::to_string(i) + ".NDT";
    client->QsData("fetch", "T.1", "202405--", "U1", "0", request, file);
    EXPECT_EQ(core::file2str(file), expected[i][1]);
  }
  // There is no package for "none", so the server's refusal has to reach the caller as an
  // exception.
  EXPECT_EQ(tw::testing::RaisedMessage([&] {
              client->QsData("fetch", "T.1", "202405--", "U1", "0", "dataset=none", "C:\\qs\\x");
            }),
            "没有数据!");
}

}  // namespace
}  // namespace tw::server
