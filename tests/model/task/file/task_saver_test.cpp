/*
 * Checks the saver of task files against their loader: the exact text written, a write, read and
 * write again, the loader's refusal of a damaged head, and saving to disk with a backup. The
 * helpers move text through memory, so the first tests touch no folder. The file tests run under a
 * temporary root where paths on c: land in the folder c. Expected results are mostly the saver's
 * own text, which the layout test alone spells out byte by byte.
 */
#include "model/task/file/task_saver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/file_funcs.h"
#include "model/task/file/task_file_content.h"
#include "platform/vcl/memory_stream.h"
#include "support/raised_message.h"
#include "support/temp_root.h"

namespace tw::model {
namespace {

using tw::testing::RaisedMessage;

// Writing leaves the stream at its end, so the position goes back to 0 before the loader reads.
// The text is written by its size and not up to a zero byte.
TTaskFileContent ReadContent(const std::string& text) {
  TTaskFileContent content;
  TTaskContentLoader loader(content);
  vcl::TMemoryStream stream;
  stream.Write(text.data(), static_cast<int>(text.size()));
  stream.SetPosition(0);
  loader.LoadFromStream(stream);
  return content;
}

std::string WriteContent(TTaskFileContent& content) {
  return TTaskContentSaver().SaveToText(&content);
}

// The smallest content the tests share: the head takes guid, major version, minor version, name
// and caption in that order, and the lists stay empty.
TTaskFileContent SmallTask() {
  TTaskFileContent content;
  content.Head = {"{G-1}", "2", "7", "月报", "月度报表"};
  content.BbqType = 3;
  return content;
}

TEST(TaskSaverTest, LayoutOfASmallTask) {
  TTaskFileContent content = SmallTask();
  // The fields are name, type, caption, alias, grp and fn in this order; the two empty ones must
  // still be written as "alias=" and "grp=".
  content.Reports.push_back({"XXB", "xxb", "单位", "", "", "_Reports\\xxb.rpt"});
  EXPECT_EQ(WriteContent(content),
            "<head>\r\n"
            "ID={8442AED7-6E28-45F1-92BD-803EA6CBD3E0}\r\nversion=3.0\r\nvalid=true\r\n"
            "bbqType=3\r\nguid={G-1}\r\nmajorVersion=2\r\nminorVersion=7\r\nname=月报\r\n"
            "caption=月度报表\r\n"
            "</head>\r\n\r\n"
            "<calcItem>\r\n</calcItem>\r\n\r\n"
            "<relationTask>\r\n</relationTask>\r\n\r\n"
            "\r\n"  // no options: no block, its empty line stays
            "<reports>\r\n<report>\r\nname=XXB\r\ntype=xxb\r\ncaption=单位\r\nalias=\r\ngrp=\r\n"
            "fn=_Reports\\xxb.rpt\r\n</report>\r\n</reports>\r\n\r\n"
            "\r\n\r\n");  // no kept blocks, no report parameters
}

// The second text is compared with the first, and not the contents with each other, because saving
// changes the report file names: "d:\old\place\b.rpt" is read back as "_Reports\b.rpt".
TEST(TaskSaverTest, EveryPartReadsBackAndWritesTheSameBytes) {
  TTaskFileContent content = SmallTask();
  content.Head.caption = "\"引号\"开头=等号";
  // The literal is split after \x01 because a hex escape takes every hex digit that follows:
  // "\x01a" would be the single character 0x1A.
  content.CalcItems.push_back({"合计", "A1+B1", "N\x01" "a\tb\r\nc", "2", "组;一"});
  content.CalcItems.push_back({"x", "", "", "0", ""});
  content.Relations.push_back({"{R}", "1", "上年", "上年任务", "3"});
  // The quoted value holds both "=" and ";", which must not be taken for separators when the block
  // is read.
  content.OptionText = "useridLen=6\r\naddprops=\"a=1;b=2\"\r\nUserNameCell=A1";
  content.Reports.push_back({"BASIC", "basic", "基本表", "别名", "组", "d:\\old\\place\\b.rpt"});
  content.Reports.push_back({"PLAN", "planar", "变长", "", "", "p.rpt"});
  content.ExtraSections = "<custom a=\"1\">\r\n自定义\r\n</custom>\r\n";
  content.RptParamsText = "<rptparams>\r\n<rptparam>\r\nname=p1\r\n</rptparam>\r\n</rptparams>";

  const std::string first = WriteContent(content);
  TTaskFileContent read = ReadContent(first);
  EXPECT_EQ(WriteContent(read), first);

  EXPECT_EQ(read.Head.caption, content.Head.caption);
  EXPECT_EQ(read.BbqType, 3);
  ASSERT_EQ(read.CalcItems.size(), 2u);
  EXPECT_EQ(read.CalcItems[0].hz, content.CalcItems[0].hz);  // one line, escaped
  EXPECT_EQ(read.CalcItems[0].grp, "组;一");
  ASSERT_EQ(read.Relations.size(), 1u);
  EXPECT_EQ(read.Relations[0].alias, "上年");
  EXPECT_EQ(read.OptionText, content.OptionText);
  ASSERT_EQ(read.Reports.size(), 2u);
  EXPECT_EQ(read.Reports[0].fn, "_Reports\\b.rpt");
  EXPECT_EQ(read.Reports[1].fn, "_Reports\\p.rpt");
  EXPECT_EQ(read.ExtraSections, content.ExtraSections);
  EXPECT_EQ(read.RptParamsText, content.RptParamsText);
}

// Only the last part of a path is kept and put behind "_Reports\". A name already stored that way
// comes back unchanged, so saving again adds no second folder; an empty name gives the folder
// alone.
TEST(TaskSaverTest, StoredReportFileNames) {
  EXPECT_EQ(StoredReportFileName("a.rpt"), "_Reports\\a.rpt");
  EXPECT_EQ(StoredReportFileName("_Reports\\a.rpt"), "_Reports\\a.rpt");
  EXPECT_EQ(StoredReportFileName("c:\\x\\y\\报表.rpt"), "_Reports\\报表.rpt");
  EXPECT_EQ(StoredReportFileName(""), "_Reports\\");
}

TEST(TaskSaverTest, HeadChecksOfTheContentReader) {
  // WriteContent takes a non-const reference, which a temporary cannot bind to; the dereferenced
  // pointer gives it an object that lives until the call is over.
  const std::string good = WriteContent(*std::make_unique<TTaskFileContent>(SmallTask()));
  std::string invalid = good;
  // The length 10 covers "valid=true" exactly. The check minds case, so TRUE is refused; the
  // message gives the reason first and the general format error on a second line.
  invalid.replace(invalid.find("valid=true"), 10, "valid=TRUE");
  EXPECT_EQ(RaisedMessage([&] { ReadContent(invalid); }),
            "任务不合法,请重新编辑任务!\r\n非法任务格式！");
  std::string noKind = good;
  noKind.replace(noKind.find("bbqType=3"), 9, "bbqType=x");
  EXPECT_EQ(RaisedMessage([&] { ReadContent(noKind); }),
            "'x' is not a valid integer value\r\n非法任务格式！");
}

class TaskSaverFileTest : public tw::testing::TempRootTest {};

TEST_F(TaskSaverFileTest, SavesWithABackupAndKeepsTheOldFileOnFailure) {
  const std::string file = "c:\\task\\Task.TSK";
  TTaskFileContent content = SmallTask();
  // Writing any file creates the folder c/task, which the save needs: the last check below shows
  // that a missing folder makes it fail.
  WriteLocal("c/task/keep.txt", "");
  TTaskContentSaver saver;
  saver.SaveToFile(file, &content);
  const std::string v1 = core::file2str(file);
  EXPECT_EQ(v1, WriteContent(content));
  // The first save finds no older file, so there is nothing to back up.
  EXPECT_FALSE(std::filesystem::exists(root() + "/c/task/Task.TSK~.bak"));

  content.Head.name = "第二版";
  saver.SaveToFile(file, &content);
  EXPECT_EQ(core::file2str(file + "~.bak"), v1);
  const std::string v2 = core::file2str(file);
  EXPECT_NE(v2, v1);

  // Nothing to write: the file stays.
  EXPECT_EQ(RaisedMessage([&] { saver.SaveToFile(file, nullptr); }), "no task to save");
  // The backup cannot be made: the save fails and says so; the file stays.
  std::filesystem::remove(root() + "/c/task/Task.TSK~.bak");
  // A folder now holds the backup's name, and with sub inside it is not empty, so a plain removal
  // cannot clear it away.
  std::filesystem::create_directories(root() + "/c/task/Task.TSK~.bak/sub");
  content.Head.name = "第三版";
  EXPECT_EQ(RaisedMessage([&] { saver.SaveToFile(file, &content); }),
            "can not create file :" + file + "~.bak");
  // The backup comes before the new text is written, so the file still holds the second version.
  EXPECT_EQ(core::file2str(file), v2);
  // No folder to write into.
  EXPECT_EQ(RaisedMessage([&] { saver.SaveToFile("c:\\none\\Task.TSK", &content); }),
            "can not create file :c:\\none\\Task.TSK");
}

TEST_F(TaskSaverFileTest, StreamGetsTheSameBytes) {
  TTaskFileContent content = SmallTask();
  vcl::TMemoryStream stream;
  TTaskContentSaver().SaveToStream(stream, &content);
  EXPECT_EQ(std::string(stream.Memory(), static_cast<size_t>(stream.Size())),
            WriteContent(content));
}

}  // namespace
}  // namespace tw::model
