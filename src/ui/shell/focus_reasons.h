#pragma once

#include <QFocusEvent>

// How the views read a focus change: a menu, the menu bar or a popup takes the focus only for a
// moment, and another window takes it while the user is away; neither is the user moving on.
namespace ui {

inline bool menuTookFocus(const QEvent *event) {
  const auto reason = static_cast<const QFocusEvent *>(event)->reason();
  return reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason;
}

// A FocusOut that runs the control's leaving rules.
inline bool userLeftControl(const QEvent *event) {
  return !menuTookFocus(event) && static_cast<const QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason;
}

// A FocusIn that enters the control: coming back from another window counts (its hint returns),
// coming back from a menu does not.
inline bool userEnteredControl(const QEvent *event) { return !menuTookFocus(event); }

} // namespace ui
