#include "ui/bars/menu_loader.h"

#include <exception>
#include <vector>

#include "core/file_funcs.h"
#include "core/text_loader.h"
#include "platform/win/win.h"
#include "ui/bars/markup_lines.h"
#include "ui/bars/menu_item.h"
#include "ui/draw_helpers.h"

namespace tw::ui {

namespace {

// Reads menu markup into a menu: the lines, the next line and the folder of icon files.
class TRpMenuLoader : public core::TTextLoader {
 public:
  TRpMenuLoader(TMenu* root, std::string_view text, std::string folder, bool headers)
      : root_(root), lines_(SplitMarkupLines(text)), folder_(std::move(folder)), headers_(headers) {}

  void Load() { ReadItems(root_, false); }

 private:
  // Item lines until "</item>" (in a body) or the end of the text. Only item lines make
  // items: a blank or foreign line inside a body is skipped rather than taken for an item
  // whose body would swallow the lines after it.
  void ReadItems(TMenuItem* parent, bool inBody) {
    while (next_ < lines_.size()) {
      const std::string& line = lines_[next_++];
      if (inBody && line == "</item>") return;
      if (IsTag(line, "<item>")) {
        bool body = !IsEmptyTag(line);
        TMenuItem* item = MakeItem(parent, GetTagBody(line));
        if (!body) continue;
        // An item with a body opens a submenu even while the body is empty: its command fills
        // it when it opens (the reports, the zoom rates).
        if (item && MakeSubmenu(item)) ReadItems(item, true);
        else SkipBody();
      } else if (!inBody && headers_ && IsTag(line, "<?>")) {
        root_->Command = GetAttr(GetTagBody(line), "command", "");
      }
    }
  }

  static bool MakeSubmenu(TMenuItem* item) {
    try {
      item->GetHandle();
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  // The body of an item Win32 refused: its lines, nested bodies included, are passed over.
  void SkipBody() {
    int depth = 1;
    while (next_ < lines_.size() && depth > 0) {
      const std::string& line = lines_[next_++];
      if (line == "</item>") --depth;
      else if (IsTag(line, "<item>") && !IsEmptyTag(line)) ++depth;
    }
  }

  TMenuItem* MakeItem(TMenuItem* parent, const std::string& attrs) {
    TMenuItem* item = parent->Add(GetAttr(attrs, "caption", ""));
    if (!item) return nullptr;
    item->Command = GetAttr(attrs, "command", "");
    item->SetEnabled(GetAttr(attrs, "enabled", "") != "false");
    item->Hint = GetAttr(attrs, "hint", "");
    LoadIcons(item, GetAttr(attrs, "icon", ""), GetAttr(attrs, "iconchecked", ""));
    return item;
  }

  void LoadIcons(TMenuItem* item, const std::string& icon, const std::string& iconChecked) {
    try {
      win::HBITMAP normal = LoadIcon(icon);
      win::HBITMAP checked = LoadIcon(iconChecked);
      if (normal || checked) item->SetBitmaps(normal, checked);
    } catch (const std::exception&) {
      // An icon that cannot be shown leaves the item without one.
    }
  }

  win::HBITMAP LoadIcon(const std::string& name) {
    std::string file = SkinFileName(folder_, name);
    return SkinFileExists(file) ? LoadPictureAsBitmap(file) : nullptr;
  }

  TMenu* root_;
  std::vector<std::string> lines_;
  size_t next_ = 0;
  std::string folder_;
  bool headers_;
};

}  // namespace

void LoadPopupMenuFile(TMenu* menu, const std::string& fileName) {
  TRpMenuLoader(menu, core::file2str(fileName), FolderOfFile(fileName), true).Load();
}

void LoadPopupMenuText(TMenu* menu, const std::string& text) { TRpMenuLoader(menu, text, "", false).Load(); }

}  // namespace tw::ui
