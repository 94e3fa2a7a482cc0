// A reply's bytes as they wait to go out: its small parts leave in one send, and a long stretch
// of shared bytes is sent from where it is held, never copied.
#include "reply_bytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace report_server {
namespace {

// The sizes of the sends that take the whole reply, each of at most most bytes.
std::string Sends(ReplyBytes& reply, size_t most = 1u << 30) {
  std::string sizes;
  while (!reply.Empty()) {
    const auto [data, size] = reply.Next(most);
    sizes += (sizes.empty() ? "" : " ") + std::to_string(size);
    reply.Sent(size);
  }
  return sizes;
}

TEST(ReplyBytesTest, SmallPartsLeaveTogetherAndALongSharedStretchByItself) {
  const std::string head(100, 'h');
  const struct {
    size_t shared;
    const char* sends;
    size_t owned;
  } cases[] = {
      {272, "372", 372},                       // a skin's head and body in one send
      {16u << 10, "16484", 100 + (16u << 10)},  // the longest copied
      {(16u << 10) + 1, "100 16385", 100},      // sent from the shared bytes
      {4u << 20, "100 4194304", 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shared);
    auto bytes = std::make_shared<const std::string>(c.shared, 'b');
    ReplyBytes reply;
    reply.Copy(head.data(), head.size());
    reply.Share(bytes, bytes->data(), bytes->size());
    EXPECT_EQ(reply.Owned(), c.owned);
    const auto [data, size] = reply.Next(1u << 30);
    EXPECT_EQ(std::string(data, size).substr(0, head.size()), head);
    EXPECT_EQ(Sends(reply), c.sends);
    EXPECT_EQ(reply.Owned(), 0u);
  }
}

TEST(ReplyBytesTest, CopiesJoinUpToALimitAndEachByteLeavesOnceInOrder) {
  ReplyBytes reply;
  std::string all;
  for (int i = 0; i < 40; ++i) {
    const std::string part(3000, static_cast<char>('a' + i % 26));
    reply.Copy(part.data(), part.size());
    all += part;
  }
  EXPECT_EQ(reply.Owned(), all.size());
  std::string sent;
  std::string sizes;
  while (!reply.Empty()) {
    const auto [data, size] = reply.Next(50000);
    sent.append(data, size);
    sizes += (sizes.empty() ? "" : " ") + std::to_string(size);
    reply.Sent(size);
  }
  EXPECT_EQ(sent, all);
  // 21 parts make 63,000 bytes, the most joined below 64 KiB; each send at most 50,000.
  EXPECT_EQ(sizes, "50000 13000 50000 7000");
}

}  // namespace
}  // namespace report_server
