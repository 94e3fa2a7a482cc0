// The road with a picture, against the loopback report server: a copy of the road task whose JB
// has a picture cell E1 (its file in the field E1FILE, at most 10 KB inside a package) and real
// sizes (so that the cell shows) is published to the server. A picture chosen in the cell's open dialog goes up as a separate
// cell file after the package (which travels in parts above the server's part limit); after a
// fresh start loadData brings the values back and the picture arrives with the same bytes when
// the cell shows. The old protocol ("url") sends the cell file the same way.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_funcs.h"
#include "host/commands/derived_report.h"
#include "host/commands/server_fixture.h"
#include "model/cells/file_cells.h"
#include "platform/text/win_path.h"
#include "platform/text/encoding.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "platform/win/gdi.h"
#include "platform/win/picture.h"
#include "platform/win/win.h"
#include "support/pump_until.h"
#include "view/report/abstract_report_editor.h"
#include "support/test_paths.h"

namespace tw::host::testing {
namespace {

namespace fs = std::filesystem;

std::string LocalFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class PictureRoadTest : public TaskOnServerTest {
 protected:
  // The road with E1 (picture) added to JB, kept under this test's root.
  std::string PublishedTask() override {
    const std::string dir = root() + "/picture-road";
    fs::copy(std::string(TW_FIXTURES_DIR) + "/road", dir, fs::copy_options::recursive);
    const std::string file = dir + "/_Reports/JB.rpf";
    std::string text = LocalFile(file);
    ReplaceEach(text, {{"<body rowCount=1 colCount=4>", "<body rowCount=1 colCount=5>"},
                       {"colwidths=0;0;0;0;\r\nrowheights=0;", "colwidths=80;80;80;80;120;\r\nrowheights=60;"},
                       {"</cl>\r\n</body>",
                        "</cl>\r\n<cl r=0 c=4 t=G l=20 b=0,0,0>\r\nid=9\r\ndetailfield=E1FILE\r\nmaxinpkgsize=0.01\r\n"
                        "</cl>\r\n</body>"}});
    std::ofstream(file, std::ios::binary) << text;
    return dir;
  }
  void SetUp() override {
    TaskOnServerTest::SetUp();
    if (HasFatalFailure()) return;
    inner_ = win::SetAnswerProvider(nullptr);
    win::SetAnswerProvider([this](win::Question& q) {
      if (q.kind != "OpenFile") return inner_(q);
      q.input = chosen;
      return win::IDOK;
    });
  }
  void TearDown() override {
    if (inner_) win::SetAnswerProvider(inner_);
    TaskOnServerTest::TearDown();
  }
  std::string Run(const std::string& command) { return control->doCommand2(command); }
  model::TFileCellImpl& Picture() {
    model::TDataCell* cell = c->Task()->FindReportProxy("JB")->GetReport()->FindDataCell("E1");
    return *static_cast<model::TFileCellImpl*>(cell->Holder());
  }
  // A real PNG of noise (it does not shrink below the cell's 10 KB) at the Windows path.
  std::string MakePicture(const std::string& path, unsigned seed = 62) {
    win::HBITMAP bitmap = win::CreateImageBitmap(96, 64, false);
    win::BitmapPixels pixels = win::GetBitmapPixels(bitmap);
    std::mt19937 noise(seed);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 96; ++x) pixels.data[y * pixels.stride + x] = 0xFF000000u | (noise() & 0xFFFFFFu);
    fs::create_directories(fs::path(text::LocalPath(path)).parent_path());
    EXPECT_TRUE(win::SaveBitmapPng(bitmap, text::LocalPath(path)));
    win::DeleteObject(bitmap);
    return LocalFile(text::LocalPath(path));
  }
  // The user picks the picture in E1's open dialog.
  void ChoosePicture(const std::string& path) {
    chosen = path;
    view::TReportView* view = c->FocusedView();
    ASSERT_NE(view, nullptr);
    view->SetFocusCell("E1");
    auto* editor = dynamic_cast<view::TAbstractReportEditor*>(view);
    ASSERT_NE(editor, nullptr);
    editor->BeginEdit(view->GetFocusCell());
    win::PumpMessages();
  }
  // The cell file the server keeps for unit U1's E1.
  std::string ServerCellFile() {
    return LocalFile(serverRoot + "/cellfiles/" + kRoadId + "/JB/E1FILE/202405--_U1_0");
  }
  int Requests(const std::string& path) {
    const std::string log = server->Log();
    int n = 0;
    for (size_t p = log.find(path); p != std::string::npos; p = log.find(path, p + 1)) ++n;
    return n;
  }
  // A fresh start: the task closed, its local folder (data and files) gone, logged in and
  // opened again from the server.
  void StartAfresh() {
    const std::string folder = text::LocalPath(c->Task()->TaskDir);
    c->Workspace()->CloseTask();
    fs::remove_all(folder);
    ASSERT_EQ(InitUser("2026-12-13"), "");
    ASSERT_NE(c->Task(), nullptr);
    c->Workspace()->GetTabset().SelectReport("JB");
  }
  // The picture cell shows: its file comes from the server in the background.
  bool PictureArrives() {
    return tw::testing::PumpUntil([&] {
      if (view::TReportView* view = c->FocusedView()) view->Invalidate();
      return Picture().LocalCopyExists();
    });
  }

  std::string chosen;

 private:
  win::AnswerProvider inner_;
};

TEST_F(PictureRoadTest, ThePictureTravelsAsACellFileAndComesBackWithItsBytes) {
  const std::string bytes = MakePicture("c:\\photos\\site.png");
  ASSERT_GT(bytes.size(), 10u * 1024);
  Run("SetCellValue rpt=JB;cell=A1;value=10");
  Run("SetCellValue rpt=JB;cell=B1;value=4");
  ChoosePicture("c:\\photos\\site.png");
  ASSERT_TRUE(Picture().LocalCopyExists());
  const std::string value = Picture().AsString();
  EXPECT_EQ(value, "filename=site.png;filesize=" + std::to_string(bytes.size()) + ";zip=false");
  // A picture cell keeps only what its editor chose: a typed value is not stored.
  Run("SetCellValue rpt=JB;cell=E1;value=other.png");
  EXPECT_EQ(Picture().AsString(), value);

  c->NewTransferProtocol = true;
  server->SetSwitch("client/uploaddata.do", "partlimit=100");
  boxes.clear();
  ASSERT_EQ(Run("SubmitData silent=true"), "OK") << (boxes.empty() ? "" : boxes.front());
  EXPECT_GT(Requests("uploadfile.do"), 3);  // the package's parts, then the picture's
  EXPECT_EQ(Requests("uploadstreamdata.do"), 1);
  EXPECT_EQ(ServerCellFile(), bytes);
  EXPECT_TRUE(c->NeedSubmit.empty());

  StartAfresh();
  if (HasFatalFailure()) return;
  EXPECT_EQ(Value("A1"), "");
  EXPECT_EQ(Run("loadData bbq=202405--;userid=U1;btype=0"), "");
  EXPECT_EQ(Value("A1"), "10");
  EXPECT_EQ(Value("B1"), "4");
  EXPECT_EQ(Value("C1"), "14");
  EXPECT_EQ(Run("GetCellValue rpt=JB;cell=E1"), value);
  EXPECT_FALSE(Picture().LocalCopyExists());  // the package named it only
  ASSERT_TRUE(PictureArrives());
  EXPECT_EQ(Requests("readstreamdata.do"), 1);
  EXPECT_EQ(LocalFile(text::LocalPath(Picture().FileInfo().localCopyPath)), bytes);
  EXPECT_EQ(Run("GetCellValue rpt=JB;cell=E1"), value);
}

// The server keeps the picture, and the reply that would say so is lost: the person is told the
// outcome is unknown and the package stays a back-up copy.
TEST_F(PictureRoadTest, ACellFileWhoseReplyIsLostIsToldItsOutcomeIsUnknown) {
  const std::string bytes = MakePicture("c:\\photos\\lost.png");
  Run("SetCellValue rpt=JB;cell=A1;value=7");
  ChoosePicture("c:\\photos\\lost.png");
  c->NewTransferProtocol = true;
  server->SetSwitch("client/uploadstreamdata.do", "drop=2");  // sent again on a fresh connection: lost too
  boxes.clear();
  EXPECT_EQ(Run("SubmitData silent=true"), "");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].starts_with("没有收到服务器的答复，无法确定数据是否已经上报。\r\n")) << text::GbkToUtf8(boxes[0]);
  EXPECT_NE(boxes[0].find("为防止数据丢失，数据已经保存到本地，路径:"), std::string::npos) << text::GbkToUtf8(boxes[0]);
  EXPECT_EQ(ServerCellFile(), bytes);
}

// The server takes the package but not the picture's cell file: refused, or its reply lost on
// both connections. The figures are not the server's until both are taken: the page's needSubmit
// and closing still see them, and once a submission goes through nothing is left.
TEST_F(PictureRoadTest, FiguresWhoseCellFileTheServerDidNotConfirmStayUnsubmitted) {
  const struct {
    const char* name;
    std::string cellFileSwitch, picture;
  } cases[] = {
      {"refused", "status=500", "c:\\photos\\refused.png"},
      {"reply lost", "drop=2", "c:\\photos\\unknown.png"},
  };
  c->NewTransferProtocol = true;
  int figure = 7;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string bytes = MakePicture(k.picture);
    Run("SetCellValue rpt=JB;cell=A1;value=" + std::to_string(++figure));
    ChoosePicture(k.picture);
    server->SetSwitch("client/uploadstreamdata.do", k.cellFileSwitch);
    boxes.clear();
    answers = {win::IDOK};
    EXPECT_EQ(Run("SubmitData silent=true"), "");
    server->SetSwitch("client/uploadstreamdata.do", "clear=1");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(control->needSubmit());
    boxes.clear();
    answers = {win::IDCANCEL};
    EXPECT_FALSE(control->canClose());
    EXPECT_EQ(boxes, std::vector<std::string>{"数据已改变是否需要上报?"});
    EXPECT_EQ(Value("A1"), std::to_string(figure));

    boxes.clear();
    ASSERT_EQ(Run("SubmitData silent=true"), "OK") << (boxes.empty() ? "" : text::GbkToUtf8(boxes.front()));
    EXPECT_EQ(ServerCellFile(), bytes);
    EXPECT_FALSE(control->needSubmit());
  }
}

TEST_F(PictureRoadTest, TheOldProtocolSendsTheCellFileAfterThePackage) {
  const std::string bytes = MakePicture("c:\\photos\\old.png");
  Run("SetCellValue rpt=JB;cell=A1;value=3");
  ChoosePicture("c:\\photos\\old.png");
  ASSERT_EQ(Run("SubmitData silent=true;url=client/uploaddata.jsp"), "OK");
  EXPECT_EQ(Requests("uploaddata.jsp"), 1);
  EXPECT_EQ(ServerCellFile(), bytes);

  StartAfresh();
  if (HasFatalFailure()) return;
  EXPECT_EQ(Run("loadData bbq=202405--;userid=U1;btype=0"), "");
  EXPECT_EQ(Value("A1"), "3");
  ASSERT_TRUE(PictureArrives());
  EXPECT_EQ(LocalFile(text::LocalPath(Picture().FileInfo().localCopyPath)), bytes);
}

// Another scan of the picture under the same name and of the same size, chosen for U1 after its
// figures went up, with U3 shown: the bytes differ, so needSubmit and closing see it.
TEST_F(PictureRoadTest, APictureReplacedByOneOfTheSameNameAndSizeIsUnsubmitted) {
  const std::string path = "c:\\photos\\scan.png";
  const std::string first = MakePicture(path);
  Run("SetCellValue rpt=JB;cell=A1;value=10");
  ChoosePicture(path);
  c->NewTransferProtocol = true;
  ASSERT_EQ(Run("SubmitData silent=true"), "OK") << (boxes.empty() ? "" : text::GbkToUtf8(boxes.front()));
  ASSERT_EQ(ServerCellFile(), first);
  const std::string value = Picture().AsString();
  // Noise of another seed until the file is as long as the first.
  std::string second;
  for (unsigned seed = 63; seed < 2000 && second.size() != first.size(); ++seed) second = MakePicture(path, seed);
  ASSERT_EQ(second.size(), first.size());
  ASSERT_NE(second, first);
  // Judged once with U3 shown, so that U1's digests are kept; then the other scan chosen.
  Run("AddBbh bbq=202405--;userid=U3;btype=0;username=U3;upid=");
  ASSERT_EQ(c->Task()->CurrentBbh.id, "U3");
  EXPECT_FALSE(control->needSubmit());
  ASSERT_NO_FATAL_FAILURE(PickInTree("U1"));
  c->Workspace()->GetTabset().SelectReport("JB");
  // The cell emptied, then the other scan chosen in its open dialog.
  Run("SetCellValue rpt=JB;cell=E1;value=");
  ASSERT_FALSE(Picture().HasFile());
  ChoosePicture(path);
  ASSERT_EQ(Picture().AsString(), value);
  ASSERT_EQ(LocalFile(text::LocalPath(Picture().FileInfo().localCopyPath)), second);
  ASSERT_NO_FATAL_FAILURE(PickInTree("U3"));
  boxes.clear();
  EXPECT_TRUE(control->needSubmit());
  answers = {win::IDCANCEL};
  EXPECT_FALSE(control->canClose());
  EXPECT_EQ(boxes, std::vector<std::string>{"数据已改变是否需要上报?"});
}

}  // namespace
}  // namespace tw::host::testing
