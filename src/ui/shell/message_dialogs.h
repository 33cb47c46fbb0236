#pragma once

#include <QString>

#include <string>

class QWidget;

namespace ui {

// A message text as shown: every ";" becomes a line break.
QString messageText(const std::string &windows1252);

// `alert`: warning icon, title "Attention", one OK button.
void showAlert(QWidget *parent, const std::string &text);
// `yesno`: question icon, title "Yes or No"; Enter presses Yes only when `defaultYes`.
bool askYesNo(QWidget *parent, const std::string &text, bool defaultYes);

// The window dialogs belong to: the innermost open screen, else the active window.
QWidget *dialogParent();

} // namespace ui
