/*
 * Sends calls made through the task, report, report data, cell and drawing interfaces into one
 * function that throws, unless a test double has overridden them. Virtual dispatch decides the
 * path: a call through an interface reference lands in the double's override if it has one, and
 * otherwise in the body here, which passes its method name to Unused. The exception then unwinds
 * through the code under test to the nearest matching handler. The classes hold no fields, so
 * there is no state to set up and no order of calls to respect. Two of them build on another stub,
 * so a double of the wider interface inherits both sets of bodies.
 */
#pragma once
// Implementations of the model interfaces whose every operation raises: a test double derives
// from one and overrides only what the code under test calls, so a call it did not expect
// fails loudly. AddRef, Release and GetImplementingObject are left to the double.
#include <string>

#include "core/exception.h"
#include "model/api/cell_interfaces.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"

namespace tw::testing {

// The noreturn attribute lets a stub with a return type end without a return statement: control
// cannot come back, so its closing brace is never reached and no warning about a missing value is
// due. If this function ever returned, those non-void stubs would have undefined behaviour. It is
// inline because the header may be included in several source files of one test program.
[[noreturn]] inline void Unused(const char* name) {
  // The first operand must be a std::string, since two character pointers cannot be added. For
  // getGuid the text becomes "not expected in this test: getGuid". The interface is not part of
  // it, so a name that several stubs share, such as getProperty or seekBbh, reads the same from
  // each of them.
  throw core::Exception(std::string("not expected in this test: ") + name);
}

// The interface is a virtual base, so a double that reaches ITask by several virtual paths still
// holds one ITask subobject, and the most derived class constructs it. Parameters stay unnamed
// because no body reads them. The override keyword makes the build fail when a signature here no
// longer matches the interface.
class ITaskStub : public virtual model::ITask {
 public:
  // The literal is typed by hand and the compiler does not compare it with the method's name, so
  // renaming a method means changing both. The same holds for the other stubs below.
  std::string getGuid() override { Unused("getGuid"); }
  std::string getMajorVersion() override { Unused("getMajorVersion"); }
  std::string getMinorVersion() override { Unused("getMinorVersion"); }
  std::string getCaption() override { Unused("getCaption"); }
  std::string getName() override { Unused("getName"); }
  std::string getTaskdir() override { Unused("getTaskdir"); }
  model::TBbqType getBbqtype() override { Unused("getBbqtype"); }
  std::string getRegUpid() override { Unused("getRegUpid"); }
  std::string getRegId() override { Unused("getRegId"); }
  std::string getRegName() override { Unused("getRegName"); }
  model::TTaskRegType getRegType() override { Unused("getRegType"); }
  // Questions raise as well: a default of false would send the caller down one branch without the
  // test having chosen it.
  bool isPasswordProtected() override { Unused("isPasswordProtected"); }
  std::string getTaskAdmin() override { Unused("getTaskAdmin"); }
  // Setters raise too, so an unexpected write is not lost in silence. MemoryRows takes the other
  // course: its Post and Delete do nothing.
  void setRegUpid(const std::string&) override { Unused("setRegUpid"); }
  void setRegId(const std::string&) override { Unused("setRegId"); }
  void setRegName(const std::string&) override { Unused("setRegName"); }
  void setRegType(model::TTaskRegType) override { Unused("setRegType"); }
  void setPasswordProtected(bool) override { Unused("setPasswordProtected"); }
  void setTaskAdmin(const std::string&) override { Unused("setTaskAdmin"); }
  bool isTaskAdmin(const std::string&, const std::string&) override { Unused("isTaskAdmin"); }
  // The result is a class or enum returned by value, so its full definition must be visible here
  // even though no object is ever made. For the pointer results further down, a declaration of the
  // type is enough.
  model::TBbh getBbh() override { Unused("getBbh"); }
  // Takes five strings and returns nothing, while addBbh of IReportDataStub takes four and returns
  // bool. One override therefore cannot serve both interfaces.
  void addBbh(const std::string&, const std::string&, const std::string&, const std::string&, const std::string&) override { Unused("addBbh"); }
  bool seekBbh(const std::string&, const std::string&, const std::string&) override { Unused("seekBbh"); }
  // A double that answers true here for code that walks on must also override nextBbh, or the walk
  // raises at its second step.
  bool firstBbh() override { Unused("firstBbh"); }
  bool nextBbh() override { Unused("nextBbh"); }
  std::string MakeBbhKey(const std::string&, const std::string&, const std::string&) override { Unused("MakeBbhKey"); }
  std::string getCurrentBbq() override { Unused("getCurrentBbq"); }
  int getBbqCount() override { Unused("getBbqCount"); }
  // Overriding this does not answer getBbqCount or getCurrentBbq; the stubs do not call one
  // another, so related answers must be kept in step by the double.
  std::string getBbq(int) override { Unused("getBbq"); }
  void setCurrentBbq(const std::string&) override { Unused("setCurrentBbq"); }
  std::string getBbqDisplayText(const std::string&) override { Unused("getBbqDisplayText"); }
  // A double that returns a count above zero should expect the lookups by index to follow. With 0,
  // a caller that loops up to the count does not reach them.
  int getReportCount() override { Unused("getReportCount"); }
  int getAnalysisReportCount() override { Unused("getAnalysisReportCount"); }
  core::Ref<model::IReport> getXxb() override { Unused("getXxb"); }
  // Spelled with a small b in "by", as is getReportbyIndex, while getReportByName has a capital.
  // An override in a double must copy the spelling exactly, or it declares a new method and the
  // call still ends here.
  core::Ref<model::IReport> getAnalysisReportbyIndex(int) override { Unused("getAnalysisReportbyIndex"); }
  std::string GetAnalysisReportName(int) override { Unused("GetAnalysisReportName"); }
  core::Ref<model::IReport> getReportbyIndex(int) override { Unused("getReportbyIndex"); }
  core::Ref<model::IReport> getReportByName(const std::string&) override { Unused("getReportByName"); }
  // The Reserved methods raise like the rest, whatever their return type, so a call to one shows
  // up in the test too.
  core::Ref<core::IInterface> ReservedIntf41() override { Unused("ReservedIntf41"); }
  core::Ref<model::IUseridFormat> getUseridFormat() override { Unused("getUseridFormat"); }
  core::Ref<core::IInterface> ReservedIntf43() override { Unused("ReservedIntf43"); }
  int ReservedFlag44() override { Unused("ReservedFlag44"); }
  // Raises instead of returning nullptr, so code that tests for null cannot quietly skip work and
  // code that does not test cannot go on to use a null pointer.
  model::TCodeDictionary* getCodeMgr() override { Unused("getCodeMgr"); }
  model::TRpTaskRegInfo* GetRegInfo() override { Unused("GetRegInfo"); }
  model::TTask* GetTaskObject() override { Unused("GetTaskObject"); }
  bool isTaskAdjust() override { Unused("isTaskAdjust"); }
  vcl::TObject* GetScriptMgr() override { Unused("GetScriptMgr"); }
  model::TRpBbq* GetBbqObject() override { Unused("GetBbqObject"); }
  bool getReport2UseView() override { Unused("getReport2UseView"); }
  void setReport2UseView(bool) override { Unused("setReport2UseView"); }
  std::string getProperty(const std::string&) override { Unused("getProperty"); }
  // The small i belongs to ITask; IReport and ICell spell it getPropertyInt. Marking the double's
  // own method override turns a mix-up into a build error.
  int getPropertyint(const std::string&) override { Unused("getPropertyint"); }
  bool getPropertyBool(const std::string&) override { Unused("getPropertyBool"); }
  model::TReport* FindReportObject(const std::string&) override { Unused("FindReportObject"); }
  std::string getRptParamValue(const std::string&) override { Unused("getRptParamValue"); }
  void setRptParamValue(const std::string&, const std::string&) override { Unused("setRptParamValue"); }
  int ReservedInt60() override { Unused("ReservedInt60"); }
  bool HasRelationTask() override { Unused("HasRelationTask"); }
  // The throw comes before anything is written through the pointer, so the caller's variable keeps
  // its earlier value.
  bool GetRelationTaskBbqType(const std::string&, model::TBbqType*) override { Unused("GetRelationTaskBbqType"); }
  bool SetBbhOptionFlag(const std::string&, const std::string&, const std::string&, bool) override { Unused("SetBbhOptionFlag"); }
  std::string GetUserNameCell() override { Unused("GetUserNameCell"); }
  std::string ReservedText65() override { Unused("ReservedText65"); }
};

// It shares some signatures with ITaskStub, among them getName, getCaption and getProperty. In a
// class derived from both, a single override of such a method answers for both interfaces, so
// separate doubles are needed when a test wants different answers.
class IReportStub : public virtual model::IReport {
 public:
  std::string getName() override { Unused("getName"); }
  std::string getCaption() override { Unused("getCaption"); }
  std::string getAlias() override { Unused("getAlias"); }
  std::string getType() override { Unused("getType"); }
  std::string GetGroup() override { Unused("GetGroup"); }
  bool isReport2() override { Unused("isReport2"); }
  bool isXxb() override { Unused("isXxb"); }
  bool isDataReport() override { Unused("isDataReport"); }
  core::Ref<model::IDataset> SwapData(const core::Ref<model::IDataset>&) override { Unused("SwapData"); }
  // Independent of getData2: a double that supplies one still raises on the other, which shows
  // which of the two the code under test asked for.
  core::Ref<model::IReportData> getData() override { Unused("getData"); }
  core::Ref<model::IReportData2> getData2() override { Unused("getData2"); }
  core::Ref<core::IInterface> ReservedIntf14(const std::string&) override { Unused("ReservedIntf14"); }
  core::Ref<core::IInterface> ReservedIntf15(const std::string&) override { Unused("ReservedIntf15"); }
  core::Ref<model::IReportDraw> getDraw() override { Unused("getDraw"); }
  core::Ref<model::IReportDraw2> getDraw2() override { Unused("getDraw2"); }
  std::string getStructureHash() override { Unused("getStructureHash"); }
  int getDataCellCount() override { Unused("getDataCellCount"); }
  model::TRpDataCellInfo getDataCellInfoByIndex(int) override { Unused("getDataCellInfoByIndex"); }
  // Raises before touching the output argument. A double that returns true here should also fill
  // it, since the caller has no other way to receive the cell's details.
  bool getDataCellInfoByName(const std::string&, model::TRpDataCellInfo*) override { Unused("getDataCellInfoByName"); }
  bool IsBlobDataCell(int) override { Unused("IsBlobDataCell"); }
  int getCellCount() override { Unused("getCellCount"); }
  // The lookups by index, by name and by row and column are separate virtual methods. Overriding
  // this one leaves getICellByName and getICellByRowCol raising.
  core::Ref<model::IContextCell> getICellByIndex(int) override { Unused("getICellByIndex"); }
  core::Ref<model::IContextCell> getICellByName(const std::string&) override { Unused("getICellByName"); }
  core::Ref<model::IContextCell> getICellByRowCol(int, int) override { Unused("getICellByRowCol"); }
  core::Ref<model::IContextCell> getDataICell(int) override { Unused("getDataICell"); }
  model::TReportProxy* GetReportProxy() override { Unused("GetReportProxy"); }
  model::TrpfPrintOption getPrintOption() override { Unused("getPrintOption"); }
  void setPrintOption(const model::TrpfPrintOption&) override { Unused("setPrintOption"); }
  model::TrpfInsertPrintOption GetInsertPrintOption() override { Unused("GetInsertPrintOption"); }
  void SetInsertPrintOption(const model::TrpfInsertPrintOption&) override { Unused("SetInsertPrintOption"); }
  std::string getProperty(const std::string&) override { Unused("getProperty"); }
  int getPropertyInt(const std::string&) override { Unused("getPropertyInt"); }
  bool getPropertyBool(const std::string&) override { Unused("getPropertyBool"); }
  std::string calcHzExp(const std::string&) override { Unused("calcHzExp"); }
  std::string ZzToHz(const std::string&) override { Unused("ZzToHz"); }
  core::Ref<model::ITask> getTask() override { Unused("getTask"); }
  bool HasHjRow() override { Unused("HasHjRow"); }
  int GetHjRow() override { Unused("GetHjRow"); }
  core::Ref<model::IReport> GetBasicReport() override { Unused("GetBasicReport"); }
  int ReservedInt43() override { Unused("ReservedInt43"); }
  void HidePrintRowsCols() override { Unused("HidePrintRowsCols"); }
  void RestoreHiddenRowsCols() override { Unused("RestoreHiddenRowsCols"); }
  void setPlanarDataDisplayCondition(const std::string&) override { Unused("setPlanarDataDisplayCondition"); }
  bool IsVisible() override { Unused("IsVisible"); }
  int GetFirstDataRow() override { Unused("GetFirstDataRow"); }
  bool NeedAdjust() override { Unused("NeedAdjust"); }
  std::string GetRowKeyText(const std::string&) override { Unused("GetRowKeyText"); }
  int GetD2GatherType() override { Unused("GetD2GatherType"); }
  bool IsGatherReport2() override { Unused("IsGatherReport2"); }
  std::string exeCommand(const std::string&, const std::string&) override { Unused("exeCommand"); }
};

// This is a different interface from the IRpData2 that MemoryRows implements, though some names
// match. GetFloatByName returns double here and long double there, so code or overrides cannot be
// moved between the two doubles unchanged.
class IReportDataStub : public virtual model::IReportData {
 public:
  void assignFields(const core::Ref<model::IReportData>&) override { Unused("assignFields"); }
  // Each way of reading a value stands alone. With only this one overridden, getCellValueByName,
  // GetIntegerByName and getStringByIndex still raise, even for the same field.
  std::string getStringByName(const std::string&) override { Unused("getStringByName"); }
  void setStringByName(const std::string&, const std::string&) override { Unused("setStringByName"); }
  std::string getStringByIndex(int) override { Unused("getStringByIndex"); }
  void setStringByIndex(int, const std::string&) override { Unused("setStringByIndex"); }
  std::string getCellValueByIndex(int) override { Unused("getCellValueByIndex"); }
  std::string getCellValueByName(const std::string&) override { Unused("getCellValueByName"); }
  int GetIntegerByName(const std::string&) override { Unused("GetIntegerByName"); }
  double GetFloatByName(const std::string&) override { Unused("GetFloatByName"); }
  int GetIntegerByIndex(int) override { Unused("GetIntegerByIndex"); }
  double GetFloatByIndex(int) override { Unused("GetFloatByIndex"); }
  void SetIntegerByIndex(int, int) override { Unused("SetIntegerByIndex"); }
  void SetIntegerByName(const std::string&, int) override { Unused("SetIntegerByName"); }
  void SetFloatByIndex(int, double) override { Unused("SetFloatByIndex"); }
  void SetFloatByName(const std::string&, double) override { Unused("SetFloatByName"); }
  char GetDataCellType(int) override { Unused("GetDataCellType"); }
  int getFieldCount() override { Unused("getFieldCount"); }
  std::string getOption() override { Unused("getOption"); }
  // Returns text, whereas GetShTag of MemoryRows returns a bool.
  std::string getShTag() override { Unused("getShTag"); }
  void setOption(const std::string&) override { Unused("setOption"); }
  void setShTag(const std::string&) override { Unused("setShTag"); }
  void setUpid(const std::string&) override { Unused("setUpid"); }
  std::string getUpid() override { Unused("getUpid"); }
  void setUsername(const std::string&) override { Unused("setUsername"); }
  std::string getUsername() override { Unused("getUsername"); }
  std::string getAllReportShTag() override { Unused("getAllReportShTag"); }
  void setAllReportShTag(const std::string&) override { Unused("setAllReportShTag"); }
  void setUserid(const std::string&) override { Unused("setUserid"); }
  std::string getUserid() override { Unused("getUserid"); }
  void setBtype(const std::string&) override { Unused("setBtype"); }
  std::string getBtype() override { Unused("getBtype"); }
  void setBbq(const std::string&) override { Unused("setBbq"); }
  std::string getBbq() override { Unused("getBbq"); }
  // Code that saves a position and returns to it needs both this and gotoBookmark from the double,
  // with the number given out here accepted there.
  int GetBookMark() override { Unused("GetBookMark"); }
  bool gotoBookmark(int) override { Unused("gotoBookmark"); }
  bool addBbh(const std::string&, const std::string&, const std::string&, const std::string&) override { Unused("addBbh"); }
  bool seekBbh(const std::string&, const std::string&, const std::string&) override { Unused("seekBbh"); }
  void post(bool) override { Unused("post"); }
  // The trailing underscore is needed because delete is a C++ keyword.
  void delete_() override { Unused("delete_"); }
  // Takes one string, unlike firstBbh of ITaskStub, which takes none.
  bool firstBbh(const std::string&) override { Unused("firstBbh"); }
  bool nextBbh(const std::string&) override { Unused("nextBbh"); }
  bool Seek(const std::string&) override { Unused("Seek"); }
  bool SeekNext(const std::string&) override { Unused("SeekNext"); }
  // The pairs rawFirst and rawNext, firstBbh and nextBbh, and Seek and SeekNext are not linked
  // here. A double that supports one walk has to keep its own current position and move it in both
  // methods of the pair.
  bool rawFirst() override { Unused("rawFirst"); }
  bool rawNext() override { Unused("rawNext"); }
  int MoveBy(int) override { Unused("MoveBy"); }
  int RecordCount() override { Unused("RecordCount"); }
  bool seekChild(const std::string&, const std::string&) override { Unused("seekChild"); }
  bool seekChildNext(const std::string&, const std::string&) override { Unused("seekChildNext"); }
  bool useTreeTag() override { Unused("useTreeTag"); }
  bool useMainTag() override { Unused("useMainTag"); }
  void ReservedProc54() override { Unused("ReservedProc54"); }
  void ReservedProc55() override { Unused("ReservedProc55"); }
  void ReservedProc56() override { Unused("ReservedProc56"); }
  void ReservedProc57() override { Unused("ReservedProc57"); }
  int ReservedInt58() override { Unused("ReservedInt58"); }
  void ReservedProc59() override { Unused("ReservedProc59"); }
  void ReservedProc60() override { Unused("ReservedProc60"); }
};

// Adds bodies for the wider interface on top of those inherited from IReportDataStub. The
// inherited overrides also answer calls made through IReportData2 only where both paths lead to
// the same virtual IReportData base; dropping "virtual" from either stub would split that base in
// two.
class IReportData2Stub : public virtual model::IReportData2, public IReportDataStub {
 public:
  using IReportDataStub::seekBbh;
  // The capital in First and the small n in next are both part of the interface, so a double must
  // copy each as written.
  bool First() override { Unused("First"); }
  bool next() override { Unused("next"); }
  bool AppendRow(const std::string&, const std::string&, const std::string&) override { Unused("AppendRow"); }
  // Declaring this four-argument form hides the inherited three-argument one from name lookup, and
  // the using declaration above brings it back. Without it, a call with three strings on an object
  // of this type would not compile. A double that overrides only one form hides the other again
  // and needs its own using declaration.
  bool seekBbh(const std::string&, const std::string&, const std::string&, bool) override { Unused("seekBbh"); }
  bool SeekHjRow(const std::string&, const std::string&, const std::string&, bool) override { Unused("SeekHjRow"); }
  std::string getHjTag() override { Unused("getHjTag"); }
  void setHjTag(const std::string&) override { Unused("setHjTag"); }
  void clear() override { Unused("clear"); }
};

// Serves as a double's base by itself and as the ICell half of IContextCellStub, so a body changed
// here changes for both.
class ICellStub : public virtual model::ICell {
 public:
  // All small letters here, unlike getName of ITaskStub and IReportStub.
  std::string getname() override { Unused("getname"); }
  std::string getCaption() override { Unused("getCaption"); }
  bool isHeader() override { Unused("isHeader"); }
  bool isVirtual() override { Unused("isVirtual"); }
  bool isDataCell() override { Unused("isDataCell"); }
  bool isFixCell() override { Unused("isFixCell"); }
  bool IsBiasKind() override { Unused("IsBiasKind"); }
  bool IsImageCell() override { Unused("IsImageCell"); }
  bool IsLineCell() override { Unused("IsLineCell"); }
  // Raises despite its name: a test that needs true must supply it.
  bool ReservedTrue12() override { Unused("ReservedTrue12"); }
  bool isCanNull() override { Unused("isCanNull"); }
  int getDataLen() override { Unused("getDataLen"); }
  int getDecLen() override { Unused("getDecLen"); }
  char getDataType() override { Unused("getDataType"); }
  int getUniqueId() override { Unused("getUniqueId"); }
  std::string getFieldName() override { Unused("getFieldName"); }
  std::string getDbFieldName() override { Unused("getDbFieldName"); }
  model::TCell* GetBaseCell() override { Unused("GetBaseCell"); }
  std::string getProperty(const std::string&) override { Unused("getProperty"); }
  void setProperty(const std::string&, const std::string&) override { Unused("setProperty"); }
  int getPropertyInt(const std::string&) override { Unused("getPropertyInt"); }
  bool getPropertyBool(const std::string&) override { Unused("getPropertyBool"); }
};

// Combines the ICell bodies from ICellStub with the ones below, so a double of a placed cell need
// not repeat getname or isDataCell. ICellStub inherits ICell virtually so that the two paths can
// share one ICell base.
class IContextCellStub : public virtual model::IContextCell, public ICellStub {
 public:
  int getRow() override { Unused("getRow"); }
  int getCol() override { Unused("getCol"); }
  int GetRowEnd() override { Unused("GetRowEnd"); }
  int GetColEnd() override { Unused("GetColEnd"); }
  int getRowSpan() override { Unused("getRowSpan"); }
  int getColSpan() override { Unused("getColSpan"); }
  // The three drawing methods raise without touching the canvas, so nothing is drawn by the
  // failing call itself.
  void draw(ui::TCanvas&) override { Unused("draw"); }
  void advDraw(ui::TCanvas&, int, const view::TRect&, const std::string&, int) override { Unused("advDraw"); }
  void DrawWithBorders(ui::TCanvas&, int, const view::TRect&, const std::string&, const view::TBorderBlock&) override { Unused("DrawWithBorders"); }
  std::string FormatValueText(const std::string&) override { Unused("FormatValueText"); }
  std::string getDisplayText() override { Unused("getDisplayText"); }
  bool canEdit() override { Unused("canEdit"); }
  bool IsHiddenByExp() override { Unused("IsHiddenByExp"); }
  bool isRightMost() override { Unused("isRightMost"); }
  bool isLeftMost() override { Unused("isLeftMost"); }
  bool IsTopMost() override { Unused("IsTopMost"); }
  bool IsBottomMost() override { Unused("IsBottomMost"); }
  bool isTopHeader() override { Unused("isTopHeader"); }
  bool isBottomHeader() override { Unused("isBottomHeader"); }
  bool isHjCell() override { Unused("isHjCell"); }
  core::Ref<model::IContextCell> GetDataRowCell() override { Unused("GetDataRowCell"); }
  bool isCodeInput() override { Unused("isCodeInput"); }
  bool isEnumInput() override { Unused("isEnumInput"); }
  view::TRect GetRect() override { Unused("GetRect"); }
  void SetRect(const view::TRect&) override { Unused("SetRect"); }
  model::TFontRec GetFont() override { Unused("GetFont"); }
  view::TBorderLine GetBorderLine(int) override { Unused("GetBorderLine"); }
  view::TBorderLine FetchBorderLine(int) override { Unused("FetchBorderLine"); }
  view::TBorderBlock GetBorders() override { Unused("GetBorders"); }
  core::Ref<model::IReport> getReport() override { Unused("getReport"); }
  core::Ref<model::IReportDraw> getReportDraw() override { Unused("getReportDraw"); }
  core::Ref<model::ICellLinkObj> GetCellLinkObj() override { Unused("GetCellLinkObj"); }
  model::TTextLayout GetTextLayout() override { Unused("GetTextLayout"); }
  void SetTextLayout(const model::TTextLayout&) override { Unused("SetTextLayout"); }
  model::THoriAlignOption getHeaderHoriAlign() override { Unused("getHeaderHoriAlign"); }
  // A separate method from isHeader of ICellStub, as IsBiasCell is from IsBiasKind. Answering one
  // does not answer the other, so a double for a header cell may need both, with matching results.
  bool IsHeaderCell() override { Unused("IsHeaderCell"); }
  bool IsBiasCell() override { Unused("IsBiasCell"); }
  void ReservedProc63() override { Unused("ReservedProc63"); }
  void ReservedProc64() override { Unused("ReservedProc64"); }
  void ReservedProc65() override { Unused("ReservedProc65"); }
  void ReservedProc66() override { Unused("ReservedProc66"); }
  void setDetailName(const std::string&) override { Unused("setDetailName"); }
  std::string getDetailName() override { Unused("getDetailName"); }
  bool IsCopyParColWidth() override { Unused("IsCopyParColWidth"); }
  bool IsKeepSelfRowHeight() override { Unused("IsKeepSelfRowHeight"); }
};

// Keeps no sizes, zoom or scroll position. A double whose code under test sets a value and reads
// it back needs a field of its own and an override of both the setter and the getter.
class IReportDrawStub : public virtual model::IReportDraw {
 public:
  int GetColWidth(int) override { Unused("GetColWidth"); }
  void SetColWidth(int, int) override { Unused("SetColWidth"); }
  int GetRowHeight(int) override { Unused("GetRowHeight"); }
  void SetRowHeight(int, int) override { Unused("SetRowHeight"); }
  view::TPoint GetTopLeftPt() override { Unused("GetTopLeftPt"); }
  void SetTopLeftPt(const view::TPoint&) override { Unused("SetTopLeftPt"); }
  void setZoomh(float) override { Unused("setZoomh"); }
  float getZoomh() override { Unused("getZoomh"); }
  void setZoomv(float) override { Unused("setZoomv"); }
  float getZoomv() override { Unused("getZoomv"); }
  int GetVisibleRowsHeight() override { Unused("GetVisibleRowsHeight"); }
  int GetVisibleColsWidth() override { Unused("GetVisibleColsWidth"); }
  int GetWidth() override { Unused("GetWidth"); }
  int GetHeight() override { Unused("GetHeight"); }
  int getColCount() override { Unused("getColCount"); }
  int getRowCount() override { Unused("getRowCount"); }
  void SetFixRowCol(int, int) override { Unused("SetFixRowCol"); }
  int GetFixRow() override { Unused("GetFixRow"); }
  int GetFixCol() override { Unused("GetFixCol"); }
  // Takes two ints, as getContextCellByPos does, so swapping the two names in a double still
  // compiles. Each must be overridden under the name the code under test calls.
  core::Ref<model::IContextCell> getContextCell(int, int) override { Unused("getContextCell"); }
  core::Ref<model::IContextCell> getContextCellByPos(int, int) override { Unused("getContextCellByPos"); }
  int getHeaderCount() override { Unused("getHeaderCount"); }
  core::Ref<model::IContextCell> getContextHeader(int) override { Unused("getContextHeader"); }
  core::Ref<model::IContextCell> getContextHeaderByPos(int, int) override { Unused("getContextHeaderByPos"); }
  core::Ref<model::IContextCell> getContextCellByName(const std::string&) override { Unused("getContextCellByName"); }
  core::Ref<model::IContextCell> getContextCellByDbFieldName(const std::string&) override { Unused("getContextCellByDbFieldName"); }
  view::TRect getHeadRect(int) override { Unused("getHeadRect"); }
  void setHeadRect(int, const view::TRect&) override { Unused("setHeadRect"); }
  model::THoriAlignOption GetHeadAlign(int) override { Unused("GetHeadAlign"); }
  int getHeadAlignWithInt(int) override { Unused("getHeadAlignWithInt"); }
  // Written with a capital G, while IContextCellStub has getReport. A class that doubles both
  // interfaces must override each one.
  core::Ref<model::IReport> GetReport() override { Unused("GetReport"); }
  void RefreshVisibility() override { Unused("RefreshVisibility"); }
  void ReservedProc36() override { Unused("ReservedProc36"); }
};

}  // namespace tw::testing
