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
class TOLECell;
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

// The editors of OLE cells: a file cell ("olefile") chooses and opens its file like an
// attachment; an embedded document cannot be inserted or shown here (no object servers), the
// container says so, and a cell that may only be looked at gets its value back on Hide.
class TOleCellEditor : public core::TMyInterfacedObject, public IInplaceEditor {
 public:
  TOleCellEditor(model::TOLECell& holder, win::HWND parent);
  IInplaceEditor* SetOnValidate(TValidateEvent) override { return this; }
  void SetBounds(const TRect&) override {}
  std::string GetValue() override;
  void SetValue(const std::string& value) override;
  void SetInputFlag(uint32_t) override {}
  IInplaceEditor* SetOnCodeLookup(TCodeLookupEvent handler) override;

 protected:
  void EndEditing();
  model::TOLECell& Holder() const { return *Holder_; }
  win::HWND Parent() const { return Parent_; }
  bool Editable_ = true;

 private:
  model::TOLECell* Holder_;
  win::HWND Parent_;
  TCodeLookupEvent OnCodeLookup_;
};

class TOLeFileEditor : public TOleCellEditor {
 public:
  using TOleCellEditor::TOleCellEditor;
  void Show() override;
  void SendFirstChar(char) override { ChooseFile(); }
  void Hide() override {}
  void HideWindow() override {}
  win::HWND GetHandle() override;
  void SetFlag(bool editable) override { Editable_ = editable; }
  // Only when editable: the chosen file becomes the cell's local copy; ends editing.
  bool ChooseFile();
  // Offers the local copy for opening or saving (no program is run).
  bool OpenFile();
};

class TOLEEditor : public TOleCellEditor {
 public:
  TOLEEditor(model::TOLECell& holder, win::HWND parent);
  ~TOLEEditor() override;
  void Show() override;
  void SendFirstChar(char) override { InsertObject(); }
  // Not editable: the value it was given goes back; the object is closed.
  void Hide() override;
  void HideWindow() override;
  void SetValue(const std::string& value) override;
  win::HWND GetHandle() override;
  void SetFlag(bool editable) override;
  // Only when editable; no object server exists here, so nothing is inserted.
  bool InsertObject();

 private:
  std::string Given_;
};

class TCellEditorFactory;

// Adds the OLE, picture and attachment editor creators to a factory; they must come before
// the default editor's, which answers for A and G too.
void AddFileCellEditors(TCellEditorFactory& factory);
// AddFileCellEditors on the process's factory (the first call only).
void RegisterFileCellEditors();

}  // namespace tw::view
