/*
 * Gathers typed characters into a search text for the list windows and sorts out the keys and
 * clicks they react to.
 */
#include "ui/shell/list_keys.h"

#include "ui/shell/qt_text.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace ui {

std::string TypeAhead::add(const QString &characters) {
  // The pause is counted from the previous key, not from the first one, so a long text can be
  // typed steadily.
  if (!since_.isValid() || since_.elapsed() > intervalMs_) typed_.clear();
  since_.restart();
  typed_ += upperCase_ ? characters.toUpper() : characters;
  try {
    return fromQt(typed_);
  } catch (const std::exception &) {
    typed_.chop(characters.size());
    return {};
  }
}

bool isEnter(const QKeyEvent *key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

// Enter, Tab and Escape may carry text too, but as control characters, which isPrint() refuses.
bool isTyping(const QKeyEvent *key) {
  const QString t = key->text();
  return !t.isEmpty() && t.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

bool isRightClick(const QEvent *event) {
  return event->type() == QEvent::MouseButtonPress &&
         static_cast<const QMouseEvent *>(event)->button() == Qt::RightButton;
}

} // namespace ui
