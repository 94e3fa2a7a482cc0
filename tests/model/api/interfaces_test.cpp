// The model interfaces: their identifiers, and that a second version is reached from the first
// with the checked query.
#include <gtest/gtest.h>

#include "core/interfaced_object.h"
#include "model/api/cell_interfaces.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"

namespace tw::model {
namespace {

TEST(ModelInterfaces, CarryTheirIdentifiers) {
  struct Case {
    core::TGUID guid;
    const char* text;
  };
  const Case cases[] = {
      {ITask::Guid, "{06822076-DAFC-427B-B5B4-0A213EF97988}"},
      {IReport::Guid, "{567FA81D-46F6-4CF3-BC9E-7532D9DC1374}"},
      {IUseridFormat::Guid, "{A9A86C3B-7A2E-4378-A692-86C383F6D1D5}"},
      {IReportData::Guid, "{733F7342-B0DF-4E8D-85B5-4934B228137A}"},
      {IReportData2::Guid, "{AC4FA1F4-FA7A-4E2B-ACDC-BD4E713D6D67}"},
      {ICell::Guid, "{B74221AD-3EB2-4417-97A7-4E1F56CF1FF4}"},
      {IContextCell::Guid, "{ABBF30F1-F142-408E-B8BE-90BF631AEE9A}"},
      {IReportDraw::Guid, "{C5EDA58E-09D9-4ECF-93A7-0CF3641707FE}"},
      {IReportDraw2::Guid, "{2BC19D9E-3D03-4045-8018-0F2D97C075A6}"},
      {ICellLinkObj::Guid, "{D853BD0A-EC34-4C31-B2BC-42D2F350B486}"},
      {ICellLinkReport::Guid, "{14D3655F-AF84-4B72-900E-27791E41FED7}"},
  };
  for (const Case& c : cases) EXPECT_EQ(core::GuidToString(c.guid), c.text);
}

// A link object as the wrappers make it: counted, one implementation of both versions.
class LinkReport : public core::TMyInterfacedObject, public ICellLinkReport {
 public:
  LinkReport() : core::TMyInterfacedObject(true) {}
  bool IsReportLink() override { return true; }
  core::Ref<IReport> GetLinkedReport() override { return nullptr; }
};

TEST(ModelInterfaces, SecondVersionsAreReachedByQuery) {
  core::Ref<ICellLinkObj> link(new LinkReport);
  core::Ref<ICellLinkReport> report = core::RefQuery<ICellLinkReport>(link);
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->IsReportLink());
  EXPECT_FALSE(report->GetLinkedReport());
  EXPECT_FALSE(core::RefQuery<IReportDraw2>(link));
}

}  // namespace
}  // namespace tw::model
