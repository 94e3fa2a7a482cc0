/*
 * Tests TRpDataview, which shows a window of records over a longer set of rows, against in-memory
 * rows numbered from 1. A View fills the rows and loads the first page; a test then moves, edits,
 * posts or deletes through the data view and compares the window with the expected first fields.
 * The rows' log shows which data calls were made and in what order, and the hooks log shows what
 * the owner was told. Edits stay in the window's TRecord until PostRow writes them.
 */
#include "view/grid/rp_dataview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exception.h"
#include "counting_rows.h"
#include "platform/win/answers.h"

namespace tw::view {
namespace {

using testing::CountingRows;
using Texts = std::vector<std::string>;

// The hooks the data view calls, in order.
struct RecordingHooks : TRpDataviewHooks {
  Texts calls;
  void BeforeDeleteRecord() override { calls.push_back("BeforeDelete"); }
  void AfterDeleteRecord() override { calls.push_back("AfterDelete"); }
  void BeforePost(int row, bool isNew) override { calls.push_back("BeforePost " + Row(row, isNew)); }
  void AfterPost(int row, bool isNew) override { calls.push_back("AfterPost " + Row(row, isNew)); }
  // Gives texts such as "3 new" for a new row at 3 and "3" for a stored one.
  static std::string Row(int row, bool isNew) { return std::to_string(row) + (isNew ? " new" : ""); }
};

// The data view is declared last so that it is destroyed first, while the rows and hooks it points
// to still exist.
struct View {
  CountingRows rows{{"A", "B", "C"}};
  RecordingHooks hooks;
  TRpDataview dv{&hooks};
  View(int records, int capacity) {
    rows.Fill(records);
    // The data must be bound before the capacity is set, since SetCapacity is ignored without
    // data, and both must be in place before the first page is read.
    dv.SetData(&rows);
    dv.ColumnCount = 3;
    dv.SetCapacity(capacity);
    dv.LoadFirstPage();
    // Loading has already moved the cursor and read fields, so the counts and the log start afresh
    // for the test's own calls.
    rows.ResetCounts();
  }
  // The first field of every filled row ("+" for a new row).
  Texts Window() {
    Texts out;
    for (int i = 0; i < dv.Filled(); ++i) {
      TRecord& r = dv.GetRecord(i);
      out.push_back(r.IsNew() ? "+" + r[0] : r[0]);
    }
    return out;
  }
};

// Both ends are included: Range(3, 5) gives r3, r4, r5, and a start past the end gives an empty
// list.
Texts Range(int from, int to) {
  Texts out;
  for (int n = from; n <= to; ++n) out.push_back("r" + std::to_string(n));
  return out;
}
Texts Join(Texts a, const Texts& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(RpDataview, PagingForwardAndBackReadsWholePagesAndEndsOnTheRemainder) {
  View v(25, 10);
  EXPECT_EQ(v.Window(), Range(1, 10));
  struct Step {
    const char* what;
    int moved;
    Texts window;
  } steps[] = {
      {"down", 10, Range(11, 20)}, {"down", 10, Range(21, 25)}, {"down", 0, Range(21, 25)},
      {"up", 10, Range(11, 20)},   {"line down", 1, Range(12, 21)}, {"line up", 1, Range(11, 20)},
      {"up", 10, Range(1, 10)},    {"up", 0, Range(1, 10)},        {"last", 0, Range(16, 25)},
      {"first", 0, Range(1, 10)},
  };
  // The steps share one view, so each starts where the one before stopped. From r11..r20 a page
  // down moves 10 and shows just r21..r25; the next one moves 0, and a page up from there returns
  // to r11..r20.
  for (const Step& s : steps) {
    const std::string what = s.what;
    int moved = 0;
    if (what == "down") moved = v.dv.PageDown();
    if (what == "up") moved = v.dv.PageUp();
    if (what == "line down") moved = v.dv.MoveBy(1);
    if (what == "line up") moved = v.dv.MoveBy(-1);
    if (what == "last") v.dv.LoadLastPage();
    if (what == "first") v.dv.LoadFirstPage();
    // The "last" and "first" steps leave moved at 0, so for them this compares nothing the data
    // view returned.
    EXPECT_EQ(moved, s.moved) << what;
    EXPECT_EQ(v.Window(), s.window) << what;
  }
  EXPECT_EQ(v.rows.Log, Texts{});  // paging only reads
}

TEST(RpDataview, ReloadFromKeepsTheRowsRecordAtItsPositionWhereRecordsBeforeItExist) {
  struct Case {
    int pageDowns, position;
    Texts window;
  } cases[] = {{0, 5, Range(1, 10)}, {1, 3, Range(11, 20)}, {2, 2, Range(16, 25)}};
  for (const Case& c : cases) {
    View v(25, 10);
    for (int i = 0; i < c.pageDowns; ++i) v.dv.PageDown();
    // In the third case the window is r21..r25 and position 2 holds r23. Keeping it there would
    // leave half the window empty, so the reload shows r16..r25 and r23 ends up at row 7; hence
    // the lookup by record number below.
    const int recNo = v.dv.GetRecord(c.position).RecNo;
    v.dv.ReloadFrom(c.position);
    EXPECT_EQ(v.Window(), c.window) << c.position;
    EXPECT_EQ(v.dv.GetRecord(v.dv.FindRow(recNo)).RecNo, recNo);
  }
  View empty(0, 10);
  empty.dv.ReloadFrom(0);  // no rows: the last page of nothing
  EXPECT_EQ(empty.Window(), Texts{});
}

TEST(RpDataview, CapacityShrinksFromTheEndAndAFullWindowFillsWhenItGrows) {
  View v(25, 10);
  v.dv.SetCapacity(4);
  EXPECT_EQ(v.Window(), Range(1, 4));
  v.dv.SetCapacity(7);
  EXPECT_EQ(v.Window(), Range(1, 7));
  View few(3, 5);
  few.dv.SetCapacity(8);  // not full before: nothing more to read
  EXPECT_EQ(few.Window(), Range(1, 3));
  TRpDataview unbound;
  unbound.SetCapacity(5);  // ignored without data
  EXPECT_EQ(unbound.Capacity(), 0);
}

TEST(RpDataview, ShowRecordFirstAndLastFillAroundTheRecord) {
  View v(25, 10);
  v.dv.ShowRecordFirst(12);
  EXPECT_EQ(v.Window(), Range(12, 21));
  v.dv.ShowRecordLast(12);
  EXPECT_EQ(v.Window(), Range(3, 12));
  // There are four records from r22 on, so six earlier ones, r16 to r21, fill the window of ten.
  v.dv.ShowRecordFirst(22);  // forward first, the rest from before it
  EXPECT_EQ(v.Window(), Range(16, 25));
  v.dv.ShowRecordFirst(99);  // no such record: unchanged
  EXPECT_EQ(v.Window(), Range(16, 25));
}

TEST(RpDataview, NeighboursLookPastTheWindowAndCountingRestoresThePosition) {
  View v(25, 10);
  v.dv.PageDown();  // r11..r20
  // Parks the data cursor on a known record, so the later checks can tell that looking up
  // neighbours and counting put it back.
  v.rows.SetRecNo(15);
  EXPECT_EQ(v.dv.NeighbourRecNo(0, true), 10);
  EXPECT_EQ(v.dv.NeighbourRecNo(0, false), 12);
  // Row 9 holds r20, the last of the window, so the answer has to come from the data beyond it.
  // Row 10 is outside the window and gives -1.
  EXPECT_EQ(v.dv.NeighbourRecNo(9, false), 21);
  EXPECT_EQ(v.dv.NeighbourRecNo(10, false), -1);
  EXPECT_EQ(v.rows.GetRecNo(), 15);
  EXPECT_EQ(v.dv.CountRecords(), 25);
  EXPECT_EQ(v.rows.GetRecNo(), 15);
  v.dv.PageUp();
  EXPECT_EQ(v.dv.NeighbourRecNo(0, true), -1);
}

TEST(RpDataview, InsertedRowsAreStoredBeforeTheirRecordAndAppendedRowsAtTheEnd) {
  struct Case {
    const char* what;
    int records, position;
    int shownAt;           // where the new row shows
    Texts beforePost;      // the window with the new row
    Texts data;            // first fields of the rows after posting
    // InsertRow is logged with the record it goes in front of, Post with the new row's own number:
    // 11 after ten filled rows, 3 after two.
    Texts log;             // data calls of the post
  } cases[] = {
      {"insert", 10, 3, 3, Join(Join(Range(1, 3), {"+"}), Range(4, 9)),
       Join(Join(Range(1, 3), {"n"}), Range(4, 10)), {"InsertRow 4", "Post 11", "ForwardOp34", "Post 11"}},
      // The last row of a full window: the window scrolls up and the new row shows above r10.
      {"insert", 10, 9, 8, Join(Range(2, 9), {"+", "r10"}), Join(Range(1, 9), {"n", "r10"}),
       {"InsertRow 10", "Post 11", "ForwardOp34", "Post 11"}},
      {"append", 10, -1, 9, Join(Range(2, 10), {"+"}), Join(Range(1, 10), {"n"}),
       {"AppendRow", "Post 11", "ForwardOp34", "Post 11"}},
      {"append", 2, -1, 2, Join(Range(1, 2), {"+"}), Join(Range(1, 2), {"n"}),
       {"AppendRow", "Post 3", "ForwardOp34", "Post 3"}},
  };
  for (const Case& c : cases) {
    View v(c.records, 10);
    const bool append = std::string(c.what) == "append";
    // InsertRecordAt may answer another row than the one asked for: position 9 of a full window
    // gives 8, because the window scrolls to keep both the new row and r10 in view. Later calls
    // must use the returned row.
    const int at = append ? v.dv.AddNewRowAtEnd() : v.dv.InsertRecordAt(c.position);
    ASSERT_EQ(at, c.shownAt) << c.what << c.position;
    EXPECT_EQ(v.Window(), c.beforePost) << c.what << c.position;
    TRecord& row = v.dv.GetRecord(at);
    EXPECT_EQ(row.Count(), 3);
    row.Put(0, "n");
    row.Put(2, "x");
    const int shown = v.dv.PostRow(at);
    EXPECT_EQ(v.rows.FirstFields(), c.data) << c.what << c.position;
    EXPECT_EQ(v.rows.Log, c.log) << c.what << c.position;
    EXPECT_EQ(shown, c.shownAt);  // the stored row shows where it was typed
    EXPECT_EQ(v.dv.GetRecord(shown)[0], "n");
    // After the post the data cursor rests on the stored record, so the rows and the window agree
    // on the current one.
    EXPECT_EQ(v.rows.GetRecNo(), v.dv.GetRecord(shown).RecNo);
    EXPECT_EQ(v.hooks.calls, (Texts{"BeforePost " + RecordingHooks::Row(at, true),
                                    "AfterPost " + RecordingHooks::Row(at, true)}));
  }
}

TEST(RpDataview, DeletingPullsInTheRecordBeforeForTheTopRowElseTheOneAfter) {
  View v(25, 10);
  v.dv.PageDown();  // r11..r20
  v.dv.DeleteRow(0);
  EXPECT_EQ(v.Window(), Join({"r10"}, Range(12, 20)));
  // The window is now r10, r12, r13, r14, r15 and on, so row 4 is r15. With a record still above
  // the window, it is nevertheless r21 from below that fills the gap.
  v.dv.DeleteRow(4);
  EXPECT_EQ(v.Window(), Join(Join(Join({"r10"}, Range(12, 14)), Range(16, 20)), {"r21"}));
  EXPECT_EQ(v.rows.Log, (Texts{"Delete 11", "Delete 15"}));
  EXPECT_EQ(v.hooks.calls, (Texts{"BeforeDelete", "AfterDelete", "BeforeDelete", "AfterDelete"}));
  // A new row only leaves the window.
  v.rows.ResetCounts();
  int at = v.dv.InsertRecordAt(2);
  // The inserted row has not been posted and so has no record; neither the insertion nor the
  // removal reaches the data.
  v.dv.DeleteRow(at);
  EXPECT_EQ(v.rows.Log, Texts{});
}

TEST(RpDataview, PostingAStoredRowWritesItsTextsInsideAnEdit) {
  View v(5, 10);
  TRecord& row = v.dv.GetRecord(1);
  row.Put(1, "新值");
  EXPECT_EQ(v.dv.PostRow(1), 1);
  EXPECT_EQ(v.rows.ValueOf(2, 1), "新值");
  EXPECT_EQ(v.rows.Log, (Texts{"ForwardOp33", "Post 2", "ForwardOp34", "Post 2"}));
  // A row whose texts were all cleared deletes its record.
  v.rows.ResetCounts();
  TRecord& cleared = v.dv.GetRecord(2);
  for (int i = 0; i < 3; ++i) cleared.Put(i, "");
  // The answer is -1 because no row is left to point at once the record is deleted.
  EXPECT_EQ(v.dv.PostRow(2), -1);
  EXPECT_EQ(v.rows.Log, Texts{"Delete 3"});
  EXPECT_EQ(v.Window(), (Texts{"r1", "r2", "r4", "r5"}));
}

TEST(RpDataview, AFailedPostWritesTheKeptValuesBackAndRaises) {
  View v(5, 10);
  v.rows.FailPost = true;
  TRecord& row = v.dv.GetRecord(1);
  row.Put(1, "坏值");
  EXPECT_THROW(v.dv.PostRow(1), core::Exception);
  // Cancel in these rows takes back a pending new row but does not restore changed fields, so the
  // old text "2.1" is there because the data view wrote it back itself.
  EXPECT_EQ(v.rows.ValueOf(2, 1), "2.1");
  // The failing Post raises before it logs, which is why no Post entry appears.
  EXPECT_EQ(v.rows.Log, (Texts{"ForwardOp33", "Cancel", "ForwardOp34"}));
  EXPECT_EQ(v.dv.GetRecord(1)[1], "坏值");  // the row keeps what was typed
  // A new row that fails is taken out of the data again.
  v.rows.ResetCounts();
  int at = v.dv.AddNewRowAtEnd();
  v.dv.GetRecord(at).Put(0, "n");
  EXPECT_THROW(v.dv.PostRow(at), core::Exception);
  // Here the row was appended and still pending when Post raised, so Cancel could erase it and the
  // five original rows remain.
  EXPECT_EQ(v.rows.FirstFields(), Range(1, 5));
}

TEST(RpDataview, ARowWhoseRecordVanishedIsNeverWrittenElsewhere) {
  View v(5, 10);
  std::vector<std::string> boxes;
  win::SetAnswerProvider([&](win::Question& q) {
    boxes.push_back(q.text);
    return 0;
  });
  TRecord& row = v.dv.GetRecord(2);
  row.Put(0, "typed");
  v.rows.SetRecNo(3);
  // The deletion goes straight to the rows, behind the data view's back, so its window still shows
  // record 3 at row 2.
  v.rows.Delete();  // someone else deleted record 3
  v.rows.ResetCounts();
  try {
    v.dv.PostRow(2);
    ADD_FAILURE() << "the post went through";
  } catch (const core::Exception& e) {
    // The error has already been shown in a message box, and the exception that follows is of the
    // cancel kind.
    EXPECT_TRUE(core::IsCancel(e));
  }
  // The provider refers to the local list of boxes, so it is removed before that list goes out of
  // scope.
  win::SetAnswerProvider(nullptr);
  EXPECT_EQ(boxes, Texts{"error:1111"});
  EXPECT_EQ(v.rows.Log, Texts{});  // nothing written, nothing appended
  EXPECT_EQ(v.rows.FirstFields(), (Texts{"r1", "r2", "r4", "r5"}));
  EXPECT_EQ(v.dv.GetRecord(2)[0], "typed");
}

}  // namespace
}  // namespace tw::view
