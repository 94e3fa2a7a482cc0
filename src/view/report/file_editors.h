#pragma once
// The in-place editors of picture (G) and attachment (A) cells: choosing a file copies it into
// the task folder's "data\temp" and ends editing; a cell with a file offers it for opening or
// saving. No window of their own: they work through dialogs.
#include <string>

#include "core/interfaced_object.h"
#include "view/report/inplace_editor.h"

namespace tw::model {
class TFileCellImpl;
class TGraphicCell;
class TAttachmentCell;
}  // namespace tw::model

namespace tw::view {

// An open-dialog filter: "title(filter)" with the patterns of the "," list joined by ";", then
// one entry per pattern ("JPG(*.jpg)" for *.jpg); entries and patterns end with a zero
// character, the whole with a second one. Empty items are skipped.
std::string BuildPictureFilter(const std::string& title, const std::string& filter);

// Copies the file into the folder (made when missing) under its name, or when that exists
// under name_N (N counting up from 0, or from the number a name ending "_N" already carries).
// Files above 10 MB copy in the progress window. Answers the copy's path; '' when the copy
// failed or was cancelled (no partial file is left).
std::string CopyIntoTempFolder(const std::string& source, const std::string& name,
                               const std::string& folder);

class TFileCellEditor : public core::TMyInterfacedObject, public IInplaceEditor {
 public:
  TFileCellEditor(model::TFileCellImpl& holder, win::HWND parent);

  IInplaceEditor* SetOnValidate(TValidateEvent) override { return this; }
  void SetBounds(const TRect&) override {}
  // With a file: opens it; without: chooses one.
  void Show() override;
  void SendFirstChar(char) override { ChooseFile(); }
  void Hide() override {}
  void HideWindow() override {}
  std::string GetValue() override;
  void SetValue(const std::string& value) override;
  void SetInputFlag(uint32_t) override {}
  IInplaceEditor* SetOnCodeLookup(TCodeLookupEvent handler) override;
  win::HWND GetHandle() override;
  void SetFlag(bool editable) override { Editable_ = editable; }

  // Only when editable. True when a file was taken (copied, editing ended); a refusal shows
  // its message and leaves the cell as it was.
  virtual bool ChooseFile() = 0;
  // Offers the local copy for opening or saving.
  virtual bool OpenFile() = 0;

 protected:
  // The chosen file's checks passed: copies it and ends editing.
  bool TakeFile(const std::string& path);
  // The dialog's answer, '' when nothing (existing) was chosen.
  std::string AskForFile(const std::string& dialogFilter) const;
  bool Editable() const { return Editable_; }
  model::TFileCellImpl& Holder() const { return *Holder_; }

 private:
  model::TFileCellImpl* Holder_;
  win::HWND Parent_;
  bool Editable_ = true;
  TCodeLookupEvent OnCodeLookup_;
};

class TGraphicEditor : public TFileCellEditor {
 public:
  TGraphicEditor(model::TGraphicCell& holder, win::HWND parent);
  bool ChooseFile() override;
  bool OpenFile() override;
};

class TAttachmentEditor : public TFileCellEditor {
 public:
  TAttachmentEditor(model::TAttachmentCell& holder, win::HWND parent);
  bool ChooseFile() override;
  bool OpenFile() override;
};

class TCellEditorFactory;

// Adds the picture and attachment editor creators to a factory; they must come before the
// default editor's, which answers for A and G too.
void AddFileCellEditors(TCellEditorFactory& factory);
// AddFileCellEditors on the process's factory (the first call only).
void RegisterFileCellEditors();

}  // namespace tw::view
