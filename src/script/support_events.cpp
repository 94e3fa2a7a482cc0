/*
 * Parses the supported-event text into task and system event records, looks them up by name and
 * builds the starting text of new scripts. GetSupportEvents chooses the file and loads it through
 * LoadFromFile and LoadFromText into TSupportEventParser. Parse, ParseEvent and ReadBlock share
 * the cursor Index_, and each leaves it on the first line it did not consume. Lookups return
 * pointers into the stored vectors, so they end with ReleaseSupportEvents or a further load that
 * grows the vectors.
 */
#include "script/support_events.h"

#include <memory>

#include "core/file_funcs.h"
#include "core/system_functions.h"
#include "model/prop_text.h"
#include "platform/text/gbk.h"
#include "platform/vcl/file_utils.h"
#include "script/decl_text.h"

namespace tw::script {
namespace {

constexpr const char* kListName = "_script\\SUPPORTEVENT";
constexpr const char* kInstalledList = "C:\\Program Files\\brelkin\\plugin\\_script\\SUPPORTEVENT";
constexpr size_t kStubWidth = 90;

std::unique_ptr<TScriptSupportEvent> g_supportEvents;

// The text a field yields: what follows the last tab of its line.
std::string FieldText(const std::string& line) {
  const size_t tab = line.rfind('\t');
  return tab == std::string::npos ? line : line.substr(tab + 1);
}

bool IsHeaderLine(const std::string& line) { return !line.empty() && line[0] >= '0' && line[0] <= '9'; }

// After the first tab: a lower-case letter, ")" and at least one more character.
bool IsFunctionLine(const std::string& line) {
  const size_t tab = line.find('\t');
  // Besides requiring a character after the ")", this test keeps the reads at tab + 1 and tab + 2
  // inside the line.
  if (tab == std::string::npos || tab + 3 >= line.size()) return false;
  return line[tab + 1] >= 'a' && line[tab + 1] <= 'z' && line[tab + 2] == ')';
}

const TScriptEventInfo* FindIn(const std::vector<TScriptEventInfo>& events,
                               const std::string& name) {
  // With duplicate names the first entry in the list wins.
  for (const TScriptEventInfo& event : events)
    if (text::AnsiSameText(event.Name, name)) return &event;
  return nullptr;
}

class TSupportEventParser {
 public:
  explicit TSupportEventParser(const std::string& text) {
    size_t pos = 0;
    while (pos <= text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Blank lines inside the text are kept because they end a block, but the empty rest after a
      // final line break is not a line: "a\n" gives one line, "a\n\nb" gives three.
      if (end < text.size() || !line.empty()) Lines_.push_back(std::move(line));
      pos = end + 1;
    }
  }

  // Sections are filled as far as the text reads; a parse error stops the reading.
  void Parse(std::vector<TScriptEventInfo>& taskEvents, std::vector<TScriptEventInfo>& sysEvents) {
    // Header lines before any section line belong to the task section, which comes first.
    std::vector<TScriptEventInfo>* section = &taskEvents;
    try {
      while (Index_ < Lines_.size()) {
        const std::string& line = Lines_[Index_];
        if (line.rfind("taskevent", 0) == 0) {
          section = &taskEvents;
          ++Index_;
        } else if (line.rfind("sysevent", 0) == 0) {
          section = &sysEvents;
          ++Index_;
        } else if (IsHeaderLine(line)) {
          // The event joins its section before it is parsed, so a failure midway leaves it there
          // with the parts read so far. ParseEvent does not add to the section, which keeps the
          // reference from back() valid.
          section->emplace_back();
          ParseEvent(section->back());
        } else {
          ++Index_;
        }
      }
    } catch (const std::exception&) {
      // What was read before the failure stays.
    }
  }

 private:
  bool EndsEvent(const std::string& line) const { return IsHeaderLine(line) || line == "sysevent"; }

  // Joins the last fields of consecutive lines. The first line is taken untested, so the line
  // after a name or declaration is its description even when blank. Later a blank line, a header
  // or a function line ends the block and stays unread: "\tone", "\ttwo", "" gives "one\r\ntwo"
  // with the cursor on the blank line.
  std::string ReadBlock() {
    std::string block;
    bool first = true;
    while (Index_ < Lines_.size()) {
      const std::string& line = Lines_[Index_];
      if (!first && (line.empty() || EndsEvent(line) || IsFunctionLine(line))) break;
      if (!first) block += "\r\n";
      block += FieldText(line);
      first = false;
      ++Index_;
    }
    return block;
  }

  // Expects the cursor on the header line; the first block after it is the event's description,
  // and the rest are functions.
  void ParseEvent(TScriptEventInfo& event) {
    event.Name = model::TrimText(FieldText(Lines_[Index_++]));
    event.Description = ReadBlock();
    while (Index_ < Lines_.size() && !EndsEvent(Lines_[Index_])) {
      const std::string line = Lines_[Index_++];
      // Skips the blank lines between blocks. Any other line found here is taken as a function
      // line; IsFunctionLine is tested only within a block.
      if (line.empty()) continue;
      TChildScriptEventInfo function;
      function.Name = DeclName(line);
      function.Declaration = FieldText(line);
      function.Description = ReadBlock();
      std::vector<std::string> params;
      SplitParamList(DeclParams(function.Declaration), params);
      // Params keeps the order of the declaration, which firing by position depends on.
      for (const std::string& param : params)
        function.Params.push_back({ParamName(param), ParamType(param), ParamLineIsVar(param)});
      event.Functions.push_back(std::move(function));
    }
  }

  std::vector<std::string> Lines_;
  size_t Index_ = 0;
};

// Breaks the text after the last tab, blank or ";" within each run of kStubWidth characters
// (outside quoted texts); the continuation lines start with a tab.
std::string WrapDeclaration(const std::string& decl) {
  std::string out, rest = decl;
  // Text of 90 characters or fewer stays whole. Each pass removes at least one character, so the
  // loop ends, and since a break is never inside quotes the next pass can start with quoted false.
  while (rest.size() > kStubWidth) {
    size_t breakAt = std::string::npos;
    bool quoted = false;
    for (size_t i = 0; i < kStubWidth; ++i) {
      const char c = rest[i];
      if (c == '\'') quoted = !quoted;
      if (!quoted && (c == '\t' || c == ' ' || c == ';')) breakAt = i;
    }
    // Without a break point in the first 90 characters the remainder is left as one long line.
    if (breakAt == std::string::npos) break;
    out += rest.substr(0, breakAt + 1) + "\r\n\t";
    rest.erase(0, breakAt + 1);
  }
  return out + rest;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text. Replacing "\r\n" by "\r\n//" puts the searched
  // text back in, so resuming at pos would find it forever.
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
  return text;
}

}  // namespace

void TScriptSupportEvent::LoadFromFile(const std::string& fileName) {
  if (!vcl::FileExists(fileName)) return;
  std::string text;
  try {
    text = core::file2str(fileName);
  } catch (const std::exception&) {
    return;
  }
  LoadFromText(text);
}

// Parsed events are appended, so loading twice adds to the sections and does not replace them.
void TScriptSupportEvent::LoadFromText(const std::string& text) {
  TSupportEventParser(text).Parse(TaskEvents_, SysEvents_);
}

const TScriptEventInfo* TScriptSupportEvent::FindSysEvent(const std::string& name) const {
  return FindIn(SysEvents_, name);
}

const TScriptEventInfo* TScriptSupportEvent::FindTaskEvent(const std::string& name) const {
  return FindIn(TaskEvents_, name);
}

const TScriptSupportEvent& GetSupportEvents() {
  if (!g_supportEvents) {
    g_supportEvents = std::make_unique<TScriptSupportEvent>();
    std::string own = core::GetModuleFilePath();
    // Keeps the module path up to its last backslash: "C:\app\x.dll" gives "C:\app\". Without a
    // backslash, npos + 1 wraps to 0 and the path becomes relative.
    own = own.substr(0, own.rfind('\\') + 1) + kListName;
    // When neither file exists the empty list is still kept, and no further attempt is made until
    // ReleaseSupportEvents.
    g_supportEvents->LoadFromFile(vcl::FileExists(own) ? own : kInstalledList);
  }
  return *g_supportEvents;
}

void ReleaseSupportEvents() { g_supportEvents.reset(); }

const TChildScriptEventInfo* FindEventFunction(const TScriptEventInfo& event,
                                               const std::string& function) {
  for (const TChildScriptEventInfo& child : event.Functions)
    if (text::AnsiSameText(child.Name, function)) return &child;
  return nullptr;
}

std::string GenerateEventStub(const TScriptEventInfo& event) {
  std::string stub = "{" + event.Description + "}\r\n\r\n\r\n";
  // Each description line gets its own "//", so the description remains a comment once the braces
  // around the handler are removed.
  for (const TChildScriptEventInfo& function : event.Functions)
    stub += "{" + WrapDeclaration(function.Declaration) + "\r\nbegin\r\n//" +
            ReplaceAll(function.Description, "\r\n", "\r\n//") + "\r\n\r\nend;}\r\n\r\n";
  return stub;
}

std::string CommandScriptTemplate() {
  static const char* const kLines[] = {
      "{",
      "//caption= getCaption",
      "//checked= ischecked",
      "//enabled= isEnabled",
      "//shortcut= 快捷键",
      "//showprogressbar=true或者false //是否显示取消按钮，默认为显示",
      "}",
      "",
      "{function getCaption():string;",
      "begin",
      "//在此处添加返回此命令对应菜单标题的代码",
      "end;}",
      "",
      "{function isEnabled():boolean;",
      "begin",
      "//在此处添加返回此命令对应菜单是否可选的代码",
      "end;}",
      "",
      "//在此处添加命令的执行代码",
      ""};
  std::string text;
  for (const char* line : kLines) text += std::string(line) + "\r\n";
  return text;
}

}  // namespace tw::script
