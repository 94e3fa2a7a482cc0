#pragma once
// Reading printed PDF files back with poppler-utils (pdfinfo, pdftotext, pdftoppm). Paths are
// local UTF-8 paths; texts come back as UTF-8.
#include <cstdint>
#include <string>
#include <vector>

namespace tw::testing {

struct PdfPageSize {
  double width = 0;  // points
  double height = 0;
};

// Pages of the document; -1 when pdfinfo cannot read it.
int PdfPageCount(const std::string& path);
// The size of one page (1-based).
PdfPageSize PdfPageSizeOf(const std::string& path, int page);
// The text of the whole document, or of one page (1-based) when page > 0.
std::string PdfText(const std::string& path, int page = 0);
// One word of a page and its box, in points from the page's top left.
struct PdfWord {
  std::string text;  // UTF-8
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
// The words of one page (1-based) as pdftotext places them; empty when it cannot read them.
std::vector<PdfWord> PdfWords(const std::string& path, int page);
// The first word of the page whose text is the given one; nullptr when there is none.
const PdfWord* FindPdfWord(const std::vector<PdfWord>& words, const std::string& text);

// Pictures placed on one page (1-based); -1 when pdfimages cannot read the document.
int PdfImageCount(const std::string& path, int page);

// One page rendered at the given resolution: 0x00RRGGBB pixels, row by row.
struct PdfRaster {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // Pixels in the box whose every channel is below the limit.
  int DarkPixels(int left, int top, int right, int bottom, int limit = 96) const;
};
PdfRaster RenderPdfPage(const std::string& path, int page, int dpi);

}  // namespace tw::testing
