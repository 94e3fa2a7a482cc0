// Skins from the loopback report server: a file list or a zip archive downloaded into the skin
// folder, the cool bar built from it, and names or credentials that must not get through.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/file_funcs.h"
#include "core/logger.h"
#include "core/rp_property.h"
#include "core/string_map.h"
#include "host/commander/plugin_commander.h"
#include "host/control/library_start.h"
#include "host/control/vostrel_plugin.h"
#include "host/plugin/plugin_paths.h"
#include "host/plugin/property_file.h"
#include "platform/text/encoding.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "platform/win/answers.h"
#include "platform/zip/zip_archive.h"
#include "support/report_server_process.h"
#include "support/temp_root.h"
#include "ui/bars/rp_cool_bar.h"
#include "ui/bars/skin_menus.h"
#include "support/test_paths.h"

namespace tw::host {
namespace {

namespace fs = std::filesystem;

class SkinDownloadTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    core::GetRpProperty().clear();
    serverRoot = root() + "/server";
    fs::create_directories(serverRoot + "/skins");
    fs::copy(std::string(TW_FIXTURES_DIR) + "/skins/blue", serverRoot + "/skins/blue", fs::copy_options::recursive);
    server = std::make_unique<tw::testing::ReportServerProcess>(serverRoot);
    win::SetAnswerProvider([this](win::Question& q) {
      boxes.push_back(q.text);
      return 0;
    });
    control = NewControl();
  }
  void TearDown() override {
    control.reset();
    win::SetAnswerProvider(nullptr);
    server.reset();
    core::ReleaseLogger();
    core::GetRpProperty().clear();
    TempRootTest::TearDown();
  }
  std::unique_ptr<TVostrelPlugin> NewControl() {
    auto c = std::make_unique<TVostrelPlugin>();
    c->doCommand2("setprogress null");
    c->SetShowCoolbar(true);
    return c;
  }
  std::string Url(const std::string& path) { return server->url() + path; }
  int SkinRequests() {
    std::string log = server->Log();
    int n = 0;
    for (size_t p = log.find("/skins/"); p != std::string::npos; p = log.find("/skins/", p + 1)) ++n;
    return n;
  }
  // Every file below the root, as local paths.
  std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    for (auto& e : fs::recursive_directory_iterator(folder))
      if (e.is_regular_file()) files.push_back(e.path().string());
    return files;
  }

  std::string serverRoot;
  std::unique_ptr<tw::testing::ReportServerProcess> server;
  std::unique_ptr<TVostrelPlugin> control;
  std::vector<std::string> boxes;
};

TEST_F(SkinDownloadTest, AListSkinDownloadsOnceAndBuildsTheCoolBar) {
  std::string skins = Url("skins/blue/list.txt#version=1");
  control->SetSkins(skins);
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : text::GbkToUtf8(boxes[0]));
  std::string key = control->SkinServerKeyText();
  EXPECT_EQ(key, "127.0.0.1@@" + std::to_string(server->port()) + "@SKINS@BLUE");
  std::string folder = GetSkinFolder(key);
  for (const char* name : {"main.cfg", "coolbar.cfg", "menu.txt", "tools.txt"})
    EXPECT_TRUE(vcl::FileExists(folder + name)) << name;
  ASSERT_NE(control->CoolBar(), nullptr);
  EXPECT_TRUE(control->CoolBar()->IsBandVisible("menu"));
  EXPECT_TRUE(control->CoolBar()->IsBandVisible("tools"));
  EXPECT_EQ(core::GetRpProperty().getValueDef("skinversion" + key, "?"), "1");
  int requests = SkinRequests();
  EXPECT_EQ(requests, 5);  // the list and its four files

  // The audit list's menu is the skin's entry, found in the skin's folder until the control goes.
  const ui::TSkinMenuFile audit = ui::FindSkinMenuFile("AuditPopupMenu");
  EXPECT_EQ(audit.Name, "menu.txt");
  EXPECT_TRUE(vcl::FileExists(audit.Folder + "\\" + audit.Name) || vcl::FileExists(audit.Folder + audit.Name)) << audit.Folder;
  EXPECT_EQ(ui::FindSkinMenuFile("noSuchMenu").Name, "");

  control->SetSkins(skins);  // the same version: nothing downloaded
  EXPECT_EQ(SkinRequests(), requests);
  ASSERT_NE(control->CoolBar(), nullptr);
  control->SetSkins(Url("skins/blue/list.txt#version=2"));
  EXPECT_EQ(SkinRequests(), requests + 5);
  control.reset();
  EXPECT_EQ(ui::FindSkinMenuFile("AuditPopupMenu").Name, "");
}

TEST_F(SkinDownloadTest, AZipSkinUnpacks) {
  {
    zipfile::ZipWriter zip(serverRoot + "/skins/blue.zip");
    for (const char* name : {"main.cfg", "coolbar.cfg", "menu.txt", "tools.txt"})
      zip.AddFile(name, std::string(TW_FIXTURES_DIR) + "/skins/blue/" + name);
    zip.Close();
  }
  control->SetSkins(Url("skins/blue.zip#version=7"));
  EXPECT_TRUE(boxes.empty());
  std::string folder = GetSkinFolder(control->SkinServerKeyText());
  EXPECT_TRUE(vcl::FileExists(folder + "coolbar.cfg"));
  ASSERT_NE(control->CoolBar(), nullptr);
  EXPECT_TRUE(control->CoolBar()->IsBandVisible("tools"));
}

TEST_F(SkinDownloadTest, ClimbingNamesWriteNothingOutsideTheSkinFolder) {
  {
    std::ofstream list(serverRoot + "/skins/blue/climb.txt", std::ios::binary);
    list << "main.cfg\r\n..\\..\\evil.txt\r\n";
  }
  {
    zipfile::ZipWriter zip(serverRoot + "/skins/climb.zip");
    zip.AddBytes("main.cfg", "coolbar=coolbar.cfg\r\n");
    zip.AddBytes("../../evil.txt", "evil");
    zip.Close();
  }
  control->SetSkins(Url("skins/blue/climb.txt#version=1"));
  control->SetSkins(Url("skins/climb.zip#version=1"));
  ASSERT_EQ(boxes.size(), 2u);
  for (const std::string& file : FilesBelow(root()))
    EXPECT_EQ(file.find("evil"), std::string::npos) << file;
  // Neither skin counts as downloaded.
  EXPECT_EQ(core::GetRpProperty().getValueDef("skinversion" + control->SkinServerKeyText(), ""), "");
}

TEST_F(SkinDownloadTest, AnHtmlPageIsNoSkinList) {
  {
    std::ofstream page(serverRoot + "/skins/login.txt", std::ios::binary);
    page << "<html><body>login</body></html>";
  }
  std::string skins = Url("skins/login.txt#version=1");
  control->SetSkins(skins);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "下载插件参数文件时出现异常:\r\n错误的格式:" + Url("skins/login.txt") + "\r\nskins=" + skins);
}

TEST_F(SkinDownloadTest, CredentialsAppearNowhere) {
  std::string skins = "http://someone:s3cret@127.0.0.1:" + std::to_string(server->port()) +
                      "/skins/blue/list.txt#version=1";
  control->SetSkins(skins);
  control->SetSkins("http://someone:s3cret@127.0.0.1:1/skins/none/list.txt#version=1");
  for (const std::string& box : boxes) EXPECT_EQ(box.find("s3cret"), std::string::npos) << text::GbkToUtf8(box);
  EXPECT_EQ(control->SkinServerKeyText().find("someone"), std::string::npos);
  control.reset();
  UnloadLibrary();
  core::ReleaseLogger();
  for (const std::string& file : FilesBelow(root())) {
    if (file.find("/server/") != std::string::npos) continue;
    EXPECT_EQ(file.find("s3cret"), std::string::npos) << file;
    std::string bytes = core::file2str(text::Utf8ToGbk(file));
    EXPECT_EQ(bytes.find("s3cret"), std::string::npos) << file;
    EXPECT_EQ(bytes.find("someone"), std::string::npos) << file;
  }
}

TEST_F(SkinDownloadTest, AHiddenBandStaysHiddenInTheNextRun) {
  std::string skins = Url("skins/blue/list.txt#version=1");
  control->SetSkins(skins);
  ASSERT_NE(control->CoolBar(), nullptr);
  control->CoolBar()->ShowBandByName("tools", false);
  control.reset();
  UnloadLibrary();  // writes config.cfg
  core::GetRpProperty().clear();
  LoadGlobalProperties();
  EXPECT_EQ(core::GetRpProperty().getValueDef("bandvisible.tools", "?"), "false");
  control = NewControl();
  control->SetSkins(skins);
  ASSERT_NE(control->CoolBar(), nullptr);
  EXPECT_FALSE(control->CoolBar()->IsBandVisible("tools"));
  EXPECT_TRUE(control->CoolBar()->IsBandVisible("menu"));
}

}  // namespace
}  // namespace tw::host
