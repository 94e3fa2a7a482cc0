#pragma once
// The pick-one form: one item of a list chosen (or typed) in a combo box, with a detail box
// that shows what the caller's handler says about the item under the cursor.
#include <functional>
#include <string>
#include <vector>

namespace tw::output {

inline constexpr const char* kSelectShowTemplate = "TFORMSELECTSHOW";
inline constexpr int kSelectShowPrompt = 1001;
inline constexpr int kSelectShowCombo = 1002;
inline constexpr int kSelectShowDetailLink = 1003;  // "详细信息": shows or hides the detail box
inline constexpr int kSelectShowDetail = 1004;
inline constexpr int kSelectShowDetailHeight = 170;

// Fills lines with the details of the selected item.
using TSelectChangeEvent = std::function<void(const std::string& selected, std::vector<std::string>& lines)>;

// kind fills the caption "选择%s" and the prompt "请选择一个%s："; items are shown by their file
// names (the text after the last "\"). chosen is the combo box's text on OK; Cancel clears ok.
void ShowSelectDialog(const std::string& kind, const std::vector<std::string>& items, bool& ok,
                      std::string& chosen, TSelectChangeEvent handler);

}  // namespace tw::output
