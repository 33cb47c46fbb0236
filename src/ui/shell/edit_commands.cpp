/*
 * Performs the menu's Copy and Paste on the text field that has the focus, and keeps a line edit's
 * selection across a visit to the menu. An event filter on the application notes the field's text,
 * selection and cursor when the menu takes the focus, and puts them back when the focus returns.
 */
#include "ui/shell/edit_commands.h"

#include "ui/shell/focus_reasons.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace ui {

namespace {

// `act` is a generic callable because the three field classes share no base class with copy() and
// paste(). Other widgets are ignored.
template <class F>
void onFocus(F act) {
  QWidget *w = QApplication::focusWidget();
  if (!w) return;
  // Combo and spin boxes hold their text in an inner line edit. A combo that cannot be edited has
  // none, and the command then does nothing.
  if (auto *combo = qobject_cast<QComboBox *>(w)) w = combo->lineEdit();
  if (auto *spin = qobject_cast<QAbstractSpinBox *>(w)) w = spin->findChild<QLineEdit *>();
  if (!w) return;
  if (auto *e = qobject_cast<QLineEdit *>(w)) act(e);
  else if (auto *t = qobject_cast<QTextEdit *>(w)) act(t);
  else if (auto *p = qobject_cast<QPlainTextEdit *>(w)) act(p);
}

// The menu bar takes the focus from a line edit the way another control would, and the line edit
// drops its selection; it is put back when the focus returns from the menu with the text unchanged.
class SelectionKeeper : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    const auto type = event->type();
    if ((type != QEvent::FocusOut && type != QEvent::FocusIn) || !menuTookFocus(event)) return false;
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (!field) return false;
    if (type == QEvent::FocusOut) {
      kept_ = {field, field->text(), field->selectionStart(), int(field->selectedText().size()), field->cursorPosition()};
    } else if (kept_.field == field) {
      // If the text changed meanwhile, the old positions may no longer fit and nothing is
      // restored; the record is cleared either way.
      if (field->text() == kept_.text &&
          (field->selectionStart() != kept_.start || int(field->selectedText().size()) != kept_.length)) {
        // A cursor at the start means the text was selected backwards. Start 2, length 3, cursor 2
        // becomes setSelection(5, -3): the same characters, with the cursor again at 2.
        if (kept_.length > 0 && kept_.cursor == kept_.start) field->setSelection(kept_.start + kept_.length, -kept_.length);
        else if (kept_.length > 0) field->setSelection(kept_.start, kept_.length);
        else field->setCursorPosition(kept_.cursor);
      }
      kept_ = {};
    }
    return false;
  }

private:
  struct Kept {
    // Turns null if the field is deleted while the menu is open, so a stale record matches no
    // later field.
    QPointer<QLineEdit> field;
    QString text;
    int start = -1, length = 0, cursor = 0;
  } kept_;
};

} // namespace

void keepSelectionsAcrossMenus() {
  static QPointer<SelectionKeeper> keeper;
  if (keeper || !qApp) return;
  keeper = new SelectionKeeper(qApp);
  qApp->installEventFilter(keeper);
}

void copyFromFocus() {
  onFocus([](auto *field) { field->copy(); });
}

void pasteIntoFocus() {
  onFocus([](auto *field) { field->paste(); });
}

} // namespace ui
