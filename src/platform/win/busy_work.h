#pragma once
// Work the program does on the window thread that the person did not start by the input
// waiting behind it (a command of the page, or of a menu): what the person clicks and types
// meanwhile is for the windows as they are once the work is done. From the first time the work
// lets the queue run, the thread's windows that take the keyboard are disabled, so that the
// desktop holds each click and key for the window it was made in; when the work ends they are
// enabled again, with the focus where it was. Work that never runs the queue reads no input and
// touches no window. Only the thread that shows windows on a desktop does any of this.
#include "platform/win/types.h"

namespace win {

// The work runs from construction to destruction; nested works are one.
class BusyWork {
 public:
  BusyWork();
  ~BusyWork();
  BusyWork(const BusyWork&) = delete;
  BusyWork& operator=(const BusyWork&) = delete;
};

// A question the work asks (a box, a dialog) while this lives: the work's windows are enabled
// before it shows, as they are without the work, so that the question takes only what is typed
// while it shows and the input held before it waits for its own window. The work disables them
// again when the queue runs after the question.
class BusyWorkQuestion {
 public:
  BusyWorkQuestion();
  ~BusyWorkQuestion();
  BusyWorkQuestion(const BusyWorkQuestion&) = delete;
  BusyWorkQuestion& operator=(const BusyWorkQuestion&) = delete;
};

namespace detail {
// The queue is about to run: work running now disables the windows that take the keyboard
// (those shown since it last did too).
void QueueRunsDuringWork();
}  // namespace detail

}  // namespace win
