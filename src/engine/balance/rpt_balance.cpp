#include "engine/balance/rpt_balance.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/logger.h"
#include "core/number_text.h"
#include "core/progress.h"
#include "model/api/task_interfaces.h"
#include "model/cell.h"
#include "model/defs/dataset.h"

namespace tw::engine {
namespace {

constexpr const char* kMsgNoBalanceCopy = "不能创建舍位平衡数据集!";
// Figures smaller than this are rounding noise of earlier calculations.
constexpr long double kZeroBelow = 0.000001L;

struct FactorySlot {
  std::mutex mutex;
  core::Ref<IRptBalanceDataFactory> factory;
};

FactorySlot& Slot() {
  static FactorySlot slot;
  return slot;
}

bool IsFigureType(char type) { return type == 'B' || type == 'I' || type == 'N'; }

}  // namespace

bool IsUsableAdjustRate(double rate) { return std::isfinite(rate) && rate > 0; }

long double RoundBalanceValue(long double value, const model::TFieldInfo& field,
                              const TRoundBalanceOption* option, long double scale) {
  if (std::fabs(value) < kZeroBelow) value = 0;
  const long double scaled = value * scale;
  long double result = 0;
  if (!core::TryParseFloat(core::FloatToFixedText(scaled, BalanceDecimals(field, option)), &result))
    return scaled;
  return result == 0 ? 0 : result;  // never a negative zero
}

int BalanceDecimals(const model::TFieldInfo& field, const TRoundBalanceOption* option) {
  return field.type == 'I' || !option ? 0 : std::max(option->ReserveredDec, 0);
}

TAbstractRptBalance::TAbstractRptBalance(core::Ref<model::IReport> report)
    : TMyInterfacedObject(true), report_(std::move(report)) {}

TAbstractRptBalance::~TAbstractRptBalance() {
  if (!ownData_ || !report_) return;
  try {
    report_->SwapData(ownData_);
  } catch (const std::exception& e) {
    core::GetLogger()->WriteEntryOf(e);
  }
}

IRptBalance* TAbstractRptBalance::SetOnProgress(TRptBalanceCallback callback) {
  callback_ = std::move(callback);
  return this;
}

std::string TAbstractRptBalance::HeadTextOf(const TRoundBalanceOption& option) {
  return option.Adjuststr;
}

void TAbstractRptBalance::Notify(TRptBalanceStep step) {
  if (callback_) callback_(report_.get(), step);
}

model::TCell* TAbstractRptBalance::FieldCell(const std::string& fieldName) {
  model::TRpDataCellInfo info;
  return report_ && report_->getDataCellInfoByName(fieldName, &info) ? info.cell : nullptr;
}

std::string TAbstractRptBalance::ReportName() { return report_ ? report_->getName() : std::string(); }

void TAbstractRptBalance::SetOption(const TRoundBalanceOption* option) {
  if (option && !IsUsableAdjustRate(option->AdjustRate)) throw core::Exception(kMsgBadAdjustRate);
  option_ = option ? std::optional<TRoundBalanceOption>(*option) : std::nullopt;
  headText_ = option ? HeadTextOf(*option) : std::string();
  scale_ = option ? 1.0L / option->AdjustRate : 1.0L;
}

void TAbstractRptBalance::PrepareBalanceData() {
  // The copy is made first, so that a failure leaves the report as it was.
  if (balanceCopy_) {
    balanceCopy_->ClearAll();
  } else {
    core::Ref<IRptBalanceDataFactory> factory = GetBalanceDataFactory();
    core::Ref<model::IDataset> copy = factory ? factory->CreateBalanceData(report_.get()) : nullptr;
    if (!copy) throw core::Exception(kMsgNoBalanceCopy);
    balanceCopy_ = std::move(copy);
  }
  wasBalanced_ = IsBalanced();
  SetBalanced(true);
  Notify(kBalanceCopyPrepared);
}

void TAbstractRptBalance::SwapCopyIn() {
  // Only data that was set aside is ever given back: with the own data already aside the copy
  // is in place.
  if (ownData_ || !balanceCopy_ || !report_) return;
  core::Ref<model::IDataset> own = report_->SwapData(balanceCopy_);
  if (own) ownData_ = std::move(own);
}

void TAbstractRptBalance::SwapInBalanceData(core::IProgress* progress) {
  (void)progress;
  Notify(kBalanceStarted);
  SwapCopyIn();
}

void TAbstractRptBalance::NotifyStart(core::IProgress* progress) {
  (void)progress;
  Notify(kBalanceStarted);
}

void TAbstractRptBalance::RoundAndBalance(core::IProgress* progress) {
  SwapInBalanceData(progress);
  RoundReport(progress);
  BalanceReport(progress);
}

void TAbstractRptBalance::BeginBalance() {
  if (IsBalanced()) return;
  SetBalanced(true);
  SwapInBalanceData(nullptr);
  LoadAdjustSettings();
}

void TAbstractRptBalance::LoadAdjustSettings() {
  std::string params;
  core::SetParam(&params, "adjustheadstr", headText_);
  core::SetIntParam(&params, "dec", option_ ? option_->ReserveredDec : 0);
  ApplyUnitAdjust(params);
  Notify(kAdjustApplied);
}

void TAbstractRptBalance::EndBalance() {
  if (!IsBalanced() && !ownData_) return;
  if (ownData_ && report_) {
    core::Ref<model::IDataset> replaced = report_->SwapData(ownData_);
    if (replaced) balanceCopy_ = std::move(replaced);
  }
  ownData_ = nullptr;
  SetBalanced(false);
  ApplyUnitAdjust(std::string());
  Notify(kOwnDataRestored);
}

void TAbstractRptBalance::BalanceReport(core::IProgress* progress) {
  if (!progress) return;
  progress->ShowState("正在对表:" + ReportName() + "进行平衡计算");
  progress->ShowState("正在对表:" + ReportName() + "平衡计算完成");
}

void TAbstractRptBalance::RoundReport(core::IProgress* progress) {
  if (progress) progress->ShowState("正在舍位表:" + ReportName());
  if (ownData_ && balanceCopy_) {
    model::IDataset& own = *ownData_;
    model::IDataset& copy = *balanceCopy_;
    core::Ref<model::IMetaData> meta = own.GetMetaData();
    const int fieldCount = meta->getFieldCount();
    std::vector<model::TFieldInfo> fields;
    std::vector<bool> rounded;
    for (int i = 0; i < fieldCount; ++i) {
      fields.push_back(meta->getFieldInfo(i));
      model::TCell* cell = IsFigureType(fields.back().type) ? FieldCell(fields.back().name) : nullptr;
      rounded.push_back(cell && CellNeedBalance(cell));
    }
    // The own data's position is the report's current record: it is kept, and the copy is
    // placed on the record made from it.
    const TRoundBalanceOption* option = option_ ? &*option_ : nullptr;
    const int ownRecord = own.GetRecNo();
    int copyRecord = -1;
    for (own.First(); !own.Eof(); own.Next()) {
      copy.Append();
      for (int i = 0; i < fieldCount; ++i) {
        std::string text = own.GetStringByIndex(i);
        long double value = 0;
        // The rounded figure is stored as written with its kept decimals, which the copy's
        // field layout (made for the own figures) might otherwise cut.
        if (rounded[i] && !text.empty() && core::TryParseFloat(text, &value))
          text = core::FloatToFixedText(RoundBalanceValue(value, fields[i], option, scale_),
                                        BalanceDecimals(fields[i], option));
        copy.SetStringByIndex(i, text);
      }
      copy.Post(false);
      if (own.GetRecNo() == ownRecord) copyRecord = copy.GetRecNo();
    }
    own.SetRecNo(ownRecord);
    if (copyRecord >= 0) copy.SetRecNo(copyRecord);
  }
  Notify(kReportRounded);
  if (progress) progress->ShowState("舍位表:" + ReportName() + "完成!");
}

void SetBalanceDataFactory(core::Ref<IRptBalanceDataFactory> factory) {
  std::lock_guard lock(Slot().mutex);
  Slot().factory = std::move(factory);
}

core::Ref<IRptBalanceDataFactory> GetBalanceDataFactory() {
  std::lock_guard lock(Slot().mutex);
  return Slot().factory;
}

}  // namespace tw::engine
