/*
 * Puts a written agreement plant's entries on screen and keeps the boxes and the screen model in
 * step. Each edit goes to the model through typed, which shows the model's form of it in the box.
 * Moving the cursor out of an editable box queues left, which runs the model's rule and sends the
 * cursor back if it fails. Buttons go through pressed, and the dialog closes once the model
 * reports itself closed. box and button fill widgets_ and controls_, the two-way map that the
 * event filter, refresh and focusModel depend on.
 */
#include "ui/worksheet/cust_dialog.h"

#include "tables/code_page.h"

#include "ui/shell/app_context.h"
#include "ui/shell/message_dialogs.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/qt_ui.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

using Screen = core::worksheet::CustScreen;
using C = Screen::Control;

namespace {

// Losing the focus to another window (a message, a pick list) is not leaving a box.
bool userMovedFocus(const QEvent *event) {
  // The cast holds because eventFilter calls this for FocusIn and FocusOut alone, and both carry a
  // QFocusEvent.
  const auto reason = static_cast<const QFocusEvent *>(event)->reason();
  return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// The buddy must exist already, so callers make the box first and its label second. Plain text
// keeps markup characters in a caption from being read as formatting.
QLabel *label(const std::string &caption, QWidget *buddy, QWidget *parent) {
  auto *l = new QLabel(QString::fromLatin1(caption), parent);
  l->setTextFormat(Qt::PlainText);
  l->setBuddy(buddy);
  return l;
}

} // namespace

CustDialog::CustDialog(Screen &screen, core::Ui &ui, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), screen_(screen), ui_(ui) {
  setObjectName(QStringLiteral("AP_CUST"));
  setWindowTitle(QString::fromLatin1(Screen::kCaption));
  setModal(true);

  // Created in screen order, which is the order of the Tab key.
  auto *names = new QGridLayout;
  int row = 0;
  for (C c : {C::txtName, C::txtCommon}) {
    QLineEdit *b = box(c);
    names->addWidget(label(Screen::caption(c), b, this), row, 0);
    names->addWidget(b, row++, 1, 1, 3);
  }
  QLineEdit *ccode = box(C::txtCcode);
  names->addWidget(label(Screen::caption(C::txtCcode), ccode, this), row, 0);
  names->addWidget(ccode, row, 1);
  QLineEdit *plantType = box(C::txtPlant_type);
  // The plant type stands beside the code without a label of its own, so the row number moves on
  // here, after both are placed.
  names->addWidget(plantType, row++, 2, 1, 2);
  QLineEdit *store = box(C::txtStore_code);
  names->addWidget(label(Screen::caption(C::txtStore_code), store, this), row, 0);
  names->addWidget(store, row++, 1);
  names->setColumnStretch(3, 1);

  auto *container = new QGroupBox(QStringLiteral("Container Hardiness Zones"), this);
  container->setObjectName(QStringLiteral("grpContainer"));
  auto *cg = new QGridLayout(container);
  for (C c : {C::txtCont_req, C::txtCont_nreq}) {
    QLineEdit *b = box(c);
    // Replaces the name that box gave: the caption alone does not tell a screen reader which group
    // of zones the box belongs to.
    b->setAccessibleName(QStringLiteral("Container Hardiness Zones ") + QString::fromLatin1(Screen::caption(c)));
    const int col = c == C::txtCont_req ? 0 : 1;
    cg->addWidget(label(Screen::caption(c), b, container), 0, col);
    // box makes the edit a child of the dialog; adding it to the group's layout hands it over to
    // the group box.
    cg->addWidget(b, 1, col);
  }
  auto *field = new QGroupBox(QStringLiteral("Field Hardiness Zones"), this);
  field->setObjectName(QStringLiteral("grpField"));
  auto *fg = new QVBoxLayout(field);
  QLineEdit *grnd = box(C::txtGrnd_req);
  grnd->setAccessibleName(QStringLiteral("Field Hardiness Zones ") + QString::fromLatin1(Screen::caption(C::txtGrnd_req)));
  fg->addWidget(label(Screen::caption(C::txtGrnd_req), grnd, field));
  fg->addWidget(grnd);
  auto *zones = new QHBoxLayout;
  zones->addWidget(container);
  zones->addWidget(field);

  auto *county = new QHBoxLayout;
  QLineEdit *curzone = box(C::txtCurzone);
  county->addWidget(label(Screen::caption(C::txtCurzone), curzone, this));
  county->addWidget(curzone);
  county->addStretch();

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(button(C::cmdOK));
  buttons->addWidget(button(C::cmdHelp));

  auto *outer = new QVBoxLayout(this);
  outer->addLayout(names);
  outer->addLayout(zones);
  outer->addLayout(county);
  outer->addLayout(buttons);
  // Needs all the boxes in place, since it walks widgets_ to fill them from the model.
  refresh();
  widgets_[C::txtName]->setFocus(Qt::OtherFocusReason);
}

// The child widgets are deleted by the base class, after controls_ is gone. Taking the filter off
// first keeps the events of that teardown away from this object.
CustDialog::~CustDialog() {
  for (auto &[object, control] : controls_) object->removeEventFilter(this);
}

// Makes the box of one control and enters it in both maps. The model's width, in characters,
// limits what can be typed and also sizes the box.
QLineEdit *CustDialog::box(C c) {
  auto *b = new QLineEdit(this);
  b->setObjectName(QString::fromLatin1(Screen::controlName(c)));
  b->setStatusTip(toQt(screen_.hint(c)));
  b->setAccessibleName(QString::fromLatin1(Screen::caption(c)));
  const int chars = b->fontMetrics().horizontalAdvance(QLatin1Char('N'));
  const int width = int(screen_.width(c));
  b->setMaxLength(width);
  // The entry counts for at most 40 characters here, plus two to spare: a width of 60 still
  // accepts 60 characters but asks for room for 42.
  b->setMinimumWidth(chars * (std::min(width, 40) + 2));
  // Short codes do not stretch with the layout: a width of 3 stays between 5 and 7 characters
  // wide.
  if (width <= 7) b->setMaximumWidth(chars * (width + 4));
  if (Screen::readOnly(c)) {
    b->setReadOnly(true);
    b->setFocusPolicy(Qt::NoFocus);
    // Shown, never typed in: drawn on the window's colour.
    QPalette palette = b->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    b->setPalette(palette);
  } else {
    // textEdited reports the user's edits and not setText, so the corrections written by typed,
    // left and refresh do not come round again.
    connect(b, &QLineEdit::textEdited, this, [this, c, b](const QString &t) { typed(c, b, t); });
  }
  widgets_[c] = b;
  controls_[b] = c;
  b->installEventFilter(this);
  return b;
}

QPushButton *CustDialog::button(C c) {
  auto *b = new QPushButton(QString::fromLatin1(Screen::caption(c)), this);
  b->setObjectName(QString::fromLatin1(Screen::controlName(c)));
  b->setStatusTip(toQt(screen_.hint(c)));
  b->setAccessibleName(QString::fromLatin1(Screen::caption(c)));
  // Reached by Tab, not taken by a click: a click on OK leaves the box being typed in through the
  // model, which keeps the cursor there when the box's rule fails.
  b->setFocusPolicy(Qt::TabFocus);
  // Lets Enter press the button that has the cursor.
  b->setAutoDefault(true);
  widgets_[c] = b;
  controls_[b] = c;
  // Buttons are watched too, so that the model's enter hears of the cursor reaching them.
  b->installEventFilter(this);
  connect(b, &QPushButton::clicked, this, [this, c] { pressed(c); });
  return b;
}

// Takes one edit to the model, then compares the box with what the model made of it.
void CustDialog::typed(C c, QLineEdit *box, const QString &text) {
  std::string bytes;
  try {
    bytes = fromQt(text);
  } catch (const tables::CodePageError &e) {
    ui_.alert("The character U+" + QString::number(uint(e.character()), 16).toUpper().rightJustified(4, '0').toStdString() +
              " cannot be stored in the client tables.");
    // The model still holds the text from before this edit, so showing it undoes the whole edit, a
    // pasted text included.
    box->setText(toQt(screen_.text(c)));
    return;
  }
  screen_.setText(c, bytes);
  // Codes and zones come back in upper case; the blanks being typed at the end stay in the box.
  QString kept = text;
  while (!kept.isEmpty() && kept.back() == QLatin1Char(' ')) kept.chop(1);
  // The typed text is compared without its end blanks. If "ab " is typed and the model holds "AB",
  // then kept is "ab", the two differ, and the box becomes "AB" with the blank put back after it.
  const QString shown = toQt(screen_.text(c));
  if (shown != kept) {
    // setText sends the cursor to the end, so its place is kept and restored, held within the text
    // in case the model's form is shorter.
    const int at = box->cursorPosition();
    box->setText(shown + text.mid(kept.size()));
    box->setCursorPosition(std::min(at, int(box->text().size())));
  }
}

bool CustDialog::eventFilter(QObject *watched, QEvent *event) {
  auto it = controls_.find(watched);
  if (it == controls_.end()) return QDialog::eventFilter(watched, event);
  const C c = it->second;
  switch (event->type()) {
  case QEvent::FocusIn:
    // The model hears of the cursor's arrival whatever the reason, but the text is selected only
    // when the user moved the focus. The selection is queued because a mouse click places its
    // cursor after this event and would clear it.
    screen_.enter(c);
    if (auto *b = qobject_cast<QLineEdit *>(widgets_[c]); b && userMovedFocus(event))
      QTimer::singleShot(0, b, &QLineEdit::selectAll);
    break;
  case QEvent::FocusOut:
    // The rule runs once the focus has moved, outside Qt's focus change, so that its messages and
    // pick lists open over a settled screen.
    if (Screen::field(c) && !moving_ && userMovedFocus(event)) QTimer::singleShot(0, this, [this, c] { left(c); });
    break;
  case QEvent::KeyPress:
    if (Screen::field(c)) {
      const int key = static_cast<QKeyEvent *>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter must stop here: passed on, it would reach QDialog, which answers it by pressing a
        // button.
        focusNextChild();
        return true;
      }
    }
    break;
  default: break;
  }
  return QDialog::eventFilter(watched, event);
}

// Ends the stay in a box. It runs queued, so the screen may have closed since the focus moved, and
// then there is nothing left to judge.
void CustDialog::left(C c) {
  if (screen_.closed()) return;
  const bool passed = screen_.leave(c);
  // Written directly, because refresh passes over this box if it has the focus again by now.
  static_cast<QLineEdit *>(widgets_[c])->setText(toQt(screen_.text(c)));
  refresh();
  if (!passed) focusModel();
}

void CustDialog::pressed(C c) {
  screen_.press(c);
  if (screen_.closed()) return accept();
  refresh();
  // After an OK that did not close the screen, the cursor goes to the control the model names.
  // After Help it stays where it was.
  if (c == C::cmdOK) focusModel();
}

// The model decides whether Escape ends the screen. accept serves as the way out here too, since
// the caller does not read the dialog's result.
void CustDialog::reject() {
  screen_.escape();
  if (screen_.closed()) accept();
}

void CustDialog::focusModel() {
  QWidget *target = widgets_[screen_.focus()];
  if (target->hasFocus()) return;
  // setFocus sends FocusOut before it returns, so the flag covers exactly this move. Without it
  // the box being left would be queued for its rule once more.
  moving_ = true;
  target->setFocus(Qt::OtherFocusReason);
  moving_ = false;
}

// Copies the model's texts into the boxes. The box with the focus is passed over, so that the
// cursor and the blanks still being typed are not disturbed; buttons drop out at the cast.
void CustDialog::refresh() {
  for (auto &[c, w] : widgets_) {
    auto *b = qobject_cast<QLineEdit *>(w);
    if (!b || b->hasFocus()) continue;
    const QString now = toQt(screen_.text(c));
    if (b->text() != now) b->setText(now);
  }
}

std::int64_t runWrittenAgreementPlant(AppContext &app, core::worksheet::WorkingTables &working, const std::string &zone) {
  core::shell::Globals &g = app.globals();
  auto usdaclass = g.catalog->openReference("usdaclass");
  auto sk = g.catalog->openReference("sk");
  core::worksheet::CustContext context{working, core::worksheet::codeRows(*usdaclass, "usdaclass"),
                                       core::worksheet::codeRows(*sk, "sk"), zone};
  // ap_custi calls back with the screen it works on, and the callback returns once the dialog has
  // closed, so the captured app outlives its use.
  return core::worksheet::ap_custi(std::move(context), app.ui, [&app](Screen &screen) {
    // A dialog over the worksheet: the menu's Export waits until it has closed.
    core::shell::ScreenStack::Scope registered(app.shell.screens(), {"AP_CUST", {}, {}});
    // Declared after the registration, so the dialog is destroyed first and the screen is still
    // registered until then.
    CustDialog dialog(screen, app.ui, dialogParent());
    dialog.exec();
  });
}

} // namespace ui
