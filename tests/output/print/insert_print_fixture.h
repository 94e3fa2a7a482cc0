/*
 * Builds a report with entered values and a matching scanned form on disk, then prints one over
 * the other for tests to inspect. SetUp draws the form, saves it as PNG, patches a density into
 * the file and loads it into the background that Print hands to the printing code. Options stores
 * its settings in the report, so a test calls it before Print.
 */
#pragma once
// The road fixture's JB with a scanned form for inserted printing: a 400 × 300 picture of
// 192 dpi in "_Resource\form.png" holding a black box.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "model/api/task_interfaces.h"
#include "model/defs/report_records.h"
#include "output/print/page_select.h"
#include "output/print/print_entry.h"
#include "output/print/road_print_fixture.h"
#include "platform/print/back_end.h"
#include "platform/text/win_path.h"
#include "platform/win/win.h"

namespace tw::output::testing {

// A form of 400 × 300 pixels at 192 dpi (7559 pixels per metre), white with a black box at
// (300, 200)-(340, 240), saved as "_Resource\form.png".
class InsertPrintTest : public RoadPrintTest {
 protected:
  void SetUp() override {
    RoadPrintTest::SetUp();
    EnterValues("10", "说明");
    win::HBITMAP bm = win::CreateImageBitmap(400, 300, false);
    win::BitmapPixels p = win::GetBitmapPixels(bm);
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x)
        p.data[y * p.stride + x] = x >= 300 && x < 340 && y >= 200 && y < 240 ? 0xFF000000 : 0xFFFFFFFF;
    win::MarkBitmapChanged(bm);
    core::ForceDir(std::string(kRoadDir) + "\\_Resource");
    const std::string path = text::LocalPath(std::string(kRoadDir) + "\\_Resource\\form.png");
    ASSERT_TRUE(win::SaveBitmapPng(bm, path));
    win::DeleteObject(bm);
    // The density has to be in the file before the load below, which reads the picture from disk.
    SetPngDensity(path, 7559);
    auto* picture = new win::Picture(win::LoadPictureFile(path));
    ASSERT_EQ(picture->kind, win::PictureKind::Png);
    background.fileName = "form.png";
    // FreePicture needs a non-const object, so the deleter passes it a copy, then deletes the heap
    // object itself.
    background.picture = std::shared_ptr<const win::Picture>(picture, [](const win::Picture* pic) {
      win::Picture owned = *pic;
      win::FreePicture(owned);
      delete pic;
    });
  }

  // Puts a pHYs chunk (pixels per metre, both axes) after the PNG's header chunk.
  static void SetPngDensity(const std::string& path, uint32_t ppm);

  // The returned option is a copy: changes a test makes to it afterwards don't reach the report.
  model::TrpfInsertPrintOption Options(bool withPicture) {
    model::TrpfInsertPrintOption o = report->GetInsertPrintOption();
    o.printBkPicture = withPicture;
    o.marginLeft = o.marginTop = 0;
    o.fontSizeRate = 1;
    o.previewRate = 1;
    report->SetInsertPrintOption(o);
    return o;
  }

  // Gives the last job listed for the chosen printer, "Office" when none is named, or "" when
  // there is no job.
  std::string Print(const TPrintSelectInfo& selection = {}) {
    InsertPrintReport(report, selection, background, std::string(kRoadDir) + "\\_Resource\\");
    const std::vector<std::string> jobs =
        printing::FolderJobs(kPrinters, selection.PrinterName.empty() ? "Office" : selection.PrinterName);
    return jobs.empty() ? "" : jobs.back();
  }

  model::TRpBkPicInfo background;
};

// The reflected CRC-32 that PNG chunks carry. The mask is all ones when the low bit is set, else
// zero, which replaces a branch.
inline uint32_t Crc(const std::string& bytes) {
  uint32_t c = 0xFFFFFFFF;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
  }
  return ~c;
}

// PNG stores integers high byte first: 7559 (0x1D87) becomes 00 00 1D 87.
inline std::string BigEndian(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

inline void InsertPrintTest::SetPngDensity(const std::string& path, uint32_t ppm) {
  std::string png = core::file2str(path);
  const std::string body = "pHYs" + BigEndian(ppm) + BigEndian(ppm) + std::string(1, '\1');
  // Offset 33 is the 8-byte signature plus the 25-byte IHDR chunk. The length 9 counts two 4-byte
  // densities and the unit byte, not the type; the CRC covers type and data.
  png.insert(33, BigEndian(9) + body + BigEndian(Crc(body)));
  core::str2file(png, path);
}

}  // namespace tw::output::testing
