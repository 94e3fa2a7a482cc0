#pragma once
// The value holders of cells that keep a file: pictures (G), attachments (A) and OLE cells (X,
// below). The picture's and attachment's
// value is the file's description, "filename=NAME;filesize=BYTES;zip=true|false"; the file is
// a local copy in the task folder's "data\temp" under its plain name. A name from a stored value
// becomes a path only when it is one plain name inside that folder; otherwise the cell has no
// local copy.
#include <memory>
#include <string>

#include "model/cell.h"
#include "model/defs/ole_file.h"
#include "model/defs/report_records.h"

namespace tw::ui {
class TOleContainer;
}

namespace tw::model {

class TFileCellImpl : public TTextKeepingImpl {
 public:
  bool IsFileCell() const override { return true; }
  // '' without a file; with a local copy its description (stored as the value text), else the
  // value text stored.
  std::string AsString() const override;
  // '' clears the file and deletes its local copy (only a file inside "data\temp"); any other
  // text changes nothing (stored values arrive through SetFileInfoText).
  void SetAsString(const std::string& value) override;
  // Writes "detailfield" and "zip" when the cell names a detail field.
  void GetPropText(std::string& text) const override;
  // The picture, the file's icon and name, or the caption of an empty cell; answers true.
  bool Draw(view::ICellCanvas& canvas, const view::TRect& rect, float zoom, uint32_t flags) override;

  // The data field of the stored file: the type letter, "_" and the owner's id ("G_12").
  std::string GetFileFieldName() const;
  // Takes a stored description (the data loader, formulas): the value text and, from its
  // "filename", the expected local copy in "data\temp" (none for a name that is not one plain
  // name).
  void SetFileInfoText(const std::string& text);
  // A file copied into "data\temp" by an editor: its source, plain name and local copy.
  void TakeLocalCopy(const std::string& source, const std::string& name, const std::string& localCopy);
  // The local copy a stored row names relative to the task folder; only "data\temp\" and one
  // plain name is taken, anything else leaves the cell without a local copy.
  void SetStoredPath(const std::string& relative);
  // Lets go of the file without deleting its local copy (another unit's value is loaded).
  void DetachFile();

  const std::string& ValueText() const { return ValueText_; }
  // The local copy relative to the task folder ("data\temp\NAME"), '' without a file.
  const std::string& PathText() const { return PathText_; }
  const TComboFieldInfo& FileInfo() const { return Info_; }
  bool HasFile() const { return !Info_.displayName.empty(); }
  bool LocalCopyExists() const;
  // The task folder's "data\temp" (system path); '' without a task.
  std::string TempFolder() const;
  virtual const TCellFileAttr& Attr() const = 0;
  // Asks the task for the stored file that has no local copy.
  void RequestFile() const;

 protected:
  // Draws the file that has a local copy, or asks for it.
  virtual void DrawFile(view::ICellCanvas& canvas, const view::TRect& rect) = 0;

 private:
  std::string DescribeLocalCopy() const;
  // The local copy "data\temp\name" when the name is one plain name; none otherwise.
  void UseLocalName(const std::string& name);

  mutable std::string ValueText_;
  std::string PathText_;
  TComboFieldInfo Info_;
};

class TGraphicCell : public TFileCellImpl {
 public:
  char GetDataType() const override { return 'G'; }
  void SetPropText(std::string& text) override;
  const TCellFileAttr& Attr() const override { return Rec_; }
  const TCellFileRec& Rec() const { return Rec_; }

 protected:
  std::unique_ptr<TDataCellImpl> NewInstance() const override;
  void DrawFile(view::ICellCanvas& canvas, const view::TRect& rect) override;

 private:
  TCellFileRec Rec_;
};

class TAttachmentCell : public TFileCellImpl {
 public:
  char GetDataType() const override { return 'A'; }
  std::string FormatText(const std::string&) const override { return {}; }
  void SetPropText(std::string& text) override;
  const TCellFileAttr& Attr() const override { return Attr_; }

 protected:
  std::unique_ptr<TDataCellImpl> NewInstance() const override;
  void DrawFile(view::ICellCanvas& canvas, const view::TRect& rect) override;

 private:
  TCellFileAttr Attr_;
};

// X: an "olefile" cell keeps a file (TOleFile, its local copy in the task folder's "olefile");
// any other style keeps an embedded document in a hidden container, its bytes kept as they
// came (no object servers here; it draws as the container's placeholder). The value is the
// file's or the document's record, zlib-compressed.
class TOLECell : public TTextKeepingImpl {
 public:
  TOLECell();
  ~TOLECell() override;
  char GetDataType() const override { return 'X'; }
  std::string GetDisplayText() const override { return {}; }
  bool IsFileCell() const override { return true; }
  // '' when the cell holds nothing.
  std::string AsString() const override;
  // '' clears; any other text is inflated (at most core::kMaxInflatedBytes) and loaded; damaged
  // or oversized data empties the cell.
  void SetAsString(const std::string& value) override;
  // "ole.displayFormat" and "olestyle".
  void SetPropText(std::string& text) override;
  bool Draw(view::ICellCanvas& canvas, const view::TRect& rect, float zoom, uint32_t flags) override;

  bool IsOleFile() const { return Style_ == "olefile"; }
  const std::string& Style() const { return Style_; }
  int DisplayFormat() const { return DisplayFormat_; }
  TOleFile& File() { return File_; }
  ui::TOleContainer& Container() const;
  bool IsEmpty() const;

 protected:
  std::unique_ptr<TDataCellImpl> NewInstance() const override;

 private:
  void Clear();

  TOleFile File_;
  mutable std::unique_ptr<ui::TOleContainer> Container_;  // made hidden on first use
  std::string Stored_;  // an embedded document's value as it came
  std::string Style_;
  int DisplayFormat_ = 0;
};

// A new holder for A (attachment), G (picture) or X (OLE); none for any other letter. The data-cell
// factory asks it before its built-in kinds, for these letters only.
std::unique_ptr<TDataCellImpl> CreateSpecialDataCell(char letter);
inline constexpr char kSpecialDataCellLetters[] = "AGX";

// The path in the folder for the name: the name itself while free, else the base with the
// next free "_N" before the extension (a base that already ends in "_N" counts on from N).
std::string NextFreeFileName(const std::string& folder, const std::string& name);
// A stored file's own copy for another row: the file that "data\temp\NAME" names in the task
// folder is copied beside itself under the next free name, and the copy's stored path is the
// answer; '' when the path is not one plain name in "data\temp", the file is missing or the
// copy fails.
std::string CopyStoredFile(const std::string& taskFolder, const std::string& relative);
// The local copy (system path) a stored row names for a file cell: its detail field's path
// ("data\temp\NAME") when the cell keeps one, else the "filename" of the stored description in
// "data\temp". '' when it names none a cell would take.
std::string StoredLocalCopy(const std::string& taskFolder, const std::string& description,
                            const std::string* detailPath);

}  // namespace tw::model
