// Cutting a file into parts and sending them to the loopback report server, which joins them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exception.h"
#include "core/fake_progress.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/string_map.h"
#include "platform/vcl/file_stream.h"
#include "platform/vcl/file_utils.h"
#include "platform/vcl/memory_stream.h"
#include "server/packages/split_package.h"
#include "server/rp_server.h"
#include "server/server_fixture.h"
#include "support/pair_forms.h"
#include "support/raised_message.h"

namespace tw::server {
namespace {

using testing::ServerTest;

// The letters repeat every 23 bytes, out of step with the part limit of 10: the parts of a 25-byte
// file start with 'a', 'k' and 'u', so parts joined in the wrong order do not compare equal.
std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 23);
  return s;
}

class SplitUploadTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    core::ForceDir("c:\\pk");
  }
  // The upload of one part as a job sends it: to client/uploadfile.do, the part as "fn".
  TPartUpload Sender(std::vector<std::string>* sent = nullptr) {
    // The returned function keeps the fixture and the list by pointer, so both must outlive the
    // transfer that calls it.
    return [this, sent](core::TStringMap& request, const std::string& part, std::string* status,
                        std::string* message) {
      // The part is added to a copy, so its bytes do not stay in the caller's request, whose
      // fields go on into the join query.
      core::TStringMap fields("\r\n", "=");
      fields.merge(request);
      // A join query brings no part and is sent without "fn".
      if (!part.empty()) fields.setValue("fn", part);
      // Each call is noted as act and index, for example "upload:1" or "query:2", which records
      // both the order and the repeats.
      if (sent) sent->push_back(request.getValueDef("act", "") + ":" + request.getValueDef("index", ""));
      std::string payload;
      client->RequestToText("client/uploadfile.do?act=" + request.getValueDef("act", ""), fields,
                            status, &payload, message);
    };
  }
};

using SplitUploadFormsTest = tw::testing::BothPairForms<SplitUploadTest>;
INSTANTIATE_TEST_SUITE_P(PairForms, SplitUploadFormsTest, tw::testing::kPairForms, tw::testing::PairFormName);

TEST_P(SplitUploadFormsTest, AFileIsCutIntoPartsOfTheLimit) {
  // 21 bytes make parts of 10, 10 and 1. 20 bytes make exactly two, with no empty third, and a
  // single byte still makes one.
  struct Case {
    size_t size;
    int64_t limit;
    int parts;
  } cases[] = {{21, 10, 3}, {20, 10, 2}, {1, 10, 1}, {30, 0, 1}};  // limit 0: the default
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string whole = Bytes(c.size);
    core::str2file(whole, "c:\\pk\\whole.NDT");
    // An empty guid makes the transfer create its own, 38 characters long: 32 digits, four dashes
    // and two braces.
    TFilePakagePorcess transfer("", c.limit, "c:\\pk\\whole.NDT", "c:\\parts");
    EXPECT_EQ(transfer.Package().Guid().size(), 38u);
    ASSERT_TRUE(transfer.Split(nullptr));
    ASSERT_EQ(transfer.Package().Total(), c.parts);
    std::string joined;
    for (int i = 0; i < c.parts; ++i) {
      vcl::TMemoryStream data;
      const TSplitPackageHead head = ReadPartFile(transfer.Package().PartFileName(i), &data);
      EXPECT_EQ(head.guid, transfer.Package().Guid());
      EXPECT_EQ(head.index, i);
      EXPECT_EQ(head.total, c.parts);
      EXPECT_EQ(head.totalSize, static_cast<int64_t>(c.size));
      // The length is passed explicitly, so the joined text takes exactly the bytes read from the
      // part.
      joined += std::string(static_cast<const char*>(data.Memory()), static_cast<size_t>(data.Size()));
    }
    EXPECT_EQ(joined, whole);
    const std::string first = core::file2str(transfer.Package().PartFileName(0));
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
    // value of size is left open.
    EXPECT_EQ(first.rfind("<head>\r\nguid=" + transfer.Package().Guid() + "\r\nindex=0\r\nsize=", 0), 0u);
    // The tail is 12 bytes: two line ends, the six characters of the mark and a last line end.
    EXPECT_EQ(first.substr(first.size() - 12), "\r\n\r\n<data>\r\n");
    transfer.Package().DeleteParts();
  }
  core::Ref<core::testing::FakeProgress> progress(new core::testing::FakeProgress);
  // A missing file makes Split answer false and name the path on the progress; it does not raise.
  TFilePakagePorcess missing("", 10, "c:\\pk\\none.NDT", "c:\\parts");
  EXPECT_FALSE(missing.Split(progress.get()));
  EXPECT_EQ(progress->states.back(), "文件:c:\\pk\\none.NDT不存在!");
}

// The list in sent holds the expected calls in order, written as Sender notes them.
struct UploadCase {
  const char* name;
  std::string switchFields;  // for client/uploadfile.do
  bool uploaded;             // UploadParts answers true
  std::vector<std::string> sent;
  std::string logged;        // the last log line
};

// The join query keeps the last part's fields, its index among them.
TEST_P(SplitUploadFormsTest, PartsGoUpAndTheServerJoinsThem) {
  const std::string whole = Bytes(25);
  core::str2file(whole, "c:\\pk\\whole.NDT");
  // The 25 bytes make parts 0, 1 and 2. A lost part 1 is repeated before part 2 goes up. The join
  // that never ends is asked three times, the limit set in MaxJoinWaits below, while a failed or
  // unknown status ends the asking after one query.
  const UploadCase cases[] = {
      {"all parts", "", true, {"upload:0", "upload:1", "upload:2", "query:2"}, "合并完成"},
      {"a lost part is sent again", "lose=1", true,
       {"upload:0", "upload:1", "upload:1", "upload:2", "query:2"}, "合并完成"},
      {"a join that fails", "join=EXCEPTION", false, {"upload:0", "upload:1", "upload:2", "query:2"},
       "合并被终止"},
      {"a join that never ends", "join=PROCESSING", false,
       {"upload:0", "upload:1", "upload:2", "query:2", "query:2", "query:2"}, "服务器合并拆分包超时!"},
      {"an unknown join status", "join=WHATEVER", false, {"upload:0", "upload:1", "upload:2", "query:2"},
       "服务器合并拆分包的状态不明:WHATEVER"},
  };
  LoginU1();
  for (const UploadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the case before left on the server, such as its lost part or join status.
    server->SetSwitch("client/uploadfile.do", "clear=1");
    if (!c.switchFields.empty()) server->SetSwitch("client/uploadfile.do", c.switchFields);
    TFilePakagePorcess transfer("", 10, "c:\\pk\\whole.NDT", "c:\\parts");
    transfer.MaxJoinWaits = 3;
    transfer.PollPauseMs = 1;
    // The parts must be on disk before UploadParts, which sends them from there.
    ASSERT_TRUE(transfer.Split(nullptr));
    std::vector<std::string> sent;
    transfer.OnUploadPart = Sender(&sent);
    core::Ref<core::testing::FakeProgress> progress(new core::testing::FakeProgress);
    EXPECT_EQ(transfer.UploadParts(progress.get()), c.uploaded);
    EXPECT_EQ(sent, c.sent);
    ASSERT_FALSE(progress->logs.empty());
    EXPECT_EQ(progress->logs.back(), c.logged);
    const std::string joined = "server/uploads/" + transfer.Package().Guid() + ".pkg";
    if (c.uploaded) {
      EXPECT_EQ(ReadLocal(joined), whole);
    } else {
      EXPECT_TRUE(vcl::FileExists(transfer.Package().PartFileName(2)));  // the parts stay
    }
  }
}

TEST_P(SplitUploadFormsTest, FailuresBeforeTheServerAnswerFalseAndACancelRaises) {
  core::str2file(Bytes(25), "c:\\pk\\whole.NDT");
  LoginU1();
  {
    // The same transfer is tried twice: first with no upload function set, then with one but
    // without the file of part 1. Both tries answer false and log the reason.
    TFilePakagePorcess transfer("", 10, "c:\\pk\\whole.NDT", "c:\\parts");
    ASSERT_TRUE(transfer.Split(nullptr));
    core::Ref<core::testing::FakeProgress> progress(new core::testing::FakeProgress);
    EXPECT_FALSE(transfer.UploadParts(progress.get()));
    EXPECT_EQ(progress->logs.back(), "无法上传文件,没有定义上传url");
    vcl::DeleteFile(transfer.Package().PartFileName(1));
    transfer.OnUploadPart = Sender();
    EXPECT_FALSE(transfer.UploadParts(progress.get()));
    EXPECT_EQ(progress->logs.back(), "包文件:" + transfer.Package().PartFileName(1) + "不存在");
  }
  {
    // A cancelled join raises, unlike a failed one, which answers false. The caller can so tell
    // the user's choice from an error.
    server->SetSwitch("client/uploadfile.do", "join=CANCEL");
    TFilePakagePorcess transfer("", 10, "c:\\pk\\whole.NDT", "c:\\parts");
    ASSERT_TRUE(transfer.Split(nullptr));
    transfer.OnUploadPart = Sender();
    EXPECT_EQ(tw::testing::RaisedMessage([&] { transfer.UploadParts(nullptr); }), "cancel");
  }
  {
    // Removes the cancel switch, which would otherwise stay set on the server.
    server->SetSwitch("client/uploadfile.do", "clear=1");
    // The slash in this guid must make Split raise. Only the fact that something is raised is
    // checked, not its wording.
    TFilePakagePorcess transfer("{BAD/GUID}", 10, "c:\\pk\\whole.NDT", "c:\\parts2");
    EXPECT_NE(tw::testing::RaisedMessage([&] { transfer.Split(nullptr); }), "");
  }
}

}  // namespace
}  // namespace tw::server
