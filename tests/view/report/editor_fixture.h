#pragma once
// A balance sheet whose cells are edited over a headless form: the code cell E3 of the group
// REGION (two levels), the enumeration cell E4, the date cell D3, the time cell D4, the memo
// C4 and the number and text cells as the sheet has them.
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/cells/context_cell.h"
#include "model/defs/codes/code.h"
#include "model/report/sample_report.h"
#include "model/task/task_code_group.h"
#include "platform/text/win_path.h"
#include "platform/win/win.h"
#include "support/temp_root.h"
#include "ui/canvas.h"
#include "ui/controls/control_fixture.h"
#include "view/report/def_editor_creator.h"
#include "view/report/def_rp_editor.h"

namespace tw::view::testing {

inline constexpr const char* kRegionCodes =
    "2\t2\r\n11\t北京市\r\n1101\t东城区\r\n1102\t西城区\r\n12\t天津市\r\n1201\t和平区\r\n13\t河北省\r\n";

class EditorHost : public model::testing::FakeHost {
 public:
  std::map<std::string, std::unique_ptr<model::TTaskCodeGroup>> Groups;
  std::string Recent;  // the recent codes of every cell

  model::ICodeGroup* FindCodeGroup(const std::string& name) override {
    auto it = Groups.find(name);
    return it == Groups.end() ? nullptr : it->second.get();
  }
  std::string GetCellCodeMRU(model::TContextCell&) override { return Recent; }

  // The task's picture cache: each file loaded once.
  std::map<std::string, win::Picture> Pictures;
  ~EditorHost() override {
    for (auto& [path, picture] : Pictures) win::FreePicture(picture);
  }
  const win::Picture* CachedCellPicture(const std::string& path) override {
    auto it = Pictures.find(path);
    if (it == Pictures.end()) it = Pictures.emplace(path, win::LoadPictureFile(text::LocalPath(path))).first;
    return it->second.kind == win::PictureKind::None ? nullptr : &it->second;
  }
};

// A white picture of the size with what draw paints on it, saved as a PNG into $TW_PICTURE_DIR
// (or the test's temporary folder); its pixels as 0x00RRGGBB rows.
struct TDrawnPicture {
  std::vector<uint32_t> Pixels;
  int Width = 0;
  uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y * Width + x)] & 0xFFFFFF; }
  int Count(const std::function<bool(uint32_t)>& test) const {
    int n = 0;
    for (uint32_t v : Pixels) n += test(v & 0xFFFFFF);
    return n;
  }
};
inline TDrawnPicture DrawPicture(int width, int height, const std::string& name,
                                 const std::function<void(ui::TCanvas&, const win::RECT&)>& draw) {
  win::HDC screen = win::GetDC(nullptr);
  win::HBITMAP bitmap = win::CreateCompatibleBitmap(screen, width, height);
  win::HDC dc = win::CreateCompatibleDC(screen);
  win::HGDIOBJ old = win::SelectObject(dc, bitmap);
  const win::RECT all{0, 0, width, height};
  win::FillRect(dc, &all, static_cast<win::HBRUSH>(win::GetStockObject(win::WHITE_BRUSH)));
  {
    ui::TCanvas canvas;
    canvas.SetHandle(dc);
    draw(canvas, all);
  }
  win::SelectObject(dc, old);
  win::DeleteDC(dc);
  win::ReleaseDC(nullptr, screen);
  const win::BitmapPixels pixels = win::GetBitmapPixels(bitmap);
  TDrawnPicture out;
  out.Width = width;
  for (int y = 0; y < height; ++y)
    out.Pixels.insert(out.Pixels.end(), pixels.data + y * pixels.stride, pixels.data + y * pixels.stride + width);
  if (const char* dir = std::getenv("TW_PICTURE_DIR")) win::SaveBitmapPng(bitmap, std::string(dir) + "/" + name);  // to look at
  win::DeleteObject(bitmap);
  return out;
}

class EditorTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    win::SetFixedFontMetrics(true);
    WriteLocal("c/codes/REGION.COD", kRegionCodes);
    region.LoadFromFile("c:\\codes\\REGION.COD", false);
    host.Groups["REGION"] = std::make_unique<model::TTaskCodeGroup>(region);
    report = model::testing::MakeBalanceSheet();
    report->SetHost(&host);
    host.Reports["R1"] = report.get();
    Props("E3", "input.type=code\r\ninput.CodeName=REGION\r\ncodeMRU.need=TRUE");
    Props("E4", "input.type=enum\r\ninput.enums=甲\\r\\n乙\\r\\n丙\r\ncodeMRU.need=TRUE");
    report->FindDataCell("D3")->SetDataType('D');
    report->FindDataCell("D4")->SetDataType('T');
    report->FindDataCell("C4")->SetDataType('M');
    form = ui::testing::MakeHostForm(520, 360);
    creator = core::MakeRef<TCellEditorFactoryImpl>();
  }
  void TearDown() override {
    editor = nullptr;
    creator = nullptr;
    form.reset();
    win::PumpMessages();
    model::QueryInputMode = false;
    win::SetFixedFontMetrics(false);
    win::SetAnswerProvider(nullptr);
    TempRootTest::TearDown();
  }
  void Props(const std::string& name, const std::string& text) {
    report->FindDataCell(name)->SetPropText(text);
  }
  model::TContextCell& Cell(const std::string& name) {
    return *report->GetDraw().getContextCellByName(name);
  }
  // An editor for the cell over its rectangle (nothing else set up).
  core::Ref<IInplaceEditor> Edit(const std::string& name) {
    model::TContextCell& cell = Cell(name);
    editor = creator->CreateEditor(form->Handle(), cell, nullptr);
    if (editor) editor->SetBounds(cell.GetRect());
    return editor;
  }
  TDefRpEditor& Default() { return *static_cast<TDefRpEditor*>(editor.get()); }

  model::TCode region;
  EditorHost host;
  std::unique_ptr<model::TDataReport> report;
  std::unique_ptr<ui::testing::THostForm> form;
  core::Ref<TCellEditorFactoryImpl> creator;
  core::Ref<IInplaceEditor> editor;
};

}  // namespace tw::view::testing
