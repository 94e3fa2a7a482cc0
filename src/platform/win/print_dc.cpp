#include "platform/win/print_dc.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/text/encoding.h"
#include "platform/text/reach_gate.h"
#include "platform/win/constants.h"
#include "platform/win/dc.h"
#include "platform/win/gdi.h"
#include "platform/win/gdi_state.h"

namespace win {
namespace detail {
namespace {

// Boxes of one colour as fewer boxes covering the same dots: duplicates dropped, boxes of one
// band that touch or overlap joined, then boxes of one column likewise (a ruled table's cell
// edges become its lines).
void MergeBoxes(std::vector<RECT>* boxes) {
  auto join = [boxes](auto sameBand, auto before, auto reaches, auto extend) {
    std::sort(boxes->begin(), boxes->end(), before);
    std::vector<RECT> out;
    for (const RECT& r : *boxes) {
      if (!out.empty() && sameBand(out.back(), r) && reaches(out.back(), r)) extend(out.back(), r);
      else out.push_back(r);
    }
    boxes->swap(out);
  };
  join([](const RECT& a, const RECT& b) { return a.top == b.top && a.bottom == b.bottom; },
       [](const RECT& a, const RECT& b) {
         return std::tie(a.top, a.bottom, a.left, a.right) < std::tie(b.top, b.bottom, b.left, b.right);
       },
       [](const RECT& a, const RECT& b) { return b.left <= a.right; },
       [](RECT& a, const RECT& b) { a.right = std::max(a.right, b.right); });
  join([](const RECT& a, const RECT& b) { return a.left == b.left && a.right == b.right; },
       [](const RECT& a, const RECT& b) {
         return std::tie(a.left, a.right, a.top, a.bottom) < std::tie(b.left, b.right, b.top, b.bottom);
       },
       [](const RECT& a, const RECT& b) { return b.top <= a.bottom; },
       [](RECT& a, const RECT& b) { a.bottom = std::max(a.bottom, b.bottom); });
}

}  // namespace

// What the document cannot take as shapes (pictures, mixes with the pixels beneath, patterned
// brushes) is rendered into a transparent layer of the page in dots, made on first need; before text
// is set on the document the pixels drawn so far go down beneath it as one picture of their
// box, so the document keeps the order in which things were drawn.
struct PrinterJob {
  PRINTERPAGE page;
  cairo_surface_t* document = nullptr;
  std::string output;
  cairo_surface_t* layer = nullptr;  // ARGB32, clean between the pages of a document
  RECT touched{0, 0, 0, 0};
  // Solid boxes waiting to go down, one fill per colour: a ruled page is hundreds of them, and
  // one document operation each costs more than drawing them. The colours go down in the order
  // they came; a box that a later colour's box overlaps sends what waits down first.
  struct BoxGroup {
    uint32_t color = 0;
    std::vector<RECT> boxes;
    RECT bounds{0, 0, 0, 0};
  };
  std::vector<BoxGroup> boxGroups;
  bool inPage = false;
  bool failed = false;
  int pagesDone = 0;
  int jobNumber = 0;

  ~PrinterJob() {
    DropLayer();
    if (document) {
      cairo_surface_finish(document);
      cairo_surface_destroy(document);
      std::remove(output.c_str());  // an abandoned document leaves no file
    }
  }
  void DropLayer() {
    if (layer) cairo_surface_destroy(layer);
    layer = nullptr;
    touched = RECT{0, 0, 0, 0};
    boxGroups.clear();
  }
  static bool Overlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  }
  static bool GroupOverlaps(const BoxGroup& g, const RECT& box) {
    if (!Overlap(g.bounds, box)) return false;
    for (const RECT& r : g.boxes)
      if (Overlap(r, box)) return true;
    return false;
  }
  bool BoxesOverlap(const RECT& box) const {
    for (const BoxGroup& g : boxGroups)
      if (GroupOverlaps(g, box)) return true;
    return false;
  }
  void QueueBox(const RECT& box, uint32_t color) {
    size_t g = 0;
    while (g < boxGroups.size() && boxGroups[g].color != color) ++g;
    for (size_t later = g + 1; later < boxGroups.size(); ++later) {
      if (GroupOverlaps(boxGroups[later], box)) {
        FlushBoxes();
        g = 0;
        break;
      }
    }
    if (g == boxGroups.size()) {
      boxGroups.push_back(BoxGroup{color, {}, box});
    } else {
      RECT& b = boxGroups[g].bounds;
      b = RECT{std::min(b.left, box.left), std::min(b.top, box.top), std::max(b.right, box.right),
               std::max(b.bottom, box.bottom)};
    }
    boxGroups[g].boxes.push_back(box);
  }
  void FlushBoxes() {
    if (boxGroups.empty()) return;
    if (document) {
      cairo_t* cr = cairo_create(document);
      cairo_scale(cr, PointsPerDotX(), PointsPerDotY());
      for (BoxGroup& g : boxGroups) {
        MergeBoxes(&g.boxes);
        cairo_set_source_rgb(cr, ((g.color >> 16) & 0xFF) / 255.0, ((g.color >> 8) & 0xFF) / 255.0,
                             (g.color & 0xFF) / 255.0);
        for (const RECT& r : g.boxes) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_fill(cr);
      }
      cairo_destroy(cr);
    }
    boxGroups.clear();
  }
  double PointsPerDotX() const { return 72.0 / page.dpiX; }
  double PointsPerDotY() const { return 72.0 / page.dpiY; }

  // The boxes waiting, then the drawn pixels of the layer go onto the document page (boxes are
  // queued only while the layer is clean, so they lie beneath its pixels); the layer is cleared.
  void LayDownPixels() {
    FlushBoxes();
    if (!layer || !document || touched.right <= touched.left || touched.bottom <= touched.top)
      return;
    const int w = touched.right - touched.left, h = touched.bottom - touched.top;
    cairo_surface_flush(layer);
    cairo_surface_t* piece = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    const int from = cairo_image_surface_get_stride(layer), to = cairo_image_surface_get_stride(piece);
    unsigned char* src = cairo_image_surface_get_data(layer) + touched.top * from + touched.left * 4;
    unsigned char* dst = cairo_image_surface_get_data(piece);
    for (int y = 0; y < h; ++y) {
      std::memcpy(dst + y * to, src + y * from, static_cast<size_t>(w) * 4);
      std::memset(src + y * from, 0, static_cast<size_t>(w) * 4);
    }
    cairo_surface_mark_dirty(piece);
    cairo_surface_mark_dirty(layer);
    cairo_t* cr = cairo_create(document);
    cairo_scale(cr, PointsPerDotX(), PointsPerDotY());
    cairo_set_source_surface(cr, piece, touched.left, touched.top);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, touched.left, touched.top, w, h);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(piece);
    touched = RECT{0, 0, 0, 0};
  }
};

cairo_surface_t* PrinterLayer(DeviceContext* d) {
  PrinterJob& job = *d->printer;
  if (!job.inPage) return nullptr;
  if (!job.layer) {
    job.layer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, job.page.widthDots, job.page.heightDots);
    if (cairo_surface_status(job.layer) != CAIRO_STATUS_SUCCESS) {
      job.DropLayer();
      return nullptr;
    }
  }
  return job.layer;
}

bool ResolvePrinterTarget(DeviceContext* d, DrawTarget* out, bool pixels) {
  PrinterJob& job = *d->printer;
  if (!job.inPage) return false;
  out->surface = pixels ? PrinterLayer(d) : job.layer;
  if (pixels && !out->surface) return false;
  out->visible = RectSet(RECT{0, 0, job.page.widthDots, job.page.heightDots});
  out->touched = &job.touched;
  return true;
}

cairo_t* BeginDocumentText(DeviceContext* d, const RECT* box) {
  if (!d || !d->printer || !d->printer->inPage) return nullptr;
  PrinterJob& job = *d->printer;
  // Boxes waiting beneath the drawing go down first; the others may wait for more of their
  // colour (the text between a page's rules would otherwise cut them into one fill per cell).
  if (job.touched.right > job.touched.left || !box || job.BoxesOverlap(*box)) job.LayDownPixels();
  cairo_t* cr = cairo_create(job.document);
  cairo_scale(cr, job.PointsPerDotX(), job.PointsPerDotY());
  return cr;
}

void QueuePrinterBox(DeviceContext* d, const RECT& box, uint32_t color) {
  if (!d || !d->printer || !d->printer->inPage || box.right <= box.left || box.bottom <= box.top) return;
  PrinterJob& job = *d->printer;
  if (job.touched.right > job.touched.left) job.LayDownPixels();
  job.QueueBox(box, color);
}

bool PrinterDeviceCaps(DeviceContext* d, int index, int* value) {
  if (!d || !d->printer) return false;
  const PRINTERPAGE& p = d->printer->page;
  switch (index) {
    case HORZRES:
    case PHYSICALWIDTH: *value = p.widthDots; break;
    case VERTRES:
    case PHYSICALHEIGHT: *value = p.heightDots; break;
    case HORZSIZE: *value = static_cast<int>(std::lround(p.widthDots * 25.4 / p.dpiX)); break;
    case VERTSIZE: *value = static_cast<int>(std::lround(p.heightDots * 25.4 / p.dpiY)); break;
    case LOGPIXELSX: *value = p.dpiX; break;
    case LOGPIXELSY: *value = p.dpiY; break;
    case BITSPIXEL: *value = 24; break;
    case PLANES: *value = 1; break;
    default: *value = 0; break;  // the offsets and everything else
  }
  return true;
}

namespace {

PrinterJob* JobOf(HDC dc) {
  DeviceContext* d = FindDc(dc);
  return d && d->printer ? d->printer.get() : nullptr;
}

int g_jobNumber = 0;

}  // namespace
}  // namespace detail

using namespace detail;

HDC CreatePrinterDC(const PRINTERPAGE& page) {
  if (page.widthDots <= 0 || page.heightDots <= 0 || page.dpiX <= 0 || page.dpiY <= 0) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  DeviceContext* d = FindDc(dc);
  d->memory = false;
  d->printer = std::make_shared<PrinterJob>();
  d->printer->page = page;
  return dc;
}

bool IsPrinterDC(HDC dc, PRINTERPAGE* page) {
  PrinterJob* job = JobOf(dc);
  if (job && page) *page = job->page;
  return job != nullptr;
}

int StartDoc(HDC dc, const DOCINFO* info) {
  PrinterJob* job = JobOf(dc);
  if (!job || job->document || !info || !info->lpszOutput || !*info->lpszOutput) return SP_ERROR;
  if (!reach::MayWrite(info->lpszOutput)) return SP_ERROR;
  cairo_surface_t* pdf = cairo_pdf_surface_create(info->lpszOutput, job->page.widthDots * job->PointsPerDotX(),
                                                  job->page.heightDots * job->PointsPerDotY());
  if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(pdf);
    return SP_ERROR;
  }
  if (info->lpszDocName && *info->lpszDocName)
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_TITLE, text::GbkToUtf8(info->lpszDocName).c_str());
  cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_CREATOR, "Tallyweir");
  job->document = pdf;
  job->output = info->lpszOutput;
  job->pagesDone = 0;
  job->failed = false;
  job->jobNumber = ++g_jobNumber;
  return job->jobNumber;
}

int StartPage(HDC dc) {
  PrinterJob* job = JobOf(dc);
  if (!job || !job->document || job->inPage) return SP_ERROR;
  job->inPage = true;
  return 1;
}

int EndPage(HDC dc) {
  PrinterJob* job = JobOf(dc);
  if (!job || !job->inPage) return SP_ERROR;
  // The layer is clean again and serves the next page (a page of dots is tens of megabytes).
  job->LayDownPixels();
  cairo_surface_show_page(job->document);
  job->inPage = false;
  if (cairo_surface_status(job->document) != CAIRO_STATUS_SUCCESS) job->failed = true;
  ++job->pagesDone;
  return job->failed ? SP_ERROR : 1;
}

int EndDoc(HDC dc) {
  PrinterJob* job = JobOf(dc);
  if (!job || !job->document) return SP_ERROR;
  if (job->inPage) EndPage(dc);
  job->DropLayer();
  cairo_surface_finish(job->document);
  bool ok = !job->failed && cairo_surface_status(job->document) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(job->document);
  job->document = nullptr;
  if (!ok) std::remove(job->output.c_str());
  job->output.clear();
  return ok ? 1 : SP_ERROR;
}

int AbortDoc(HDC dc) {
  PrinterJob* job = JobOf(dc);
  if (!job || !job->document) return SP_ERROR;
  job->inPage = false;
  job->DropLayer();
  cairo_surface_finish(job->document);
  cairo_surface_destroy(job->document);
  job->document = nullptr;
  std::remove(job->output.c_str());
  job->output.clear();
  return 1;
}

int PrinterPagesDone(HDC dc) {
  PrinterJob* job = JobOf(dc);
  return job ? job->pagesDone : 0;
}

}  // namespace win
