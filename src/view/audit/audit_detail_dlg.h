#pragma once
// TfrmAuditDetail: the details of one audit failure and the editors of its audit notes, made at
// run time from the audit item's note attributes (a memo for free text, a code tree box for a
// code-valued note). OK checks the lengths and the code notes and keeps the dialog open on a
// fault; nothing is written until the notes are right.
#include <memory>
#include <string>
#include <vector>

#include "ui/dialogs/dlg_res.h"
#include "view/audit/audit_note_fields.h"

namespace vcl {
class TStringList;
}
namespace tw::engine {
struct TCheckResultItem;
}
namespace tw::ui {
class TMyEdit;
class TTreeCombobox;
class TScrollWindow;
}

namespace tw::view {

// Identifiers of the dialog's controls; the note editors inside the note box count up from
// kAuditNoteEditor, their counters from kAuditNoteCounter.
inline constexpr int kAuditDetailMemo = 101;
inline constexpr int kAuditNoteBox = 102;
inline constexpr int kAuditNoteEditor = 1000;
inline constexpr int kAuditNoteCounter = 1100;
inline constexpr int kAuditNoteBoxHeight = 185;

class TfrmAuditDetail : public ui::TModalDlg {
 public:
  TfrmAuditDetail();
  ~TfrmAuditDetail() override;

  // True when the user confirmed with OK and a note changed; the notes list then holds the
  // result (emptied when every note was cleared).
  bool Execute(model::TTask& task, const std::string& reportName, const std::string& text,
               const vcl::TStringList& lengths, vcl::TStringList& notes,
               const engine::TCheckResultItem& line);

  void WndProc(ui::TMessage& message) override;

 protected:
  void DoInitDialog() override;
  bool CanClose(int result) override;
  void DoDestroy() override;

 private:
  struct TEditor;
  void BuildNoteControls();
  void UpdateCounter(TEditor& editor);
  std::vector<std::string> EditorTexts() const;

  model::TTask* Task_ = nullptr;
  std::string ReportName_, Text_;
  vcl::TStringList* Notes_ = nullptr;
  std::vector<TNoteField> Fields_;
  std::vector<std::unique_ptr<TEditor>> Editors_;
  std::unique_ptr<ui::TScrollWindow> NoteBox_;
  bool Result_ = false;
};

}  // namespace tw::view
