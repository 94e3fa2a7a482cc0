/*
 * Exercises a cache of values that are named by five texts and fetched from a server. While
 * collecting, an unknown key is queued and kQsPending is returned; FetchPending then sends the
 * queue as one command and hands the reply lines out in queue order. With collecting off, a lookup
 * sends its own request. A recording commander stands in for the server, so the tests set its
 * reply or failure first and check the executed commands afterwards.
 */
#include "model/task/calc/qs_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/answers.h"
#include "support/recording_commander.h"

namespace tw::model {
namespace {

class QsCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Messages are recorded in shown and answered with 0, so no dialog waits for a user; the
    // provider in place before is kept for TearDown to restore.
    previous_ = win::SetAnswerProvider([this](win::Question& q) {
      shown.push_back(q.text);
      return 0;
    });
    cache.SetContext("{T}.1", "1", "202401--", "U1", "0");
  }
  void TearDown() override { win::SetAnswerProvider(previous_); }

  tw::testing::TRecordingCommander server;
  // Declared after server, so the cache is destroyed before the commander it points to.
  TQsCache cache{&server};
  std::vector<std::string> shown;

 private:
  win::AnswerProvider previous_;
};

TEST_F(QsCacheTest, CollectsKeysAndFetchesThemInOneRequest) {
  EXPECT_TRUE(cache.Collecting());
  EXPECT_EQ(cache.GetValue("a", "202401--", "x", "d", "U1"), kQsPending);
  EXPECT_EQ(cache.GetValue("a", "202401--", "x", "d", "U1"), kQsPending);  // queued twice
  EXPECT_EQ(cache.GetValue("b&c", "", "", "", ""), kQsPending);
  EXPECT_TRUE(server.executed.empty());
  // One line per queued key: 12 and 13 both belong to the key queued twice, the third line to
  // "b&c".
  server.reply = "12\r\n13\r\nline\\tone";
  EXPECT_TRUE(cache.FetchPending());
  ASSERT_EQ(server.executed.size(), 1u);
  EXPECT_EQ(server.executed[0].first, &cache);
  // Values are escaped for one line; "&" too, so no value can add a pair to the query.
  EXPECT_EQ(server.Commands()[0],
            "QS client/qs.do?taskid={T}.1&bbqtype=1&bbq=202401--&bbhid=U1&btype=0&option="
            "&params=a\\t202401--\\tx\\td\\tU1\\r\\na\\t202401--\\tx\\td\\tU1\\r\\n"
            "b\\u26c\\t\\t\\t\\t");
  // The first of two reply lines of one key holds; lines are unescaped.
  EXPECT_EQ(cache.GetValue("a", "202401--", "x", "d", "U1"), "12");
  EXPECT_EQ(cache.GetValue("b&c", "", "", "", ""), "line\tone");
  EXPECT_FALSE(cache.FetchPending());  // nothing pending any more
  EXPECT_EQ(server.executed.size(), 1u);
}

TEST_F(QsCacheTest, OutsideCollectingAMissingKeyIsFetchedAtOnce) {
  cache.SetCollecting(false);
  server.reply = "7";
  EXPECT_EQ(cache.GetValue("a", "b", "c", "d", "e"), "7");
  server.reply = "";
  EXPECT_EQ(cache.GetValue("f", "b", "c", "d", "e"), "");  // an empty line is a value too
  // Answered from the cache: the two requests counted below are one for "a" and one for "f".
  EXPECT_EQ(cache.GetValue("f", "b", "c", "d", "e"), "");
  EXPECT_EQ(server.executed.size(), 2u);
}

TEST_F(QsCacheTest, AChangedContextOrClearForgetsTheValues) {
  cache.SetCollecting(false);
  server.reply = "1";
  cache.GetValue("a", "b", "c", "d", "e");
  cache.SetContext("{T}.1", "1", "202401--", "U1", "0");  // same context: kept
  EXPECT_EQ(cache.GetValue("a", "b", "c", "d", "e"), "1");
  cache.SetContext("{T}.1", "1", "202402--", "U1", "0");
  // The new period also turned collecting back on, so the lookup below queues its key instead of
  // asking the server.
  EXPECT_TRUE(cache.Collecting());
  EXPECT_EQ(cache.GetValue("a", "b", "c", "d", "e"), kQsPending);
  cache.Clear();
  EXPECT_EQ(cache.PendingCount(), 0);
}

TEST_F(QsCacheTest, AFailedRequestGivesEmptyValuesAndShowsItsMessageOnce) {
  struct Case {
    std::string raise, reply;
    // A raised failure shows one message for both queued keys; an EXCEPTION reply shows none.
    size_t shown;
  } cases[] = {{"连接失败", "", 1}, {"", "EXCEPTION 服务器错误", 0}};
  for (const Case& c : cases) {
    TQsCache fresh(&server);
    shown.clear();
    server.failure = c.raise;
    server.reply = c.reply;
    fresh.GetValue("a", "", "", "", "");
    fresh.GetValue("b", "", "", "", "");
    // True although the request failed: the result tells that keys were pending, not that values
    // arrived.
    EXPECT_TRUE(fresh.FetchPending());
    EXPECT_EQ(shown.size(), c.shown) << c.raise << c.reply;
    if (c.shown) {
      EXPECT_EQ(shown[0], "连接失败");
    }
    EXPECT_EQ(fresh.GetValue("a", "", "", "", ""), "");
    EXPECT_EQ(fresh.PendingCount(), 0);
  }
}

TEST_F(QsCacheTest, WithoutRequesterPendingKeysGetEmptyValues) {
  TQsCache alone;
  alone.GetValue("a", "", "", "", "");
  EXPECT_TRUE(alone.FetchPending());
  EXPECT_EQ(alone.GetValue("a", "", "", "", ""), "");
}

}  // namespace
}  // namespace tw::model
