/*
 * Exercises a book that keeps one view for each report shown from a task. ShowReport makes a view
 * on the first request, finds it again by name later, and hands the shared row and column headers
 * to whichever view is current. Settings and events given to the book are passed on to its views,
 * while in-place editors live in a separate list keyed by host, cell and report. The tests work on
 * the fixture's book and road task, and call ShowReport before they use Current().
 */
#include <gtest/gtest.h>

#include "model/task/file/task_option_reader.h"
#include "view/book/book_fixture.h"
#include "view/book/view_creators.h"
#include "model/cells/context_cell.h"
#include "model/cells/special_cells.h"
#include "support/raised_message.h"
#include "view/planar/report_editor2.h"
#include "view/report/report_editor.h"
#include "view/report/row_col_header.h"

namespace tw::view::testing {
namespace {

using TaskBookTest = BookTest;

TEST_F(TaskBookTest, ViewsAreMadeOnFirstShowAndKept) {
  int made = 0;
  // Runs once for each view made, not for each show, so the counter tells a reused view from a new
  // one.
  book->OnViewCreated = [&](TRpTaskBook* sender, TAbstractReportEditor* view, model::TReport* report) {
    EXPECT_EQ(sender, book.get());
    EXPECT_EQ(view->Report(), report);
    ++made;
  };
  ASSERT_TRUE(book->ShowReport("JB"));
  TAbstractReportEditor* jb = Current();
  ASSERT_NE(jb, nullptr);
  EXPECT_NE(dynamic_cast<TReportEditor*>(jb), nullptr);
  EXPECT_EQ(jb->Owner(), book.get());
  EXPECT_TRUE(jb->GetVisible());
  ASSERT_TRUE(book->ShowReport("jb"));  // names compare without case
  EXPECT_EQ(Current(), jb);
  EXPECT_EQ(made, 1);

  // The second report gets its own view, and JB's is hidden rather than dropped. The headers are
  // single objects, so they leave JB (its RowHeader is null) and take the column count of XXB.
  ASSERT_TRUE(book->ShowReport("XXB"));
  EXPECT_EQ(CurrentName(), "XXB");
  EXPECT_FALSE(jb->GetVisible());
  EXPECT_EQ(jb->RowHeader(), nullptr);
  EXPECT_EQ(Current()->RowHeader(), book->RowHeader());
  EXPECT_EQ(book->ColHeader()->ItemCount(), Current()->Draw()->getColCount());
  // The two reports must differ in column count, or the check above would also pass with headers
  // still bound to JB.
  EXPECT_NE(book->ColHeader()->ItemCount(), jb->Draw()->getColCount());
  EXPECT_EQ(made, 2);
  ASSERT_EQ(book->GetViewCount(), 2);
  EXPECT_EQ(book->GetViewName(0), "JB");
  EXPECT_EQ(book->GetView(1), Current());
  EXPECT_EQ(book->GetView(2), nullptr);

  // A failed show returns false and leaves the current view alone, for an unknown name as for an
  // empty one.
  EXPECT_FALSE(book->ShowReport("NOPE"));
  EXPECT_FALSE(book->ShowReport(""));
  EXPECT_EQ(book->GetReportView("NOPE"), nullptr);
  EXPECT_EQ(CurrentName(), "XXB");
}

TEST_F(TaskBookTest, HeadersFrameTheViewAndCanBeHidden) {
  ASSERT_TRUE(book->ShowReport("JB"));
  const int w = book->ClientWidth(), h = book->ClientHeight();
  EXPECT_TRUE(book->HeadersShown());
  // Rectangles are left, top, right, bottom. Each header strip is 21 pixels thick, so the view
  // starts at (21, 21), the row header below the corner and the column header to its right.
  EXPECT_EQ(Current()->GetBoundsRect(), (win::RECT{21, 21, w, h}));
  EXPECT_EQ(book->RowHeader()->GetBoundsRect(), (win::RECT{0, 21, 21, h}));
  EXPECT_EQ(book->ColHeader()->GetBoundsRect(), (win::RECT{21, 0, w, 21}));
  // Hiding the headers gives their strips back, so the view starts at (0, 0). The later SetBounds
  // checks that a resize lays the view out again while they are hidden.
  book->ShowHeaders(false);
  EXPECT_FALSE(book->HeadersShown());
  EXPECT_EQ(Current()->GetBoundsRect(), (win::RECT{0, 0, w, h}));
  book->SetBounds(0, 0, 400, 200);
  EXPECT_EQ(Current()->Width(), book->ClientWidth());
}

TEST_F(TaskBookTest, GotoCellAcrossReports) {
  ASSERT_TRUE(book->ShowReport("XXB"));
  // The part before the arrow names the report, which is shown first if it is not current. A plain
  // name such as C1 stays in the current report.
  book->GotoCell("JB->B1");
  EXPECT_EQ(CurrentName(), "JB");
  EXPECT_EQ(Current()->FocusName(), "B1");
  book->GotoCell("C1");
  EXPECT_EQ(Current()->FocusName(), "C1");
  book->GotoCell("NOPE->A1");  // stops: the current view keeps its cell
  EXPECT_EQ(CurrentName(), "JB");
  EXPECT_EQ(Current()->FocusName(), "C1");
}

TEST_F(TaskBookTest, SelectionSumOfTheFixedViews) {
  ASSERT_TRUE(book->ShowReport("JB"));
  EXPECT_EQ(book->GetSelectionSum(), "");
  // A1 brings 10 and the text cell D1 nothing, giving 10. B1 then adds 30, giving 40. With no
  // cells selected the text is empty, not a zero sum.
  Current()->AddToSelection("A1");
  Current()->AddToSelection("D1");  // a text cell is not summed
  EXPECT_EQ(book->GetSelectionSum(), "合计值:10");
  Current()->AddToSelection("B1");
  EXPECT_EQ(book->GetSelectionSum(), "合计值:40");
  EXPECT_EQ(book->GetSelectionSumText(*Current()), "合计值:40");
}

TEST_F(TaskBookTest, SelectionSumIgnoresVariableLengthViews) {
  ASSERT_TRUE(book->ShowReport("BB"));
  EXPECT_TRUE(book->IsPlanarView(Current()));
  // Even with the whole view selected the sum text stays empty, so the result depends on the kind
  // of view and not on a missing selection.
  Current()->SelectAll();
  EXPECT_EQ(book->GetSelectionSum(), "");
}

TEST_F(TaskBookTest, EventsAndFlagsReachEveryView) {
  ASSERT_TRUE(book->ShowReport("JB"));
  TAbstractReportEditor* jb = Current();
  int drawn = 0;
  // Set while JB's view exists and XXB's does not. The loop below thus covers both paths: passing
  // a setting to a view already made, and applying it to one made later.
  book->SetEvent(&TBookViewEvents::OnCellDrawState, TCellDrawStateEvent([&](model::TContextCell&, uint32_t&) { ++drawn; }));
  ASSERT_TRUE(static_cast<bool>(jb->OnGetCellDrawState));
  book->SetHideZero(true);
  book->SetCellMove(true);
  ASSERT_TRUE(book->ShowReport("XXB"));
  for (TAbstractReportEditor* view : {jb, Current()}) {
    EXPECT_TRUE(static_cast<bool>(view->OnGetCellDrawState));
    EXPECT_TRUE(view->HideZero());
    EXPECT_TRUE(view->EnterDown);
    EXPECT_TRUE(static_cast<bool>(view->OnNotify));
  }
  uint32_t state = 0;
  // Calls the handler directly, without painting. The count must be exactly 1, so no paint may
  // reach the handler earlier; the test pumps no messages for that reason.
  jb->OnGetCellDrawState(*jb->Draw()->getContextCellByName("A1"), state);
  EXPECT_EQ(drawn, 1);

  EXPECT_FALSE(book->IsExpClosed());
  // The flag goes to the task's option reader as well as to both views, including the hidden JB.
  book->SetExpClosed(true);
  EXPECT_TRUE(road->task.OptionReader().IsExpClosed());
  EXPECT_TRUE(jb->ExpClosed());
  EXPECT_TRUE(Current()->ExpClosed());
}

TEST_F(TaskBookTest, SetTaskAndRemoveViewDropViews) {
  ASSERT_TRUE(book->ShowReport("JB"));
  ASSERT_TRUE(book->ShowReport("XXB"));
  // Removing the current view leaves none current: the book does not fall back to JB, though it is
  // still listed.
  book->RemoveView("xxb");
  EXPECT_EQ(book->GetViewCount(), 1);
  EXPECT_EQ(Current(), nullptr);
  // Without a task, even a report name that worked before is refused.
  book->SetTask(nullptr);
  EXPECT_EQ(book->GetViewCount(), 0);
  EXPECT_FALSE(book->ShowReport("JB"));
}

TEST_F(TaskBookTest, InplaceEditorsAreListedByHostCellAndReport) {
  ASSERT_TRUE(book->ShowReport("JB"));
  TAbstractReportEditor& host = *Current();
  // GetInplaceEditor makes the editor but leaves it hidden; ShowInplaceEditor is the call that
  // makes it visible. A repeated request with the same host, cell and report returns the same
  // object.
  TAbstractReportEditor* inner = book->GetInplaceEditor(host, "D1", "XXB");
  ASSERT_NE(inner, nullptr);
  EXPECT_FALSE(inner->GetVisible());
  EXPECT_EQ(win::GetParent(inner->Handle()), host.Handle());
  EXPECT_TRUE(inner->OwnsDrawing());  // the linked report keeps its own zoom
  EXPECT_EQ(book->GetInplaceEditor(host, "d1", "xxb"), inner);
  EXPECT_EQ(book->GetInplaceEditor(host, "D1", "NOPE"), nullptr);
  EXPECT_EQ(book->GetInplaceEditorCount(), 2);  // the unknown report is listed as none
  EXPECT_EQ(book->CountInplaceEditors(host.Handle()), 1);
  EXPECT_EQ(book->FindInplaceEditor(host.Handle(), "xxb"), inner);
  EXPECT_EQ(book->FindInplaceEditor(host.Handle(), "BB"), nullptr);

  model::TContextCell& d1 = *host.Draw()->getContextCellByName("D1");
  // Only one editor of a cell is visible at a time: showing BB hides XXB, and showing XXB again
  // reuses the first editor and hides BB.
  TAbstractReportEditor* bb = book->ShowInplaceEditor(host, d1, "BB");
  ASSERT_NE(bb, nullptr);
  EXPECT_TRUE(bb->GetVisible());
  EXPECT_FALSE(inner->GetVisible());
  EXPECT_EQ(book->ShowInplaceEditor(host, d1, "XXB"), inner);
  EXPECT_TRUE(inner->GetVisible());
  EXPECT_FALSE(bb->GetVisible());
  EXPECT_EQ(book->ShowInplaceEditor(host, d1, "NOPE2"), nullptr);
  // The three entries are XXB, the empty one for NOPE, and BB. NOPE2, asked through
  // ShowInplaceEditor, adds none.
  EXPECT_EQ(book->GetInplaceEditorCount(), 3);

  // The host's own selection does not appear in the result, while BB answers although it is hidden
  // at this point.
  host.AddToSelection("A1");
  inner->AddToSelection("A1");
  // The variable-length editor answers its grid's current cell.
  EXPECT_EQ(book->GetInplaceSelectedCells(true, ",", false, "*", true, ";"), "XXB->A1;BB->A2");
  // Drops the empty entry too. The pointers inner and bb must not be used after this.
  book->FreeInplaceEditors();
  EXPECT_EQ(book->GetInplaceEditorCount(), 0);
}

TEST_F(TaskBookTest, PaintedLinkCellsAskForTheirEditors) {
  model::TReport* jb = road->task.FindReportProxy("JB")->GetReport();
  auto made = std::make_unique<model::TLinkRptCell>(nullptr);
  made->SetPropText("linkedrpt.name=BB\r\nCopyParColWidth=true");
  // Row and column count from zero, so (0, 3) is D1. The cell is placed before ShowReport makes
  // the view that paints it.
  jb->PlaceCell(std::move(made), 0, 3);
  jb->RebuildIndexes();
  std::vector<std::string> asked;
  book->SetEvent(&TBookViewEvents::OnShowLinkedReport,
                 TShowLinkedReportEvent([&](TReportView* view, model::TContextCell& cell, const std::string& report) {
                   asked.push_back(cell.GetName() + " " + report);
                   book->ShowInplaceEditor(*static_cast<TAbstractReportEditor*>(view), cell, report);
                 }));
  ASSERT_TRUE(book->ShowReport("JB"));
  // The requests come from painting, so messages must be pumped before the list is read. Only the
  // first entry is checked, as repeated painting may ask again.
  Pump();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(), "D1 BB");
  auto* inner = dynamic_cast<TReportEditor2*>(book->FindInplaceEditor(Current()->Handle(), "BB"));
  ASSERT_NE(inner, nullptr);
  EXPECT_TRUE(inner->GetVisible());
  EXPECT_TRUE(inner->CopyParColWidth);
}

TEST_F(TaskBookTest, VariableLengthReportsGetThePlanarEditor) {
  // Asking for the editor makes the view without showing it, and the later ShowReport takes up the
  // same object.
  TReportEditor2* bb = book->GetReportEditor2("BB");
  ASSERT_NE(bb, nullptr);
  ASSERT_TRUE(book->ShowReport("BB"));
  EXPECT_EQ(Current(), bb);
  // A report of the wrong kind raises an error, while an unknown name gives null.
  EXPECT_EQ(tw::testing::RaisedMessage([&] { book->GetReportEditor2("JB"); }), "Invalid class typecast");
  EXPECT_EQ(book->GetReportEditor2("NOPE"), nullptr);
  int asked = 0;
  book->SetEvent(&TBookViewEvents::OnCanDeletePlanarRows,
                 TCanDeleteRowsEvent([&](TRpDBGrid*, bool, bool&, const std::string&) { ++asked; }));
  // The book's OnCanDeletePlanarRows arrives at the view as OnCanDeleteRows, even though the view
  // was made before the event was set.
  ASSERT_TRUE(static_cast<bool>(bb->OnCanDeleteRows));
  bool allow = true;
  bb->OnCanDeleteRows(nullptr, false, allow, "");
  EXPECT_EQ(asked, 1);
  book->SetFocus();
  win::PumpMessages();
  EXPECT_TRUE(bb->GridHasFocus());
}

TEST_F(TaskBookTest, RegisteredCreatorMakesTheViewsOfItsKind) {
  int asked = 0;
  // The creator deliberately returns the fixed editor for a planar report, which shows that the
  // book accepts whatever the registered function makes. BB asks it once; JB is of another kind
  // and does not.
  RegisterViewCreator(TViewKind::Planar, [&](win::HWND parent) -> std::unique_ptr<TAbstractReportEditor> {
    ++asked;
    return ui::TWindow::Make<TReportEditor>(parent);
  });
  ASSERT_TRUE(book->ShowReport("BB"));
  ASSERT_TRUE(book->ShowReport("JB"));
  // Registration is done by a free function, outside the book, and the lambda holds a reference to
  // a local counter. It must be taken out before the test returns.
  RegisterViewCreator(TViewKind::Planar, nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(ViewKindFor(true, true), TViewKind::InplacePlanar);
  EXPECT_EQ(ViewKindFor(false, false), TViewKind::Fixed);
}

TEST_F(TaskBookTest, FocusGoesToTheCurrentView) {
  ASSERT_TRUE(book->ShowReport("JB"));
  book->SetFocus();
  win::PumpMessages();
  EXPECT_EQ(win::GetFocus(), Current()->Handle());
  EXPECT_EQ(book->GetFocusedView(), Current());
  TAbstractReportEditor* inner = book->GetInplaceEditor(*Current(), "D1", "XXB");
  // GetInplaceEditor hands the editor over hidden, so it is shown before it takes the focus.
  // GetFocusedView then answers the inner editor, not the host.
  inner->SetVisible(true);
  inner->SetFocus();
  EXPECT_EQ(book->GetFocusedView(), inner);
}

TEST_F(TaskBookTest, CloseButtonOnTheColumnHeader) {
  book->SetCloseButtonWanted(true);
  EXPECT_TRUE(book->ColHeader()->ShowCloseButton);
  EXPECT_NE(book->ColHeader()->CloseBitmap, nullptr);
  EXPECT_FALSE(book->ViewDrawsCloseButton());
  // The button needs somewhere to be drawn: with the column header hidden, the view takes over
  // that duty.
  book->ShowHeaders(false);
  EXPECT_TRUE(book->ViewDrawsCloseButton());
  book->SetCloseButtonWanted(false);
  EXPECT_FALSE(book->ColHeader()->ShowCloseButton);
  EXPECT_EQ(book->ColHeader()->CloseBitmap, nullptr);
}

}  // namespace
}  // namespace tw::view::testing
