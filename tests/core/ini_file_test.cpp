/*
 * Tests an INI file object that looks names up without regard to case and saves the whole file on
 * each write. Lookups that fail return the caller's default.
 */
#include "core/ini_file.h"

#include <gtest/gtest.h>

#include "support/temp_root.h"

namespace tw::core {
namespace {

class IniFileTest : public tw::testing::TempRootTest {};

TEST_F(IniFileTest, ReadsSectionsAndKeysWithoutCaseAndWritesAtOnce) {
  WriteLocal("c/ini/a.ini", "; note\r\n[One]\r\nKey = v1\r\nother=x=y\r\n\r\n[two]\r\nk=2\r\n");
  TIniFile ini("c:\\ini\\a.ini");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"One", "two"}));
  EXPECT_EQ(ini.ReadString("ONE", "key"), "v1");
  // Only the first equals sign splits the line, so the value keeps its own.
  EXPECT_EQ(ini.ReadString("one", "other"), "x=y");
  EXPECT_EQ(ini.ReadString("one", "none", "d"), "d");
  EXPECT_EQ(ini.ReadString("three", "k", "d"), "d");

  EXPECT_TRUE(ini.WriteString("TWO", "K", "20"));
  EXPECT_TRUE(ini.WriteString("three", "n", "新"));
  // Saving rewrites the file: the note, blank lines and spaces around "=" are gone, while existing
  // names keep their spelling.
  EXPECT_EQ(ReadLocal("c/ini/a.ini"),
            "[One]\r\nKey=v1\r\nother=x=y\r\n[two]\r\nk=20\r\n[three]\r\nn=新\r\n");
  EXPECT_EQ(TIniFile("c:\\ini\\a.ini").ReadString("three", "N"), "新");

  // A file that does not exist reads as empty; one that cannot be written keeps the value.
  TIniFile missing("c:\\ini\\none\\b.ini");
  EXPECT_TRUE(missing.ReadSections().empty());
  EXPECT_FALSE(missing.WriteString("s", "k", "v"));
  EXPECT_EQ(missing.ReadString("s", "k"), "v");
}

}  // namespace
}  // namespace tw::core
