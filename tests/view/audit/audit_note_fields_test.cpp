// The rules of the audit notes: which fields the item offers, the length checks and how the
// edited texts are written back.
#include "view/audit/audit_note_fields.h"

#include <gtest/gtest.h>

#include "core/string_map.h"
#include "model/defs/codes/code.h"
#include "model/report/audit_item.h"
#include "model/task/audit/audit_detail.h"
#include "platform/vcl/string_list.h"

namespace tw::view {
namespace {

const std::string& kEmpty = model::AuditNoteEmptyMarker;

TEST(AuditNoteFields, TheItemsAttributesFollowTheNotesList) {
  model::TAuditItem item;
  item.Extras().setValue("OTHER", "x");
  item.Extras().setValue("AUDITNOTE1", kHiddenNoteMarker);
  vcl::TStringList notes;
  notes.Add("AUDITNOTE=" + kEmpty);
  notes.Add("AUDITNOTE1=" + kEmpty);
  SyncNoteAttributes(item, notes);
  EXPECT_FALSE(item.Extras().exists("OTHER"));
  EXPECT_EQ(item.Extras().getValueDef("AUDITNOTE", ""), "-");
  EXPECT_EQ(item.Extras().getValueDef("AUDITNOTE1", ""), kHiddenNoteMarker);
}

// A text note of 4 bytes and a code note of 6.
std::vector<TNoteField> TwoFields(const std::string& stored0, const std::string& stored1) {
  static model::TCode group;  // only its presence counts here
  return {TNoteField{"AUDITNOTE", "说明", nullptr, 4, stored0},
          TNoteField{"AUDITNOTE1", "原因", &group, 6, stored1}};
}

TEST(AuditNoteFields, LengthsAreCheckedInBytesOfWholeCharacters) {
  const auto fields = TwoFields("", "");
  struct Case {
    std::string text0, text1, message;
  };
  const Case cases[] = {
      {"说明", "01", ""},                                      // exactly at the length
      {"说明a", "01", "\"说明\"超过了表元数据长度"},           // one byte more
      {"说明a", "0102030", "\"说明\",\"原因\"超过了表元数据长度"},
      {"", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckNoteLengths(fields, {c.text0, c.text1}), c.message) << c.text0;
  bool red = false;
  EXPECT_EQ(NoteCounterText(fields[0], "说明a", &red), "可编辑的字符数:-1");
  EXPECT_TRUE(red);
  EXPECT_EQ(NoteCounterText(fields[0], "a", &red), "可编辑的字符数:3");
  EXPECT_FALSE(red);
}

TEST(AuditNoteFields, EditedTextsAreWrittenIntoTheNotes) {
  vcl::TStringList notes;
  notes.Add("AUDITNOTE=旧");
  notes.Add("AUDITNOTE1=01");
  bool changed = false;
  EXPECT_EQ(SaveNoteTexts(TwoFields("旧", "01"), {"新", "02"}, notes, &changed), "");
  EXPECT_TRUE(changed);
  EXPECT_EQ(notes.Values("AUDITNOTE"), "新");
  EXPECT_EQ(notes.Values("AUDITNOTE1"), "02");

  // An empty code note beside a filled one keeps the dialog open and the list as it was.
  changed = false;
  EXPECT_EQ(SaveNoteTexts(TwoFields("新", "02"), {"新", ""}, notes, &changed),
            "\"原因\"使用了代码组,必须填写");
  EXPECT_FALSE(changed);
  EXPECT_EQ(notes.Values("AUDITNOTE1"), "02");

  // The same texts again: nothing changed.
  EXPECT_EQ(SaveNoteTexts(TwoFields("新", "02"), {"新", "02"}, notes, &changed), "");
  EXPECT_FALSE(changed);

  // Every note cleared: the list empties and the change counts.
  EXPECT_EQ(SaveNoteTexts(TwoFields("新", "02"), {"", ""}, notes, &changed), "");
  EXPECT_TRUE(changed);
  EXPECT_EQ(notes.Count(), 0);
}

TEST(AuditNoteFields, AnEmptyTextNoteIsStoredAsTheEmptyMarker) {
  vcl::TStringList notes;
  notes.Add("AUDITNOTE=" + kEmpty);
  notes.Add("AUDITNOTE1=" + kEmpty);
  bool changed = false;
  EXPECT_EQ(SaveNoteTexts(TwoFields("", ""), {"", "01"}, notes, &changed), "");
  EXPECT_TRUE(changed);
  EXPECT_EQ(notes.Values("AUDITNOTE"), kEmpty);
  EXPECT_EQ(notes.Values("AUDITNOTE1"), "01");
}

}  // namespace
}  // namespace tw::view
