#include "host/plugin/plugin_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/plugin_folder.h"
#include "core/string_map.h"
#include "host/plugin/property_file.h"
#include "host/plugin/skin_info.h"
#include "platform/text/win_path.h"
#include "support/temp_root.h"

namespace tw::host {
namespace {

TEST(PluginPathsTest, UrlRoutines) {
  EXPECT_EQ(UrlFolder("http://h/a/b.cfg"), "http://h/a");
  EXPECT_EQ(UrlFolder("b.cfg"), "");
  EXPECT_EQ(UrlFileName("http://h/a/b.cfg"), "b.cfg");
  EXPECT_EQ(UrlFileName("b.cfg"), "b.cfg");
  EXPECT_EQ(ResolveUrl("http://h/a", "/x.cfg"), "http://h/a/x.cfg");
  EXPECT_EQ(ResolveUrl("http://h/a/", "x.cfg"), "http://h/a/x.cfg");
  EXPECT_EQ(ResolveUrl("http://h/a", "https://o/x"), "https://o/x");
}

TEST(PluginPathsTest, SkinServerKeys) {
  struct Case {
    const char* skins;
    const char* key;
  } cases[] = {
      {"http://server.example:8080/skins/blue/list.txt#version=3", "SERVER.EXAMPLE@@8080@SKINS@BLUE"},
      {"http://server/list.txt", "http://server/list.txt"},  // no "@": the text itself
      {"http://u:secret@server:81/s/list.txt", "SERVER@@81@S"},
      {"http://u:secret@server/list.txt", "http://server/list.txt"},
      {"/skins/a.zip#version=1", "@SKINS"},
      {"", ""},
  };
  for (const Case& k : cases) EXPECT_EQ(SkinServerKey(k.skins), k.key) << k.skins;
  EXPECT_EQ(StripUrlCredentials("https://a:b@h/x@y"), "https://h/x@y");
  EXPECT_EQ(StripUrlCredentials("mail@host"), "mail@host");
}

class PluginFolderTest : public tw::testing::TempRootTest {};

TEST_F(PluginFolderTest, SkinFoldersStayInsideTheSkinsFolder) {
  EXPECT_EQ(GetSkinFolder("SERVER@@81@S"), GetSkinsFolder() + "SERVER@@81@S\\");
  EXPECT_EQ(GetSkinsFolder(), core::GetPluginFolder() + "skins\\");
  EXPECT_EQ(GetPropertyFile(), core::GetPluginFolder() + "config.cfg");
  for (const char* bad : {"..", ".", "", "a\\..\\..", "c:\\x", "a/b"})
    EXPECT_THROW(GetSkinFolder(bad), core::Exception) << bad;
}

TEST_F(PluginFolderTest, SkinInfoResolvesEntriesAgainstItsFolder) {
  std::string folder = GetSkinsFolder() + "K\\";
  TSkinInfo skin;
  skin.Load(folder + "main.cfg");  // missing: empty, the folder is kept
  EXPECT_EQ(skin.Text(), "");
  EXPECT_EQ(skin.GetCoolBarFile(), folder);
  core::ForceDir(folder);
  core::str2file("COOLBAR=\"sub\\bar.cfg\"\ntaskbookPopupMenu=menu.cfg\n", folder + "main.cfg");
  skin.Load(folder + "main.cfg");
  EXPECT_EQ(skin.LineSeparator(), "\n");
  EXPECT_EQ(skin.GetCoolBarFile(), folder + "sub\\bar.cfg");
  EXPECT_EQ(skin.GetTaskBookMenuFile(), folder + "menu.cfg");
  // A downloaded skin names files of its own folder only: anything else is no file.
  for (const char* outside : {"..\\shared\\bar.cfg", "sub\\..\\..\\x.cfg", "c:\\abs\\t.cfg",
                              "\\\\net\\a.cfg", "\\root.cfg", "/etc/x.cfg", "d:rel.cfg"}) {
    const std::string value = outside;
    core::str2file("coolbar=" + value + "\ntaskbookPopupMenu=\"" + value + "\"\ntabsetpopupmenu=" + value +
                       "\nAuditPopupMenu=" + value + "\n",
                   folder + "main.cfg");
    skin.Load(folder + "main.cfg");
    EXPECT_EQ(skin.GetEntry("TabsetPopupMenu"), value);
    EXPECT_EQ(skin.GetCoolBarFile(), folder) << value;
    EXPECT_EQ(skin.GetTaskBookMenuFile(), folder) << value;
    EXPECT_EQ(skin.GetTabsetMenuFile(), folder) << value;
    EXPECT_EQ(skin.GetAuditMenuFile(), folder) << value;
  }
  core::str2file("coolbar=bar.cfg\r\n", folder + "main.cfg");
  skin.Load(folder + "main.cfg");
  EXPECT_EQ(skin.LineSeparator(), "\r\n");
  EXPECT_EQ(skin.GetCoolBarFile(), folder + "bar.cfg");
}

TEST_F(PluginFolderTest, PropertyFileRoundTripsAndKeepsTheFirstOfRepeatedNames) {
  std::string file = GetPropertyFile();
  core::TStringMap missing("\r\n", "=");
  LoadPropertyFile(missing, file);
  EXPECT_EQ(missing.count(), 0);

  core::TStringMap map("\r\n", "=");
  map.setValue("bandvisible.menu", "false");
  map.setValue("adjustcelldata", "A1*2\r\nB1/3");
  ASSERT_TRUE(SavePropertyFile(map, file));
  core::TStringMap back("\r\n", "=");
  LoadPropertyFile(back, file);
  EXPECT_EQ(back.count(), 2);
  EXPECT_EQ(back.getValueDef("adjustcelldata", "?"), "A1*2\r\nB1/3");
  EXPECT_EQ(back.getValueDef("bandvisible.menu", "?"), "false");

  core::str2file("a=1\r\nshowstatusbar=true\r\nA=2\r\nb=3\r\nshowstatusbar=false\r\n", file);
  core::TStringMap repeated("\r\n", "=");
  LoadPropertyFile(repeated, file);
  EXPECT_EQ(repeated.count(), 3);
  EXPECT_EQ(repeated.getValueDef("a", "?"), "1");
  EXPECT_EQ(repeated.getValueDef("showstatusbar", "?"), "true");
  EXPECT_EQ(repeated.getValueDef("b", "?"), "3");
}

// The settings (the leave of tasks' scripts among them) stay in the root that was judged the
// user's own: a folder put in its place afterwards is neither read nor written.
TEST_F(PluginFolderTest, TheSettingsStayInTheRootThatWasJudged) {
  namespace fs = std::filesystem;
  ASSERT_EQ(text::RootRefusal(), "");
  const std::string file = GetPropertyFile();
  core::TStringMap map("\r\n", "=");
  map.setValue("kept", "1");
  ASSERT_TRUE(SavePropertyFile(map, file));
  // Another folder takes the root's name, with settings of its own.
  const fs::path root = text::RootFolder(), judged = root.string() + ".judged";
  fs::rename(root, judged);
  fs::create_directories(root);
  ASSERT_EQ(GetPropertyFile(), file);
  core::str2file("planted=yes\r\n", file);
  core::TStringMap read("\r\n", "=");
  LoadPropertyFile(read, file);
  EXPECT_EQ(read.getValueDef("kept", "?"), "1");
  EXPECT_EQ(read.getValueDef("planted", "?"), "?");
  map.setValue("written", "2");
  ASSERT_TRUE(SavePropertyFile(map, file));
  EXPECT_EQ(core::file2str(file), "planted=yes\r\n");
  const std::string moved = core::file2str(text::SystemPath((judged / fs::path(text::LocalPath(file)).lexically_relative(root)).string()));
  EXPECT_NE(moved.find("written=2"), std::string::npos);
  fs::remove_all(root);
  fs::rename(judged, root);
}

}  // namespace
}  // namespace tw::host
