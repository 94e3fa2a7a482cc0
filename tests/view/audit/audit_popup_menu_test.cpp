// The audit list's popup menu from the current skin: loaded through the skin's confined name,
// a right click pops it up and the chosen item's command reaches the attached commander.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/text/win_path.h"
#include "platform/win/controls/view_controls.h"
#include "platform/win/win.h"
#include "support/recording_commander.h"
#include "ui/bars/menu_item.h"
#include "ui/bars/skin_menus.h"
#include "ui/window_panel.h"
#include "view/audit/audit_fixture.h"

namespace tw::view::testing {
namespace {

using namespace win;

// Each test gets a fresh two-item menu file on disk and a resolver that knows the entry
// AuditPopupMenu alone.
class AuditPopupMenuTest : public AuditViewTest {
 protected:
  void SetUp() override {
    AuditViewTest::SetUp();
    std::filesystem::create_directories(text::LocalPath(kSkin));
    std::ofstream(text::LocalPath(kSkin) + "/audit.txt")
        << "<item caption=重审 command=reaudit/>\n<item caption=停靠 command=\"DockAuditForm true\"/>\n";
    // The lambda reads the file member at each call, so a test can name another file and load
    // again without setting a new resolver.
    ui::SetSkinMenuResolver([this](const std::string& entry) {
      return entry == "AuditPopupMenu" ? ui::TSkinMenuFile{kSkin, file} : ui::TSkinMenuFile{};
    });
  }
  void TearDown() override {
    // The resolver captured this fixture, so it must be gone before the fixture is.
    ui::SetSkinMenuResolver(nullptr);
    AuditViewTest::TearDown();
  }
  // Sends the frame around the list the WM_NOTIFY that a list view sends its parent on a right
  // click.
  void RightClick() {
    NMLISTVIEW note{};
    note.hdr.hwndFrom = list->Handle();
    note.hdr.code = NM_RCLICK;
    SendMessage(list->Frame()->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
    PumpMessages();
  }

  static constexpr const char* kSkin = "C:\\skins\\blue";
  std::string file = "audit.txt";
};

TEST_F(AuditPopupMenuTest, TheChosenItemRunsThroughTheAttachedCommander) {
  list->LoadPopupMenu();
  ASSERT_NE(list->PopupMenu(), nullptr);
  ASSERT_EQ(list->PopupMenu()->Count(), 2);
  tw::testing::TRecordingCommander commander;
  list->setCommander(&commander);
  // Item 1 is 停靠, whose command carries a parameter. The popup question is answered with a command
  // id, not an index.
  const int chosen = list->PopupMenu()->GetItem(1)->CommandId();
  int popups = 0;
  SetAnswerProvider([&](Question& q) {
    if (q.kind != "PopupMenu") return 0;
    ++popups;
    return chosen;
  });
  host.notices.clear();
  RightClick();
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(commander.Commands(), (std::vector<std::string>{"DockAuditForm true"}));
  EXPECT_TRUE(host.notices.empty());  // the menu takes the right click
}

TEST_F(AuditPopupMenuTest, NoMenuOutsideTheSkinFolder) {
  // The path leads back to the very file that SetUp wrote, so a missing file can't be the reason
  // for the null menu: the climb through .. is.
  file = "..\\blue\\audit.txt";
  list->LoadPopupMenu();
  EXPECT_EQ(list->PopupMenu(), nullptr);
  file = "missing.txt";
  list->LoadPopupMenu();
  EXPECT_EQ(list->PopupMenu(), nullptr);
  ui::SetSkinMenuResolver(nullptr);
  list->LoadPopupMenu();
  EXPECT_EQ(list->PopupMenu(), nullptr);
}

}  // namespace
}  // namespace tw::view::testing
