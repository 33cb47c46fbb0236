#include "ui/shell/accessible_names.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTimer>

#include <map>

namespace ui {
namespace {

// "Protection Required . . . " reads "Protection Required"; "&Select the state:" reads "Select the state".
QString spoken(QString caption) {
  // Drops an ampersand not followed by another, so "Salt && Pepper" keeps one and reads "Salt &
  // Pepper".
  caption.remove(QRegularExpression("&(?!&)"));
  caption.remove(QRegularExpression("[\\s.:]+$"));
  return caption.simplified();
}

bool isControl(const QWidget *w) {
  return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
         qobject_cast<const QAbstractItemView *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
         qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w) ||
         qobject_cast<const QAbstractButton *>(w);
}

QLabel *labelOf(QLayoutItem *item) { return item ? qobject_cast<QLabel *>(item->widget()) : nullptr; }

// The caption of each control the layouts place: the label to its left in a row or grid, the label
// above it in a column, the label of its row in a form.
void captionsIn(QLayout *layout, std::map<QWidget *, QLabel *> &out) {
  if (!layout) return;
  if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
    for (int i = 0; i < grid->count(); ++i) {
      int row, column, rows, columns;
      grid->getItemPosition(i, &row, &column, &rows, &columns);
      // A control in column 2 looks only at column 1 of its own row; one in column 0 has nothing
      // to its left and gets no caption here.
      if (QWidget *w = grid->itemAt(i)->widget(); w && column > 0)
        if (QLabel *l = labelOf(grid->itemAtPosition(row, column - 1))) out.emplace(w, l);
    }
  } else if (auto *form = qobject_cast<QFormLayout *>(layout)) {
    for (int row = 0; row < form->rowCount(); ++row)
      if (QWidget *w = form->itemAt(row, QFormLayout::FieldRole) ? form->itemAt(row, QFormLayout::FieldRole)->widget() : nullptr)
        if (QLabel *l = labelOf(form->itemAt(row, QFormLayout::LabelRole))) out.emplace(w, l);
  } else {
    // The label directly before the current item, if there is one. A spacer between the two does
    // not separate them, but another widget or a nested layout does: in label, edit, edit only the
    // first edit gets the caption.
    QLabel *before = nullptr;
    for (int i = 0; i < layout->count(); ++i) {
      QLayoutItem *item = layout->itemAt(i);
      if (QWidget *w = item->widget(); w && before && !qobject_cast<QLabel *>(w)) out.emplace(w, before);
      if (item->widget()) before = labelOf(item);
      else if (!item->spacerItem()) before = nullptr;
    }
  }
  // Descends into nested layouts and into the layouts of placed widgets, so controls inside panels
  // and group boxes are found too.
  for (int i = 0; i < layout->count(); ++i) {
    captionsIn(layout->itemAt(i)->layout(), out);
    if (QWidget *w = layout->itemAt(i)->widget()) captionsIn(w->layout(), out);
  }
}

// Tries the sources from the most explicit to the weakest: a label's buddy, the button's own text,
// captions and group titles going outwards, and last the status tip. A source whose spoken text is
// empty is passed over. The result may still be empty.
QString nameFor(QWidget *w, const std::map<QWidget *, QLabel *> &captions) {
  for (QLabel *l : w->window()->findChildren<QLabel *>())
    if (l->buddy() == w && !spoken(l->text()).isEmpty()) return spoken(l->text());
  if (auto *b = qobject_cast<QAbstractButton *>(w); b && !spoken(b->text()).isEmpty()) return spoken(b->text());
  // A control inside a composite one (the line edit of a combo box) is named after it.
  for (QWidget *at = w; at && !at->isWindow(); at = at->parentWidget()) {
    // At each level the caption comes before the title of the enclosing group box, and the nearest
    // level wins.
    if (auto it = captions.find(at); it != captions.end() && !spoken(it->second->text()).isEmpty())
      return spoken(it->second->text());
    if (auto *group = qobject_cast<QGroupBox *>(at->parentWidget()); group && !spoken(group->title()).isEmpty())
      return spoken(group->title());
  }
  return spoken(w->statusTip());
}

// A button with a caption is known by it, as the caption changes ("Set Filter", "Clear Filter"):
// Qt reads it out when no name is set.
bool namedByItsText(const QWidget *w) {
  const auto *b = qobject_cast<const QAbstractButton *>(w);
  return b && !spoken(b->text()).isEmpty();
}

// The description follows the hint, which some screens change as they go (the price's limit).
void describe(QWidget *w) {
  if (!w->property("namedForAccessibility").toBool()) return;
  if (w->accessibleDescription() != w->statusTip()) w->setAccessibleDescription(w->statusTip());
}

class Namer : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (!watched->isWidgetType()) return false;
    auto *w = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::Show:
      if (w->isWindow()) nameControls(w);
      break;
    case QEvent::FocusIn: describe(w); break;
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
      // What the key or the click changed, the control that has the focus afterwards says.
      QTimer::singleShot(0, this, [] {
        if (QWidget *f = QApplication::focusWidget()) describe(f);
      });
      break;
    default: break;
    }
    return false;
  }
};

} // namespace

void nameControls(QWidget *window) {
  std::map<QWidget *, QLabel *> captions;
  captionsIn(window->layout(), captions);
  for (QWidget *w : window->findChildren<QWidget *>()) {
    if (!isControl(w) || w->window() != window) continue;
    // Set here before: kept up to date; set by the view: left alone.
    const bool ours = w->property("namedForAccessibility").toBool();
    if (ours || w->accessibleName().isEmpty()) {
      w->setAccessibleName(namedByItsText(w) ? QString() : nameFor(w, captions));
      w->setProperty("namedForAccessibility", true);
    }
    if (ours || w->accessibleDescription().isEmpty()) w->setAccessibleDescription(w->statusTip());
  }
}

void nameControlsOfEveryWindow() {
  // Installed once however often this is called. The application owns the filter, and the QPointer
  // clears itself when the application goes.
  static QPointer<Namer> namer;
  if (namer || !qApp) return;
  namer = new Namer(qApp);
  qApp->installEventFilter(namer);
}

} // namespace ui
