/*
 * Lets the user fill or open picture, attachment and OLE cells through dialogs. A creator picks
 * the editor by the type of the cell's holder; Show then opens what is there or asks for a file.
 * For pictures and attachments the chosen path passes the checks, then TakeFile copies it and
 * hands it to the holder. The value lives in the holder, to which the editors keep a bare pointer,
 * so the cell must outlive them. Editing ends through the handler given to SetOnCodeLookup, called
 * with false.
 */
#include "view/report/file_editors.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/file_copy.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/key_value.h"
#include "core/strfunc.h"
#include "model/cells/context_cell.h"
#include "model/cells/file_cells.h"
#include "platform/text/gbk.h"
#include "platform/vcl/file_utils.h"
#include "platform/win/win.h"
#include "ui/dialogs/file_dialogs.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/dialogs/res_progress.h"
#include "ui/dialogs/shell_open.h"
#include "ui/draw/picture_draw.h"
#include "ui/ole/ole_container.h"
#include "view/report/cell_editor_factory.h"

namespace tw::view {

namespace {

constexpr const char* kPictureTitle = "图像文件";
constexpr const char* kPicturePatterns = "*.bmp,*.jpg,*.jpeg,*.gif,*.png,*.tif,*.tiff,*.ico,*.dib,*.jpe,*.jfif";
// The picture extensions the system knows.
constexpr const char* kPictureExtensions =
    ".bmp,.dib,.jpg,.jpeg,.jpe,.jfif,.ico,.gif,.png,.tif,.tiff,.pcx,.psd,.ras,.sgi,.tga,.wmf,.emf,.raw,.exif";
constexpr double kProgressCopyMb = 10.0;

std::vector<std::string> Items(const std::string& list) {
  std::vector<std::string> items;
  core::CutStrToList(list, ",", &items);
  return items;
}

// Whether the extension (".png") is one of the list's items ("*.png" in a filter, ".png" in the
// extension list); whole items only, so "" or ".jp" match nothing.
bool ListsExtension(const std::string& list, const std::string& prefix, const std::string& ext) {
  if (ext.size() < 2) return false;
  for (const std::string& item : Items(list))
    if (item == prefix + ext) return true;
  return false;
}

// A filter that is set and does not take the file's extension.
bool FilterRefuses(const std::string& filter, const std::string& ext) {
  // The comparison is case-sensitive, so callers pass both the filter and the extension in lower
  // case. With "*.png,*.jpg", ".png" passes and ".gif" is refused; an empty filter or one
  // containing "*.*" refuses nothing.
  return !filter.empty() && filter.find("*.*") == std::string::npos && !ListsExtension(filter, "*", ext);
}

double SizeInMb(const std::string& path) {
  return static_cast<double>(core::GetPathSize(path)) / 1024.0 / 1024.0;
}

std::string Printed(const char* format, double a, double b = 0) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}

std::string LowerExtension(const std::string& path) { return text::AnsiLowerCase(vcl::ExtractFileExt(path)); }

void Refuse(const std::string& message) { ui::ShowInformation(message); }

}  // namespace

std::string BuildPictureFilter(const std::string& title, const std::string& filter) {
  std::string out;
  // The zeros are appended as characters, because a literal "\0" would read as an empty string and
  // add nothing. Title T with "*.jpg,*.png" gives T(*.jpg,*.png), *.jpg;*.png, JPG(*.jpg), *.jpg,
  // PNG(*.png), *.png, each ended by a zero, then one more zero.
  auto entry = [&](const std::string& description, const std::string& pattern) {
    out += description;
    out += '\0';
    out += pattern;
    out += '\0';
  };
  entry(title + "(" + filter + ")", core::ReplaceAllStr(filter, ",", ";"));
  for (std::string item : Items(filter)) {
    if (item.empty()) continue;
    if (item[0] != '*') item = "*" + item;
    // substr(2) drops the "*." for the label. The size test gives shorter items an empty label;
    // without it a lone "*" would make substr throw.
    entry(text::AnsiUpperCase(item.size() > 2 ? item.substr(2) : std::string()) + "(" + item + ")", item);
  }
  out += '\0';
  return out;
}

std::string CopyIntoTempFolder(const std::string& source, const std::string& name,
                               const std::string& folder) {
  // The folder is made only once the source is known to exist, so a bad path leaves no empty
  // folder behind.
  if (source.empty() || !vcl::FileExists(source) || !core::ForceDir(folder)) return {};
  const std::string target = model::NextFreeFileName(folder, name);
  // Rounded to two decimals before the comparison: 10.004 MB counts as 10.00 and copies without
  // the window, 10.006 MB becomes 10.01 and shows it.
  const double size = std::round(SizeInMb(source) * 100) / 100;
  bool copied = false;
  try {
    if (size > kProgressCopyMb) {
      ui::ShowSharedProgress(true, "拷贝文件", "拷贝" + source + "到" + target);
      ui::TResProgress* progress = ui::SharedProgress();
      progress->SetCancelHandler(true, nullptr);  // the user may stop a long copy
      copied = core::CopyFileWithProgress(source, target, progress, false, false, false);
      ui::ShowSharedProgress(false, "", "");
    } else {
      copied = core::CopyFileWithProgress(source, target, nullptr, false, false, true);
    }
  } catch (const std::exception& e) {
    ui::ShowErrorText(e.what());
    copied = false;
  }
  return copied ? target : std::string();
}

// ---- the shared editor

TFileCellEditor::TFileCellEditor(model::TFileCellImpl& holder, win::HWND parent)
    : TMyInterfacedObject(true), Holder_(&holder), Parent_(parent) {}

void TFileCellEditor::Show() {
  if (Holder_->HasFile()) OpenFile();
  else ChooseFile();
}

std::string TFileCellEditor::GetValue() { return Holder_->AsString(); }

void TFileCellEditor::SetValue(const std::string& value) { Holder_->SetAsString(value); }

IInplaceEditor* TFileCellEditor::SetOnCodeLookup(TCodeLookupEvent handler) {
  OnCodeLookup_ = std::move(handler);
  return this;
}

win::HWND TFileCellEditor::GetHandle() { return win::GetDesktopWindow(); }

std::string TFileCellEditor::AskForFile(const std::string& dialogFilter) const {
  std::string path;
  // The result is judged by the path the dialog fills in, not by its return value.
  ui::PromptOpenFileName(nullptr, "", dialogFilter, &path, "");
  return !path.empty() && vcl::FileExists(path) ? path : std::string();
}

bool TFileCellEditor::TakeFile(const std::string& path) {
  model::TComboFieldInfo chosen;
  chosen.AssignFile(path);  // the name without blanks
  const std::string folder = Holder_->TempFolder();
  if (folder.empty()) return false;
  const std::string copy = CopyIntoTempFolder(path, chosen.displayName, folder);
  if (copy.empty()) return false;
  // The holder is told only after the copy succeeded, so a missing folder, a failed copy or a
  // cancel leaves the cell unchanged. The handler runs last and finds the new file already in the
  // cell.
  Holder_->TakeLocalCopy(path, chosen.displayName, copy);
  if (OnCodeLookup_) OnCodeLookup_(false);
  return true;
}

// ---- pictures

TGraphicEditor::TGraphicEditor(model::TGraphicCell& holder, win::HWND parent)
    : TFileCellEditor(holder, parent) {}

bool TGraphicEditor::ChooseFile() {
  if (!Editable()) return false;
  const std::string filter = text::AnsiLowerCase(Holder().Attr().fileFilter);
  const std::string path = AskForFile(BuildPictureFilter(kPictureTitle, filter.empty() ? kPicturePatterns : filter));
  if (path.empty()) return false;
  const std::string ext = LowerExtension(path);
  // Tested again because a name typed into an open dialog can lie outside its patterns. This is
  // the cell's own filter: when it is empty, kPicturePatterns only shapes the dialog and refuses
  // nothing here.
  if (FilterRefuses(filter, ext)) {
    Refuse("所选图片文件不符合表元设定的文件类型过滤表达式：" + filter + "，请重新选择！");
    return false;
  }
  // A picture must also read as one (its declared size checked before pixels are made).
  win::Picture picture = ListsExtension(kPictureExtensions, "", ext) ? LoadCellPicture(path) : win::Picture{};
  const bool readable = picture.kind != win::PictureKind::None;
  // The picture was loaded for this test alone. It is freed before the refusal can return, and its
  // kind is read before that.
  win::FreePicture(picture);
  if (!readable) {
    Refuse("所选择的文件不是图像文件，请重新选择！");
    return false;
  }
  const double size = SizeInMb(path), limit = Holder().Attr().maxSize;
  // A limit of 0 or less means no limit, and a file of exactly the limit passes: with a limit of
  // 2, a file of 2097152 bytes gives 2.0 and is accepted, one byte more is refused.
  if (limit > 0 && limit < size) {
    Refuse(Printed("选择的图象文件大小为：%8.4fMB，超出图象表元允许上传最大文件大小限制（%8.4fMB），请重新选择！", size, limit));
    return false;
  }
  return TakeFile(path);
}

bool TGraphicEditor::OpenFile() {
  const std::string& copy = Holder().FileInfo().localCopyPath;
  if (Holder().LocalCopyExists()) return ui::OpenOrSaveAttachment(copy, "", false, false, 0);
  Refuse("找不到文件" + copy);
  return false;
}

// ---- attachments

TAttachmentEditor::TAttachmentEditor(model::TAttachmentCell& holder, win::HWND parent)
    : TFileCellEditor(holder, parent) {}

bool TAttachmentEditor::ChooseFile() {
  if (!Editable()) return false;
  const std::string filter = text::AnsiLowerCase(Holder().Attr().fileFilter);
  const std::string dialogFilter =
      filter.empty() ? ui::MakeFileFilter("所有文件(*.*)", "*.*")
                     : ui::MakeFileFilter("文件类型(" + filter + ")", core::ReplaceAllStr(filter, ",", ";"));
  const std::string path = AskForFile(dialogFilter);
  if (path.empty()) return false;
  if (FilterRefuses(filter, LowerExtension(path))) {
    Refuse("选择的文件类型不符合表元规定的文件过滤表达式，请重新选择！");
    return false;
  }
  // The limit works as for pictures; there is no content check, since the filter alone decides
  // which types an attachment may have.
  const double size = SizeInMb(path), limit = Holder().Attr().maxSize;
  if (limit > 0 && limit < size) {
    Refuse(Printed("上传的附件大小为：%8.4fMB，超过该附件表元允许上传的最大文件大小（%8.4fMB），请重新选择！", size, limit));
    return false;
  }
  return TakeFile(path);
}

bool TAttachmentEditor::OpenFile() {
  if (Holder().LocalCopyExists()) return ui::OpenOrSaveAttachment(Holder().FileInfo().localCopyPath, "", false, false, 0);
  // The cell has a file but no local copy yet: it is requested, and the answer is still false
  // because this call opened nothing.
  if (Holder().HasFile()) Holder().RequestFile();
  return false;
}

// ---- OLE cells

TOleCellEditor::TOleCellEditor(model::TOLECell& holder, win::HWND parent)
    : TMyInterfacedObject(true), Holder_(&holder), Parent_(parent) {}

std::string TOleCellEditor::GetValue() { return Holder_->AsString(); }

void TOleCellEditor::SetValue(const std::string& value) { Holder_->SetAsString(value); }

IInplaceEditor* TOleCellEditor::SetOnCodeLookup(TCodeLookupEvent handler) {
  OnCodeLookup_ = std::move(handler);
  return this;
}

void TOleCellEditor::EndEditing() {
  if (OnCodeLookup_) OnCodeLookup_(false);
}

void TOLeFileEditor::Show() {
  if (Holder().File().IsFileMissing()) ChooseFile();
  else OpenFile();
}

win::HWND TOLeFileEditor::GetHandle() { return win::GetDesktopWindow(); }

bool TOLeFileEditor::ChooseFile() {
  if (!Editable_) return false;
  std::string path;
  ui::PromptOpenFileName(nullptr, "", ui::MakeFileFilter("所有文件(*.*)", "*.*"), &path, "");
  if (path.empty() || !vcl::FileExists(path)) return false;
  // Unlike TakeFile, this hands over the chosen path itself, without CopyIntoTempFolder.
  // EndEditing comes after it so that the handler finds the new file in the cell.
  Holder().File().AssignFile(path);
  EndEditing();
  return true;
}

bool TOLeFileEditor::OpenFile() {
  const std::string local = Holder().File().GetLocalPath();
  if (local.empty() || !vcl::FileExists(local)) return false;
  return ui::OpenOrSaveAttachment(local, "", false, false, 0);
}

TOLEEditor::TOLEEditor(model::TOLECell& holder, win::HWND parent) : TOleCellEditor(holder, parent) {
  // The container belongs to the cell and outlives the editor, while the lambda holds a bare this;
  // the destructor therefore has to clear OnChange.
  holder.Container().OnChange = [this](ui::TWindow*) { EndEditing(); };
}

TOLEEditor::~TOLEEditor() {
  ui::TOleContainer& container = Holder().Container();
  // The handler goes first, so that hiding and moving the container cannot call into an editor
  // being destroyed. The container then leaves the window it was shown in, because Windows
  // destroys child windows along with their parent.
  container.OnChange = nullptr;
  container.SetVisible(false);
  container.SetParentHandle(win::GetDesktopWindow());
}

void TOLEEditor::SetValue(const std::string& value) {
  // Kept so that Hide and HideWindow can undo changes in a cell that is not editable. They write
  // Given_ back whatever it holds, so SetValue has to be called before them.
  Given_ = value;
  TOleCellEditor::SetValue(value);
}

void TOLEEditor::Show() {
  ui::TOleContainer& container = Holder().Container();
  // The container must sit in the editor's parent window before its object is activated. An empty
  // container leads to insertion instead, which does nothing when the cell is not editable.
  container.SetParentHandle(Parent());
  if (container.IsEmpty()) {
    InsertObject();
    return;
  }
  try {
    container.DoVerb(-1);
  } catch (const std::exception& e) {
    ui::ShowInformation(e.what());
  }
}

bool TOLEEditor::InsertObject() {
  if (!Editable_) return false;
  return Holder().Container().InsertObjectDialog();
}

void TOLEEditor::Hide() {
  if (!Editable_) Holder().SetAsString(Given_);
  Holder().Container().CloseObject();
}

void TOLEEditor::HideWindow() {
  if (!Editable_) Holder().SetAsString(Given_);
  Holder().Container().CloseObject();
}

win::HWND TOLEEditor::GetHandle() { return Holder().Container().Handle(); }

void TOLEEditor::SetFlag(bool editable) {
  Editable_ = editable;
  // The container takes input itself, so the flag alone would not keep the user out of it.
  Holder().Container().SetEnabled(editable);
}

// ---- creators

namespace {

template <class Holder, class Editor>
class TFileEditorCreator : public core::TMyInterfacedObject, public ICellEditorCreator {
 public:
  TFileEditorCreator() : TMyInterfacedObject(true) {}
  core::Ref<IInplaceEditor> CreateEditor(win::HWND parent, model::TContextCell& cell,
                                         model::TCellCodeMRUMgr*) override {
    // The holder's type decides, not the cell's letter. Null means this creator does not take the
    // cell: it is no data cell, shows no data or has another kind of holder.
    model::TDataCell* data = cell.IsDataCell() ? cell.ShownData() : nullptr;
    auto* holder = data ? dynamic_cast<Holder*>(data->Holder()) : nullptr;
    if (!holder) return nullptr;
    return core::MakeRef<Editor>(*holder, parent);
  }
};

// X cells: the file editor for the style "olefile", else the document editor.
class TOleCellEditorCreator : public core::TMyInterfacedObject, public ICellEditorCreator {
 public:
  TOleCellEditorCreator() : TMyInterfacedObject(true) {}
  core::Ref<IInplaceEditor> CreateEditor(win::HWND parent, model::TContextCell& cell,
                                         model::TCellCodeMRUMgr*) override {
    model::TDataCell* data = cell.IsDataCell() ? cell.ShownData() : nullptr;
    auto* holder = data ? dynamic_cast<model::TOLECell*>(data->Holder()) : nullptr;
    if (!holder) return nullptr;
    if (holder->IsOleFile()) return core::MakeRef<TOLeFileEditor>(*holder, parent);
    return core::MakeRef<TOLEEditor>(*holder, parent);
  }
};

}  // namespace

void AddFileCellEditors(TCellEditorFactory& factory) {
  factory.RegisterCreator(core::MakeRef<TOleCellEditorCreator>());
  factory.RegisterCreator(core::MakeRef<TFileEditorCreator<model::TGraphicCell, TGraphicEditor>>());
  factory.RegisterCreator(core::MakeRef<TFileEditorCreator<model::TAttachmentCell, TAttachmentEditor>>());
}

void RegisterFileCellEditors() {
  // The initializer of a local static runs once, even when threads race, so repeated calls do not
  // add the creators twice.
  static const bool registered = [] {
    AddFileCellEditors(GetCellEditorFactory());
    return true;
  }();
  (void)registered;
}

}  // namespace tw::view
