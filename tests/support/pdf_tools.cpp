/*
 * Reads PDF files back for tests by running poppler's command line programs through the shell and
 * parsing what they print. Paths are quoted on their way into a command, and the programs' own
 * error output is dropped. Exit statuses are not looked at, so a failed run shows only as missing
 * output, which the readers turn into -1, a zero size, an empty text or list, or an empty raster.
 * Page rendering takes its result from a temporary file instead of standard output.
 */
#include "support/pdf_tools.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace tw::testing {
namespace {

// Wraps s in single quotes for the shell, where only the single quote itself is special. Such a
// quote closes the string, adds an escaped quote and opens the string again: a'b becomes 'a'\''b'.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A shell that cannot be started gives the same empty string as a command that prints nothing.
std::string Run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// The key must start the line and be followed at once by a colon; the first such line wins. The
// value keeps its leading spaces, which atoi and sscanf skip.
std::string InfoField(const std::string& info, const std::string& key) {
  std::istringstream in(info);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0) return line.substr(key.size() + 1);
  return "";
}

}  // namespace

int PdfPageCount(const std::string& path) {
  std::string pages = InfoField(Run("pdfinfo " + Quote(path) + " 2>/dev/null"), "Pages");
  return pages.empty() ? -1 : std::atoi(pages.c_str());
}

PdfPageSize PdfPageSizeOf(const std::string& path, int page) {
  const std::string n = std::to_string(page);
  // pdfinfo right-aligns the page number to four places in this label, so page 12 is looked up as
  // "Page", three spaces, "12 size".
  std::string size = InfoField(Run("pdfinfo -f " + n + " -l " + n + " " + Quote(path) + " 2>/dev/null"),
                               "Page " + std::string(n.size() < 4 ? 4 - n.size() : 0, ' ') + n + " size");
  PdfPageSize s;
  // When the line was not found, size is empty, sscanf assigns nothing and both sides stay 0.
  std::sscanf(size.c_str(), " %lf x %lf", &s.width, &s.height);
  return s;
}

std::string PdfText(const std::string& path, int page) {
  std::string range = page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
  return Run("pdftotext -enc UTF-8" + range + " " + Quote(path) + " - 2>/dev/null");
}

namespace {

double Attribute(const std::string& line, const std::string& name) {
  const size_t at = line.find(name + "=\"");
  return at == std::string::npos ? 0 : std::atof(line.c_str() + at + name.size() + 2);
}

std::string XmlText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    bool replaced = false;
    for (const auto& [entity, c] : {std::pair{"&amp;", '&'}, std::pair{"&lt;", '<'}, std::pair{"&gt;", '>'},
                                    std::pair{"&quot;", '"'}, std::pair{"&apos;", '\''}}) {
      const std::string e = entity;
      if (text.compare(i, e.size(), e) == 0) {
        out += c;
        // One less than the entity's length, as the loop's own step adds the last one. Decoded
        // characters are not scanned again, so a doubly escaped text loses one level only.
        i += e.size() - 1;
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i];
  }
  return out;
}

}  // namespace

std::vector<PdfWord> PdfWords(const std::string& path, int page) {
  const std::string n = std::to_string(page);
  std::istringstream in(Run("pdftotext -bbox -enc UTF-8 -f " + n + " -l " + n + " " + Quote(path) + " - 2>/dev/null"));
  std::vector<PdfWord> words;
  std::string line;
  while (std::getline(in, line)) {
    const size_t open = line.find("<word "), close = line.find("</word>");
    if (open == std::string::npos || close == std::string::npos) continue;
    const size_t text = line.find('>', open) + 1;
    words.push_back({XmlText(line.substr(text, close - text)), Attribute(line, "xMin"), Attribute(line, "yMin"),
                     Attribute(line, "xMax"), Attribute(line, "yMax")});
  }
  return words;
}

// The result points into words, so it holds only while that vector lives unchanged.
const PdfWord* FindPdfWord(const std::vector<PdfWord>& words, const std::string& text) {
  for (const PdfWord& word : words)
    if (word.text == text) return &word;
  return nullptr;
}

int PdfImageCount(const std::string& path, int page) {
  const std::string n = std::to_string(page);
  const std::string list = Run("pdfimages -list -f " + n + " -l " + n + " " + Quote(path) + " 2>/dev/null");
  // Two heading lines, then one line per picture.
  int lines = 0;
  for (char c : list) lines += c == '\n';
  // Five lines mean three pictures and two lines mean none; fewer than two mean that the heading
  // is missing.
  return lines >= 2 ? lines - 2 : -1;
}

// right and bottom are exclusive, and the box is clipped to the raster, so it may lie partly or
// wholly outside. Pure red does not count at the limit 96, because its red channel is 255.
int PdfRaster::DarkPixels(int left, int top, int right, int bottom, int limit) const {
  int n = 0;
  for (int y = std::max(0, top); y < std::min(bottom, height); ++y)
    for (int x = std::max(0, left); x < std::min(right, width); ++x) {
      uint32_t p = At(x, y);
      if (static_cast<int>((p >> 16) & 0xFF) < limit && static_cast<int>((p >> 8) & 0xFF) < limit &&
          static_cast<int>(p & 0xFF) < limit)
        ++n;
    }
  return n;
}

PdfRaster RenderPdfPage(const std::string& path, int page, int dpi) {
  PdfRaster r;
  char stem[] = "/tmp/tw-pdfpage-XXXXXX";
  int fd = mkstemp(stem);
  if (fd < 0) return r;
  close(fd);
  const std::string n = std::to_string(page);
  Run("pdftoppm -singlefile -r " + std::to_string(dpi) + " -f " + n + " -l " + n + " " + Quote(path) + " " +
      Quote(stem) + " 2>/dev/null");
  // With -singlefile pdftoppm adds just ".ppm" to the stem, without a page number. The file
  // mkstemp made only reserves the unique name, so two files are removed at the end.
  const std::string ppm = std::string(stem) + ".ppm";
  std::ifstream in(ppm, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  in >> magic >> r.width >> r.height >> maxValue;
  // Exactly one whitespace byte parts the header from the pixels. Skipping whitespace in general
  // would also eat pixel bytes that happen to have such values.
  in.get();
  if (magic == "P6" && r.width > 0 && r.height > 0) {
    std::vector<unsigned char> bytes(static_cast<size_t>(r.width) * r.height * 3);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    r.pixels.resize(static_cast<size_t>(r.width) * r.height);
    for (size_t i = 0; i < r.pixels.size(); ++i)
      r.pixels[i] = (uint32_t{bytes[i * 3]} << 16) | (uint32_t{bytes[i * 3 + 1]} << 8) | bytes[i * 3 + 2];
  } else {
    r.width = r.height = 0;
  }
  std::remove(stem);
  std::remove(ppm.c_str());
  return r;
}

}  // namespace tw::testing
