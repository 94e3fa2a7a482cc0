#pragma once
// The pace of an import on its progress window: the bar over the work of all its workbooks
// (reading one is the first part of its share, writing its sections the rest), the window's
// messages worked and her 取消 (the button, Escape, Alt+C) read every ~100 ms, so that the window
// and those behind it are drawn while a large workbook comes in and a cancel stops it.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tw::core {
class IProgress;
}

namespace tw::output {

class TImportPace {
 public:
  // Nothing is shown and nothing stops without a progress.
  explicit TImportPace(core::IProgress* progress) : progress_(progress) {}

  // Shows the import's words and its 取消, the bar at its start; the window's messages worked.
  void Start(size_t files);
  // The workbook of that position begins: its name in the log.
  void BeginFile(size_t index, const std::string& name);
  // How far the workbook's reading or writing is (0 to 1).
  void Reading(double done) { At(kReadShare * done); }
  void Writing(double done) { At(kReadShare + (1 - kReadShare) * done); }
  // Works the window's messages now and raises core::ECancelException when she cancelled: the
  // import's last look, so that an Escape typed while it wrote is its own.
  void Check();

 private:
  static constexpr double kReadShare = 0.2;
  static constexpr int kBarSteps = 1000;
  static constexpr uint64_t kIntervalMs = 100;
  // The workbook's part done; shown and checked when the interval has passed.
  void At(double part);

  core::IProgress* progress_;
  size_t file_ = 0, files_ = 1;
  uint64_t last_ = 0;
};

}  // namespace tw::output
