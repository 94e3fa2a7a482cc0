/*
 * Feeds in-memory streams through the line, section, delimiter, NUL-terminated and copy helpers
 * and checks the text returned and the message raised at the end. A stream keeps its position
 * between calls, so successive reads continue where the last one stopped and their order matters.
 * Single-line and section readers raise different end messages, which are compared through one
 * helper.
 */
#include "core/stream_funcs.h"

#include <gtest/gtest.h>

#include "core/exception.h"
#include "platform/vcl/errors.h"
#include "platform/vcl/string_stream.h"

namespace tw::core {
namespace {

using namespace std::string_literals;

// Turns a raised exception into its text so that a test can compare messages; a call that raises
// nothing yields a marker text and fails the comparison instead of passing unnoticed.
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nothing raised)";
}

TEST(StreamFuncs, ReadLineDropsCrAndEndsAtLfOrNul) {
  vcl::TStringStream s("a\r\nb");
  bool ended = true;
  EXPECT_EQ(StreamReadLineEof(s, &ended), "a");
  EXPECT_FALSE(ended);
  EXPECT_EQ(StreamReadLineEof(s, &ended), "b");
  EXPECT_TRUE(ended);
  EXPECT_EQ(MessageOf([&] { readLine(s); }), "Eof!");

  struct Case {
    std::string in;
    std::vector<std::string> lines;
  };
  // A NUL ends a line just as LF does, and the s suffix keeps it inside the literal. A CR is
  // dropped even in the middle of a line, so a, CR, b reads as ab.
  for (const Case& c : {Case{"x\ny\n", {"x", "y"}}, Case{"x\0y"s, {"x", "y"}},
                        Case{"\r\n\n", {"", ""}}, Case{"a\rb\n", {"ab"}}}) {
    vcl::TStringStream in(c.in);
    std::vector<std::string> got;
    while (in.Position() < in.Size()) got.push_back(readLine(in));
    EXPECT_EQ(got, c.lines) << c.in;
  }
}

TEST(StreamFuncs, CrlfRuleKeepsLoneCr) {
  vcl::TStringStream s("a\rb\r\nc\r");
  EXPECT_EQ(StreamReadCrlfLine(s), "a\rb");
  EXPECT_EQ(StreamReadCrlfLine(s), "c");  // a CR as the last byte is dropped
  EXPECT_EQ(MessageOf([&] { StreamReadCrlfLine(s); }), "Eof!");
  vcl::TStringStream m("p\nq\r\nr");
  bool ended = false;
  // With true, the CRLF rule applies: the lone LF stays in the text and only CR LF splits it.
  EXPECT_EQ(StreamReadLineMode(m, true, &ended), "p\nq");
  EXPECT_FALSE(ended);
  EXPECT_EQ(StreamReadLineMode(m, true, &ended), "r");
  EXPECT_TRUE(ended);
}

TEST(StreamFuncs, SectionReadersOnCrLfAndLfFiles) {
  for (std::string eol : {"\r\n", "\n"}) {
    vcl::TStringStream s("x" + eol + "  y " + eol + "</body>" + eol + "after" + eol);
    // Lines are joined with CR LF whichever line end the source uses, and the end line is consumed
    // but not returned, so the next read gives the line after it.
    EXPECT_EQ(readLineUtil(s, "</body>", false), "x\r\n  y ");
    EXPECT_EQ(readLine(s), "after");
    vcl::TStringStream t("x" + eol + "  y " + eol + " </body>" + eol);
    // With true, lines are trimmed before they are compared and kept, so the indented end line
    // still matches.
    EXPECT_EQ(readLineUtil(t, "</body>", true), "x\r\ny");
    vcl::TStringStream only("</body>" + eol);
    EXPECT_EQ(readLineUtil(only, "</body>", false), "");
    vcl::TStringStream missing("x" + eol + "y" + eol);
    EXPECT_EQ(MessageOf([&] { readLineUtil(missing, "</body>", false); }), "Eof");
    vcl::TStringStream skip("a" + eol + "[end]" + eol + "b");
    skipLineUtil(skip, "[end]");
    EXPECT_EQ(readLine(skip), "b");
    vcl::TStringStream noEnd("a" + eol + "b");
    EXPECT_EQ(MessageOf([&] { skipLineUtil(noEnd, "[end]"); }), "Eof");
  }
  // A section reader that finds no byte at all never met its end text either: "Eof".
  vcl::TStringStream empty("");
  EXPECT_EQ(MessageOf([&] { skipLineUtil(empty, "x"); }), "Eof");
  vcl::TStringStream none("");
  EXPECT_EQ(MessageOf([&] { readLineUtil(none, "x", true); }), "Eof");
  vcl::TStringStream used("a\r\n");
  readLine(used);
  EXPECT_EQ(MessageOf([&] { readLineUtil(used, "x", false); }), "Eof");
  EXPECT_EQ(MessageOf([&] { readLine(used); }), "Eof!");  // a single line keeps its own message
  vcl::TStringStream lastLine("a\n</body>");  // the end line needs no line end
  EXPECT_EQ(readLineUtil(lastLine, "</body>", false), "a");
}

TEST(StreamFuncs, UntilAndNulTerminatedTexts) {
  vcl::TStringStream s("key::value::rest");
  EXPECT_EQ(StreamReadUntil(s, "::"), "key");
  EXPECT_EQ(StreamReadUntil(s, "::"), "value");
  EXPECT_EQ(MessageOf([&] { StreamReadUntil(s, "::"); }), "not find ::!");

  vcl::TStringStream out;
  // Four GBK bytes plus the closing NUL make 5.
  EXPECT_EQ(writeString(out, "名称"), 5);
  EXPECT_EQ(writeLine(out, "ab"), 4);
  EXPECT_EQ(writeFix(out, "abcdef", 3), 3);
  // The width is an upper limit without padding: a width of 10 writes just the 3 bytes there are,
  // and a width of 0 writes the whole text.
  EXPECT_EQ(writeFix(out, "xyz", 10), 3);
  EXPECT_EQ(writeFix(out, "12", 0), 2);
  EXPECT_EQ(out.DataString(), "名称\0ab\r\nabcxyz12"s);
  out.SetPosition(0);
  EXPECT_EQ(readString(out), "名称");
  EXPECT_EQ(readFix(out, 4), "ab\r\n");
  EXPECT_EQ(readFix(out, 0), "");
  EXPECT_THROW(readFix(out, 100), vcl::EReadError);
  vcl::TStringStream tail("abc");
  EXPECT_EQ(readString(tail), "abc");
  EXPECT_EQ(readString(tail), "");
}

TEST(StreamFuncs, CopyAllAndCount) {
  std::string data(100000, 'q');
  vcl::TStringStream src(data);
  src.SetPosition(10);
  vcl::TStringStream all;
  // Copying starts at the current position, so 100000 - 10 bytes arrive.
  EXPECT_EQ(StreamCopyAll(src, all), 99990);
  src.SetPosition(0);
  vcl::TStringStream part;
  EXPECT_EQ(StreamCopyCount(40000, src, part), 40000);
  EXPECT_EQ(StreamCopyCount(90000, src, part), 60000);  // stops at the source's end
  EXPECT_EQ(part.DataString(), data);
}

}  // namespace
}  // namespace tw::core
