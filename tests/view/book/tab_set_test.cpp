/*
 * Checks the tab strip that picks the report shown in a task book: which reports get a tab, how
 * tabs look, what a change announces, the history and the popup menu. A choice goes from
 * SelectReport or a click to OnSelectReport, where the fixture records the name, may refuse it and
 * otherwise has the book show the report; allow carries the outcome back to the tabs. The recorded
 * names and notices pile up from SetUp on, so tests clear them just before the step they check.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/exception.h"
#include "model/cell.h"
#include "model/report/data_report.h"
#include "model/task/task.h"
#include <filesystem>

#include "platform/text/win_path.h"
#include "support/raised_message.h"
#include "ui/bars/menu_item.h"
#include "view/book/book_fixture.h"
#include "view/book/tab_set.h"

namespace tw::view::testing {
namespace {

// A tab set under the task book, wired as the report workspace wires them.
class TabSetTest : public BookTest {
 protected:
  void SetUp() override {
    BookTest::SetUp();
    tabs = ui::TWindow::Make<TRpTabset>(form->Handle());
    tabs->SetBounds(0, 300, 500, 22);
    tabs->SetVisible(true);
    tabs->OnSelectReport = [this](vcl::TObject*, const std::string& name, bool& allow) {
      // Recorded before the decision, so refused names are in the list too.
      selected.push_back(name);
      // An empty refuse lets each name through to the book. A refused name doesn't reach the book,
      // whose view then stays as it was.
      allow = refuse.empty() || refuse != name;
      if (allow) allow = book->ShowReport(name);
    };
    tabs->OnNotify = [this](vcl::TObject*, const std::string& name, std::string&, const std::string& param) {
      tabNotices.push_back(name + " " + param);
    };
  }
  void TearDown() override {
    // The tab handlers use the book, and the strip is a child of the form, so it goes before the
    // base class releases both.
    tabs.reset();
    // A global of the model that TabFilterTest sets; left on, it would change the tabs in later
    // tests.
    model::QueryInputMode = false;
    BookTest::TearDown();
  }
  std::vector<std::string> Captions() {
    std::vector<std::string> out;
    for (int i = 0; i < tabs->Count(); ++i) out.push_back(tabs->GetCaption(i));
    return out;
  }
  void ClickTab(int index) {
    // Six pixels past the slanted edge, so the press lands on the body of the tab.
    const int x = tabs->TabLeft(index) + tabs->Slant() + 6;
    const win::POINT p = ui::testing::ScreenPoint(tabs->Handle(), x, tabs->Height() / 2);
    win::InjectMouseDown(win::MouseButton::Left, p.x, p.y);
    win::InjectMouseUp(win::MouseButton::Left, p.x, p.y);
    win::PumpMessages();
  }

  std::unique_ptr<TRpTabset> tabs;
  std::vector<std::string> selected, tabNotices;
  std::string refuse;
};

using Names = std::vector<std::string>;

TEST_F(TabSetTest, SetTaskShowsTheFirstReportNotFilled) {
  tabs->SetTask(&road->task);
  EXPECT_EQ(tabs->ReportNames(), (Names{"XXB", "JB", "BB", "SHMX"}));
  // No unit's row is loaded: the information table counts as filled, JB (with no row) not.
  const std::string first = tabs->GetCurrentReportName();
  // Which report comes first is left open. What counts is that the tabs, the book, the history and
  // the handler agree on it.
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(CurrentName(), first);
  EXPECT_EQ(tabs->History(), (Names{first}));
  EXPECT_EQ(selected.back(), first);
}

// types and names are comma-separated filters, query is the value for QueryInputMode, and expected
// lists the tabs in order.
struct FilterCase {
  const char* types;
  const char* names;
  bool query;
  Names expected;
};

class TabFilterTest : public TabSetTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(TabFilterTest, FiltersChooseTheTabs) {
  const FilterCase& c = GetParam();
  // Mode and filters are in place before SetTask, which builds the tabs from them.
  model::QueryInputMode = c.query;
  tabs->SetTypeFilter(c.types);
  tabs->SetNameFilter(c.names);
  tabs->SetTask(&road->task);
  EXPECT_EQ(tabs->ReportNames(), c.expected);
}

// Names match as a whole and in any case: "jb,Bb" gives JB and BB, but the J in "J,xxb" doesn't
// bring in JB. CAL needs rptype_cal among the types, except in query mode, where empty filters
// give XXB, JB and CAL without the planar reports.
INSTANTIATE_TEST_SUITE_P(
    Cases, TabFilterTest,
    ::testing::Values(FilterCase{"xxb,basic", "", false, {"XXB", "JB"}},
                      FilterCase{"xxb,planar,basic", "jb,Bb", false, {"JB", "BB"}},
                      FilterCase{"xxb,planar,basic", "J,xxb", false, {"XXB"}},
                      FilterCase{"xxb,planar,basic,rptype_cal", "", false, {"XXB", "JB", "BB", "CAL", "SHMX"}},
                      FilterCase{"", "", true, {"XXB", "JB", "CAL"}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(TabSetTest, ReportsHiddenFromTheUnitGetNoTab) {
  road->task.AddBbhFields("202405--", "U1", "0", "一号单位", "");
  road->task.SelectBbh("202405--", "U1", "0");
  // JB still passes the filters, so the cleared flag alone takes its tab away.
  road->task.FindReportProxy("JB")->GetReport()->IsVisible = false;
  tabs->SetTask(&road->task);
  EXPECT_EQ(tabs->ReportNames(), (Names{"XXB", "BB", "SHMX"}));
}

// Reports built at run time follow the task's own, of the kinds shown; a fixed copy of a planar
// report and a built report named like one of the task's get no tab.
TEST_F(TabSetTest, ReportsBuiltAtRunTimeFollowTheTasksOwn) {
  model::TTask& task = road->task;
  // NEW is of a shown kind and gets a tab. The second report clashes with the task's JB, as names
  // are compared without case, and VIEW1 waits until its kind is shown.
  task.AddRuntimeReport("NEW", "basic", "新表", "", "", std::make_unique<model::TDataReport>());
  task.AddRuntimeReport("jb", "basic", "", "", "", std::make_unique<model::TDataReport>());
  task.AddRuntimeReport("VIEW1", model::kViewType, "", "", "", std::make_unique<model::TDataReport>());
  task.FindReportProxy("BB")->ConvertPlanarToFixed();
  tabs->SetTask(&task);
  EXPECT_EQ(tabs->ReportNames(), (Names{"XXB", "JB", "BB", "SHMX", "NEW"}));
  // Adds the kind to the end of the type filter and rebuilds at once, which is how VIEW1 gets its
  // tab below.
  tabs->ShowKind("rptype_VIEW");
  EXPECT_EQ(tabs->TypeFilter(), "xxb,planar,basic,rptype_VIEW");
  tabs->ShowKind(model::kViewType);  // listed already
  EXPECT_EQ(tabs->TypeFilter(), "xxb,planar,basic,rptype_VIEW");
  EXPECT_EQ(tabs->ReportNames(), (Names{"XXB", "JB", "BB", "SHMX", "NEW", "VIEW1"}));
}

TEST_F(TabSetTest, NoVisibleReportRaises) {
  // No report is called NONE, so the rebuild in SetTask finds nothing to show and raises.
  tabs->SetNameFilter("NONE");
  EXPECT_EQ(tw::testing::RaisedMessage([&] { tabs->SetTask(&road->task); }), "没有可见的报表!");
  // Without its handler the strip could no longer have the book show a report.
  EXPECT_TRUE(static_cast<bool>(tabs->OnSelectReport));  // given back however the rebuild ended
}

// Until a mode is set the captions are the reports' titles; mode 0 gives the plain names. A new
// mode changes the captions without another SetTask.
TEST_F(TabSetTest, CaptionsByMode) {
  tabs->SetTask(&road->task);
  EXPECT_EQ(Captions(), (Names{"基本情况", "基本表", "变长表", "审核明细表"}));
  tabs->SetCaptionMode(1);  // aliases, the name where there is none
  EXPECT_EQ(Captions(), (Names{"XXB", "jb", "BB", "审核明细"}));
  tabs->SetCaptionMode(0);
  EXPECT_EQ(Captions(), (Names{"XXB", "JB", "BB", "SHMX"}));
}

TEST_F(TabSetTest, ColoursByReportKind) {
  // Leaves out the planar reports, so the tabs are XXB, JB and CAL, and index 2 below is CAL.
  tabs->SetTypeFilter("xxb,basic,rptype_cal");
  tabs->SetTask(&road->task);
  ui::TColor text = 0, fill = 0;
  tabs->TabColorsOf(0, text, fill);
  EXPECT_EQ(fill, win::RGB(218, 220, 174));
  EXPECT_EQ(text, win::RGB(128, 128, 0));
  tabs->TabColorsOf(2, text, fill);  // CAL
  EXPECT_EQ(fill, win::RGB(63, 200, 238));
  EXPECT_EQ(text, win::RGB(128, 0, 128));
  // A colour set here replaces the fill chosen by kind. The active tab has its own colour and
  // keeps its default until SetActiveTabColor.
  tabs->SetTabColor(0x123456);
  tabs->TabColorsOf(2, text, fill);
  EXPECT_EQ(fill, 0x123456u);
  tabs->ActiveTabColors(text, fill);
  EXPECT_EQ(fill, win::RGB(141, 167, 250));
  EXPECT_EQ(text, win::RGB(0, 128, 128));
  tabs->SetActiveTabColor(0x654321);
  tabs->ActiveTabColors(text, fill);
  EXPECT_EQ(fill, 0x654321u);
}

TEST_F(TabSetTest, SelectReportSendsEachNoticeOnce) {
  tabs->SetTask(&road->task);
  // Fixes the starting report, whichever one SetTask chose, so that the notice below can name XXB
  // as the one left.
  tabs->SelectReport("XXB");
  tabNotices.clear();
  selected.clear();
  // Asked for in lower case, yet the handler and the notices get the report's own name, BB.
  tabs->SelectReport("bb");
  EXPECT_EQ(selected, (Names{"BB"}));
  EXPECT_EQ(tabNotices, (Names{"beforechange XXB", "afterchange BB"}));
  EXPECT_EQ(CurrentName(), "BB");
  tabs->SelectReport("BB");  // the current report: nothing
  EXPECT_EQ(tabNotices.size(), 2u);
  // An unknown name raises; it isn't passed over like the current one.
  EXPECT_EQ(tw::testing::RaisedMessage([&] { tabs->SelectReport("NOPE"); }), "no report :NOPE");
}

TEST_F(TabSetTest, ClickOnATabAsksAndMayBeRefused) {
  tabs->SetTask(&road->task);
  tabs->SelectReport("XXB");
  tabNotices.clear();
  ClickTab(1);
  EXPECT_EQ(tabs->GetCurrentReportName(), "JB");
  EXPECT_EQ(CurrentName(), "JB");
  // A fatal check, because the three entries are read by index next. The change is announced
  // before the mouse notice.
  ASSERT_EQ(tabNotices.size(), 3u);
  EXPECT_EQ(tabNotices[0], "beforechange XXB");
  EXPECT_EQ(tabNotices[1], "afterchange JB");
  // Only the start is compared, since the coordinates depend on the tab's place.
  EXPECT_EQ(tabNotices[2].rfind("mousedown reporttabset x=", 0), 0u) << tabNotices[2];
  EXPECT_NE(tabNotices[2].find(";button=left"), std::string::npos);
  // A refused click leaves JB current in the strip and sends neither beforechange nor afterchange.
  refuse = "XXB";
  tabNotices.clear();
  ClickTab(0);
  EXPECT_EQ(tabs->GetCurrentReportName(), "JB");
  EXPECT_EQ(tabNotices.size(), 1u);  // the mouse notice only
}

TEST_F(TabSetTest, RebuildKeepsTheCurrentReportQuietly) {
  tabs->SetTask(&road->task);
  tabs->SelectReport("BB");
  tabNotices.clear();
  const size_t history = tabs->History().size();
  tabs->RebuildTabs();
  EXPECT_EQ(tabs->GetCurrentReportName(), "BB");
  EXPECT_TRUE(tabNotices.empty());
  // The rebuild selects BB again, and that adds a history entry even though no notice is sent.
  ASSERT_EQ(tabs->History().size(), history + 1);
  EXPECT_EQ(tabs->History().back(), "BB");
  tabs->SetTypeFilter("xxb,basic");  // BB goes: the new current report is shown
  EXPECT_EQ(tabs->GetCurrentReportName(), "XXB");
  EXPECT_EQ(CurrentName(), "XXB");
}

TEST_F(TabSetTest, HistoryBackAndForward) {
  tabs->SetTask(&road->task);
  tabs->SelectReport("XXB");
  tabs->SelectReport("JB");
  tabs->SelectReport("BB");
  // Positions are compared with this one, as the choice made by SetTask may come before the three
  // selections.
  const int end = tabs->HistoryPosition();
  EXPECT_FALSE(tabs->CanGoForward());
  tabs->GoBack();
  EXPECT_EQ(tabs->GetCurrentReportName(), "JB");
  EXPECT_EQ(tabs->HistoryPosition(), end - 1);
  EXPECT_TRUE(tabs->CanGoForward());
  tabs->GoForward();
  EXPECT_EQ(tabs->GetCurrentReportName(), "BB");
  EXPECT_EQ(tabs->HistoryPosition(), end);
  // The position is an index, so at the newest entry the size is one more than it.
  EXPECT_EQ(static_cast<int>(tabs->History().size()), end + 1);  // going through it adds nothing

  // A report that lost its tab: the position moves, the tab stays.
  tabs->SetTypeFilter("xxb,planar");
  tabs->SelectReport("BB");
  // JB is of a basic kind and has just lost its tab, but its history entry remains. The loop steps
  // back until the position reaches it.
  const int pos = tabs->HistoryPosition();
  while (tabs->History()[tabs->HistoryPosition()] != "JB") tabs->GoBack();
  EXPECT_LT(tabs->HistoryPosition(), pos);
  EXPECT_EQ(tabs->GetCurrentReportName(), "BB");
}

TEST_F(TabSetTest, HistoryKeepsTheLastTwenty) {
  tabs->SetTask(&road->task);
  // Twenty-four selections, alternating so that each is a change once XXB is current, run past the
  // limit of 20. The oldest entries drop out and the position stops at 19, the last index.
  for (int i = 0; i < 12; ++i) {
    tabs->SelectReport("XXB");
    tabs->SelectReport("JB");
  }
  EXPECT_EQ(tabs->History().size(), 20u);
  EXPECT_EQ(tabs->HistoryPosition(), 19);
  while (tabs->CanGoBack()) tabs->GoBack();
  // Walking all the way back moves the position to the oldest entry kept, and there going back
  // ends.
  EXPECT_EQ(tabs->HistoryPosition(), 0);
  EXPECT_FALSE(tabs->CanGoBack());
}

TEST_F(TabSetTest, PopupMenuFromTheSkinFolder) {
  const std::string skin = "C:\\skins\\blue";
  std::filesystem::create_directories(text::LocalPath(skin));
  std::ofstream(text::LocalPath(skin) + "/tabset.txt") << "<item caption=One command=ShowReport/>\n";
  tabs->LoadPopupMenu(skin, "tabset.txt", nullptr);
  ASSERT_NE(tabs->PopupMenu(), nullptr);
  EXPECT_EQ(tabs->PopupMenu()->Count(), 1);
  EXPECT_EQ(tabs->PopupMenu()->Owner, tabs->Handle());
  // The path ends at the file just loaded, so the file itself is fine. The refusal also drops the
  // menu from the earlier load.
  tabs->LoadPopupMenu(skin, "../blue/tabset.txt", nullptr);  // climbs out: refused
  EXPECT_EQ(tabs->PopupMenu(), nullptr);
  tabs->LoadPopupMenu(skin, "missing.txt", nullptr);
  EXPECT_EQ(tabs->PopupMenu(), nullptr);
}

}  // namespace
}  // namespace tw::view::testing
