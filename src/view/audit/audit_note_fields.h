#pragma once
// The note fields of one audit failure as the detail dialog edits them: which fields the item
// offers (free text, a code group, or hidden), their captions and data lengths, and the checks
// and writing of the edited texts back into the notes list. No windows: the dialog holds the
// editors, this holds the rules.
#include <string>
#include <vector>

namespace vcl {
class TStringList;
}
namespace tw::model {
class TAuditDetail;
class TAuditItem;
class TCode;
class TTask;
}

namespace tw::view {

// Attribute value of a note field that hides it: the one-character text of code 5.
extern const std::string kHiddenNoteMarker;
// Attribute value of a free-text note field.
inline constexpr const char* kFreeTextNote = "-";

struct TNoteField {
  std::string name;       // AUDITNOTE, AUDITNOTE1 ...
  std::string caption;
  model::TCode* group = nullptr;  // the code group of a code-valued note; none for free text
  int maxLength = 0;      // the field's data length in bytes
  std::string stored;     // the stored note, '' for none
};

// The item's note attributes brought in line with the notes list: attributes that name no note
// field go, note fields without one get "-". The item is changed in place.
void SyncNoteAttributes(model::TAuditItem& item, const vcl::TStringList& notes);

// The editable fields in the notes list's order (hidden ones left out).
std::vector<TNoteField> MakeNoteFields(model::TAuditItem& item, const vcl::TStringList& notes,
                                       const vcl::TStringList& lengths, model::TTask& task,
                                       model::TAuditDetail* detail);

// The counter text of a free-text editor and whether it shows in red (too long).
std::string NoteCounterText(const TNoteField& field, const std::string& text, bool* tooLong);

// texts: one per field, a code-valued field's text being its chosen code. '' when every text
// fits its field, else the length message naming the captions.
std::string CheckNoteLengths(const std::vector<TNoteField>& fields,
                             const std::vector<std::string>& texts);

// Writes the texts into the notes list (an empty text as the empty marker; every note empty
// empties the list) and sets changed when a text differs from its stored note. Answers '' or
// the message that keeps the dialog open (an empty code note beside filled notes); then the
// list is left as it was.
std::string SaveNoteTexts(const std::vector<TNoteField>& fields,
                          const std::vector<std::string>& texts, vcl::TStringList& notes,
                          bool* changed);

}  // namespace tw::view
