/*
 * Tests how an OLE container loads, saves and refuses documents held in the BDOC stream format.
 * The helpers assemble such streams byte by byte, so the tests can compare saved output with the
 * input or damage a chosen field. A load either leaves the container in the loaded state or throws
 * and leaves it empty. Operations that need a server are refused, with different messages for an
 * empty and a loaded container.
 */
#include "ui/ole/ole_container.h"

#include <gtest/gtest.h>

#include "core/exception.h"
#include "platform/vcl/memory_stream.h"
#include "ui/controls/control_fixture.h"

namespace tw::ui {
namespace {

using namespace win;

// Four bytes, lowest first: 4096 is 0x1000 and becomes 00 10 00 00.
std::string Int(uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// A compound file stand-in: arbitrary bytes, zeros and high bytes included.
std::string Storage(size_t n) {
  // Because 37 is odd, each run of 256 bytes holds every byte value once. The sequence starts 11,
  // 48, 85, and the first zero is at index 145.
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
  return s;
}

// Layout: signature, aspect, storage length, storage, then optionally a marker, the length of the
// name text and the text. A null nameText leaves out the whole last part, which differs from an
// empty text with length 0.
std::string Bdoc(uint32_t aspect, const std::string& storage, const std::string* nameText) {
  std::string s = "BDOC" + Int(aspect) + Int(static_cast<uint32_t>(storage.size())) + storage;
  if (nameText) s += "{DA63F4BF-12F8-462F-9C03-12C86CDD127A}" + Int(static_cast<uint32_t>(nameText->size())) + *nameText;
  return s;
}

vcl::TMemoryStream StreamOf(const std::string& bytes) {
  vcl::TMemoryStream m;
  m.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Writing leaves the position at the end, so without the rewind a load would find nothing to
  // read.
  m.SetPosition(0);
  return m;
}

TEST_F(UiTest, BdocStreamRoundTripsByteForByte) {
  const std::string named = "fn=报表说明.doc";
  // Only the fn= value is the document name, but the x=1 line must be saved too, so the container
  // has to keep the whole text. The 70000-byte case below has a length that does not fit in 16
  // bits.
  const std::string withMore = "fn=a.xls\r\nx=1";
  struct Case {
    std::string bytes;
    int aspect;
    std::string name;
  };
  const Case cases[] = {
      {Bdoc(1, Storage(4096), &named), 1, "报表说明.doc"},
      {Bdoc(4, Storage(512), nullptr), 4, ""},
      {Bdoc(1, Storage(1), &withMore), 1, "a.xls"},
      {Bdoc(4, Storage(70000), &named), 4, "报表说明.doc"},
  };
  for (const Case& c : cases) {
    auto form = testing::MakeHostForm(200, 200);
    auto ole = TWindow::Make<TOleContainer>(form->Handle());
    vcl::TMemoryStream in = StreamOf(c.bytes);
    ole->LoadFromStream(in);
    EXPECT_EQ(ole->State(), TOleContainer::osLoaded);
    EXPECT_EQ(ole->DrawAspect(), c.aspect);
    EXPECT_EQ(ole->DocumentName(), c.name);
    vcl::TMemoryStream out;
    ole->SaveToStream(out);
    EXPECT_TRUE(out.View() == c.bytes) << c.name << " " << c.bytes.size();
  }
}

TEST_F(UiTest, BdocBadStreamsLeaveTheContainerEmpty) {
  // 112 bytes: a header of 12 and a storage of 100. Cut to 50 it still promises 100 storage bytes
  // but has 38, which is a read error. Lengths that are absurd in themselves are a format error
  // instead.
  const std::string good = Bdoc(1, Storage(100), nullptr);
  struct Case {
    std::string bytes;
    std::string error;
  };
  const Case cases[] = {
      {"CDOB" + good.substr(4), "Invalid stream format"},
      {good.substr(0, 50), "Stream read error"},
      {"BDOC" + Int(1) + Int(0xFFFFFFF0u), "Invalid stream format"},
      {good + "{DA63F4BF-12F8-462F-9C03-12C86CDD127A}" + Int(0x7FFFFFFF), "Invalid stream format"},
  };
  for (const Case& c : cases) {
    auto form = testing::MakeHostForm(200, 200);
    auto ole = TWindow::Make<TOleContainer>(form->Handle());
    // A good document is loaded first, so the empty container after the failure shows that the old
    // content was dropped and not merely never set.
    vcl::TMemoryStream first = StreamOf(Bdoc(1, Storage(10), nullptr));
    ole->LoadFromStream(first);
    vcl::TMemoryStream in = StreamOf(c.bytes);
    try {
      ole->LoadFromStream(in);
      ADD_FAILURE() << "no error for " << c.error;
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
    EXPECT_TRUE(ole->IsEmpty());
    EXPECT_EQ(ole->DocumentName(), "");
  }
}

TEST_F(UiTest, OleContainerRefusesWhatNeedsAServer) {
  auto form = testing::MakeHostForm(200, 200);
  auto ole = TWindow::Make<TOleContainer>(form->Handle());
  vcl::TMemoryStream out;
  EXPECT_THROW(ole->SaveToStream(out), core::Exception);
  try {
    ole->DoVerb(-1);
    ADD_FAILURE();
  } catch (const core::Exception& e) {
    EXPECT_EQ(e.message(), "Operation not allowed on an empty OLE container");
  }
  EXPECT_THROW(ole->CreateObject(), core::Exception);
  std::string asked;
  // Answers the message box in place of a user and keeps its text for the check below.
  SetAnswerProvider([&](Question& r) {
    asked = r.text;
    return IDOK;
  });
  EXPECT_FALSE(ole->InsertObjectDialog());
  EXPECT_EQ(asked, TOleContainer::NotAvailableMessage());
  vcl::TMemoryStream in = StreamOf(Bdoc(1, Storage(8), nullptr));
  ole->LoadFromStream(in);
  try {
    // Once loaded, the same verb fails for another reason, the missing server, and the refusal
    // leaves the 8 bytes of data in place.
    ole->DoVerb(-1);
    ADD_FAILURE();
  } catch (const core::Exception& e) {
    EXPECT_EQ(e.message(), TOleContainer::NotAvailableMessage());
  }
  EXPECT_EQ(ole->DataSize(), 8);
  ole->DestroyObject();
  EXPECT_TRUE(ole->IsEmpty());
}

TEST_F(UiTest, OlePromptShrinksToTheCellWithAnEllipsis) {
  SetFixedFontMetrics(true);
  HDC screen = GetDC(nullptr);
  std::vector<std::string> lines = WrapTextLines(screen, "双击上传文档", 30);
  ReleaseDC(nullptr, screen);
  // Makes sure that wrapping really happened; with a single line the checks below would prove
  // nothing.
  ASSERT_GE(lines.size(), 2u);
  std::string joined;
  for (const std::string& l : lines) joined += l;
  EXPECT_EQ(joined, "双击上传文档");
  // Every character here takes two bytes, so an odd length would mean a character split between
  // lines.
  for (const std::string& l : lines) EXPECT_EQ(l.size() % 2, 0u);  // whole characters
}

}  // namespace
}  // namespace tw::ui
