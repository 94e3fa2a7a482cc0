// Skin files as strangers ask them, over HTTP and HTTPS, on both roads a request may take (the
// first ask of a file goes to an answering thread, which reads it; the next is answered from the
// copy by the event loop): a reply holds only bytes of the file, whatever the range asked; an
// empty file is answered; a file rewritten in place is served as it is now; first readers at
// once share one read, and a copy is held within its bound and let go with its file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/report-server/raw_connection.h"
#include "apps/report-server/report_server_fixture.h"
#include "server/http/test_certificate.h"
#include "file_identity.h"
#include "shared_files.h"

namespace report_server::testing {
namespace {

// A reply taken apart.
struct Reply {
  std::string status, head, body;
  std::string Header(const std::string& name) const {
    const size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "(none)";
    const size_t from = at + name.size() + 4;
    return head.substr(from, head.find("\r\n", from) - from);
  }
};

Reply Parse(const std::string& bytes) {
  Reply reply;
  const size_t end = bytes.find("\r\n\r\n");
  if (bytes.size() < 12 || end == std::string::npos) return reply;
  reply.status = bytes.substr(9, 3);
  reply.head = bytes.substr(0, end + 2);
  reply.body = bytes.substr(end + 4);
  return reply;
}

class SkinFilesTest : public ReportServerTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The server with its skins kept within these bytes.
  void StartKeeping(size_t skinBytes) {
    std::vector<std::string> arguments{"--test-switches", "--skin-bytes", std::to_string(skinBytes)};
    if (GetParam()) {
      const std::string cert = root() + "/cert.pem", key = root() + "/key.pem";
      tw::server::testing::WriteSelfSignedCertificate(cert, key);
      arguments.insert(arguments.end(), {"--cert", cert, "--key", key});
      context_.reset(SSL_CTX_new(TLS_client_method()));
    }
    Start({arguments});
  }
  void SetUp() override { ReportServerTest::SetUp(); }
  std::unique_ptr<RawConnection> Connect(const std::string& from = "127.0.0.1") const {
    return std::make_unique<RawConnection>(server->port(), from, context_.get());
  }
  // The reply to a GET of the path with these header lines ("Range: bytes=0-3\r\n").
  static Reply Ask(RawConnection& on, const std::string& path, const std::string& lines = {}) {
    if (!on.Send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + lines + "\r\n")) return {};
    return Parse(on.ReadReply());
  }
  std::string SkinPath(const std::string& name) const { return serverRoot() + "/skins/blue/" + name; }

  struct FreeContext {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
  };
  std::unique_ptr<SSL_CTX, FreeContext> context_;
};

// Each range asked of an 11-byte file (or an empty one), twice on one connection: by the thread
// that reads the file, then from the copy by the loop. Past the end means to the end; a range
// that starts past it cannot be met; several ranges get the whole file once.
TEST_P(SkinFilesTest, EveryRangeIsAnsweredWithBytesOfTheFileOnly) {
  StartKeeping(SharedFiles::kKeptBytes);
  const std::string text = "hello world";
  const struct {
    const char* range;
    std::string file, status, contentRange, body;
  } cases[] = {
      {"bytes=0-4000", text, "206", "bytes 0-10/11", text},
      {"bytes=0-200000000", text, "206", "bytes 0-10/11", text},
      // A number past 64 bits means to the end; another unit, a range backwards, or a space
      // inside the unit are not ranges the server reads: the whole file.
      {"bytes=3-99999999999999999999999", text, "206", "bytes 3-10/11", "lo world"},
      {"items=0-3", text, "200", "(none)", text},
      {"bytes=4-2", text, "200", "(none)", text},
      {"bytes= 0-3", text, "206", "bytes 0-3/11", "hell"},
      {"bytes =0-3", text, "200", "(none)", text},
      {"bytes=z", text, "200", "(none)", text},
      {"bytes=3-5", text, "206", "bytes 3-5/11", "lo "},
      {"bytes=-4", text, "206", "bytes 7-10/11", "orld"},
      {"bytes=-4000", text, "206", "bytes 0-10/11", text},
      {"bytes=10-", text, "206", "bytes 10-10/11", "d"},
      {"bytes=11-", text, "416", "bytes */11", ""},
      {"bytes=200000000-", text, "416", "bytes */11", ""},
      {"bytes=20-30, 40-50", text, "416", "bytes */11", ""},
      {"bytes=0-1,3-4", text, "200", "(none)", text},
      {"bytes=0-10,0-10,0-10", text, "200", "(none)", text},
      {"bytes=-0, 0-3", text, "200", "(none)", text},
      {"bytes=0-", "", "416", "bytes */0", ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    const std::string name = "range" + std::to_string(n++) + ".txt";
    WriteLocal("server/skins/blue/" + name, c.file);
    auto on = Connect();
    ASSERT_TRUE(on->ok());
    for (const char* road : {"read by a thread", "from the copy"}) {
      SCOPED_TRACE(road);
      const Reply reply = Ask(*on, "/skins/blue/" + name, std::string("Range: ") + c.range + "\r\n");
      EXPECT_EQ(reply.status, c.status);
      EXPECT_EQ(reply.Header("Content-Range"), c.contentRange);
      EXPECT_EQ(reply.Header("Content-Length"), std::to_string(c.body.size()));
      EXPECT_EQ(reply.body, c.body);
    }
  }
  // The server is still there, and answers on.
  auto on = Connect();
  EXPECT_EQ(Ask(*on, "/client/needrelogin.jsp").body, "need");
}

// 780 overlapping ranges of a file of a megabyte: the file once, on both roads.
TEST_P(SkinFilesTest, ManyOverlappingRangesGetTheWholeFileOnce) {
  StartKeeping(SharedFiles::kKeptBytes);
  std::string skin;
  for (int i = 0; skin.size() < (1u << 20); ++i) skin += std::to_string(i) + ",";
  skin.resize(1u << 20);
  WriteLocal("server/skins/blue/large.bmp", skin);
  std::string ranges = "Range: bytes=0-999999";
  for (int i = 1; i < 780; ++i) ranges += ",0-999999";
  auto on = Connect();
  ASSERT_TRUE(on->ok());
  for (int road = 0; road < 2; ++road) {
    SCOPED_TRACE(road);
    const Reply reply = Ask(*on, "/skins/blue/large.bmp", ranges + "\r\n");
    EXPECT_EQ(reply.status, "200");
    EXPECT_EQ(reply.Header("Content-Length"), std::to_string(skin.size()));
    EXPECT_TRUE(reply.body == skin) << reply.body.size() << " bytes";
  }
}

// An empty file is answered with a stated empty body, and the connection goes on.
TEST_P(SkinFilesTest, AnEmptyFileIsAnsweredAtOnce) {
  StartKeeping(SharedFiles::kKeptBytes);
  WriteLocal("server/skins/blue/empty.css", "");
  auto on = Connect();
  ASSERT_TRUE(on->ok());
  for (int road = 0; road < 2; ++road) {
    SCOPED_TRACE(road);
    const Reply reply = Ask(*on, "/skins/blue/empty.css");
    EXPECT_EQ(reply.status, "200");
    EXPECT_EQ(reply.Header("Content-Length"), "0");
    EXPECT_EQ(reply.body, "");
  }
  EXPECT_EQ(Ask(*on, "/client/needrelogin.jsp").body, "need");
}

// Rewritten in place with the same size, its modification time set back (as an unpacking
// tool, or a copy that keeps times, does): the new bytes are served.
TEST_P(SkinFilesTest, AFileRewrittenInPlaceIsServedAsItIsNow) {
  StartKeeping(SharedFiles::kKeptBytes);
  const std::string path = SkinPath("main.cfg");
  WriteLocal("server/skins/blue/main.cfg", std::string(4000, 'a'));
  auto on = Connect();
  ASSERT_TRUE(on->ok());
  ASSERT_EQ(Ask(*on, "/skins/blue/main.cfg").body, std::string(4000, 'a'));
  ASSERT_EQ(Ask(*on, "/skins/blue/main.cfg").body, std::string(4000, 'a'));
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  // Written again until the change time moves on (it may stay within the clock's tick).
  struct stat after {};
  do {
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    const std::string fresh(4000, 'b');
    ASSERT_EQ(write(fd, fresh.data(), fresh.size()), static_cast<ssize_t>(fresh.size()));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(futimens(fd, times), 0);
    close(fd);
    ASSERT_EQ(stat(path.c_str(), &after), 0);
  } while (after.st_ctim.tv_sec == before.st_ctim.tv_sec && after.st_ctim.tv_nsec == before.st_ctim.tv_nsec);
  ASSERT_EQ(after.st_ino, before.st_ino);
  ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  for (int road = 0; road < 2; ++road) EXPECT_EQ(Ask(*on, "/skins/blue/main.cfg").body, std::string(4000, 'b')) << road;
}

// Eight strangers at once ask a file within the bound, then one larger than it: the first is
// read once for them all, the second sent from the disk as it goes out, never held whole. A
// copy is let go once its file is gone.
TEST_P(SkinFilesTest, FirstReadersShareOneReadAndALargerFileGoesFromTheDisk) {
  if (!kMemoryFiguresHold) GTEST_SKIP() << "memory figures do not hold under the address checker";
  constexpr size_t kMiB = 1u << 20, kLarge = 32 * kMiB, kKept = 24 * kMiB, kMiddle = 16 * kMiB;
  StartKeeping(kKept);
  auto pattern = [](size_t size, char first) {
    std::string bytes(size, 'x');
    for (size_t i = 0; i < bytes.size(); i += 4096) bytes[i] = static_cast<char>(first + i / 4096 % 26);
    return bytes;
  };
  const std::string middle = pattern(kMiddle, 'A'), large = pattern(kLarge, 'a');
  WriteLocal("server/skins/blue/middle.bmp", middle);
  WriteLocal("server/skins/blue/large.bmp", large);
  ASSERT_EQ(Ask(*Connect(), "/client/needrelogin.jsp").body, "need");
  const long baseline = ServerKiB("VmRSS");
  ASSERT_GT(baseline, 0);
  // The most the server was resident above the baseline while eight strangers took the file.
  auto eightAtOnce = [&](const std::string& name, const std::string& bytes) -> long {
    const long peakBefore = ServerKiB("VmHWM");
    std::vector<std::unique_ptr<RawConnection>> strangers;
    for (int i = 0; i < 8; ++i) {
      strangers.push_back(Connect("127.0.0." + std::to_string(2 + i)));
      if (!strangers.back()->ok()) return -1;
    }
    for (auto& c : strangers)
      if (!c->Send("GET /skins/blue/" + name + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")) return -1;
    std::vector<Reply> replies(strangers.size());
    std::vector<std::thread> readers;
    for (size_t i = 0; i < strangers.size(); ++i)
      readers.emplace_back([&, i] { replies[i] = Parse(strangers[i]->ReadReply()); });
    for (std::thread& t : readers) t.join();
    for (const Reply& reply : replies) EXPECT_TRUE(reply.status == "200" && reply.body == bytes) << name << " " << reply.status;
    return ServerKiB("VmHWM") - std::max(peakBefore, baseline);
  };
  // One copy read, however many asked: far below two.
  EXPECT_LT(eightAtOnce("middle.bmp", middle), static_cast<long>(2 * kMiddle / 1024));
  EXPECT_GT(ServerKiB("VmRSS") - baseline, static_cast<long>(kMiddle / 2 / 1024)) << "kept within the bound";
  // Larger than the bound: never a copy of it, and nothing of it held after.
  EXPECT_LT(eightAtOnce("large.bmp", large), static_cast<long>(kLarge / 2 / 1024));
  for (const char* range : {"bytes=1000-", "bytes=-5000", "bytes=30000000-30000099"}) {
    const Reply part = Ask(*Connect(), "/skins/blue/large.bmp", std::string("Range: ") + range + "\r\n");
    EXPECT_EQ(part.status, "206") << range;
    const std::string content = part.Header("Content-Range");
    const size_t first = std::stoull(content.substr(6)), last = std::stoull(content.substr(content.find('-') + 1));
    EXPECT_TRUE(part.body == large.substr(first, last - first + 1)) << range;
  }
  // Gone: its copy is let go.
  std::filesystem::remove(SkinPath("middle.bmp"));
  EXPECT_EQ(Ask(*Connect(), "/skins/blue/middle.bmp").status, "404");
  EXPECT_LT(ServerKiB("VmRSS") - baseline, static_cast<long>(kMiddle / 2 / 1024));
}

// A file larger than the bound cut short on the disk while its reply goes out: the connection
// ends, and nothing but the file's own bytes came before.
TEST_P(SkinFilesTest, AFileCutShortAsItIsSentEndsItsReply) {
  constexpr size_t kSize = 8u << 20;
  StartKeeping(1u << 20);
  const std::string bytes(kSize, 'c');
  WriteLocal("server/skins/blue/cut.bmp", bytes);
  auto on = Connect();
  ASSERT_TRUE(on->Send("GET /skins/blue/cut.bmp HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  // The reply's head and its first bytes; the rest waits for this reader.
  const std::string start = on->Read(64u << 10);
  ASSERT_NE(start.find("\r\n\r\n"), std::string::npos);
  std::filesystem::resize_file(SkinPath("cut.bmp"), 100u << 10);
  const std::string reply = start + on->Read(kSize * 2);
  const Reply parsed = Parse(reply);
  EXPECT_EQ(parsed.Header("Content-Length"), std::to_string(kSize));
  EXPECT_LT(parsed.body.size(), kSize);
  EXPECT_EQ(parsed.body.find_first_not_of('c'), std::string::npos);
  // The server answers on.
  EXPECT_EQ(Ask(*Connect(), "/client/needrelogin.jsp").body, "need");
}

// A skin updated as people update them, written beside and renamed over, again and again while
// a client asks it on a kept connection: every reply is one version whole, none missing.
TEST_P(SkinFilesTest, AFilePutInPlaceOfAnotherIsServedOldOrNewNeverMissing) {
  StartKeeping(SharedFiles::kKeptBytes);
  constexpr size_t kSize = 20000;
  WriteLocal("server/skins/blue/swap.css", std::string(kSize, 'a'));
  std::atomic<bool> done{false};
  std::thread updater([&] {
    for (int i = 0; i < 3000 && !done; ++i) {
      const std::string beside = SkinPath("swap.css.new");
      const int fd = open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const std::string bytes(kSize, static_cast<char>('a' + i % 26));
      if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) break;
      close(fd);
      std::filesystem::rename(beside, SkinPath("swap.css"));
    }
  });
  int missing = 0, mixed = 0, asked = 0;
  // Within what one kept connection carries.
  for (auto on = Connect(); asked < 1500 && on->ok(); ++asked) {
    if (asked % 500 == 499) on = Connect();
    const Reply reply = Ask(*on, "/skins/blue/swap.css");
    if (reply.status != "200") ++missing;
    else if (reply.body.size() != kSize || reply.body.find_first_not_of(reply.body[0]) != std::string::npos) ++mixed;
  }
  done = true;
  updater.join();
  EXPECT_EQ(asked, 1500);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(mixed, 0);
}

// Rewritten in place at the same size while clients ask it: once the writes end, every reply is
// the version there now, never a copy read while the writes were landing.
TEST_P(SkinFilesTest, AFileWrittenInPlaceWhileReadIsNeverHeldMixed) {
  StartKeeping(SharedFiles::kKeptBytes);
  constexpr size_t kSize = 4u << 20, kChunk = 64u << 10;
  const std::string path = SkinPath("big.bmp");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const char was = static_cast<char>('a' + round), now = static_cast<char>('b' + round);
    WriteLocal("server/skins/blue/big.bmp", std::string(kSize, was));
    ASSERT_EQ(Ask(*Connect(), "/skins/blue/big.bmp").body.size(), kSize);
    std::atomic<bool> writing{true};
    std::thread writer([&] {
      const int fd = open(path.c_str(), O_WRONLY);
      const std::string chunk(kChunk, now);
      for (size_t at = 0; fd >= 0 && at < kSize; at += kChunk) {
        if (pwrite(fd, chunk.data(), chunk.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(chunk.size())) break;
        usleep(300);
      }
      if (fd >= 0) close(fd);
      writing = false;
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r)
      readers.emplace_back([&] {
        auto on = Connect();
        while (writing && on->ok()) {
          const Reply reply = Ask(*on, "/skins/blue/big.bmp");
          EXPECT_TRUE(reply.status == "200" || reply.status == "503") << reply.status;
        }
      });
    writer.join();
    for (std::thread& t : readers) t.join();
    for (int i = 0; i < 3; ++i) {
      const Reply reply = Ask(*Connect(), "/skins/blue/big.bmp");
      ASSERT_EQ(reply.status, "200");
      EXPECT_EQ(reply.body.find_first_not_of(now), std::string::npos) << "a copy of another version is held";
    }
  }
}

// A file larger than the bound written again in place while a slow client reads it: the
// reply carries the version it began with and ends there, never the other's bytes after it.
TEST_P(SkinFilesTest, AFileSentFromTheDiskNeverMixesTwoVersions) {
  constexpr size_t kSize = 8u << 20;
  StartKeeping(1u << 20);
  WriteLocal("server/skins/blue/slow.bmp", std::string(kSize, 'o'));
  // Settled, as a skin is long before it is asked.
  struct stat st {};
  do {
    usleep(10000);
    ASSERT_EQ(stat(SkinPath("slow.bmp").c_str(), &st), 0);
  } while (ChangedLately(IdentityOf(st)));
  auto on = Connect();
  ASSERT_TRUE(on->Send("GET /skins/blue/slow.bmp HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  const std::string start = on->Read(64u << 10);
  ASSERT_NE(start.find("\r\n\r\n"), std::string::npos);
  {
    const int fd = open(SkinPath("slow.bmp").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string fresh(kSize, 'n');
    ASSERT_EQ(pwrite(fd, fresh.data(), fresh.size(), 0), static_cast<ssize_t>(fresh.size()));
    close(fd);
  }
  const Reply parsed = Parse(start + on->Read(kSize * 2));
  EXPECT_EQ(parsed.Header("Content-Length"), std::to_string(kSize));
  EXPECT_EQ(parsed.body.find('n'), std::string::npos) << "the new version's bytes follow the old one's";
  EXPECT_LT(parsed.body.size(), kSize);
  EXPECT_EQ(Ask(*Connect(), "/client/needrelogin.jsp").body, "need");
}

INSTANTIATE_TEST_SUITE_P(Plain, SkinFilesTest, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(Tls, SkinFilesTest, ::testing::Values(true));

}  // namespace
}  // namespace report_server::testing
