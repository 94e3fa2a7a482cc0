/*
 * Keeps the standard papers in one static table and finds a code by linear search, so pointers
 * into it outlive their callers.
 */
#include "platform/print/paper.h"

#include <cmath>

namespace printing {

const std::vector<PaperKind>& StandardPapers() {
  static const std::vector<PaperKind> papers{
      {kPaperA4, "A4", 2100, 2970, "iso_a4_210x297mm"},
      {kPaperA3, "A3", 2970, 4200, "iso_a3_297x420mm"},
      {kPaperA5, "A5", 1480, 2100, "iso_a5_148x210mm"},
      {kPaperB4, "B4 (JIS)", 2570, 3640, "jis_b4_257x364mm"},
      {kPaperB5, "B5 (JIS)", 1820, 2570, "jis_b5_182x257mm"},
      {kPaperLetter, "Letter", 2159, 2794, "na_letter_8.5x11in"},
      {kPaperLegal, "Legal", 2159, 3556, "na_legal_8.5x14in"},
  };
  return papers;
}

const PaperKind* FindPaper(int code) {
  for (const PaperKind& p : StandardPapers())
    if (p.code == code) return &p;
  return nullptr;
}

std::string MediaName(int code, int width, int length) {
  if (const PaperKind* p = FindPaper(code)) return p->media;
  // Goes from tenths to whole millimetres: a custom 2159 by 2794 becomes 216 by 279, giving
  // "Custom.216x279mm".
  auto mm = [](int tenths) { return std::to_string(static_cast<long>(std::lround(tenths / 10.0))); };
  return "Custom." + mm(width) + "x" + mm(length) + "mm";
}

}  // namespace printing
