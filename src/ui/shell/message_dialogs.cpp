/*
 * Shows modal messages and questions. The FocusReturn is declared before the box, so the box is
 * destroyed first and the keyboard is handed back after it.
 */
#include "ui/shell/message_dialogs.h"

#include "ui/shell/focus_return.h"
#include "ui/shell/qt_text.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

QString messageText(const std::string &windows1252) { return toQt(windows1252).replace(';', '\n'); }

void showAlert(QWidget *parent, const std::string &text) {
  FocusReturn back(parent);
  QMessageBox box(QMessageBox::Warning, "Attention", messageText(text), QMessageBox::Ok, parent);
  box.setObjectName("alert");
  box.exec();
}

bool askYesNo(QWidget *parent, const std::string &text, bool defaultYes) {
  FocusReturn back(parent);
  QMessageBox box(QMessageBox::Question, "Yes or No", messageText(text), QMessageBox::Yes | QMessageBox::No, parent);
  box.setObjectName("yesno");
  box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
  // Escape answers No whatever the default button is, so dismissing the question cannot confirm
  // it.
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

QWidget *dialogParent() {
  if (QWidget *modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

} // namespace ui
