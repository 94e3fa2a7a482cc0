#pragma once
// A balance sheet whose cells are edited over a headless form: the code cell E3 of the group
// REGION (two levels), the enumeration cell E4, the date cell D3, the time cell D4, the memo
// C4 and the number and text cells as the sheet has them.
#include <map>
#include <memory>
#include <string>

#include "model/cells/context_cell.h"
#include "model/defs/codes/code.h"
#include "model/report/sample_report.h"
#include "model/task/task_code_group.h"
#include "platform/win/win.h"
#include "support/temp_root.h"
#include "ui/controls/control_fixture.h"
#include "view/report/def_editor_creator.h"
#include "view/report/def_rp_editor.h"

namespace tw::view::testing {

inline constexpr const char* kRegionCodes =
    "2\t2\r\n11\t北京市\r\n1101\t东城区\r\n1102\t西城区\r\n12\t天津市\r\n1201\t和平区\r\n13\t河北省\r\n";

class EditorHost : public model::testing::FakeHost {
 public:
  std::map<std::string, std::unique_ptr<model::TTaskCodeGroup>> Groups;
  std::string Recent;  // the recent codes of every cell

  model::ICodeGroup* FindCodeGroup(const std::string& name) override {
    auto it = Groups.find(name);
    return it == Groups.end() ? nullptr : it->second.get();
  }
  std::string GetCellCodeMRU(model::TContextCell&) override { return Recent; }
};

class EditorTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    win::SetFixedFontMetrics(true);
    WriteLocal("c/codes/REGION.COD", kRegionCodes);
    region.LoadFromFile("c:\\codes\\REGION.COD", false);
    host.Groups["REGION"] = std::make_unique<model::TTaskCodeGroup>(region);
    report = model::testing::MakeBalanceSheet();
    report->SetHost(&host);
    host.Reports["R1"] = report.get();
    Props("E3", "input.type=code\r\ninput.CodeName=REGION\r\ncodeMRU.need=TRUE");
    Props("E4", "input.type=enum\r\ninput.enums=甲\\r\\n乙\\r\\n丙\r\ncodeMRU.need=TRUE");
    report->FindDataCell("D3")->SetDataType('D');
    report->FindDataCell("D4")->SetDataType('T');
    report->FindDataCell("C4")->SetDataType('M');
    form = ui::testing::MakeHostForm(520, 360);
    creator = core::MakeRef<TCellEditorFactoryImpl>();
  }
  void TearDown() override {
    editor = nullptr;
    creator = nullptr;
    form.reset();
    win::PumpMessages();
    model::QueryInputMode = false;
    win::SetFixedFontMetrics(false);
    win::SetAnswerProvider(nullptr);
    TempRootTest::TearDown();
  }
  void Props(const std::string& name, const std::string& text) {
    report->FindDataCell(name)->SetPropText(text);
  }
  model::TContextCell& Cell(const std::string& name) {
    return *report->GetDraw().getContextCellByName(name);
  }
  // An editor for the cell over its rectangle (nothing else set up).
  core::Ref<IInplaceEditor> Edit(const std::string& name) {
    model::TContextCell& cell = Cell(name);
    editor = creator->CreateEditor(form->Handle(), cell, nullptr);
    if (editor) editor->SetBounds(cell.GetRect());
    return editor;
  }
  TDefRpEditor& Default() { return *static_cast<TDefRpEditor*>(editor.get()); }

  model::TCode region;
  EditorHost host;
  std::unique_ptr<model::TDataReport> report;
  std::unique_ptr<ui::testing::THostForm> form;
  core::Ref<TCellEditorFactoryImpl> creator;
  core::Ref<IInplaceEditor> editor;
};

}  // namespace tw::view::testing
