/*
 * Checks a combo box that turns typed text into a filtered list. Typing calls OnFilter, which
 * fills a map of codes and names; each pair becomes a "code name" row in place of the full list
 * until Enter takes a row. Other tests cover SetText, vetoed selections, the read-only kind, the
 * height of the dropped list and searching. Input is injected into the focused edit field and
 * takes effect when messages are pumped.
 */
#include "ui/controls/my_combobox.h"

#include <gtest/gtest.h>

#include "core/string_map.h"
#include "platform/win/win.h"
#include "ui/ui_fixture.h"
#include "ui/window_utils.h"

namespace tw::ui {
namespace {

using namespace win;

// The form is declared before the box, so it exists when the box needs its handle and is destroyed
// after it.
struct Combo {
  std::unique_ptr<TWindow> form = TWindow::MakeTopLevel();
  std::unique_ptr<TMyCombobox> box;
  explicit Combo(bool readOnly = false) {
    form->SetBounds(0, 0, 300, 200);
    form->SetVisible(true);
    box = TWindow::Make<TMyCombobox>(form->Handle(), readOnly);
    box->SetBounds(10, 10, 150, 22);
    box->SetVisible(true);
    box->SetItems({"01 北京", "02 天津", "03 上海"});
  }
  void Type(const std::string& text) {
    // Injected text goes to the focused window, so the edit field takes the focus first. A
    // read-only box has no edit field and cannot be used with this.
    SetFocus(box->EditHandle());
    InjectText(text);
    PumpMessages();
  }
};

// A code dictionary that answers every typed text with two codes.
void TwoCodes(const std::string&, core::TStringMap& pairs, const std::function<bool()>&) {
  pairs.setValue("0101", "东城区");
  pairs.setValue("0102", "西城区");
}

using ComboBox = UiTest;

TEST_F(ComboBox, TypingFiltersTheListAndEnterTakesTheHighlightedItem) {
  Combo c;
  std::string filtered;
  c.box->OnFilter = [&](const std::string& text, core::TStringMap& pairs, const std::function<bool()>& goOn) {
    filtered = text;
    EXPECT_TRUE(goOn());
    TwoCodes(text, pairs, goOn);
  };
  c.Type("01");
  EXPECT_EQ(filtered, "01");
  ASSERT_EQ(c.box->ItemCount(), 2);
  EXPECT_EQ(c.box->GetItemText(0), "0101 东城区");
  // Replacing the rows must leave the typed text alone.
  EXPECT_EQ(GetWindowTextString(c.box->EditHandle()), "01");
  EXPECT_TRUE(c.box->IsDroppedDown());
  EXPECT_TRUE(c.box->Filtered());
  // CB_SETCURSEL moves the highlight without notifying the parent, so taking the row is left to
  // the Enter key.
  SendMessage(c.box->Handle(), CB_SETCURSEL, 1, 0);
  InjectKey(VK_RETURN);
  PumpMessages();
  EXPECT_FALSE(c.box->Filtered());
  EXPECT_EQ(c.box->ItemCount(), 3);  // the full list is back
  // The text comes from the filtered row 1, which the restored full list does not contain.
  EXPECT_EQ(GetWindowTextString(c.box->EditHandle()), "0102 西城区");
}

TEST_F(ComboBox, ClearingTheTextEmptiesOnlyAFilteredList) {
  Combo c;
  c.box->OnFilter = TwoCodes;
  c.box->SetText("");
  EXPECT_EQ(c.box->ItemCount(), 3);  // no filtering yet: the list stays
  // TwoCodes ignores the text, so even "0" gives two rows. Backspace then empties a field whose
  // list is filtered, and the rows go without the full list coming back.
  c.Type("0");
  EXPECT_EQ(c.box->ItemCount(), 2);
  InjectKey(VK_BACK);
  PumpMessages();
  EXPECT_EQ(c.box->ItemCount(), 0);
}

TEST_F(ComboBox, SetTextWithTheCodeOfTheShownItemDoesNotFilter) {
  Combo c;
  int filters = 0;
  c.box->OnFilter = [&](const std::string& t, core::TStringMap& p, const std::function<bool()>& g) {
    ++filters;
    TwoCodes(t, p, g);
  };
  c.box->SetItemIndex(1);
  // Row 1 is "02 天津" and "02" is its code, so no filtering is needed. "03" differs from the shown
  // code and filters, although the list has a row for it.
  c.box->SetText("02");
  EXPECT_EQ(filters, 0);
  c.box->SetText("03");
  EXPECT_EQ(filters, 1);
}

TEST_F(ComboBox, AVetoedSelectionGoesBackToTheLastAcceptedOne) {
  Combo c;
  c.box->SetItemIndex(0);
  c.box->OnChanging = [](TMyCombobox*, int index, bool& allow) { allow = index != 2; };
  SendMessage(c.box->Handle(), CB_SETCURSEL, 2, 0);
  // The notification is sent by hand because CB_SETCURSEL raises none. Row 2 is vetoed and the
  // index returns to 0; row 1 is then accepted the same way.
  SendMessage(c.form->Handle(), WM_COMMAND, MAKEWPARAM(0, CBN_SELENDOK), reinterpret_cast<LPARAM>(c.box->Handle()));
  EXPECT_EQ(c.box->GetItemIndex(), 0);
  SendMessage(c.box->Handle(), CB_SETCURSEL, 1, 0);
  SendMessage(c.form->Handle(), WM_COMMAND, MAKEWPARAM(0, CBN_SELENDOK), reinterpret_cast<LPARAM>(c.box->Handle()));
  EXPECT_EQ(c.box->GetItemIndex(), 1);
}

TEST_F(ComboBox, AReadOnlyComboBoxHasNoEditField) {
  Combo c(true);
  EXPECT_EQ(c.box->EditHandle(), nullptr);
  EXPECT_EQ(c.box->ItemCount(), 3);
}

TEST_F(ComboBox, TheDroppedListFitsUpToFifteenRows) {
  struct Case {
    int items;
    int rows;
  };
  // The row count is held between 1 and 15: 40 items show 15 rows and an empty list still shows
  // one. The row height is asked from the control, so the check does not depend on the font.
  for (Case k : {Case{40, 15}, Case{0, 1}, Case{3, 3}}) {
    Combo c;
    std::vector<std::string> items;
    for (int i = 0; i < k.items; ++i) items.push_back("项目" + std::to_string(i));
    c.box->SetItems(items);
    int row = static_cast<int>(SendMessage(c.box->Handle(), CB_GETITEMHEIGHT, 0, 0));
    c.box->ShowDropDown(true);
    RECT r{};
    SendMessage(c.box->Handle(), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.bottom - r.top, k.rows * row + 2) << k.items;  // the list below the field
    c.box->ShowDropDown(false);
  }
}

TEST_F(ComboBox, TypingCanBeSwitchedOff) {
  Combo c;
  c.box->AllowTyping = false;
  c.Type("9");
  EXPECT_EQ(GetWindowTextString(c.box->EditHandle()), "");
  EXPECT_EQ(c.box->FindItem(0, "02"), 1);
  // A negative start searches from the first row.
  EXPECT_EQ(c.box->FindItemExact(-3, "03 上海"), 2);
  // A start of 3 is one past the last row; the search does not wrap round to row 0, which begins
  // with "01".
  EXPECT_EQ(c.box->FindItem(3, "01"), -1);
  EXPECT_EQ(c.box->GetItemText(9), "");
}

}  // namespace
}  // namespace tw::ui
