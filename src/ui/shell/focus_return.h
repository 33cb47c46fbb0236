#pragma once

#include <QPointer>
#include <QWidget>

namespace ui {

// Gives the keyboard back to the window and the control the user was in when a notice, a message
// or a dialog closes: a window manager may otherwise leave it with the window that just went away.
class FocusReturn {
public:
  // `fallback` is the window to return to when no window of the program is active yet.
  explicit FocusReturn(QWidget *fallback = nullptr);
  ~FocusReturn();
  FocusReturn(const FocusReturn &) = delete;
  FocusReturn &operator=(const FocusReturn &) = delete;

private:
  QPointer<QWidget> window_;
  QPointer<QWidget> focus_;
};

} // namespace ui
