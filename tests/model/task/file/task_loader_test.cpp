/*
 * Drives the abstract task loader through a subclass that records each hook call as text, so a
 * whole load can be compared as a list of strings. A load first checks the head and obtains the
 * task object, then passes blocks to their hooks in file order, and ends with the loaded call.
 * Failures are checked by message and by the calls made before them. The later tests compare two
 * ways of reading the same bytes, on well-formed, edited, shortened and randomly damaged texts.
 */
#include "model/task/file/task_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/key_value.h"
#include "platform/text/gbk.h"
#include "platform/vcl/memory_stream.h"
#include "platform/vcl/object.h"
#include "platform/vcl/string_stream.h"
#include "support/raised_message.h"
#include "support/temp_root.h"

namespace tw::model {
namespace {

// Writes down every hook call as one text.
class RecordingLoader : public TAbstractTaskLoader {
 public:
  std::vector<std::string> Calls;
  // When false, MakeTask returns null, which the loader must report as a failure.
  bool GiveTask = true;
  // Only its address matters: the load has to return the very object MakeTask gave.
  vcl::TObject Task;

  vcl::TObject* Load(const std::string& text) {
    vcl::TMemoryStream stream;
    stream.Write(text.data(), static_cast<int>(text.size()));
    // Writing leaves the position at the end, so without the rewind the loader would find nothing
    // to read.
    stream.SetPosition(0);
    return LoadFromStream(stream);
  }

 protected:
  void OnCalcItem(const std::string& nm, const std::string& zz, const std::string& hz,
                  const std::string& md, const std::string& grp) override {
    Calls.push_back("item " + nm + "|" + zz + "|" + hz + "|" + md + "|" + grp);
  }
  void OnHead(const std::string& guid, const std::string& majorVersion,
              const std::string& minorVersion, const std::string& name,
              const std::string& caption, const std::string& headText) override {
    // Only the size of the head text is recorded, which keeps the expected strings short and still
    // shows where the text was cut.
    Calls.push_back("head " + guid + "|" + majorVersion + "|" + minorVersion + "|" + name + "|" +
                    caption + "|" + std::to_string(headText.size()));
  }
  void OnRelationTask(const std::string& guid, const std::string& majorVersion,
                      const std::string& alias, const std::string& caption,
                      const std::string& bbqtype) override {
    Calls.push_back("rel " + guid + "|" + majorVersion + "|" + alias + "|" + caption + "|" +
                    bbqtype);
  }
  void OnReport(const std::string& name, const std::string& type, const std::string& caption,
                const std::string& alias, const std::string& grp,
                const std::string& fn) override {
    Calls.push_back("report " + name + "|" + type + "|" + caption + "|" + alias + "|" + grp +
                    "|" + fn);
  }
  void OnOption(const std::string& optionText) override { Calls.push_back("option " + optionText); }
  void OnLoaded() override { Calls.push_back("loaded"); }
  void OnExtraBlock(const std::string& startLine, const std::string& body) override {
    Calls.push_back("extra " + startLine + "|" + body);
  }
  vcl::TObject* MakeTask() override { return GiveTask ? &Task : nullptr; }
};

// Every line gets a line break, the last one too, so texts built this way can be joined directly.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The smallest valid start of a task file. The ID line is compared by the loader: another last
// digit is refused in the head failure test. The caption is quoted so that its own equals sign
// stays in the value.
const std::string kHead = Lines({"<head>", "ID={8442AED7-6E28-45F1-92BD-803EA6CBD3E0}",
                                 "version=3.0", "valid=true", "bbqType=2", "guid=G1",
                                 "majorVersion=1", "minorVersion=5", "name=月报",
                                 "caption=\"A=B\"", "</head>"});

using tw::testing::RaisedMessage;

// Covers reading rules that are easy to lose: a stray line between two reports is skipped, a
// report start line may carry attributes, a second reports block is read like the first, and
// report names reach the hook in upper case.
TEST(TaskLoaderTest, EveryBlockReachesItsHookInFileOrder) {
  RecordingLoader loader;
  const std::string text =
      kHead +
      Lines({"", "<calcItem>", "nm=利润;zz=A1-B1;hz=N\\u01A1\\u20B1-;md=2;grp=财务",
             "nm=X;zz=1;hz=;md=;grp=", "</calcItem>", "", "<relationTask>",
             "guid=G2;alias=上年;majorVersion=1;caption=年报;bbqtype=0", "</relationTask>",
             "<option>", "DefaultDec=2", "useridLen=6", "</option>", "<reports>",
             "<report>", "name=xxb1", "type=xxb", "caption=信息表", "alias=", "grp=",
             "fn=_Reports\\xxb1.rpt", "</report>", "junk", "<report x=1>", "name=r2",
             "type=basic", "fn=_Reports\\r2.rpt", "</report>", "</reports>", "<zzz a=1>",
             "body 1", "", "body 2", "</zzz>", "<reports>", "<report>", "name=r3",
             "type=planar", "</report>", "</reports>"});
  EXPECT_EQ(loader.Load(text), &loader.Task);
  // The head text leaves out 19 bytes: 8 for the start line with its break, 9 for the end line
  // with its break, and 2 for the break after the last value. In the item, the escapes 01 and 20
  // take two hex digits each, so A1 and B1 remain text. The unknown block keeps its inner blank
  // line but not its last break.
  const std::vector<std::string> expected = {
      "head G1|1|5|月报|A=B|" + std::to_string(kHead.size() - 19),
      "item 利润|A1-B1|N\x01" "A1 B1-|2|财务",
      "item X|1|||",
      "rel G2|1|上年|年报|0",
      "option DefaultDec=2\r\nuseridLen=6",
      "report XXB1|xxb|信息表|||_Reports\\xxb1.rpt",
      "report R2|basic||||_Reports\\r2.rpt",
      "extra <zzz a=1>|body 1\r\n\r\nbody 2",
      "report R3|planar||||",
      "loaded"};
  EXPECT_EQ(loader.Calls, expected);
}

TEST(TaskLoaderTest, HeadFailuresAreWrappedAsABadTaskFormat) {
  // A wrong start line or ID raises the format message, and the wrapping around the head adds it
  // again, hence twice. Other errors keep their own text in front.
  const std::string twice = "\r\n非法任务格式！\r\n非法任务格式！";
  struct Case {
    std::string text, message;
  };
  const std::vector<Case> cases = {
      {"\r\n" + kHead, twice},
      {Lines({"<head >", "ID={8442AED7-6E28-45F1-92BD-803EA6CBD3E0}", "</head>"}), twice},
      {Lines({"<head>", "ID={8442AED7-6E28-45F1-92BD-803EA6CBD3E1}", "</head>"}), twice},
      {Lines({"<head>", "ID={8442AED7-6E28-45F1-92BD-803EA6CBD3E0}"}), "Eof\r\n非法任务格式！"},
      {"", "Eof!\r\n非法任务格式！"},
  };
  for (const Case& c : cases) {
    RecordingLoader loader;
    EXPECT_EQ(RaisedMessage([&] { loader.Load(c.text); }), c.message) << c.text;
    // Head errors come before any hook, so a subclass never sees part of a refused file.
    EXPECT_TRUE(loader.Calls.empty());
  }
  RecordingLoader refusing;
  refusing.GiveTask = false;
  EXPECT_EQ(RaisedMessage([&] { refusing.Load(kHead); }), "不能创建任务对象！\r\n非法任务格式！");
}

TEST(TaskLoaderTest, AHeadNameInAnyCaseIsFound) {
  RecordingLoader loader;
  loader.Load(Lines({"<head>", "id={8442AED7-6E28-45F1-92BD-803EA6CBD3E0}", "GUID=g", "</head>"}));
  // One call for the head and one for the end of the load.
  ASSERT_EQ(loader.Calls.size(), 2u);
  EXPECT_EQ(loader.Calls[0].substr(0, 7), "head g|");
}

// A report entry's values are found as a lookup of each name finds it: names in any case, the
// first of a name, quoted values over lines, names that only start alike.
TEST(TaskLoaderTest, ReportEntryValuesAreFoundAsEachLookupFindsThem) {
  // In the second body the first name wins, giving A, and the quoted type runs over two lines. In
  // the third, names must not be taken for name, and an alias may itself contain an equals sign.
  // The last has none of the values, so all come out empty.
  const std::vector<std::string> bodies = {
      "name=a\r\ntype=xxb\r\ncaption=c\r\nalias=al\r\ngrp=g\r\nfn=f.rpf",
      "NAME=a\r\nname=b\r\nType=\"x\r\ny\"\r\nFN=f",
      "names=n\r\nfn=\r\ngrp=\"\"\r\ncaption=\"a\"\"b\"\r\nalias=1=2",
      "x=1",
  };
  for (const std::string& body : bodies) {
    RecordingLoader loader;
    loader.Load(kHead + "<reports>\r\n<report>\r\n" + body + "\r\n</report>\r\n</reports>\r\n");
    // The expected values come from a separate core::loadValue lookup for each name, so the loader
    // is held to that function's rules and not to constants written here.
    auto value = [&](const char* name) {
      std::string v;
      core::loadValue(body, name, &v);
      return v;
    };
    ASSERT_EQ(loader.Calls.size(), 3u) << body;
    EXPECT_EQ(loader.Calls[1], "report " + text::AnsiUpperCase(value("name")) + "|" +
                                   value("type") + "|" + value("caption") + "|" + value("alias") +
                                   "|" + value("grp") + "|" + value("fn"))
        << body;
  }
}

// Unlike an error in the head, the bare Eof is raised without the format message. The calls
// already made stay, at least the one for the head, but the final loaded call must not come.
TEST(TaskLoaderTest, ABlockWithoutItsEndLineRaisesEofAndKeepsWhatWasRead) {
  const std::vector<std::string> blocks = {
      "<calcItem>\r\nnm=A;zz=1\r\n", "<relationTask>\r\n", "<option>\r\nx=1\r\n",
      "<reports>\r\n<report>\r\nname=a\r\n</report>\r\n", "<reports>\r\n<report>\r\nname=a\r\n",
      "<kept>\r\nx\r\n"};
  for (const std::string& block : blocks) {
    RecordingLoader loader;
    EXPECT_EQ(RaisedMessage([&] { loader.Load(kHead + block); }), "Eof") << block;
    ASSERT_FALSE(loader.Calls.empty());
    EXPECT_NE(loader.Calls.back(), "loaded");
  }
}

// What a load gives: every hook call, then the message it raised and where the stream stood.
std::string Outcome(vcl::TStream& stream) {
  RecordingLoader loader;
  std::string out;
  try {
    loader.LoadFromStream(stream);
  } catch (const std::exception& e) {
    // The position is noted only for a failed load; where a successful one leaves the stream is
    // not compared.
    out = std::string("raised ") + e.what() + " at " + std::to_string(stream.Position()) + "\n";
  }
  for (const std::string& call : loader.Calls) out += call + "\n";
  return out;
}

// A memory stream's plain lines and blocks are read straight from its bytes; any other stream
// is read line by line. Both give the same calls, messages and stream positions.
TEST(TaskLoaderTest, MemoryAndLineByLineReadingAgree) {
  const std::string good =
      kHead + Lines({"<option>", "DefaultDec=2", "", "</option>", "<reports>", "<report>",
                     "name=a", "type=xxb", "fn=_Reports\\a.rpf", "</report>", "<report>",
                     "</report>", "</reports>", "<kept x=1>", "k", "</kept>"});
  // The same bytes go through both kinds of stream, and the whole outcome is compared as one text,
  // so a difference shows in the failure message.
  auto agree = [](const std::string& text) {
    vcl::TMemoryStream memory;
    memory.Write(text.data(), static_cast<int>(text.size()));
    memory.SetPosition(0);
    vcl::TStringStream lines(text);
    EXPECT_EQ(Outcome(memory), Outcome(lines)) << text;
  };
  // Each edit breaks one thing a plain block relies on: blanks around an end line, an end tag
  // inside a value, a lone CR or LF, a different case, or a missing last break. The zero byte
  // needs the explicit length 7, or the string would stop before it.
  const std::vector<std::pair<std::string, std::string>> edits = {
      {"</report>\r\n<report>", "</report> \r\n<report>"},
      {"</report>\r\n<report>", " </report>\r\n<report>"},
      {"name=a", "name=a</report>"},
      {"name=a\r\n", "name=a\n"},
      {"name=a\r\n", "name=a\r"},
      {"name=a", std::string("name=\0a", 7)},
      {"DefaultDec=2", "DefaultDec=2\r\r"},
      {"</head>\r\n", "</head>"},
      {"</head>\r\n", "</HEAD>\r\n"},
      {"<head>\r\n", "<head>\n"},
      {"</kept>\r\n", "</kept>"},
      {"</option>", "</option> "},
  };
  agree(good);
  for (const auto& [from, to] : edits) {
    std::string text = good;
    const size_t at = text.find(from);
    // Without this check, an edit that no longer matches the text could not be applied.
    ASSERT_NE(at, std::string::npos) << from;
    agree(text.replace(at, from.size(), to));
  }
  // Cuts the text at every seventh byte, beginning with the empty text, so that it ends inside
  // tags, values and line breaks.
  for (size_t n = 0; n < good.size(); n += 7) agree(good.substr(0, n));
  // The fixed seed repeats the same 1500 texts in every run, so a failure can be reproduced.
  // Unsigned arithmetic wraps, which the generator relies on.
  uint32_t seed = 4711;
  const char kBytes[] = "<>/\r\n\0 =eort";
  for (int round = 0; round < 1500; ++round) {
    std::string text = good;
    for (int k = 0; k < 3; ++k) {
      seed = seed * 1103515245u + 12345u;
      // Subtracting 1 leaves out the literal's closing zero, while the zero written inside it can
      // still be chosen. Overwriting keeps the length the same.
      text[(seed >> 8) % text.size()] = kBytes[(seed >> 4) % (sizeof kBytes - 1)];
    }
    agree(text);
  }
}

class TaskFileTest : public tw::testing::TempRootTest {};

// The path below the temporary root, c/task, is what the loader opens as c:\task. A head alone
// makes a complete file, giving two calls.
TEST_F(TaskFileTest, AFileIsReadWholeAndAMissingOneRaisesTheStreamsError) {
  WriteLocal("c/task/Task.TSK", kHead);
  RecordingLoader loader;
  EXPECT_EQ(loader.LoadFromFile("c:\\task\\Task.TSK"), &loader.Task);
  EXPECT_EQ(loader.Calls.size(), 2u);
  EXPECT_THROW(loader.LoadFromFile("c:\\nowhere\\Task.TSK"), std::exception);
}

}  // namespace
}  // namespace tw::model
