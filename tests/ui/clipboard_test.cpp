/*
 * Checks the clipboard wrapper for text, several formats in one opening, and bitmaps. The tests
 * share the one system clipboard, so what one leaves there is still present when the next begins.
 */
#include "ui/clipboard.h"

#include <gtest/gtest.h>

#include "core/exception.h"
#include "platform/win/win.h"
#include "ui_fixture.h"

namespace tw::ui {
namespace {

using namespace win;

TEST(Clipboard, TextRoundTripsAndEmptyTextIsOneZeroByte) {
  TClipboard& c = GetClipboard();
  c.PutText("报表数据");
  EXPECT_EQ(c.GetText(), "报表数据");
  c.PutText("");
  std::string raw;
  // Read past the wrapper, because GetText returns "" both for a lone zero byte and for no text at
  // all.
  ASSERT_TRUE(GetClipboardData(CF_TEXT, &raw));
  EXPECT_EQ(raw, std::string(1, '\0'));
  EXPECT_EQ(c.GetText(), "");
  EXPECT_EQ(c.OpenCount(), 0);
  c.Clear();
  EXPECT_EQ(c.GetText(), "");  // no text is no error
}

TEST(Clipboard, OneOpeningEmptiesOnceSoBothFormatsStay) {
  TClipboard& c = GetClipboard();
  c.Open();
  // The length counts the closing zero, so "a" is two bytes.
  c.SetBuffer(CF_TEXT, "a", 2);
  c.SetBuffer(CF_UNICODETEXT, "b\0", 2);
  c.Close();
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  c.PutText("x");  // a new opening empties again
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
}

TEST(Clipboard, HeldByAnotherWindowItCannotBeOpened) {
  TClipboard c;
  HWND other = reinterpret_cast<HWND>(0x1234);
  ASSERT_TRUE(OpenClipboard(other));
  EXPECT_THROW(c.PutText("x"), core::Exception);
  // A failed opening must not stay counted, or the next one would pass for a nested one.
  EXPECT_EQ(c.OpenCount(), 0);
  CloseClipboard();
  EXPECT_THROW(c.AssignToBitmap(), core::Exception);  // no bitmap on it
  HBITMAP bm = CreateImageBitmap(3, 2, false);
  c.AssignBitmap(bm);
  HBITMAP back = c.AssignToBitmap();
  SIZE s;
  GetBitmapDimensionEx(back, &s);
  EXPECT_EQ(s.cx, 3);
  // AssignToBitmap hands over a bitmap that the caller deletes, apart from the one put in.
  DeleteObject(back);
  DeleteObject(bm);
}

}  // namespace
}  // namespace tw::ui
