#pragma once
// TScreen: the override cursor every toolkit window shows over its client area while set.
namespace tw::ui {

class TScreen {
 public:
  int Cursor() const { return cursor_; }
  // A system cursor identifier, or 0 to let each window show its own cursor again.
  void SetCursor(int cursor);

 private:
  int cursor_ = 0;
};

// The one instance, made at start-up and living for the whole program.
TScreen& Screen();

}  // namespace tw::ui
