// The README's pictures open in any image tool: every picture it shows exists, and every chunk
// of every PNG under docs/ carries the checksum its bytes give.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t Be32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// What is wrong with the PNG file: '' when its signature, every chunk's length and checksum and
// the closing IEND chunk are sound.
std::string PngFault(const std::string& png) {
  if (png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return "no PNG signature";
  size_t at = 8;
  std::string type;
  while (at + 12 <= png.size()) {
    const uint32_t length = Be32(png, at);
    if (length > png.size() - at - 12) return "a chunk runs past the end";
    type = png.substr(at + 4, 4);
    const auto* data = reinterpret_cast<const Bytef*>(png.data() + at + 4);
    const uint32_t crc = static_cast<uint32_t>(crc32(0, data, length + 4));
    if (crc != Be32(png, at + 8 + length)) return "the checksum of chunk " + type + " is wrong";
    at += 12 + length;
  }
  if (at != png.size()) return "bytes after the last chunk";
  return type == "IEND" ? "" : "no IEND chunk at the end";
}

TEST(DocsPicturesTest, EveryPictureTheReadmeShowsIsASoundPng) {
  const fs::path source = TW_SOURCE_DIR;
  const std::string readme = Bytes(source / "README.md");
  std::vector<std::string> shown;
  const std::regex picture(R"(!\[[^\]]*\]\(([^)]+)\))");
  for (auto m = std::sregex_iterator(readme.begin(), readme.end(), picture); m != std::sregex_iterator(); ++m)
    shown.push_back((*m)[1]);
  EXPECT_FALSE(shown.empty());
  for (const std::string& file : shown) EXPECT_TRUE(fs::exists(source / file)) << file;
  int checked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(source / "docs")) {
    if (entry.path().extension() != ".png") continue;
    EXPECT_EQ(PngFault(Bytes(entry.path())), "") << entry.path();
    ++checked;
  }
  EXPECT_GE(checked, static_cast<int>(shown.size()));
}

TEST(DocsPicturesTest, AFaultyChecksumOrEndIsFound) {
  const std::string sound = Bytes(fs::path(TW_SOURCE_DIR) / "docs" / "unit-form.png");
  ASSERT_EQ(PngFault(sound), "");
  std::string broken = sound;
  broken[broken.size() - 1] ^= 1;  // the IEND chunk's checksum
  EXPECT_EQ(PngFault(broken), "the checksum of chunk IEND is wrong");
  EXPECT_EQ(PngFault(sound.substr(0, sound.size() - 12)), "no IEND chunk at the end");
}

}  // namespace
