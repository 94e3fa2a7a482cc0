/*
 * Walks an import script from top to bottom and stops at the first thing it cannot accept. Checker
 * keeps the trimmed non-blank lines and hands one index through its steps in script order: an
 * optional comment, the [task] lines, the [id] mappings, then the sections until the lines run
 * out. A step moves the index past what it has read, and message and position go straight into the
 * caller's variables. Expressions are tried through EvalScriptExpression with zeros in place of
 * file name and unit code, so no workbook is needed.
 */
#include "output/excel/excel_script_check.h"

#include <cstdio>
#include <string>

#include "model/api/task_interfaces.h"
#include "output/excel/excel_script_text.h"
#include "platform/text/gbk.h"

namespace tw::output {
namespace {

// What "$fn" and "$userid" stand for while no workbook is read.
constexpr const char* kZeros = "000000000";

// Only the text is lowered, so the prefix has to be given in lower case.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
  const std::string lower = text::AnsiLowerCase(text);
  return lower.rfind(prefix, 0) == 0;
}

// The format must hold "%s"; the first one is replaced. The inserted value is not scanned again,
// so a percent sign in a script line stays as written.
std::string Formatted(const char* format, const std::string& value) {
  const std::string f = format;
  const size_t at = f.find("%s");
  return f.substr(0, at) + value + f.substr(at + 2);
}

// The walk over the non-blank lines of a script with the error it has reached.
class Checker {
 public:
  // Both pointers are dereferenced here and kept as references, so they must point to variables
  // that outlive the checker.
  Checker(model::ITask& task, const std::vector<std::string>& lines, std::string* errorText, int* errorLine)
      : task_(task), errorText_(*errorText), errorLine_(*errorLine) {
    for (const std::string& line : lines)
      if (!TrimText(line).empty()) lines_.push_back(TrimText(line));
  }

  bool Run() {
    errorLine_ = -1;
    errorText_.clear();
    if (lines_.empty()) return false;
    size_t i = 0;
    if (!SkipComment(&i)) return false;
    if (!CheckDefinitions(&i)) return false;
    // The message is set before the search it belongs to, so a plain "return false" leaves it
    // standing. Lines between the three definitions and "[id]" are passed over unexamined.
    errorText_ = "缺少关键字 [id]";
    errorLine_ = -1;
    while (i < lines_.size() && !IsHeader(lines_[i], "[id]")) ++i;
    if (i == lines_.size()) return false;
    errorText_ = "请定义本任务的报表与Excel的Sheet的对应关系！";
    errorLine_ = -1;
    if (++i == lines_.size()) return false;
    const size_t firstId = i;
    if (!CheckIdLines(&i)) return false;
    // The mapping lines never take the last line: reaching it there is an error, also for a
    // header; only a last line straight after "[id]" is read as a section.
    if (i == Last() && i != firstId) return Fail("报表对应非法：%s", lines_[i], i);
    while (i < lines_.size())
      if (!CheckSection(&i)) return false;
    errorText_.clear();
    errorLine_ = -1;
    return true;
  }

 private:
  // Needs at least one line, or the subtraction wraps round; Run returns early for an empty
  // script.
  size_t Last() const { return lines_.size() - 1; }

  static bool IsHeader(const std::string& line, const char* header) {
    return text::AnsiSameText(line, header);
  }

  // Returns false so that a failing step can report and leave in one statement.
  bool Fail(const char* format, const std::string& value, size_t line) {
    errorText_ = Formatted(format, value);
    errorLine_ = static_cast<int>(line);
    return false;
  }

  // The comment ends at the first line whose last character is "}", so "{note}" ends on its own
  // line. The error is renewed for each line passed; when the lines run out, the one for the last
  // line remains. Indexing the first and last character relies on the constructor having dropped
  // blank lines.
  bool SkipComment(size_t* i) {
    if (lines_[0][0] != '{') return true;
    for (; *i < lines_.size(); ++*i) {
      if (lines_[*i].back() == '}') {
        ++*i;
        errorText_.clear();
        errorLine_ = -1;
        return true;
      }
      char message[96];
      std::snprintf(message, sizeof message, "第%d行缺少注释语的结束字符 } ", static_cast<int>(*i));
      errorText_ = message;
      errorLine_ = static_cast<int>(*i);
    }
    return false;
  }

  // Compiles and evaluates an expression; false when it fails.
  bool Evaluates(const std::string& expression) {
    // An empty expression passes without being evaluated, so a definition may be left blank.
    return expression.empty() || EvalScriptExpression(task_, expression) != "ERR";
  }

  bool CheckDefinitions(size_t* i) {
    errorText_ = "缺少关键字 [task]";
    if (*i >= lines_.size()) return false;
    errorLine_ = static_cast<int>(*i);
    if (!IsHeader(lines_[*i], "[task]")) return false;
    errorText_ = "bbq,userid,btype都必须定义";
    // All three lines must exist before the first is read, as the loop below indexes them
    // directly. The position given is that of the missing line: with "[task]" at 0 and two lines
    // after it, k = 3 reports 3.
    for (int k = 1; k <= 3; ++k) {
      if (*i + k >= lines_.size()) {
        errorLine_ = static_cast<int>(*i + k);
        return false;
      }
    }
    const std::string firstLine = lines_[*i + 1];
    for (int k = 1; k <= 3; ++k) {
      const std::string& line = lines_[*i + k];
      // One line may hold several definitions: "userid=$fn;btype=0" is checked as two items, the
      // first with "$fn" turned into the zeros.
      for (const std::string& item : SplitTrimmed(line, ';')) {
        const size_t eq = item.find('=');
        // Without "=", eq is npos and the whole item becomes the name, with an empty expression.
        const std::string name = text::AnsiLowerCase(TrimText(item.substr(0, eq)));
        if (name != "bbq" && name != "userid" && name != "btype" && name != "username")
          return Fail("非法定义方式：%s", firstLine, *i + k);
        std::string expression = eq == std::string::npos ? std::string() : TrimText(item.substr(eq + 1));
        expression = ReplaceExcelRef(nullptr, ReplaceTokenNoCase(expression, "$fn", kZeros));
        if (!Evaluates(expression)) return Fail("公式定义非法：%s", line, *i + k);
      }
    }
    *i += 4;
    return true;
  }

  bool CheckIdLines(size_t* i) {
    for (; *i < Last(); ++*i) {
      const std::string& line = lines_[*i];
      errorLine_ = static_cast<int>(*i);
      // A section header ends the mappings; the index stays on it for CheckSection.
      if (line[0] == '[') return true;
      const size_t eq = line.find('=');
      const std::string left = TrimText(line.substr(0, eq));
      const std::string right = eq == std::string::npos ? std::string() : TrimText(line.substr(eq + 1));
      if (left.empty() || right.empty()) {
        errorText_ = "请对应本任务的单位代码与从Excel导入的单位代码的对应关系！\r\n(本任务的单位代码在前)";
        return false;
      }
      // Only the right side of "$id" is an expression. For other lines, "$idfile" included, it is
      // enough that both sides hold text.
      if (text::AnsiSameText(left, "$id") &&
          !Evaluates(ReplaceExcelRef(nullptr, ReplaceTokenNoCase(right, "$userid", kZeros))))
        return Fail("公式定义非法：%s", line, *i);
    }
    return true;
  }

  bool CheckSection(size_t* i) {
    const std::string& header = lines_[*i];
    if (header.size() < 2 || header.front() != '[' || header.back() != ']')
      return Fail("报表对应非法：%s", header, *i);
    // "[R1=Sheet1]" gives the inner text "R1=Sheet1", hence report "R1" and sheet "Sheet1".
    const std::string inner = header.substr(1, header.size() - 2);
    const size_t eq = inner.find('=');
    const std::string report = TrimText(inner.substr(0, eq));
    const std::string sheet = eq == std::string::npos ? std::string() : TrimText(inner.substr(eq + 1));
    if (sheet.empty()) return Fail("请定义与报表 %s 对应的Excel的Sheet", report, *i);
    if (!task_.getReportByName(report)) return Fail("本任务中不存在报表：%s", report, *i);
    // A header on the script's last line has nothing after it, so it is refused even when its
    // report exists.
    if (*i == Last()) {
      errorText_ = "请定义本任务的报表与Excel的Sheet的对应关系！";
      errorLine_ = static_cast<int>(*i);
      return false;
    }
    // The first pass finds the end of the section and its "horz=" setting, the last such line
    // counting. It has to finish before the cell lines are compared, because "horz=" may stand
    // below them.
    size_t end = *i + 1;
    bool horizontal = false;
    for (; end < lines_.size() && lines_[end][0] != '['; ++end)
      if (StartsWithNoCase(lines_[end], "horz="))
        horizontal = text::AnsiSameText(TrimText(lines_[end].substr(5)), "true");
    for (size_t k = *i + 1; k < end; ++k) {
      const std::string& line = lines_[k];
      if (StartsWithNoCase(line, "horz=") || StartsWithNoCase(line, "filter=") ||
          StartsWithNoCase(line, "keyrowcol=") || StartsWithNoCase(line, "overwrite="))
        continue;
      if (StartsWithNoCase(line, "line=")) {
        if (!IsIntegerText(line.substr(5))) return Fail("无效的整数值：%s", line.substr(5), k);
        continue;
      }
      const size_t at = line.find('=');
      // Exactly one "=" with something after it is accepted: "A1=" fails because at + 1 is the
      // size, "A1=B1=C1" because of the second sign.
      if (at == std::string::npos || at + 1 == line.size() || line.find('=', at + 1) != std::string::npos)
        return Fail("表元对应非法：%s", line, k);
      // A range no workbook can hold would cost room and time by the cell: refused by its line.
      if (!WithinWorkbookBounds(line.substr(0, at)) || !WithinWorkbookBounds(line.substr(at + 1)))
        return Fail(("第" + std::to_string(k + 1) + "行的表元超出工作簿的范围（最多1048576行、16384列）：%s").c_str(), line, k);
      if (!SameRangeSize(line.substr(0, at), line.substr(at + 1), horizontal))
        return Fail("表元区间大小不一致：%s", line, k);
    }
    *i = end;
    return true;
  }

  model::ITask& task_;
  std::string& errorText_;
  int& errorLine_;
  std::vector<std::string> lines_;
};

}  // namespace

std::string EvalScriptExpression(model::ITask& task, const std::string& expression) {
  if (expression.empty()) return {};
  const core::Ref<model::IReport> xxb = task.getXxb();
  std::string result = xxb->calcHzExp(xxb->ZzToHz(expression));
  // The length test leaves a lone quote as it is; a quoted "abc" of five characters becomes the
  // three inside.
  if (result.size() >= 2 && result.front() == '"') result = result.substr(1, result.size() - 2);
  return result;
}

bool ValidateExcelScript(model::ITask& task, const std::vector<std::string>& lines,
                         std::string* errorText, int* errorLine) {
  return Checker(task, lines, errorText, errorLine).Run();
}

}  // namespace tw::output
