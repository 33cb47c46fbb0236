#include "ui/shell/edit_commands.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace ui {

namespace {

template <class F>
void onFocus(F act) {
  QWidget *w = QApplication::focusWidget();
  if (!w) return;
  if (auto *combo = qobject_cast<QComboBox *>(w)) w = combo->lineEdit();
  if (auto *spin = qobject_cast<QAbstractSpinBox *>(w)) w = spin->findChild<QLineEdit *>();
  if (!w) return;
  if (auto *e = qobject_cast<QLineEdit *>(w)) act(e);
  else if (auto *t = qobject_cast<QTextEdit *>(w)) act(t);
  else if (auto *p = qobject_cast<QPlainTextEdit *>(w)) act(p);
}

} // namespace

void copyFromFocus() {
  onFocus([](auto *field) { field->copy(); });
}

void pasteIntoFocus() {
  onFocus([](auto *field) { field->paste(); });
}

} // namespace ui
