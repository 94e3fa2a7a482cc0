/*
 * Turns an audit item's note attributes and the notes list into editable fields, checks the edited
 * texts and writes them back. MakeNoteFields syncs the attributes first, then builds the fields
 * that the later functions take together with a parallel list of texts, matched by index.
 * CheckNoteLengths and SaveNoteTexts answer an empty string for success. SaveNoteTexts does not
 * look at lengths, so the length check has to run before it.
 */
#include "view/audit/audit_note_fields.h"

#include "core/string_map.h"
#include "model/defs/codes/code.h"
#include "model/defs/codes/code_dictionary.h"
#include "model/report/audit_item.h"
#include "model/task/audit/audit_detail.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "platform/vcl/string_list.h"

namespace tw::view {

const std::string kHiddenNoteMarker(1, '\x05');

namespace {

std::string StoredText(const std::string& value) {
  return value == model::AuditNoteEmptyMarker ? std::string() : value;
}

// The captions of the marked fields, each in double quotes, joined by ",".
std::string QuotedCaptions(const std::vector<TNoteField>& fields, const std::vector<bool>& marked) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i)
    if (marked[i]) out += (out.empty() ? "\"" : ",\"") + fields[i].caption + "\"";
  return out;
}

}  // namespace

void SyncNoteAttributes(model::TAuditItem& item, const vcl::TStringList& notes) {
  core::TStringMap& extras = item.Extras();
  // Walks backwards so that removing an entry shifts only those already visited.
  for (int i = extras.count() - 1; i >= 0; --i) {
    const std::string name = extras.getValueName(i);
    if (notes.IndexOfName(name) < 0) extras.remove(name);
  }
  for (int i = 0; i < notes.Count(); ++i)
    if (!extras.exists(notes.Names(i))) extras.setValue(notes.Names(i), kFreeTextNote);
}

std::vector<TNoteField> MakeNoteFields(model::TAuditItem& item, const vcl::TStringList& notes,
                                       const vcl::TStringList& lengths, model::TTask& task,
                                       model::TAuditDetail* detail) {
  SyncNoteAttributes(item, notes);
  std::vector<TNoteField> fields;
  for (int i = 0; i < notes.Count(); ++i) {
    const std::string name = notes.Names(i);
    const std::string attribute = item.Extras().getValueDef(name, kFreeTextNote);
    if (attribute == kHiddenNoteMarker) continue;
    TNoteField field;
    field.name = name;
    field.caption = detail ? detail->GetFieldCaption(name) : name;
    if (attribute != kFreeTextNote) field.group = task.GetCodeMgr().CodeByName(attribute);
    // A name without a length entry gives 0 here, so for that field a non-empty text counts as too
    // long.
    field.maxLength = std::atoi(lengths.Values(name).c_str());
    field.stored = StoredText(notes.ValueFromIndex(i));
    fields.push_back(field);
  }
  return fields;
}

std::string NoteCounterText(const TNoteField& field, const std::string& text, bool* tooLong) {
  // Counts bytes, so a multi-byte character uses up more than one. With maxLength 10 and a text of
  // 12 bytes the counter reads -2 and tooLong becomes true; exactly 10 bytes leave 0 and still
  // fit.
  const int left = field.maxLength - static_cast<int>(text.size());
  if (tooLong) *tooLong = left < 0;
  return "可编辑的字符数:" + std::to_string(left);
}

std::string CheckNoteLengths(const std::vector<TNoteField>& fields,
                             const std::vector<std::string>& texts) {
  std::vector<bool> tooLong(fields.size());
  bool any = false;
  for (size_t i = 0; i < fields.size(); ++i)
    any |= tooLong[i] = static_cast<int>(texts[i].size()) > fields[i].maxLength;
  return any ? QuotedCaptions(fields, tooLong) + "超过了表元数据长度" : std::string();
}

std::string SaveNoteTexts(const std::vector<TNoteField>& fields,
                          const std::vector<std::string>& texts, vcl::TStringList& notes,
                          bool* changed) {
  std::vector<bool> emptyCode(fields.size());
  bool anyEmptyCode = false, allEmpty = true, differs = false;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].group && texts[i].empty()) anyEmptyCode = emptyCode[i] = true;
    allEmpty &= texts[i].empty();
    differs |= texts[i] != fields[i].stored;
  }
  // Notes the dialog shows no editor for count too: a hidden note keeps its value.
  for (int i = 0; i < notes.Count(); ++i) {
    bool shown = false;
    for (const TNoteField& f : fields) shown |= text::AnsiSameText(f.name, notes.Names(i));
    if (!shown) allEmpty &= StoredText(notes.ValueFromIndex(i)).empty();
  }
  // An empty code note is refused only beside a filled note, hidden ones included: if the shown
  // texts are all empty but a hidden note holds text, allEmpty is false and the message comes
  // back. Returning here leaves both notes and changed untouched.
  if (anyEmptyCode && !allEmpty) return QuotedCaptions(fields, emptyCode) + "使用了代码组,必须填写";
  if (changed) *changed = differs;
  if (allEmpty) {
    notes.Clear();
    return {};
  }
  // Only the fields passed in are written, so hidden notes stay as they are; StoredText turns the
  // marker back into an empty text when the notes are read again.
  for (size_t i = 0; i < fields.size(); ++i)
    notes.SetValue(fields[i].name, texts[i].empty() ? model::AuditNoteEmptyMarker : texts[i]);
  return {};
}

}  // namespace tw::view
