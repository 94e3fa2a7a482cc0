/*
 * Drives the control with command texts and host actions, and answers the callbacks it makes
 * meanwhile. RunLine sorts a line into an action or a command; RunCommand prints the command, runs
 * it and prints its result. During that run the control may call the static handlers, which
 * recover the object from the context pointer and may run a nested command. Start-up commands wait
 * in queued_, box answers in answers_ and script values in jsResults_. Create must succeed before
 * commands run, and once closing_ is set RunLine takes no more lines.
 */
#include "page_host.h"

#include <cstdlib>
#include <cstring>

namespace tallyweir {

namespace {

std::string OneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string Trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Button identifiers of message boxes.
int AnswerCode(const std::string& word) {
  if (word == "ok") return 1;
  if (word == "cancel") return 2;
  if (word == "yes") return 6;
  if (word == "no") return 7;
  // Other words are read as a number, so a button without a name here can be given by its code; a
  // word that does not start with a number gives 0, which OnAsk prints as no answer.
  return std::atoi(word.c_str());
}

const char* TrueFalse(int value) { return value ? "true" : "false"; }

// A value of a name=value text: quoted, inner quotes doubled, when it holds ";" or a quote.
std::string ParamValue(const std::string& value) {
  // A value such as a;b"c becomes "a;b""c", so its semicolon does not end the parameter; plain
  // values pass unchanged.
  if (value.find_first_of(";\"") == std::string::npos) return value;
  std::string quoted = "\"";
  for (char c : value) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

PageHost::PageHost(VostrelLibrary& library, std::FILE* out) : library_(library), out_(out) {}

PageHost::~PageHost() {
  if (control_) library_.destroy(control_);
}

bool PageHost::Create() {
  control_ = library_.create(0);
  if (!control_) return false;
  vostrel_callbacks callbacks{};
  // The handlers get this pointer back as their context, so the object must stay at the same
  // address while the control lives.
  callbacks.context = this;
  callbacks.page_command = OnPageCommand;
  callbacks.page_script_call = OnScriptCall;
  callbacks.page_location = OnLocation;
  callbacks.browser_bar = OnBrowserBar;
  callbacks.close_page = OnClosePage;
  // The box callbacks stay null otherwise, so SetAnswersBoxes has an effect only when called
  // before Create.
  if (answersBoxes_) {
    callbacks.ask = OnAsk;
    callbacks.ask_text = OnAskText;
  }
  library_.set_callbacks(control_, &callbacks);
  return true;
}

void PageHost::Print(const std::string& kind, const std::string& text) {
  std::fprintf(out_, "%s: %s\n", kind.c_str(), OneLine(text).c_str());
  std::fflush(out_);
}

// The copy is made with malloc, terminator included, and passes to the receiver; it is null when
// memory runs out.
char* PageHost::Copy(const std::string& text) const {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

void PageHost::RunCommand(const std::string& command) {
  // The control hides the passwords as its own notices do (quoted values and loginInfo too).
  char* shown = library_.hide_passwords(command.c_str());
  Print("command", shown ? shown : "");
  library_.free_text(shown);
  // OnScriptCall can enter RunCommand again while do_command2 is still running. The depth keeps
  // that inner call from draining the queue, which waits for the outermost command to return.
  ++depth_;
  char* result = library_.do_command2(control_, command.c_str());
  --depth_;
  Print("result", result ? result : "");
  library_.free_text(result);
  // A start-up command asked for by "run" runs after the command that fired it returned.
  while (depth_ == 0 && !queued_.empty() && !closing_) {
    std::string next = queued_.front();
    queued_.pop_front();
    RunCommand(next);
  }
}

void PageHost::RunLine(const std::string& raw) {
  // Trimming also drops the carriage return that getline leaves on lines ending in CR LF.
  std::string line = Trimmed(raw);
  if (line.empty() || line[0] == '#' || closing_) return;
  if (line[0] == '@') {
    size_t blank = line.find(' ');
    // "@answer ok a.xls" has its first blank at 7, so the action is "answer" and the argument "ok
    // a.xls"; without a blank the argument is empty.
    RunAction(line.substr(1, blank == std::string::npos ? std::string::npos : blank - 1),
              blank == std::string::npos ? std::string() : Trimmed(line.substr(blank + 1)));
    return;
  }
  RunCommand(line);
}

void PageHost::RunAction(const std::string& action, const std::string& argument) {
  if (action == "skins") {
    library_.set_skins(control_, argument.c_str());
    Print("skins", argument);
  } else if (action == "showCoolbar") {
    library_.set_show_coolbar(control_, argument == "true");
    Print("showCoolbar", TrueFalse(library_.get_show_coolbar(control_)));
  } else if (action == "canClose") {
    Print("canClose", TrueFalse(library_.can_close(control_)));
  } else if (action == "needSubmit") {
    Print("needSubmit", TrueFalse(library_.need_submit(control_)));
  } else if (action == "answer") {
    // A file dialog's choice follows the button word: several files are separated by "|".
    const size_t blank = argument.find(' ');
    Answer answer;
    answer.button = AnswerCode(argument.substr(0, blank));
    if (blank != std::string::npos) answer.text = Trimmed(argument.substr(blank + 1));
    // "ok a.xls|b.xls" is queued as button 1 with the two names separated by a line feed.
    for (char& c : answer.text)
      if (c == '|') c = '\n';
    answers_.push_back(answer);
  } else if (action == "location") {
    location_ = argument;
    hasBrowser_ = true;
  } else if (action == "jsresult") {
    size_t blank = argument.find(' ');
    // A later value for the same command replaces the earlier one. Entries are not used up by a
    // call, unlike the queued box answers.
    jsResults_[argument.substr(0, blank)] = blank == std::string::npos ? std::string() : argument.substr(blank + 1);
  } else if (action == "picture") {
    // Pending messages are handled first, so the picture includes what they change.
    library_.process_messages();
    Print("picture", library_.save_picture(control_, argument.c_str()) == 0 ? argument : "failed " + argument);
  } else if (action == "messages") {
    library_.process_messages();
  } else {
    Print("unknown action", action);
  }
}

void PageHost::OnPageCommand(void* context, const char* cmd, const char* param) {
  auto* self = static_cast<PageHost*>(context);
  self->Print("event", std::string(cmd) + " " + param);
  // The command is only queued here because the control is still inside the call that fired "run".
  // Clearing it makes this a one-time answer: later "run" events queue nothing until
  // SetStartCommand is called again.
  if (std::strcmp(cmd, "run") == 0 && !self->startCommand_.empty()) {
    self->queued_.push_back(self->startCommand_);
    self->startCommand_.clear();
  }
}

char* PageHost::OnScriptCall(void* context, const char* object, const char* cmd, const char* param) {
  auto* self = static_cast<PageHost*>(context);
  self->Print("page", std::string(object) + " " + cmd + " " + param);
  if (std::strcmp(cmd, "clickclosebtn") == 0 || std::strcmp(cmd, "close") == 0) {
    self->CloseWhenAllowed();
    return nullptr;
  }
  // The page answers a script call by storing its value with setjsresult during the call.
  auto answer = self->jsResults_.find(cmd);
  if (answer != self->jsResults_.end())
    self->RunCommand("setjsresult jsObj=" + ParamValue(object) + ";cmd=" + ParamValue(cmd) +
                     ";param=" + ParamValue(param) + ";value=" + ParamValue(answer->second));
  return nullptr;
}

char* PageHost::OnLocation(void* context) {
  auto* self = static_cast<PageHost*>(context);
  // Until an "@location" action has run there is no browser, and the control gets null instead of
  // an address.
  return self->hasBrowser_ ? self->Copy(self->location_) : nullptr;
}

int PageHost::OnBrowserBar(void* context, const char* bar, int set) {
  auto* self = static_cast<PageHost*>(context);
  if (!self->hasBrowser_) return -1;
  bool* flag = std::strcmp(bar, "toolbar") == 0   ? &self->toolbar_
               : std::strcmp(bar, "menubar") == 0 ? &self->menubar_
                                                   : &self->statusbar_;
  // A negative set only reads the flag, 0 hides the bar and a positive value shows it. The state
  // after the change is returned.
  if (set >= 0) *flag = set != 0;
  return *flag ? 1 : 0;
}

int PageHost::OnClosePage(void* context) {
  auto* self = static_cast<PageHost*>(context);
  self->Print("close", "page");
  self->closing_ = true;
  self->library_.quit(0);
  return 1;
}

void PageHost::CloseWhenAllowed() {
  // Testing closing_ first means a repeated close request does not ask the person again.
  if (closing_ || !control_ || !library_.can_close(control_)) return;
  Print("close", "window");
  closing_ = true;
  library_.quit(0);
}

int PageHost::OnAsk(void* context, const char* kind, const char* text, const char* caption, unsigned) {
  auto* self = static_cast<PageHost*>(context);
  int answer = 0;
  // The previous box's choice is dropped even when no answer is queued, so OnAskText cannot hand
  // an old file name to a new box.
  self->chosen_.clear();
  if (!self->answers_.empty()) {
    answer = self->answers_.front().button;
    self->chosen_ = self->answers_.front().text;
    self->answers_.pop_front();
  }
  self->Print("box", std::string(kind) + " [" + caption + "] " + text + (answer ? " -> " + std::to_string(answer) : ""));
  return answer;
}

char* PageHost::OnAskText(void* context, const char* kind, const char*) {
  auto* self = static_cast<PageHost*>(context);
  // OnAsk stores the choice that is read here, so that box must have been answered first; an
  // answer without text gives null.
  if (self->chosen_.empty()) return nullptr;
  self->Print("choice", std::string(kind) + " " + self->chosen_);
  return self->Copy(self->chosen_);
}

}  // namespace tallyweir
