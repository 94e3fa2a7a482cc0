/*
 * Checks how key=value text becomes items grouped by data set, and how one data set's items become
 * a request string. TQsDataProcess asks its filter handler which items hold, then merges their
 * cell mappings into text such as dataset=main;F1=A1. The request tests build their items
 * directly, so they do not depend on the parser.
 */
#include "server/fetch/qs_data_config.h"

#include <gtest/gtest.h>

#include <string>

namespace tw::server {
namespace {

TEST(QsDataConfig, FilterKeysMakeItemsGroupedByDataSetDefaultMain) {
  TQsDataConfig config;
  // Keys match in any case, so B.FILTER and b.cells describe one item. An empty filter still makes
  // an item, as c2 shows, but c.filter.x and d.cells make none.
  config.LoadFromString(
      "a.filter=\r\na.cells=F1->A1,F2->A2\r\n"
      "B.FILTER=ISHZ()\r\nB.dataset=extra\r\nb.cells=F3->A3\r\n"
      "c.filter.x=1\r\nd.cells=F4->A4\r\nc2.Filter=\r\n");
  ASSERT_EQ(config.Count(), 2);
  EXPECT_EQ(config.GetDatasetName(0), "main");
  EXPECT_EQ(config.GetDatasetName(1), "extra");
  TQsItems* main = config.FindItems("main");
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(main->Count(), 2);
  EXPECT_EQ(main->GetItem(0)->Name, "a");
  EXPECT_EQ(main->GetItem(0)->Cells, "F1->A1,F2->A2");
  EXPECT_EQ(main->GetItem(1)->Name, "c2");
  TQsItems* extra = config.FindItems("extra");
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(extra->GetItem(0)->Filter, "ISHZ()");
  EXPECT_EQ(extra->GetItem(0)->Cells, "F3->A3");
  // Unlike keys, data set names are case-sensitive.
  EXPECT_EQ(config.FindItems("Extra"), nullptr);
  main->Delete(0);
  EXPECT_EQ(main->GetItem(0)->Name, "c2");
  EXPECT_EQ(main->GetItem(5), nullptr);
}

TEST(QsDataConfig, NoFilterKeyNoDataSet) {
  TQsDataConfig config;
  config.LoadFromString("a.cells=F1->A1\r\n");
  EXPECT_EQ(config.Count(), 0);
}

// A range needs the same left name at both ends. Repeated targets are dropped, and with no valid
// mapping left the whole request is empty, without even the dataset part.
TEST(QsDataConfig, MappingsReadRangesAndRepeatedLeftNames) {
  struct Case {
    const char* cells;
    const char* request;
  } cases[] = {
      {"F1->A1,F2->A2", "dataset=main;F1=A1;F2=A2"},
      {"F1->A1:F1->A5", "dataset=main;F1=A1:A5"},
      {"F1->A1:F2->A5", ""},
      {"F1->A1,F1->A2,F1->A1", "dataset=main;F1=A1,A2"},
      {"F1,->A1,F2->,x", ""},
  };
  for (const Case& c : cases) {
    TQsItems items;
    auto item = std::make_unique<TQsItem>();
    item->Cells = c.cells;
    items.Add(std::move(item));
    TQsDataProcess process;
    EXPECT_EQ(process.BuildRequest("main", items), c.request) << c.cells;
  }
}

TEST(QsDataConfig, FiltersDecideWhichItemsMap) {
  TQsItems items;
  for (const char* filter : {"", "yes", "no"}) {
    auto item = std::make_unique<TQsItem>();
    item->Filter = filter;
    // Each item maps to its own filter text, so the request shows which items held.
    item->Cells = std::string("F1->") + (*filter ? filter : "A1");
    items.Add(std::move(item));
  }
  TQsDataProcess process;
  // Without a handler only the empty filter holds.
  EXPECT_EQ(process.BuildRequest("main", items), "dataset=main;F1=A1");
  process.OnFilter = [](TQsDataProcess&, const std::string& filter, bool& holds) {
    holds = filter == "yes";
  };
  EXPECT_EQ(process.BuildRequest("main", items), "dataset=main;F1=A1,yes");
  process.OnFilter = [](TQsDataProcess&, const std::string&, bool& holds) { holds = false; };
  TQsItems none;
  auto item = std::make_unique<TQsItem>();
  item->Filter = "no";
  item->Cells = "F1->A1";
  none.Add(std::move(item));
  EXPECT_EQ(process.BuildRequest("main", none), "");
}

}  // namespace
}  // namespace tw::server
