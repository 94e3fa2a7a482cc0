/*
 * Puts a question to whoever can answer it: the installed provider first, else the calling
 * thread's back end. A zero answer, or nobody to ask, gives the question's default. MessageBox
 * builds a question from its flags and sends it down that path. The provider is one for the whole
 * process, guarded by a mutex.
 */
#include "platform/win/answers.h"

#include <mutex>
#include <utility>

#include "platform/win/back_end.h"
#include "platform/win/busy_work.h"
#include "platform/win/constants.h"

namespace win {
namespace {

std::mutex& ProviderMutex() {
  static std::mutex m;
  return m;
}
AnswerProvider& Provider() {
  static AnswerProvider p;
  return p;
}

// The caption of a box given none: its kind, by its icon (a box of several buttons without one
// asks).
const char* KindCaption(UINT flags) {
  switch (flags & 0xF0) {
    case MB_ICONERROR: return "错误";
    case MB_ICONWARNING: return "警告";
    case MB_ICONQUESTION: return "请确定";
    case MB_ICONINFORMATION: return "信息";
    default: return (flags & 0xF) == MB_OK ? "信息" : "请确定";
  }
}

}  // namespace

AnswerProvider SetAnswerProvider(AnswerProvider provider) {
  std::lock_guard lock(ProviderMutex());
  return std::exchange(Provider(), std::move(provider));
}

int Ask(Question& question) {
  // Lives until Ask returns, so busy work gives its windows back before the question shows.
  BusyWorkQuestion shows;
  AnswerProvider provider;
  {
    // The provider is copied and then called outside the lock, so it may itself ask or install
    // another without deadlock.
    std::lock_guard lock(ProviderMutex());
    provider = Provider();
  }
  int answer = 0;
  if (provider)
    answer = provider(question);
  else if (detail::BackEnd* backEnd = detail::ActiveBackEnd())
    answer = backEnd->Ask(question);  // on the desktop the question gets a real window
  return answer ? answer : question.defaultAnswer;
}

void MessageBoxButtons(UINT flags, int buttons[3]) {
  buttons[0] = IDOK;
  buttons[1] = buttons[2] = 0;
  switch (flags & 0xF) {
    case MB_OKCANCEL: buttons[0] = IDOK; buttons[1] = IDCANCEL; break;
    case MB_ABORTRETRYIGNORE: buttons[0] = IDABORT; buttons[1] = IDRETRY; buttons[2] = IDIGNORE; break;
    case MB_YESNOCANCEL: buttons[0] = IDYES; buttons[1] = IDNO; buttons[2] = IDCANCEL; break;
    case MB_YESNO: buttons[0] = IDYES; buttons[1] = IDNO; break;
    case MB_RETRYCANCEL: buttons[0] = IDRETRY; buttons[1] = IDCANCEL; break;
    default: break;
  }
}

int DefaultMessageBoxAnswer(UINT flags) {
  int buttons[3];
  MessageBoxButtons(flags, buttons);
  int which = (flags & MB_DEFBUTTON3) ? 2 : (flags & MB_DEFBUTTON2) ? 1 : 0;
  // With MB_YESNO and MB_DEFBUTTON3 the third slot is 0, so the answer falls back to IDYES.
  return buttons[which] ? buttons[which] : buttons[0];
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT flags) {
  Question q;
  q.kind = "MessageBox";
  q.owner = owner;
  q.text = text ? text : "";
  // An empty caption counts as none, as null does.
  q.caption = caption && *caption ? caption : KindCaption(flags);
  q.flags = flags;
  q.defaultAnswer = DefaultMessageBoxAnswer(flags);
  return Ask(q);
}

}  // namespace win
