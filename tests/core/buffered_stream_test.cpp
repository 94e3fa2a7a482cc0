/*
 * Checks a read-only stream that fetches its source in blocks and hands out characters, lines or
 * ranges from its buffer. The constructor takes the source, an ownership flag and the block size;
 * the tests choose small blocks so that reads cross their borders. Positions are those of the
 * caller, which differ from the source's own position whenever a block has been read ahead. Calls
 * that would write raise EBufferedStreamReader.
 */
#include "core/buffered_stream.h"

#include <gtest/gtest.h>

#include "core/stream_funcs.h"
#include "platform/vcl/string_stream.h"

namespace tw::core {
namespace {

// A source that counts its reads, to show the reader works in blocks.
class CountingStream : public vcl::TStringStream {
 public:
  using vcl::TStringStream::TStringStream;
  // Counts the calls that reach the source, including one that finds it at its end.
  int Read(void* buffer, int count) override {
    ++reads;
    return vcl::TStringStream::Read(buffer, count);
  }
  int reads = 0;
};

TEST(BufferedStreamReader, LinesWithAndWithoutTheBreak) {
  // This source is on the heap and is handed over with true; the sources on the stack go with
  // false, since a reader that freed them would destroy them twice.
  auto* src = new vcl::TStringStream("a\r\nb");
  TBufferedStreamReader r(src, true, 4);
  std::string line;
  EXPECT_EQ(r.ReadLine(&line, true), 1);
  EXPECT_EQ(line, "a");
  EXPECT_EQ(r.ReadLine(&line, true), 1);
  EXPECT_EQ(line, "b");
  // The end answers -1, because 0 is the length of an empty line, as the last check here shows. A
  // loop over lines must stop at -1, not at 0.
  EXPECT_EQ(r.ReadLine(&line, true), -1);
  r.SetPosition(0);
  EXPECT_EQ(r.ReadLine(&line, false), 3);
  EXPECT_EQ(line, "a\r\n");
  vcl::TStringStream empty("\r\n");
  TBufferedStreamReader e(&empty, false, 16);
  EXPECT_EQ(e.ReadLine(&line, true), 0);
}

// With "\n" as the break, a "\r" before it belongs to the line, hence length 2. The 5000
// characters span many blocks of 64 and must still come back as one line.
TEST(BufferedStreamReader, LoneLfBreakKeepsCrAndLongLinesStayWhole) {
  vcl::TStringStream src("x\r\n" + std::string(5000, 'q') + "\n");
  TBufferedStreamReader r(&src, false, 64);
  r.SetLineBreak("\n");
  std::string line;
  EXPECT_EQ(r.ReadLine(&line, true), 2);
  EXPECT_EQ(line, "x\r");
  EXPECT_EQ(r.ReadLine(&line, true), 5000);
  EXPECT_THROW(r.SetLineBreak(""), EBufferedStreamReader);
}

TEST(BufferedStreamReader, ReadsAcrossRefillsInBlocks) {
  std::string data;
  // The period of 251 does not divide into blocks of 100, so a block that is repeated or out of
  // place changes the data.
  for (int i = 0; i < 1000; ++i) data += static_cast<char>(i % 251);
  CountingStream src(data);
  TBufferedStreamReader r(&src, false, 100);
  std::string got(1500, '\0');
  EXPECT_EQ(r.Read(got.data(), 1500), 1000);
  got.resize(1000);
  EXPECT_EQ(got, data);
  EXPECT_EQ(src.reads, 11);  // ten full blocks and the empty one that marks the end
  EXPECT_EQ(r.GetChar(), -1);
  // The reader stands at the end here, yet the whole text comes back: ReadAllText does not start
  // from the current position.
  EXPECT_EQ(r.ReadAllText(), data);
}

TEST(BufferedStreamReader, PositionIsLogicalAndKeepsTheBuffer) {
  CountingStream src("0123456789abcdef");
  TBufferedStreamReader r(&src, false, 8);
  EXPECT_EQ(r.GetChar(), '0');
  EXPECT_EQ(r.GetChar(), '1');
  EXPECT_EQ(r.Position(), 2);  // not the source's 8
  EXPECT_EQ(src.Position(), 8);
  int reads = src.reads;
  EXPECT_EQ(r.GetChar(), '2');
  EXPECT_EQ(src.reads, reads);  // the position query kept the buffer
  r.Seek(2, vcl::TSeekOrigin::soCurrent);  // from the logical position 3
  EXPECT_EQ(r.GetChar(), '5');
  // This lands on offset 15, the last byte, so the request for five characters gives just one.
  r.Seek(-1, vcl::TSeekOrigin::soEnd);
  EXPECT_EQ(r.ReadChars(5), "f");
  EXPECT_EQ(r.Size(), 16);
}

TEST(BufferedStreamReader, LineReadersRunOverIt) {
  vcl::TStringStream src("one\r\ntwo\nthree");
  TBufferedStreamReader r(&src, false, 61440);
  EXPECT_EQ(readLine(r), "one");
  EXPECT_EQ(readLine(r), "two");
  // "one" with its two-byte break and "two" with its single byte make 5 + 4 = 9; the position
  // counts the breaks but not what was read ahead.
  EXPECT_EQ(r.Position(), 9);
  EXPECT_EQ(readLine(r), "three");
  EXPECT_EQ(r.Position(), r.Size());
}

TEST(BufferedStreamReader, WritingIsRefused) {
  vcl::TStringStream src("x");
  TBufferedStreamReader r(&src, false, 8);
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{
           {[&] { r.Write("a", 1); }, "Write: illegal operation on a buffered reader"},
           {[&] { r.SetSize(0); }, "SetSize: illegal operation on a buffered reader"},
           {[&] { r.WriteString("a"); }, "WriteString: illegal operation on a buffered reader"},
           {[&] { r.PutChar('a'); }, "PutChar: illegal operation on a buffered reader"},
           {[&] { r.PutLine("a"); }, "PutLine: illegal operation on a buffered reader"},
           {[&] { r.Flush(); }, "Flush: illegal operation on a buffered reader"},
           {[&] { r.FlushBuffer(); }, "FlushBuffer: illegal operation on a buffered reader"}}) {
    try {
      c.call();
      // A call that returns is recorded as a failure without ending the test, so the remaining
      // cases still run.
      ADD_FAILURE() << c.message;
    } catch (const EBufferedStreamReader& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  try {
    TBufferedStreamReader none(nullptr, true, 8);
    FAIL();
  } catch (const EBufferedStreamReader& e) {
    EXPECT_STREQ(e.what(), "TBufferedStreamReader.Create: need a valid TFileStream");
  }
}

}  // namespace
}  // namespace tw::core
