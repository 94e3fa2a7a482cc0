// Picture and attachment cells with their editors: choosing a file copies it into "data\temp"
// (numbered when the name exists), each refusal with its message and the cell unchanged, the
// value text, clearing, the dialog filters, and the cells drawn.
#include "view/report/file_editors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/file_copy.h"
#include "model/cells/file_cells.h"
#include "platform/text/win_path.h"
#include "platform/win/win.h"
#include "ui/canvas.h"
#include "ui/dialogs/res_progress.h"
#include "ui/ole/ole_container.h"
#include "ui/draw/ui_canvas.h"
#include "ui/ui_fixture.h"
#include "view/report/cell_editor_factory.h"
#include "view/report/editor_fixture.h"

namespace tw::view {
namespace {

using namespace win;
using Texts = std::vector<std::string>;

class FileEditorTest : public testing::EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    host.Folder = "c:\\tasks\\t1";
    report->FindDataCell("D3")->SetDataType('G');
    report->FindDataCell("E5")->SetDataType('A');
    // A real picture to choose.
    HBITMAP red = ui::testing::SolidBitmap(RGB(255, 0, 0), 40, 30);
    std::filesystem::create_directories(root() + "/c/in");
    SaveBitmapPng(red, root() + "/c/in/red pic.png");
    DeleteObject(red);
    WriteLocal("c/in/notes.txt", "not a picture");
    WriteLocal("c/in/fake.png", "not a png either");
    SetAnswerProvider([this](Question& q) {
      if (q.kind == "OpenFile") {
        filters = q.filters;
        if (chosen.empty()) return IDCANCEL;
        q.input = chosen;
        return IDOK;
      }
      if (q.kind == "MessageBox") shown.push_back(q.text);
      return IDOK;
    });
  }
  model::TFileCellImpl& Holder(const std::string& name) {
    return *static_cast<model::TFileCellImpl*>(report->FindDataCell(name)->Holder());
  }
  // An editor from the registered creators, as a view gets it.
  core::Ref<IInplaceEditor> FileEditor(const std::string& name) {
    TCellEditorFactory factory;
    AddFileCellEditors(factory);
    factory.RegisterCreator(creator);  // the default editor answers A and G too, but later
    editor = factory.CreateEditor(form->Handle(), Cell(name), nullptr);
    if (editor) editor->SetOnCodeLookup([this](bool cancel) { ended.push_back(cancel); });
    return editor;
  }
  std::string Local(const std::string& relative) { return "c:\\tasks\\t1\\" + relative; }

  std::string chosen;  // the open dialog's answer ('' cancels)
  std::vector<std::string> filters, shown;
  std::vector<bool> ended;
};

TEST_F(FileEditorTest, ChosenPictureIsCopiedAndNumbered) {
  ASSERT_TRUE(FileEditor("D3"));
  EXPECT_NE(dynamic_cast<TGraphicEditor*>(editor.get()), nullptr);
  EXPECT_EQ(editor->GetValue(), "");
  chosen = "c:\\in\\red pic.png";
  editor->Show();
  EXPECT_EQ(ended, std::vector<bool>{false});
  const std::string size = std::to_string(std::filesystem::file_size(root() + "/c/in/red pic.png"));
  EXPECT_EQ(editor->GetValue(), "filename=redpic.png;filesize=" + size + ";zip=false");
  EXPECT_EQ(Holder("D3").PathText(), "data\\temp\\redpic.png");
  EXPECT_EQ(Holder("D3").GetFileFieldName(), "G_" + report->FindDataCell("D3")->GetIdText());
  // Choosing the same name again numbers the copies.
  for (const char* expected : {"redpic_0.png", "redpic_1.png"}) {
    static_cast<TFileCellEditor*>(editor.get())->ChooseFile();
    EXPECT_EQ(Holder("D3").PathText(), std::string("data\\temp\\") + expected);
  }
  EXPECT_TRUE(std::filesystem::exists(root() + "/c/tasks/t1/data/temp/redpic_1.png"));
  // Clearing deletes the cell's copy.
  editor->SetValue("");
  EXPECT_EQ(editor->GetValue(), "");
  EXPECT_FALSE(std::filesystem::exists(root() + "/c/tasks/t1/data/temp/redpic_1.png"));
  EXPECT_TRUE(std::filesystem::exists(root() + "/c/tasks/t1/data/temp/redpic_0.png"));
}

TEST_F(FileEditorTest, RefusedChoicesLeaveTheCell) {
  struct Case {
    const char* cell;
    const char* props;
    const char* file;
    const char* message;
  };
  const Case cases[] = {
      {"D3", "filefilter=*.jpg,*.PNG", "c:\\in\\notes.txt",
       "所选图片文件不符合表元设定的文件类型过滤表达式：*.jpg,*.png，请重新选择！"},
      {"D3", "filefilter=", "c:\\in\\notes.txt", "所选择的文件不是图像文件，请重新选择！"},
      {"D3", "filefilter=", "c:\\in\\fake.png", "所选择的文件不是图像文件，请重新选择！"},
      {"D3", "filefilter=\r\nmaxsize=0.000001", "c:\\in\\red pic.png", ""},  // message checked below
      {"E5", "filefilter=*.doc", "c:\\in\\notes.txt", "选择的文件类型不符合表元规定的文件过滤表达式，请重新选择！"},
  };
  for (const Case& c : cases) {
    report->FindDataCell(c.cell)->SetPropText(c.props);
    ASSERT_TRUE(FileEditor(c.cell));
    shown.clear();
    ended.clear();
    chosen = c.file;
    EXPECT_FALSE(static_cast<TFileCellEditor*>(editor.get())->ChooseFile()) << c.file;
    ASSERT_EQ(shown.size(), 1u) << c.file;
    if (*c.message) EXPECT_EQ(shown[0], c.message);
    else EXPECT_EQ(shown[0].find("选择的图象文件大小为："), 0u);
    EXPECT_TRUE(ended.empty());
    EXPECT_EQ(editor->GetValue(), "");
  }
  // Nothing chosen: nothing shown, nothing changed; a view-only cell never asks.
  chosen.clear();
  EXPECT_FALSE(static_cast<TFileCellEditor*>(editor.get())->ChooseFile());
  editor->SetFlag(false);
  filters.clear();
  editor->Show();
  EXPECT_TRUE(filters.empty());
}

TEST_F(FileEditorTest, DialogFilters) {
  using namespace std::string_literals;
  EXPECT_EQ(BuildPictureFilter("图像文件", "*.jpg,*.png"),
            "图像文件(*.jpg,*.png)\0*.jpg;*.png\0JPG(*.jpg)\0*.jpg\0PNG(*.png)\0*.png\0\0"s);
  report->FindDataCell("D3")->SetPropText("filefilter=*.jpg,*.png");
  FileEditor("D3");
  editor->Show();
  EXPECT_EQ(filters, (Texts{"图像文件(*.jpg,*.png)", "*.jpg;*.png", "JPG(*.jpg)", "*.jpg", "PNG(*.png)", "*.png"}));
  FileEditor("E5");
  editor->Show();
  EXPECT_EQ(filters, (Texts{"所有文件(*.*)", "*.*"}));
}

TEST_F(FileEditorTest, StoredNamesStayInsideTheTempFolder) {
  model::TFileCellImpl& cell = Holder("E5");
  cell.SetFileInfoText("filename=report.doc;filesize=10;zip=true");
  EXPECT_EQ(cell.FileInfo().localCopyPath, text::ConfineName(Local("data\\temp"), "report.doc").value());
  EXPECT_EQ(cell.AsString(), "filename=report.doc;filesize=10;zip=true");  // no local copy yet
  for (const char* name : {"..\\..\\task.tsk", "sub\\x.doc", "c:\\x.doc", ".."}) {
    cell.SetFileInfoText(std::string("filename=") + name);
    EXPECT_EQ(cell.FileInfo().localCopyPath, "") << name;
    EXPECT_EQ(cell.PathText(), "") << name;
  }
  // Clearing never deletes a file outside the folder.
  WriteLocal("c/tasks/t1/task.tsk", "keep");
  cell.SetFileInfoText("filename=..\\..\\task.tsk");
  cell.SetAsString("");
  EXPECT_TRUE(std::filesystem::exists(root() + "/c/tasks/t1/task.tsk"));
}

TEST_F(FileEditorTest, CellsDrawTheirFiles) {
  chosen = "c:\\in\\red pic.png";
  report->FindDataCell("D3")->SetPropText("dispstyle=1");
  FileEditor("D3");
  editor->Show();
  auto draw = [&](const std::string& name, const std::string& picture) {
    return testing::DrawPicture(120, 60, picture, [&](ui::TCanvas& canvas, const RECT&) {
      TUiCanvas cellCanvas(canvas);
      EXPECT_TRUE(report->FindDataCell(name)->Holder()->Draw(cellCanvas, {0, 0, 120, 60}, 1.0f, 0));
    });
  };
  auto inked = [](uint32_t v) { return v != 0xFFFFFF; };
  // Fitted: 40 by 30 stays its size, centred; red in the middle, white at the edge.
  const testing::TDrawnPicture fitted = draw("D3", "picture_cell.png");
  EXPECT_EQ(fitted.At(60, 30), 0xFF0000u);
  EXPECT_EQ(fitted.At(5, 30), 0xFFFFFFu);
  // An empty picture cell shows its grey caption; an attachment its name.
  editor->SetValue("");
  EXPECT_GT(draw("D3", "picture_cell_empty.png").Count(inked), 20);
  Holder("E5").SetFileInfoText("filename=report.doc;filesize=10;zip=false");
  EXPECT_GT(draw("E5", "attachment_cell.png").Count(inked), 20);
}

TEST_F(FileEditorTest, CancelledBigCopyLeavesNoFile) {
  // Above 10 MB the copy runs in the progress window; its cancel button stops it.
  std::filesystem::create_directories(root() + "/c/in");
  {
    std::ofstream big(root() + "/c/in/big.dat", std::ios::binary);
    const std::string block(1024 * 1024, 'x');
    for (int i = 0; i < 11; ++i) big << block;
  }
  core::SetCopyFilePauses(0, 0);
  ui::ShowSharedProgress(true, "", "");  // the window the copy shows, made beforehand
  ui::ShowSharedProgress(false, "", "");
  ASSERT_TRUE(FileEditor("E5"));
  chosen = "c:\\in\\big.dat";
  SetAnswerProvider([this](Question& q) {
    if (q.kind != "OpenFile") return IDOK;
    q.input = chosen;
    // The user presses cancel while the copy runs.
    PostMessage(ui::SharedProgress()->Handle(), WM_COMMAND,
                MAKEWPARAM(ui::TResProgress::kCancelButton, BN_CLICKED), 0);
    return IDOK;
  });
  EXPECT_FALSE(static_cast<TFileCellEditor*>(editor.get())->ChooseFile());
  EXPECT_TRUE(ended.empty());
  EXPECT_EQ(editor->GetValue(), "");
  EXPECT_FALSE(std::filesystem::exists(root() + "/c/tasks/t1/data/temp/big.dat"));
  std::size_t left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root() + "/c/tasks/t1/data/temp")) left += !entry.is_directory();
  EXPECT_EQ(left, 0u);
  core::SetCopyFilePauses(50, 1000);
}

TEST_F(FileEditorTest, OleCellsChooseFilesButInsertNoDocuments) {
  model::TDataCell* file = report->FindDataCell("E4");
  file->SetDataType('X');
  file->SetPropText("olestyle=olefile");
  ASSERT_TRUE(FileEditor("E4"));
  ASSERT_NE(dynamic_cast<TOLeFileEditor*>(editor.get()), nullptr);
  chosen = "c:\\in\\notes.txt";
  editor->Show();
  EXPECT_EQ(ended, std::vector<bool>{false});
  EXPECT_EQ(ReadLocal("c/tasks/t1/olefile/notes.txt"), "not a picture");
  EXPECT_FALSE(editor->GetValue().empty());
  EXPECT_EQ(editor->GetHandle(), GetDesktopWindow());
  // An embedded document: no server here, the user is told so and nothing changes.
  model::TDataCell* object = report->FindDataCell("E3");
  object->SetDataType('X');
  object->SetPropText("olestyle=");
  ASSERT_TRUE(FileEditor("E3"));
  ASSERT_NE(dynamic_cast<TOLEEditor*>(editor.get()), nullptr);
  ended.clear();
  shown.clear();
  editor->Show();
  EXPECT_EQ(shown, std::vector<std::string>{ui::TOleContainer::NotAvailableMessage()});
  EXPECT_TRUE(ended.empty());
  EXPECT_EQ(editor->GetValue(), "");
  editor = nullptr;
}

}  // namespace
}  // namespace tw::view
