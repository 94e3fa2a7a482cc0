/*
 * Stores audit failures as rows of a detail report and finds, edits and deletes them again, using
 * a report double that counts posts, seeks and field lookups. AddDetail and Locate share one key
 * built from date, unit, report, tag and planar key; the row they settle on is the one that the
 * later getters, setters and DeleteRow work with. The last two tests cover TFieldMemo, a scope
 * during which field lookups and the answers of MayHoldRowsOf are remembered.
 */
#include "model/task/audit/audit_detail.h"

#include <gtest/gtest.h>

#include "core/exception.h"
#include "support/audit_detail_double.h"

namespace tw::model {
namespace {

using namespace tw::testing;

TEST(TAuditDetail, FixedReportFailureStoredAsNullAndFoundWithEmptyKey) {
  DetailReport report(FullFields());
  TAuditDetail detail{core::Ref<model::IReport>(&report)};
  EXPECT_FALSE(detail.Locate("20240101", "U1", "0", "JB", "LJ01", "A1>0", ""));
  // The blank planar key is trimmed to nothing and stored as the text NULL, so a later Locate with
  // an empty key has something to match.
  detail.AddDetail("20240101", "U1", "0", "JB", "LJ01", "A1>0", "  ", *Notes({"AUDITNOTE=ok"}));
  ASSERT_EQ(report.Data().rows.size(), 1u);
  DetailRow& row = report.Data().rows[0];
  EXPECT_EQ(row["PLANARKEY"], "NULL");
  EXPECT_EQ(row["AUDITEXP"], "A1>0");
  EXPECT_EQ(row["AUDITNOTE"], "ok");
  EXPECT_EQ(report.Data().posts, 1);
  // The expression is not part of the key: "other" still finds the row saved for "A1>0", whereas
  // another unit or a planar key of K1 does not.
  EXPECT_TRUE(detail.Locate("20240101", "U1", "0", "JB", "LJ01", "other", ""));
  EXPECT_FALSE(detail.Locate("20240101", "U2", "0", "JB", "LJ01", "A1>0", ""));
  EXPECT_FALSE(detail.Locate("20240101", "U1", "0", "JB", "LJ01", "A1>0", "K1"));

  // A second save of the same failure writes into the same row; the marker clears a note.
  detail.AddDetail("20240101", "U1", "0", "JB", "LJ01", "A1>0", "",
                   *Notes({"AUDITNOTE=" + AuditNoteEmptyMarker, "AUDITNOTE2=why"}));
  // The size must stay 1 for the reference taken above to go on naming the row that was rewritten.
  ASSERT_EQ(report.Data().rows.size(), 1u);
  EXPECT_EQ(row["AUDITNOTE"], "");
  EXPECT_EQ(row["AUDITNOTE2"], "why");
  // DeleteRow takes no key, so it relies on the preceding AddDetail having left its row current.
  detail.DeleteRow();
  EXPECT_TRUE(report.Data().rows.empty());
}

TEST(TAuditDetail, NotesAreCutOnWholeCharacters) {
  DetailReport report(FullFields());
  TAuditDetail detail{core::Ref<model::IReport>(&report)};
  detail.AddDetail("20240101", "U1", "0", "BB", "HL.ab12", "B2<9", "K1 ",
                   *Notes({"AUDITNOTE=a审核说明"}));
  DetailRow& row = report.Data().rows[0];
  // A Chinese character counts as two bytes here, so a审核 takes 1+2+2=5 and the next character
  // would end at 7.
  EXPECT_EQ(row["AUDITNOTE"], "a审核");  // five bytes allowed: the third character would split
  EXPECT_EQ(row["PLANARKEY"], "K1");
  // Two characters take four bytes and a third would need six, so one byte of the five stays
  // unused. A field that the report lacks sets no limit.
  EXPECT_EQ(detail.FitToField("AUDITNOTE", "说明说明"), "说明");
  EXPECT_EQ(detail.FitToField("MISSING", "说明说明"), "说明说明");
}

TEST(TAuditDetail, NoteListsFollowTheFieldsTheReportHas) {
  DetailReport report(FullFields());
  TAuditDetail detail{core::Ref<model::IReport>(&report)};
  vcl::TStringList empty;
  detail.GetNotes(&empty, false);
  ASSERT_EQ(empty.Count(), 2);
  EXPECT_EQ(empty.Names(0), "AUDITNOTE");
  EXPECT_EQ(empty.Names(1), "AUDITNOTE2");
  // An empty note is listed as the marker, the same text that clears a note when it is passed to
  // AddDetail, so a list read here can be written back unchanged.
  EXPECT_EQ(empty.ValueFromIndex(1), AuditNoteEmptyMarker);

  detail.AddDetail("20240101", "U1", "0", "JB", "LJ01", "A1>0", "", *Notes({"AUDITNOTE2=x"}));
  vcl::TStringList values;
  detail.GetNotes(&values, true);
  EXPECT_EQ(values.ValueFromIndex(0), AuditNoteEmptyMarker);
  EXPECT_EQ(values.ValueFromIndex(1), "x");
  vcl::TStringList lengths;
  detail.GetNoteLengths(&lengths);
  EXPECT_EQ(lengths.Values("AUDITNOTE"), "5");
  EXPECT_EQ(lengths.Values("AUDITNOTE2"), "20");
}

TEST(TAuditDetail, OptionalFieldsAndCaptions) {
  auto fields = FullFields();
  fields.erase("AUDITOK");
  fields.erase("AUDITTIME");
  DetailReport report(fields);
  TAuditDetail detail{core::Ref<model::IReport>(&report)};
  detail.AddDetail("20240101", "U1", "0", "JB", "LJ01", "A1>0", "", *Notes({}));
  EXPECT_FALSE(detail.HasAuditOk());
  EXPECT_FALSE(detail.HasAuditTime());
  // Setting a field that the report lacks must be a silent no-op: neither call may throw, and
  // AUDITOK must not appear in the row.
  detail.SetAuditOk("1");
  detail.SetAuditTime("2024-01-01 00:00:00");
  EXPECT_EQ(report.Data().rows[0].count("AUDITOK"), 0u);
  EXPECT_EQ(detail.GetAuditOk(), "");
  EXPECT_EQ(detail.GetFieldCaption("AUDITNOTE"), "说明");
  EXPECT_EQ(detail.GetFieldCaption("RPNAME"), "审核标识");
  EXPECT_EQ(detail.GetFieldCaption("MISSING"), "");
  EXPECT_FALSE(detail.FieldCellName("RPNAME").empty());
}

TEST(TAuditDetail, KeyFieldsAreRequired) {
  // Unlike AUDITOK and AUDITTIME, these three make up the key, so lacking one raises an exception
  // that names it.
  for (const char* field : {"RPNAME", "PLANARKEY", "AUDITTAG"}) {
    auto fields = FullFields();
    fields.erase(field);
    DetailReport report(fields);
    TAuditDetail detail{core::Ref<model::IReport>(&report)};
    try {
      detail.Locate("20240101", "U1", "0", "JB", "LJ01", "", "");
      ADD_FAILURE() << field;
    } catch (const core::Exception& e) {
      EXPECT_EQ(std::string(e.what()), std::string("审核明细表,缺少字段:") + field);
    }
  }
}

TEST(TAuditDetail, FieldMemoLooksEachKeyFieldUpOnceUntilItEnds) {
  DetailReport report(FullFields());
  TAuditDetail detail{core::Ref<model::IReport>(&report)};
  detail.AddDetail("20240101", "U1", "0", "BB", "HL", "B2<9", "K1", *Notes({"AUDITNOTE=x"}));
  {
    TAuditDetail::TFieldMemo memo(detail);
    // Memos may be nested on one detail; the lookup count below must be the same as with a single
    // one.
    TAuditDetail::TFieldMemo nested(detail);
    // AddDetail has looked fields up too, so the counter starts again here.
    report.fieldLookups = 0;
    for (const char* key : {"K1", "K2", "K1"})
      EXPECT_EQ(detail.Locate("20240101", "U1", "0", "BB", "HL", "", key), key == std::string("K1"));
    EXPECT_TRUE(detail.HasAuditOk());
    EXPECT_TRUE(detail.HasAuditOk());
    // Three Locate calls at three key fields each would cost nine lookups without the memo; here
    // they cost three, plus one for the two HasAuditOk calls.
    EXPECT_EQ(report.fieldLookups, 4);  // RPNAME, PLANARKEY, AUDITTAG, AUDITOK
    // The key's lead follows the unit and the report asked for.
    EXPECT_FALSE(detail.Locate("20240101", "U2", "0", "BB", "HL", "", "K1"));
    // Going back to U1 after the miss on U2 shows that a remembered key lead is not reused for
    // another unit; the next pair does the same for the report name.
    EXPECT_TRUE(detail.Locate("20240101", "U1", "0", "BB", "HL", "", "K1"));
    EXPECT_FALSE(detail.Locate("20240101", "U1", "0", "JB", "HL", "", "K1"));
    EXPECT_TRUE(detail.Locate("20240101", "U1", "0", "BB", "HL", "", "K1"));
  }
  report.fieldLookups = 0;
  EXPECT_TRUE(detail.Locate("20240101", "U1", "0", "BB", "HL", "", "K1"));
  EXPECT_TRUE(detail.Locate("20240101", "U1", "0", "BB", "HL", "", "K1"));
  // Two calls at three key fields each give six, so nothing remembered outlives the memo's scope.
  EXPECT_EQ(report.fieldLookups, 6);  // without a memo the fields are asked each time
}

TEST(TAuditDetail, FieldMemoAsksOnceWhetherTheUnitHoldsRowsOfTheReport) {
  DetailReport report(FullFields());
  TAuditDetail detail{core::Ref<model::IReport>(&report)};
  detail.AddDetail("20240101", "U1", "0", "JB", "LJ01", "", "", *Notes({}));
  detail.AddDetail("20240101", "U1", "0", "BB", "HL", "", "K1", *Notes({}));
  DetailData& data = report.Data();
  // True means only that rows are possible: U2 has none, so a caller still needs Locate to be
  // sure.
  EXPECT_TRUE(detail.MayHoldRowsOf("20240101", "U2", "0", "BB"));  // no memo: not asked
  // The current row is set to a known place so that a check which moves it and does not return
  // shows up below.
  data.current = 0;
  data.seeks = 0;
  {
    TAuditDetail::TFieldMemo memo(detail);
    struct Case {
      const char* id;
      const char* report;
      bool holds;
    } cases[] = {{"U1", "BB", true}, {"U2", "BB", false}, {"U1", "XB", false}};
    for (const Case& c : cases) {
      data.seeks = 0;
      for (int again = 0; again < 2; ++again)
        EXPECT_EQ(detail.MayHoldRowsOf("20240101", c.id, "0", c.report), c.holds) << c.id << c.report;
      // Each pair is asked twice but sought once, and this holds for the false answers as well as
      // the true one.
      EXPECT_EQ(data.seeks, 1) << c.id << c.report;
      EXPECT_EQ(data.current, 0) << c.id << c.report;  // the current row stays
    }
    // A row added for the unit is seen.
    detail.AddDetail("20240101", "U1", "0", "XB", "HL", "", "K1", *Notes({}));
    // The loop has already remembered false for U1 and XB, so AddDetail has to undo that answer,
    // or the new row would be missed.
    EXPECT_TRUE(detail.MayHoldRowsOf("20240101", "U1", "0", "XB"));
  }
  // The check raises the same error as Locate for a missing key field, so a caller that would skip
  // Locate on false still learns of it.
  for (const char* field : {"PLANARKEY", "AUDITTAG"}) {
    auto fields = FullFields();
    fields.erase(field);
    DetailReport lacking(fields);
    TAuditDetail other{core::Ref<model::IReport>(&lacking)};
    TAuditDetail::TFieldMemo memo(other);
    try {
      other.MayHoldRowsOf("20240101", "U1", "0", "BB");
      ADD_FAILURE() << field;
    } catch (const core::Exception& e) {
      EXPECT_EQ(std::string(e.what()), std::string("审核明细表,缺少字段:") + field);
    }
  }
}

}  // namespace
}  // namespace tw::model
