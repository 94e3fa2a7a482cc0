#pragma once
// Printer device contexts: a document of pages at a printer's resolution, written as a PDF file.
// Device units are printer dots; shapes, lines and pictures are rendered at that resolution and
// text stays text in the document, so the printed pages hold searchable texts.
#include "platform/win/types.h"

namespace win {

// Device capabilities of printers (GetDeviceCaps); printer DCs have no unprintable edge, so the
// physical size equals the printable one and the offsets are 0.
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;

constexpr int SP_ERROR = -1;

// The page of a printer DC: size in dots and dots per inch along each axis.
struct PRINTERPAGE {
  int widthDots = 0;
  int heightDots = 0;
  int dpiX = 300;
  int dpiY = 300;
};

struct DOCINFO {
  const char* lpszDocName = nullptr;  // GBK; the document's title
  const char* lpszOutput = nullptr;   // the PDF file the document is written to
};

// A printer DC for pages of the given size; 0 when the size or resolution is not positive.
// Freed with DeleteDC, which abandons an open document.
HDC CreatePrinterDC(const PRINTERPAGE& page);
// Whether a DC is a printer DC; fills *page with its page when it is.
bool IsPrinterDC(HDC dc, PRINTERPAGE* page = nullptr);

// Opens the document: answers a positive job number, or SP_ERROR when the DC is no printer DC,
// a document is already open or the output file cannot be created.
int StartDoc(HDC dc, const DOCINFO* info);
// Starts a page (blank); drawing outside a page draws nothing. Answer > 0 on success, else
// SP_ERROR (no document, or a page already started).
int StartPage(HDC dc);
// Finishes the page into the document. Answer > 0, or SP_ERROR without a started page.
int EndPage(HDC dc);
// Finishes the document (and a page still open) and closes the file. Answer > 0, or SP_ERROR
// without a document or when the file could not be written.
int EndDoc(HDC dc);
// Drops the document: the output file is removed. Answer > 0, or SP_ERROR without a document.
int AbortDoc(HDC dc);
// Pages finished into the current or last document.
int PrinterPagesDone(HDC dc);

}  // namespace win
