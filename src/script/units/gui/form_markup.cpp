// Building a script form from its markup: the frame line, one control per tag line, containers
// whose lines run to their closing tag, and the attributes of each kind.
#include "script/units/gui/form_markup.h"

#include <cfenv>
#include <cmath>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/text_loader.h"
#include "platform/scriptengine/errors.h"
#include "platform/scriptengine/value.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "platform/vcl/errors.h"
#include "platform/vcl/file_utils.h"
#include "platform/win/win.h"
#include "script/units/gui/script_form.h"
#include "ui/window_utils.h"

namespace tw::script {

namespace {

// The text is parsed into 64 bits and checked against the int range before the cast, so
// "3000000000" raises the same conversion error as "abc" instead of wrapping to a negative number.
int IntegerOf(const std::string& text) {
  int64_t value = 0;
  if (!se::ParseIntegerText(text, value) || value < INT32_MIN || value > INT32_MAX)
    se::RaiseConvertError("'" + text + "' is not a valid integer value");
  return static_cast<int>(value);
}

// Everything up to and including the blank counts as space, so tabs and line ends go too. The
// bytes are compared as unsigned because GBK letters have bytes from 0x80 up, which a signed char
// would make negative and so strip as blanks.
std::string TrimmedText(std::string_view s) {
  size_t begin = 0, end = s.size();
  while (begin < end && static_cast<unsigned char>(s[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(s[end - 1]) <= ' ') --end;
  return std::string(s.substr(begin, end - begin));
}

// The text before the first "|".
std::string FirstPart(const std::string& text) { return text.substr(0, text.find('|')); }

}  // namespace

// For a control 80 wide in a parent 400 wide, Left "50%" gives 200 - 40 = 160, Width "50%" gives
// 200 and "-100" gives 300. A plain "120" is returned as it is, whatever the parent.
int MarkupCoordinate(const std::string& text, TCoordinate which, const TGuiControl* parent, int sizeTerm) {
  const std::string value = TrimmedText(FirstPart(text));
  // An absent attribute and a text that begins with "|" both end here, and PlaceControl takes the
  // 0 as no change.
  if (value.empty()) return 0;
  const bool vertical = which == TCoordinate::Top || which == TCoordinate::Height;
  int base = 0;
  if (parent) base = vertical ? parent->ClientHeight() : parent->ClientWidth();
  else base = win::GetSystemMetrics(vertical ? win::SM_CYSCREEN : win::SM_CXSCREEN);
  // The per cent test comes before the minus test, so "-10%" is a negative share of the base and
  // not a distance from the far edge.
  if (value.back() == '%') {
    const int percent = IntegerOf(value.substr(0, value.size() - 1));
    const bool place = which == TCoordinate::Top || which == TCoordinate::Left;
    const double exact = percent / 100.0 * base - (place ? sizeTerm / 2.0 : 0.0);
    // Halves go to the even neighbour, as the platform's rounding does.
    const int saved = std::fegetround();
    // nearbyint follows the thread's current rounding mode, so the mode is set for this one call
    // and the caller's is put back. 25% of 50 is 12.5 and gives 12.
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(exact);
    std::fesetround(saved);
    return static_cast<int>(rounded);
  }
  // The minus sign is still part of the text, so adding the number moves back from the far edge.
  if (value.front() == '-') return base + IntegerOf(value);
  return IntegerOf(value);
}

void PlaceControl(TGuiControl& control, const TGuiControl* parent, const std::string& top, const std::string& left,
                  const std::string& height, const std::string& width) {
  // The size is set before the place because Top and Left subtract half of the height and width
  // that the control has by then. In the other order "50%" would centre the control by its old
  // size. A result of 0 changes nothing, even when the text is "0".
  if (int v = MarkupCoordinate(height, TCoordinate::Height, parent, 0)) control.SetHeight(v);
  if (int v = MarkupCoordinate(width, TCoordinate::Width, parent, 0)) control.SetWidth(v);
  if (int v = MarkupCoordinate(top, TCoordinate::Top, parent, control.Height())) control.SetTop(v);
  if (int v = MarkupCoordinate(left, TCoordinate::Left, parent, control.Width())) control.SetLeft(v);
}

// One load of markup lines into a form.
class TFormMarkupLoader {
 public:
  // Both arguments are held by reference and must outlive the loader. TScriptForm::Load meets this
  // by running a temporary loader within one expression.
  TFormMarkupLoader(TScriptForm& form, const std::vector<std::string>& lines) : form_(form), lines_(lines) {}

  // Lines that do not start with a frame tag and end with exactly "</frame>" are ignored without
  // an error, and the form stays as it was.
  void Run() {
    if (lines_.empty() || !core::TTextLoader::IsTag(lines_.front(), "<frame>") || lines_.back() != "</frame>") return;
    SetUpFrame(lines_.front());
    // Records of an earlier load go first, as the new controls append theirs.
    form_.records_.clear();
    size_t i = 1;
    // The count starts after the frame line. The same i is passed by reference down through all
    // levels.
    LoadLevel(i, form_, "</frame>", false);
  }

 private:
  struct Attrs {
    std::string body;
    // The result of loadValue is dropped, so a caller cannot tell an absent attribute from an
    // empty one. Where that matters, as for border and color, loadValue is called directly.
    std::string Get(const char* name) const {
      std::string value;
      core::loadValue(body, name, &value, " ", "=");
      return value;
    }
  };

  // Lines from i up to the closing line of the level (which is consumed).
  void LoadLevel(size_t& i, TGuiControl& parent, const std::string& closing, bool nested) {
    // In the lines frame, panel, label, /panel, /frame, the outer level reads the panel at 1, the
    // nested one reads 2 and 3, and the outer goes on at 4. Lines that match no tag are skipped.
    for (;;) {
      if (i >= lines_.size()) {
        // A container without its closing line ends here: its level also reads past "</frame>",
        // which is not the text it waits for, until the lines run out.
        throw vcl::EStringListError("List index out of bounds (" + std::to_string(i) + ")");
      }
      const std::string& line = lines_[i++];
      // The closing line is compared exactly, letter case included, unlike most opening tags.
      if (line == closing) return;
      // The lower-case copy serves to recognise tags. Most controls are then built from the
      // original line, so captions keep their case, while containers and images inside them are
      // built from the copy.
      const std::string lower = text::AnsiLowerCase(line);
      auto is = [&](const char* tag) { return core::TTextLoader::IsTag(lower, tag); };
      if (is("<label>")) Make(TControlKind::Label, line, parent);
      else if (is("<button>")) Make(TControlKind::Button, line, parent);
      else if (is("<checkbox>")) Make(TControlKind::CheckBox, line, parent);
      else if (is("<radiobutton>")) Make(TControlKind::RadioButton, line, parent);
      else if (is("<listbox>")) Make(TControlKind::ListBox, line, parent);
      else if (is("<combobox>")) Make(TControlKind::ComboBox, line, parent);
      else if (is("<edit>")) Make(TControlKind::Edit, line, parent);
      else if (is("<memo>")) Make(TControlKind::Memo, line, parent);
      else if (is("<progressbar>")) Make(TControlKind::ProgressBar, line, parent);
      else if (is("<checklistbox>")) Make(TControlKind::CheckListBox, line, parent);
      else if (is("<image>")) MakeImage(nested ? lower : line, parent);
      else if (is("<bevel>")) MakeBevel(line, parent);
      else if (nested ? core::TTextLoader::IsTag(line, "<panel>") : is("<panel>"))
        LoadContainer(TControlKind::Panel, lower, parent, i, "</panel>");
      else if (core::TTextLoader::IsTag(line, "<groupbox>"))
        LoadContainer(TControlKind::GroupBox, lower, parent, i, "</groupbox>");
    }
  }

  void LoadContainer(TControlKind kind, const std::string& line, TGuiControl& parent, size_t& i,
                     const std::string& closing) {
    // The container has to exist before its lines are read, because it is their parent window and
    // the base of their percentages and far-edge distances. The reference stays good since the
    // parent owns the container.
    TGuiControl& container = Make(kind, line, parent);
    LoadLevel(i, container, closing, true);
  }

  void SetUpFrame(const std::string& line) {
    const Attrs a{core::TTextLoader::GetTagBody(line)};
    // The form is hidden while its name, caption and bounds change, and this loader does not show
    // it again.
    form_.SetVisible(false);
    form_.SetName(a.Get("name"));
    ui::SetWindowTextString(form_.Handle(), a.Get("caption"));
    // A form has no parent here, so its percentages are shares of the screen, and "50%" for top
    // and left centres it there.
    PlaceControl(form_, nullptr, a.Get("top"), a.Get("left"), a.Get("height"), a.Get("width"));
    if (std::string border; core::loadValue(a.body, "border", &border, " ", "="))
      form_.SetFormBorder(FirstPart(border));
    if (std::string color; core::loadValue(a.body, "color", &color, " ", "=")) {
      // COLORREF keeps red in the lowest byte, hence 0x0000FF for red. A name other than the four
      // gives the button face colour, and so does "red|x", as no "|" is cut off here. Without the
      // attribute the form keeps its colour.
      win::COLORREF value = win::GetSysColor(win::COLOR_BTNFACE);
      if (color == "red") value = 0x0000FF;
      else if (color == "green") value = 0x008000;
      else if (color == "blue") value = 0xFF0000;
      else if (color == "yellow") value = 0x00FFFF;
      form_.SetColor(value);
    }
  }

  TGuiControl& Make(TControlKind kind, const std::string& line, TGuiControl& parent) {
    const Attrs a{core::TTextLoader::GetTagBody(line)};
    // TGuiControl::Make hands the control to the parent, which keeps it alive after this function
    // returns.
    TGuiControl::Ptr control = TGuiControl::Make(kind, &parent);
    control->SetName(a.Get("name"));
    ui::SetWindowTextString(control->Handle(), a.Get("caption"));
    PlaceControl(*control, &parent, a.Get("top"), a.Get("left"), a.Get("height"), a.Get("width"));
    // This follows PlaceControl because the memo case looks at the height just set and may replace
    // it.
    SetUpKind(*control, a);
    Record(control, parent, a, a.Get("onclick"), a.Get("onchange"));
    if (kind == TControlKind::ComboBox || kind == TControlKind::Edit || kind == TControlKind::Memo) {
      TScriptForm* form = &form_;
      // The handler holds the form weakly. The form owns the control and the control owns the
      // handler, so a shared pointer here would make the form keep itself alive.
      std::weak_ptr<TScriptForm> alive = std::static_pointer_cast<TScriptForm>(form_.shared_from_this());
      // The handler is set last, so the caption and the set-up above queue no command. The window
      // handle is read when the event comes, because a control may get a new window after loading.
      control->OnChange = [form, alive](TGuiControl* sender) {
        if (!alive.expired()) form->QueueCommandOf(sender->Handle(), true);
      };
    }
    return *control;
  }

  void MakeImage(const std::string& line, TGuiControl& parent) {
    const Attrs a{core::TTextLoader::GetTagBody(line)};
    TGuiControl::Ptr control = TGuiControl::Make(TControlKind::Image, &parent);
    control->SetName(a.Get("name"));
    PlaceControl(*control, &parent, a.Get("top"), a.Get("left"), a.Get("height"), a.Get("width"));
    // An image without fn stays empty. A file that cannot be loaded stops the whole load, with the
    // image already owned by its parent but not yet recorded.
    if (const std::string fn = a.Get("fn"); !fn.empty() && !control->LoadPicture(text::LocalPath(fn)))
      throw core::Exception("Cannot load the picture \"" + fn + "\"");
    Record(control, parent, a, a.Get("onclick"), "");
  }

  void MakeBevel(const std::string& line, TGuiControl& parent) {
    const Attrs a{core::TTextLoader::GetTagBody(line)};
    TGuiControl::Ptr control = TGuiControl::Make(TControlKind::Bevel, &parent);
    control->SetName(a.Get("name"));
    PlaceControl(*control, &parent, a.Get("top"), a.Get("left"), a.Get("height"), a.Get("width"));
    TControlRecord record = NewRecord(control, parent, a);
    // The window of a bevel is given no caption, so its record shows none either.
    record.Caption.clear();
    form_.records_.push_back(std::move(record));
  }

  // Coordinates are stored as the markup texts, not as the computed pixels, so a "50%" can be
  // worked out again for another parent size.
  TControlRecord NewRecord(const TGuiControl::Ptr& control, TGuiControl& parent, const Attrs& a) {
    TControlRecord record;
    record.Control = control;
    record.Top = a.Get("top");
    record.Left = a.Get("left");
    record.Height = a.Get("height");
    record.Width = a.Get("width");
    record.Name = a.Get("name");
    record.Caption = a.Get("caption");
    record.Parent = parent.shared_from_this();
    return record;
  }

  // Records stand in the order of the lines, and a container's record comes before those of the
  // controls inside it, because Make records it before its level is read.
  void Record(const TGuiControl::Ptr& control, TGuiControl& parent, const Attrs& a, std::string onClick,
              std::string onChange) {
    TControlRecord record = NewRecord(control, parent, a);
    record.OnClick = std::move(onClick);
    record.OnChange = std::move(onChange);
    form_.records_.push_back(std::move(record));
  }

  static void SetUpKind(TGuiControl& control, const Attrs& a) {
    switch (control.Kind()) {
      case TControlKind::Memo: {
        const bool multiline = a.Get("multiline") == "true";
        // One attribute decides both word wrap and whether Enter starts a new line.
        control.SetMemoLines(multiline, multiline);
        if (a.Get("readonly") == "true") ReadOnly(control);
        // A one-line memo keeps an edit's size until the next re-layout.
        if (!multiline && control.Height() > 40) {
          // A one-line memo marked 100 high and 300 wide becomes 21 by 80. At a height of 40 or
          // less both sizes stay.
          control.SetHeight(21);
          control.SetWidth(80);
        }
        if (a.Get("enabled") == "false") control.SetEnabled(false);
        break;
      }
      case TControlKind::Edit:
        if (a.Get("readonly") == "true") ReadOnly(control);
        if (a.Get("enabled") == "false") control.SetEnabled(false);
        if (a.Get("password") == "true") control.SetPasswordChar('*');
        break;
      case TControlKind::Panel:
        if (a.Get("border") == "single") control.SetSingleBorder(true);
        break;
      case TControlKind::ComboBox: {
        // Another style text, or none, leaves the combo box as it was created.
        const std::string style = FirstPart(a.Get("style"));
        if (style == "dropdown") control.SetComboStyle(0);
        else if (style == "dropdownlist") control.SetComboStyle(2);
        break;
      }
      default:
        break;
    }
  }

  // A read-only edit asks for its colours as a static text does and gets the control's own colour,
  // so the grey has to be set along with the state.
  static void ReadOnly(TGuiControl& control) {
    control.SetReadOnly(true);
    control.SetColor(win::GetSysColor(win::COLOR_BTNFACE));
  }

  TScriptForm& form_;
  const std::vector<std::string>& lines_;
};

void TScriptForm::Load(const std::vector<std::string>& lines) { TFormMarkupLoader(*this, lines).Run(); }

void TScriptForm::LoadFromString(const std::string& text) {
  std::vector<std::string> lines;
  std::string rest = text;
  while (!rest.empty()) {
    // Trimming lets indented tags match. A blank line ends the reading, so markup with one in the
    // middle lacks its "</frame>" and Run leaves the form alone.
    std::string line = TrimmedText(core::strCut(&rest, "\r\n"));
    if (line.empty()) break;
    lines.push_back(std::move(line));
  }
  Load(lines);
}

void TScriptForm::LoadFromFile(const std::string& fileName) {
  if (!vcl::FileExists(fileName)) throw core::Exception("文件不存在!");
  vcl::TStringList list;
  list.LoadFromFile(fileName);
  std::vector<std::string> lines;
  // Lines of a file are passed on untrimmed, so a closing tag must stand alone without
  // indentation. Blank lines do no harm between the tags, as LoadLevel skips them.
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
  Load(lines);
}

}  // namespace tw::script
