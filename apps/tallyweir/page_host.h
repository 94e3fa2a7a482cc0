#pragma once
// The page that this program plays: it creates the control, answers its callbacks, runs command
// texts and host actions, and prints what it hears, one line each (texts are UTF-8; line breaks
// inside a text are written as \r and \n). Its own texts are ASCII on purpose: the whole build
// compiles literals to GBK.
#include <cstdio>
#include <deque>
#include <map>
#include <string>

#include "vostrel_library.h"

namespace tallyweir {

class PageHost {
 public:
  PageHost(VostrelLibrary& library, std::FILE* out);
  ~PageHost();

  // Creates the control with the callbacks installed.
  bool Create();
  // Runs one line of a command file: a command text, a "#" comment, or an "@" host action.
  void RunLine(const std::string& line);
  // Runs a command text and prints it and its result; start-up commands queued by "run" follow.
  void RunCommand(const std::string& command);
  // The first "run" the control fires is answered with this command.
  void SetStartCommand(const std::string& command) { startCommand_ = command; }
  // Whether the host answers the control's boxes (and prints them); else they show as windows.
  void SetAnswersBoxes(bool answers) { answersBoxes_ = answers; }
  // True once the control asked to close the page.
  bool Closing() const { return closing_; }
  vostrel_control* Control() const { return control_; }
  void Print(const std::string& kind, const std::string& text);

 private:
  static void OnPageCommand(void* context, const char* cmd, const char* param);
  static char* OnScriptCall(void* context, const char* object, const char* cmd, const char* param);
  static char* OnLocation(void* context);
  static int OnBrowserBar(void* context, const char* bar, int set);
  static int OnClosePage(void* context);
  static int OnAsk(void* context, const char* kind, const char* text, const char* caption, unsigned flags);
  static char* OnAskText(void* context, const char* kind, const char* proposed);
  void RunAction(const std::string& action, const std::string& argument);
  // The page closes the window when the person asks it to (the report area's close button, the
  // skin's exit command): the control may still ask about changes not yet submitted.
  void CloseWhenAllowed();
  char* Copy(const std::string& text) const;

  VostrelLibrary& library_;
  std::FILE* out_;
  vostrel_control* control_ = nullptr;
  std::string startCommand_;
  std::deque<std::string> queued_;
  // "@answer WORD [TEXT]": the button of the next box, and the choice of a file dialog.
  struct Answer {
    int button = 0;
    std::string text;
  };
  std::deque<Answer> answers_;
  std::string chosen_;  // the text of the box answered last
  std::string location_;
  // "@jsresult CMD VALUE": the page's handler of CMD stores VALUE with setjsresult.
  std::map<std::string, std::string> jsResults_;
  bool hasBrowser_ = false;
  bool toolbar_ = true, menubar_ = true, statusbar_ = true;
  bool closing_ = false;
  bool answersBoxes_ = true;
  int depth_ = 0;
};

}  // namespace tallyweir
