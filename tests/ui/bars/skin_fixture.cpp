/*
 * Builds a small skin on disk before each test and resets the shared test state afterwards. SetUp
 * writes the text files first and then the bitmap strips that those files name, all under the
 * temporary root of the base class. WriteStrip paints each strip in memory and saves it as a
 * bitmap file, while CoolBarFile reads the main configuration back to find the cool bar file.
 */
#include "ui/bars/skin_fixture.h"

#include "core/file_funcs.h"
#include "core/key_value.h"
#include "platform/text/win_path.h"
#include "platform/win/win.h"
#include "ui/bars/url_probe.h"

namespace tw::ui {

using namespace win;

void SkinTest::SetUp() {
  TempRootTest::SetUp();
  PumpMessages();
  WriteLocal("c/skin/main.cfg", "coolbar=coolbar.cfg\r\ntaskbookPopupMenu=book.txt\r\n");
  WriteLocal("c/skin/coolbar.cfg",
             "<? bkgrd=back.bmp>\r\n"
             "# the command bar of the test skin\r\n"
             "\r\n"
             "<band name=menu type=menubar fn=menu.txt caption=菜单>\r\n"
             "<band name=tools type=toolbar fn=tools.txt>\r\n"
             "<band name=unit type=combobox width=120 readonly=true>\r\n"
             "<band name=title type=static text=报表录入 width=300 break=true>\r\n"
             "<band name=logo type=bitmap fn=logo.bmp command=about fixed=true>\r\n"
             "<band name=web type=webtoolbar fn=urls.txt width=200 visible=false>\r\n");
  // The attributes are crossed with the file names: image_disable names the hot strip and
  // image_hot the grey one. The image numbers 0 to 3 pick the four squares of each strip, and the
  // separator has none.
  WriteLocal("c/skin/tools.txt",
             "<? image=tools.bmp image_disable=tools_hot.bmp image_hot=tools_grey.bmp list=true showhint=true>\r\n"
             "<button command=SaveData caption=保存 hint=保存数据 image=0>\r\n"
             "<button type=sep>\r\n"
             "<button command=calculateall caption=计算 hint=全部计算 image=1>\r\n"
             "<button type=check command=readonlyswitch caption=只读 image=2>\r\n"
             "<button type=dropdown command=print caption=打印 image=3 menu=print.txt>\r\n");
  WriteLocal("c/skin/menu.txt",
             "<item caption=文件>\r\n"
             "<item caption=打开任务 command=OpenTask/>\r\n"
             "<item caption=- />\r\n"
             "<item caption=退出 command=Exit/>\r\n"
             "</item>\r\n"
             "<item caption=帮助 command=helpmenu>\r\n"
             "<item caption=关于 command=about/>\r\n"
             "</item>\r\n");
  WriteLocal("c/skin/print.txt", "<item caption=打印预览 command=printpreview/>\r\n");
  WriteLocal("c/skin/urls.txt", "http://127.0.0.1:9/unreachable\r\nc:\\skin\\page.html\r\n");
  WriteLocal("c/skin/page.html", "<html></html>");
  WriteStrip("c/skin/tools.bmp", 16, kNormalColours, 4);
  WriteStrip("c/skin/tools_hot.bmp", 16, kHotColours, 4);
  WriteStrip("c/skin/tools_grey.bmp", 16, kGreyColours, 4);
  const unsigned logo[] = {0xD03030};
  WriteStrip("c/skin/logo.bmp", 20, logo, 1);
  const unsigned back[] = {0xE8E0D0};
  WriteStrip("c/skin/back.bmp", 8, back, 1, false);
}

// The probe and the answer provider are cleared before the messages are pumped, so that a message
// still queued cannot call into a finished test.
void SkinTest::TearDown() {
  SetUrlProbe(nullptr);
  SetAnswerProvider(nullptr);
  PumpMessages();
  ReleaseCapture();
  UseRealClock();
  TempRootTest::TearDown();
}

std::string SkinTest::CoolBarFile() const {
  std::string main = core::file2str(std::string(kSkinFolder) + "main.cfg");
  std::string value;
  core::loadValue(main, "coolbar", &value, "\r\n", "=");
  return core::ResolveRelativePath(kSkinFolder, value);
}

void SkinTest::WriteStrip(const std::string& relative, int size, const unsigned* colours, int count,
                          bool framed) const {
  // The images stand side by side, so four of 16 pixels make a strip 64 wide and 16 high.
  HBITMAP strip = CreateImageBitmap(size * count, size, false);
  BitmapPixels p = GetBitmapPixels(strip);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size * count; ++x) {
      // Each image has its own frame: with size 16, columns 15 and 16 are both frame, one of image
      // 0 and one of image 1.
      bool frame = framed && (x % size == 0 || y == 0 || x % size == size - 1 || y == size - 1);
      p.data[y * p.stride + x] = 0xFF000000 | (frame ? 0xFF00FF : colours[x / size]);
    }
  MarkBitmapChanged(strip);
  WriteLocal(relative, "");
  // The path must begin with "c/", as substr(2) drops those two characters before "c:\" is put in
  // front.
  EXPECT_TRUE(SaveBitmapBmp(strip, text::LocalPath("c:\\" + relative.substr(2))));
  DeleteObject(strip);
}

}  // namespace tw::ui
