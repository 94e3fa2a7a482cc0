#pragma once
// What the special cells (link-report and picture cells) ask of their task.
#include <string>

namespace win {
struct Picture;
}

namespace tw::model {

// What the special cells ask of their task.
class ISpecialCellTask {
 public:
  virtual ~ISpecialCellTask() = default;
  // The task's image of that name (from "_Resource\image\" of the task folder, loaded once);
  // none when there is no such image. The task keeps it.
  virtual const win::Picture* GetImage(const std::string& name) = 0;
};

}  // namespace tw::model
