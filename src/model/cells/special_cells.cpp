/*
 * Makes the link-report and picture cells from their type words and carries their settings. The
 * creator hands its task to the new cell, SetPropText reads the settings after the base class has
 * read its own, and Assign copies them between cells of the same kind. A picture cell asks the
 * task for its image at each draw and keeps only the image's name.
 */
#include "model/cells/special_cells.h"

#include "core/key_value.h"
#include "platform/text/gbk.h"
#include "ui/draw/cell_canvas.h"

namespace tw::model {

namespace {
// "true" or not when the key is there; the value stays otherwise.
void ReadFlag(const std::string& text, const char* name, bool* flag) {
  std::string value;
  if (core::loadValue(text, name, &value)) *flag = value == "true";
}
}  // namespace

// A source of another kind passes on only the base settings. The task is not copied; it comes from
// the constructor.
void TLinkRptCell::Assign(const TCell& source) {
  TCell::Assign(source);
  if (auto* link = dynamic_cast<const TLinkRptCell*>(&source)) {
    LinkedReport_ = link->LinkedReport_;
    Star_ = link->Star_;
    CopyParColWidth_ = link->CopyParColWidth_;
    KeepSelfRowHeight_ = link->KeepSelfRowHeight_;
  }
}

void TLinkRptCell::SetPropText(const std::string& text) {
  TCell::SetPropText(text);
  std::string name;
  if (core::loadValue(text, "linkedrpt.name", &name)) {
    // One leading star is a mark, not part of the name: "*Sales" sets Star_ and links to "Sales".
    if (!name.empty() && name[0] == '*') {
      Star_ = true;
      name.erase(0, 1);
    }
    LinkedReport_ = name;
  }
  ReadFlag(text, "CopyParColWidth", &CopyParColWidth_);
  ReadFlag(text, "keepSelfRowHeight", &KeepSelfRowHeight_);
}

std::unique_ptr<TCell> TLinkRptCell::NewInstance() const {
  return std::make_unique<TLinkRptCell>(Task_);
}

void TPictureCell::Assign(const TCell& source) {
  TCell::Assign(source);
  if (auto* picture = dynamic_cast<const TPictureCell*>(&source)) ImageId_ = picture->ImageId_;
}

void TPictureCell::SetPropText(const std::string& text) {
  TCell::SetPropText(text);
  core::loadValue(text, "imageid", &ImageId_);
}

void TPictureCell::DrawText(view::ICellCanvas& canvas, const view::TRect& rect, float, uint32_t,
                            const std::string&) {
  if (!Task_ || ImageId_.empty()) return;
  if (const win::Picture* picture = Task_->GetImage(ImageId_))
    canvas.StretchPicture(rect, *picture);
}

// Passes the task along, since Assign would not supply it and a cell without a task draws nothing.
std::unique_ptr<TCell> TPictureCell::NewInstance() const {
  return std::make_unique<TPictureCell>(Task_);
}

// The words are compared without regard to case, so "LinkRpt" also makes a link-report cell. Null
// means the word is not one of these kinds.
std::unique_ptr<TCell> TCellCreator::CreateCell(const std::string& typeWord,
                                                const std::string& /*second*/) {
  // Lengths first: most cells are data cells of a one-letter type.
  if (typeWord.size() == 7 && text::AnsiSameText(typeWord, "linkrpt"))
    return std::make_unique<TLinkRptCell>(Task_);
  if (typeWord.size() == 5 && text::AnsiSameText(typeWord, "image"))
    return std::make_unique<TPictureCell>(Task_);
  return nullptr;
}

}  // namespace tw::model
