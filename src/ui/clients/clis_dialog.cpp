/*
 * Draws the client and claim screen and carries the user's actions to a screen model that decides
 * what is visible, enabled and stored. Typing goes through `typed`, buttons through `pressed` and
 * focus changes through `eventFilter`; in nearly every case `refresh` then copies the model's
 * state back to the widgets. `widgets_` and `controls_` translate between the model's controls and
 * the Qt objects. Work that would disturb a focus change or a redraw under way, such as moving the
 * focus or opening the browse list, is put off to the event loop.
 */
#include "ui/clients/clis_dialog.h"

#include "tables/code_page.h"
#include "ui/clients/browse_window.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/focus_reasons.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace ui {

using core::clients::Control;
using core::clients::controlName;

namespace {

QLabel *caption(const char *text, QWidget *parent) {
  auto *l = new QLabel(QString::fromLatin1(text), parent);
  l->setTextFormat(Qt::PlainText);
  return l;
}

// Boxes whose text the model holds in a fixed layout (the dates' "  /  /    ").
bool masked(Control c) { return c == Control::txtCdate_loss || c == Control::txtCdate_work; }

// The distinct characters of `text` that Windows-1252, the tables' code page, cannot hold.
QString unstorable(QString text) {
  // Each failed conversion names one character, which is then removed everywhere before the next
  // try, so each is reported once and the loop ends. For "aλbλ" the first round finds λ, and the
  // second converts "ab" and returns "λ".
  QString found;
  for (;;) {
    try {
      fromQt(text);
      return found;
    } catch (const tables::CodePageError &e) {
      const char32_t cp = e.character() ? e.character() : U'\uFFFD';
      const QString one = QString::fromUcs4(&cp, 1);
      found += one;
      if (!e.character()) return found; // not even valid text: nothing more can be told
      text.remove(one);
    }
  }
}

// The refusal names each character as it looks and by its code, which is why it is shown here and
// not through the program's message texts (those are Windows-1252, which cannot hold it).
void refuseCharacters(QWidget *parent, const QString &characters) {
  QStringList named;
  // Whole code points are walked, so a character that takes two UTF-16 units is named once. For λ
  // the code 3BB is padded to four digits and shown as U+03BB.
  for (char32_t cp : characters.toUcs4())
    named << QStringLiteral("\"%1\" (U+%2)")
                 .arg(QString::fromUcs4(&cp, 1), QString::number(uint(cp), 16).toUpper().rightJustified(4, '0'));
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Attention"),
                  (named.size() == 1 ? QStringLiteral("The character ") : QStringLiteral("The characters ")) +
                      named.join(QStringLiteral(", ")) + QStringLiteral(" cannot be stored in the client tables."),
                  QMessageBox::Ok, parent);
  box.setObjectName("alert");
  box.exec();
}

// Refuses, rather than cuts, what does not fit an entry box: characters the tables cannot hold,
// text longer than the box's field, and what its pattern (if any) does not admit. A refused edit
// leaves the box's text and cursor as they were. Characters and pasted text are refused with a
// word (after the edit, whichever way it came: key, paste or menu); a key typed at the limit only
// stops there.
class FittingValidator : public QValidator {
public:
  FittingValidator(QLineEdit *box, int maxLength, const char *pattern, std::function<void(const std::string &)> alert)
      : QValidator(box), box_(box), max_(maxLength), alert_(std::move(alert)),
        pattern_(pattern ? new QRegularExpressionValidator(QRegularExpression(pattern), this) : nullptr) {
    // `textChanged` also follows `setText`, so `current_` is the text in the box before the next
    // edit, whoever put it there. `validate` needs it to tell how much an edit adds.
    connect(box, &QLineEdit::textChanged, this, [this](const QString &t) { current_ = t; });
  }
  // Qt asks before it accepts an edit, and `Invalid` makes it drop the edit. Characters are
  // checked first, then length, then the pattern.
  State validate(QString &input, int &pos) const override {
    const QString refused = unstorable(input);
    if (!refused.isEmpty()) {
      later([this, refused] { refuseCharacters(box_->window(), refused); });
      return Invalid;
    }
    if (input.size() > max_) {
      // Growth of more than one character is taken for a paste. With a limit of 14 and a full box,
      // one more key gives 15 - 14 = 1 and a beep, while pasting five characters gives 19 - 14 = 5
      // and the message.
      if (input.size() - current_.size() > 1)
        later([this] {
          alert_("This box holds at most " + std::to_string(max_) + " characters;;the text was not put in.");
        });
      else
        QApplication::beep();
      return Invalid;
    }
    return pattern_ ? pattern_->validate(input, pos) : Acceptable;
  }

private:
  // One word per edit, after Qt has put the box back.
  void later(std::function<void()> say) const {
    if (pending_) return;
    pending_ = true;
    // With the validator as context, the call is dropped if the box is destroyed first. `pending_`
    // is cleared before the message, so an edit made after it can be reported again.
    QTimer::singleShot(0, this, [this, say] {
      pending_ = false;
      say();
    });
  }
  QLineEdit *box_;
  int max_;
  std::function<void(const std::string &)> alert_;
  QRegularExpressionValidator *pattern_;
  QString current_;
  // Mutable because `validate` is const in Qt's interface and still has to note that a message is
  // waiting.
  mutable bool pending_ = false;
};

} // namespace

// Builds both halves from top to bottom, then the tab chain, then fills everything with one
// `refresh`. The helpers create widgets as children of the dialog; putting them in a group box's
// layout gives them to that box. Each control must be registered before the tab chain looks it up.
ClisDialog::ClisDialog(core::clients::ClisScreen &screen, core::Ui &ui, QWidget *parent)
    : QDialog(parent), screen_(screen), ui_(ui) {
  setObjectName("AP_CLIS");
  setModal(true);

  // --- the client half ---------------------------------------------------------------------------
  auto *clientBox = new QGroupBox(this);
  clientBox->setObjectName("grpClient");
  auto *cg = new QGridLayout(clientBox);

  auto *search = lineEdit(Control::txtClient_search, 55);
  auto *order = new QGroupBox(clientBox);
  add(Control::opgRb_c_order, order);
  order->setFlat(true);
  auto *orderRow = new QHBoxLayout(order);
  orderRow->setContentsMargins(0, 0, 0, 0);
  byName_ = new QRadioButton(QStringLiteral("Client"), order);
  byName_->setObjectName("optClient");
  byPolicy_ = new QRadioButton(QStringLiteral("Policy"), order);
  byPolicy_->setObjectName("optPolicy");
  for (QRadioButton *r : {byName_, byPolicy_}) {
    orderRow->addWidget(r);
    // Both buttons stand for the one order control, so focus on either is reported to the model
    // under that name. The control's entry in `widgets_` is the group box around them.
    controls_[r] = Control::opgRb_c_order;
    r->installEventFilter(this);
  }
  auto *orderGroup = new QButtonGroup(this);
  orderGroup->addButton(byName_, 0);
  orderGroup->addButton(byPolicy_, 1);
  // `idClicked` comes from the user's click alone, so the `setChecked` in `refresh` does not lead
  // back here. The ids 0 and 1 are passed on as the index of the choice.
  connect(orderGroup, &QButtonGroup::idClicked, this, [this](int id) {
    screen_.choose(Control::opgRb_c_order, id);
    refresh();
  });
  auto *clientList = button(Control::cmgClientlist, "List");

  cg->addWidget(caption("Search", clientBox), 0, 0);
  cg->addWidget(search, 0, 1, 1, 3);
  cg->addWidget(order, 0, 4);
  cg->addWidget(clientList, 0, 5);

  // Where each entry box goes: its row, the column of its caption and the columns it spans.
  const struct {
    Control c;
    const char *caption;
    int width, row, column, span;
  } clientFields[] = {{Control::txtName, "Name", 55, 1, 0, 5},       {Control::txtPolicy, "Policy", 14, 2, 0, 2},
                      {Control::txtAddress1, "Address", 55, 3, 0, 5}, {Control::txtAddress2, "", 55, 4, 0, 5},
                      {Control::txtCity, "City", 25, 5, 0, 1},        {Control::txtState, "State", 2, 5, 2, 1},
                      {Control::txtZip, "Zip Code", 10, 5, 4, 1}};
  for (const auto &f : clientFields) {
    QLineEdit *box = lineEdit(f.c, f.width, f.c == Control::txtState ? "[A-Za-z]{0,2}" : nullptr);
    // The box stands one column to the right of its caption: in row 5 City takes columns 0 and 1,
    // State 2 and 3, Zip Code 4 and 5.
    cg->addWidget(caption(f.caption, clientBox), f.row, f.column, f.column ? Qt::AlignRight : Qt::Alignment());
    cg->addWidget(box, f.row, f.column + 1, 1, f.span);
  }
  int row = 6;
  auto *clientActions = new QWidget(clientBox);
  clientActions->setObjectName("cmgClient_action");
  auto *ca = new QHBoxLayout(clientActions);
  ca->setContentsMargins(0, 0, 0, 0);
  for (auto [c, text] : {std::pair{Control::cmdC_add, "Add"}, {Control::cmdC_edit, "Edit"}, {Control::cmdC_delete, "Delete"},
                         {Control::cmdC_save, "Save "}, {Control::cmdC_cancel, "Cancel"}})
    ca->addWidget(button(c, text));
  ca->addStretch();
  cg->addWidget(clientActions, row, 0, 1, 6);

  // --- the claim half ----------------------------------------------------------------------------
  auto *claimBox = new QGroupBox(this);
  claimBox->setObjectName("grpClaim");
  auto *ig = new QGridLayout(claimBox);

  auto *identity = new QGridLayout;
  identity->addWidget(caption("Claim", claimBox), 0, 3);
  identity->addWidget(caption("ID", claimBox), 0, 5);
  identity->addWidget(caption("Client ", claimBox), 1, 0);
  identity->addWidget(displayBox(Control::txtClient_id, 8), 1, 1);
  identity->addWidget(caption("-", claimBox), 1, 2);
  identity->addWidget(displayBox(Control::txtList_no, 4), 1, 3);
  identity->addWidget(caption("-", claimBox), 1, 4);
  identity->addWidget(displayBox(Control::txtLoc_rso, 2), 1, 5);
  identity->setColumnStretch(6, 1);
  ig->addLayout(identity, 0, 0, 1, 2);
  ig->addWidget(caption("Status", claimBox), 0, 2, Qt::AlignRight);
  ig->addWidget(displayBox(Control::txtInventory_active, 8), 0, 3);

  auto *state = comboBox(Control::cboI_statename);
  auto *county = comboBox(Control::cboLoc_county);
  auto *zone = displayBox(Control::txtZone, 3);
  auto *claimNo = lineEdit(Control::txtClaim_no, 3, "\\d{0,3}");
  auto *cropYear = lineEdit(Control::txtCropyear, 4, "\\d{0,4}");
  auto *inspection = lineEdit(Control::txtInspection, 1, "[YNyn]?");
  auto *cause = comboBox(Control::cboCause);
  auto *lossDate = lineEdit(Control::txtCdate_loss, 10);
  auto *workDate = lineEdit(Control::txtCdate_work, 10);
  // The mask supplies the slashes and admits only digits between them. `lineEdit` gives these two
  // boxes no validator, because the mask does that work.
  for (QLineEdit *d : {lossDate, workDate}) d->setInputMask("99/99/9999");
  auto *conType = comboBox(Control::cmbConINSType);
  auto *fgType = comboBox(Control::cmbFGinsType);
  auto *contNdsmt = lineEdit(Control::txtContNDSMT, 1, "[YNyn]");
  auto *fieldNdsmt = lineEdit(Control::txtFieldNDSMT, 1, "[YNyn]");
  auto *rehab = lineEdit(Control::txtFieldRehab, 1, "[YNyn]");

  auto *descript = new QPlainTextEdit(claimBox);
  add(Control::edtDescript, descript);
  descript->setTabChangesFocus(true);
  descript->setFixedHeight(descript->fontMetrics().lineSpacing() * 4 + 12);
  // A plain text edit takes no validator, so unstorable characters are taken out after the edit
  // instead of being refused before it.
  connect(descript, &QPlainTextEdit::textChanged, this, [this, descript] {
    // `refresh` fills the box with `setPlainText`, which fires this signal too; that text came
    // from the model and must not go back as typing.
    if (refreshing_) return;
    const QString refused = unstorable(descript->toPlainText());
    if (!refused.isEmpty()) {
      // Out at once, the rest and the cursor kept, so that the box shows exactly what is stored.
      refreshing_ = true;
      for (char32_t cp : refused.toUcs4()) {
        const QString one = QString::fromUcs4(&cp, 1);
        // Cutting through a separate cursor leaves the user's own in place. The length comes from
        // `one`, since positions count UTF-16 units and a character outside the basic plane takes
        // two. `refreshing_` silences the signal of each cut.
        for (int at; (at = int(descript->toPlainText().lastIndexOf(one))) >= 0;) {
          QTextCursor cut(descript->document());
          cut.setPosition(at);
          cut.setPosition(at + int(one.size()), QTextCursor::KeepAnchor);
          cut.removeSelectedText();
        }
      }
      refreshing_ = false;
      refuseCharacters(this, refused);
    }
    typed(Control::edtDescript, descript->toPlainText());
  });

  const struct {
    const char *caption;
    QWidget *left;
    const char *caption2;
    QWidget *right;
  } rows[] = {{"State", state, "Cause of loss", cause},
              {"County", county, "Loss Date", lossDate},
              {"County Hardiness Zone", zone, "Date worked", workDate},
              {"Inspection #", claimNo, "Container", conType},
              {"Crop year", cropYear, "Field Grown", fgType},
              {"Inspection Only", inspection, "Price Endorsement Container", contNdsmt},
              {nullptr, nullptr, "Price Endorsement Field ", fieldNdsmt},
              {nullptr, nullptr, "Rehab ", rehab}};
  row = 1;
  for (const auto &r : rows) {
    // The last two rows have nothing on the left; their null pointers leave those cells empty.
    if (r.left) {
      ig->addWidget(caption(r.caption, claimBox), row, 0);
      ig->addWidget(r.left, row, 1, Qt::AlignLeft);
    }
    ig->addWidget(caption(r.caption2, claimBox), row, 2, Qt::AlignRight);
    ig->addWidget(r.right, row, 3, Qt::AlignLeft);
    ++row;
  }
  // The combo boxes have no items yet, so a minimum of 20 characters is set instead of relying on
  // their contents.
  for (QWidget *w : {static_cast<QWidget *>(state), static_cast<QWidget *>(county), static_cast<QWidget *>(cause),
                     static_cast<QWidget *>(conType), static_cast<QWidget *>(fgType)})
    w->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('N')) * 20);
  ig->addWidget(caption("Remarks", claimBox), row, 0, Qt::AlignTop);
  ig->addWidget(descript, row, 1, 1, 3);
  ++row;

  auto *claimActions = new QWidget(claimBox);
  claimActions->setObjectName("cmgI_action");
  auto *ia = new QHBoxLayout(claimActions);
  ia->setContentsMargins(0, 0, 0, 0);
  for (auto [c, text] : {std::pair{Control::cmdI_add, "Add"}, {Control::cmdI_edit, "Edit"}, {Control::cmdI_delete, "Delete"},
                         {Control::cmdI_copy, "Copy"}, {Control::cmdI_save, "Save "}, {Control::cmdI_cancel, "Cancel"}})
    ia->addWidget(button(c, text));
  ia->addStretch();
  ia->addWidget(button(Control::cmgInv_list, "List"));
  ig->addWidget(claimActions, row, 0, 1, 4);
  ig->setColumnStretch(1, 1);
  ig->setColumnStretch(3, 1);

  // --- ending the screen ---------------------------------------------------------------------------
  auto *ending = new QHBoxLayout;
  ending->addStretch();
  ending->addWidget(button(Control::cmdSelect, "Select"));
  ending->addWidget(button(Control::cmdExit, "E&xit"));

  auto *outer = new QVBoxLayout(this);
  outer->addWidget(clientBox);
  outer->addWidget(claimBox);
  outer->addLayout(ending);

  // The tab order follows the screen from top to bottom.
  const Control order_[] = {Control::txtClient_search, Control::cmgClientlist, Control::txtName, Control::txtPolicy,
                            Control::txtAddress1, Control::txtAddress2, Control::txtCity, Control::txtState,
                            Control::txtZip, Control::cmdC_add, Control::cmdC_edit, Control::cmdC_delete,
                            Control::cmdC_save, Control::cmdC_cancel, Control::cboI_statename, Control::cboLoc_county,
                            Control::txtClaim_no, Control::txtCropyear, Control::txtInspection, Control::cboCause,
                            Control::txtCdate_loss, Control::txtCdate_work, Control::cmbConINSType,
                            Control::cmbFGinsType, Control::txtContNDSMT, Control::txtFieldNDSMT,
                            Control::txtFieldRehab, Control::edtDescript, Control::cmdI_add, Control::cmdI_edit,
                            Control::cmdI_delete, Control::cmdI_copy, Control::cmdI_save, Control::cmdI_cancel,
                            Control::cmgInv_list, Control::cmdSelect, Control::cmdExit};
  std::vector<QWidget *> chain{search, byName_, byPolicy_};
  // The search box already heads the chain, followed by the two order buttons, which have no entry
  // of their own in `widgets_`; it is skipped here so that it does not appear twice.
  for (Control c : order_)
    if (c != Control::txtClient_search) chain.push_back(widgets_.at(c));
  for (std::size_t i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);

  refresh();
}

ClisDialog::~ClisDialog() {
  // The children's last focus events must not reach the model while this part is gone.
  for (auto &[object, control] : controls_) object->removeEventFilter(this);
}

// Registers a control in both directions: `widgets_` serves redrawing and look-up by control,
// `controls_` finds the control an event belongs to. Without the event filter the model would not
// hear of focus on it.
void ClisDialog::add(Control c, QWidget *w) {
  w->setObjectName(controlName(c));
  widgets_[c] = w;
  controls_[w] = c;
  w->installEventFilter(this);
}

QLineEdit *ClisDialog::lineEdit(Control c, int maxLength, const char *pattern) {
  auto *box = new QLineEdit(this);
  add(c, box);
  // Widths are in N characters, at most 40 for the minimum: a limit of 55 gives 40, a limit of 2
  // gives 4. Limits up to 10 also cap the width at three characters over the limit, so short boxes
  // do not stretch.
  box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QLatin1Char('N')) * std::min(maxLength + 2, 40));
  if (maxLength <= 10) box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QLatin1Char('N')) * (maxLength + 3));
  if (masked(c)) {
    box->setMaxLength(maxLength); // the mask lays the text out; nothing is pasted past it
  } else {
    // The limit is left to the validator because `setMaxLength` would silently cut pasted text.
    box->setValidator(new FittingValidator(box, maxLength, pattern, [this](const std::string &text) { ui_.alert(text); }));
  }
  // `textEdited` reports the user's edits and not `setText`, so values written by `refresh` or
  // `typed` do not return. For a masked box `text()` drops the blanks, making an empty date "//",
  // while `displayText()` keeps the ten-character layout the model holds.
  connect(box, &QLineEdit::textEdited, this, [this, c, box](const QString &t) {
    typed(c, masked(c) ? box->displayText() : t);
  });
  connect(box, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
  return box;
}

// Enters the box in `widgets_` only, so `refresh` fills it but no focus event is reported for it.
// Being read-only also tells `refresh` to leave its enabled state alone.
QLineEdit *ClisDialog::displayBox(Control c, int chars) {
  auto *box = new QLineEdit(this);
  box->setObjectName(controlName(c));
  widgets_[c] = box;
  box->setReadOnly(true);
  box->setFocusPolicy(Qt::NoFocus);
  // Shown, never typed in: drawn on the window's colour rather than as an entry box.
  QPalette palette = box->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Window));
  box->setPalette(palette);
  box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QLatin1Char('N')) * (chars + 3));
  return box;
}

QComboBox *ClisDialog::comboBox(Control c) {
  auto *box = new QComboBox(this);
  add(c, box);
  box->setMaxVisibleItems(20);
  connect(box, &QComboBox::activated, this, [this, c](int index) {
    screen_.choose(c, index);
    refresh();
  });
  return box;
}

QAbstractButton *ClisDialog::button(Control c, const char *text) {
  auto *b = new QPushButton(QString::fromLatin1(text), this);
  add(c, b);
  b->setAutoDefault(false); // Enter moves between boxes; it presses no button
  connect(b, &QPushButton::clicked, this, [this, c] { pressed(c); });
  return b;
}

// When the widget is unknown the returned control means nothing; the caller has to look at `found`
// first.
Control ClisDialog::controlOf(QObject *widget, bool *found) const {
  auto it = controls_.find(widget);
  *found = it != controls_.end();
  return *found ? it->second : Control::cmdExit;
}

// Offers each edit to the model in the tables' code page. The model may refuse it, and a line box
// then goes back to the stored value, so what is shown and what is stored do not drift apart.
void ClisDialog::typed(Control c, const QString &text) {
  std::string bytes;
  try {
    bytes = fromQt(text);
  } catch (const tables::CodePageError &) {
    // The boxes refuse such characters before they arrive; a box without that check keeps its value.
    if (auto *box = qobject_cast<QLineEdit *>(widgets_.at(c))) box->setText(toQt(screen_.text(c)));
    return;
  }
  if (!screen_.setText(c, bytes)) {
    // Refused: the box shows the value it had.
    if (auto *box = qobject_cast<QLineEdit *>(widgets_.at(c))) box->setText(toQt(screen_.text(c)));
    return;
  }
  // The model's own form of the state is written back at once, because `refresh` passes over a box
  // that has the focus. `setText` moves the cursor to the end, so its place is kept and restored.
  if (c == Control::txtState) {
    auto *box = static_cast<QLineEdit *>(widgets_.at(c));
    const int at = box->cursorPosition();
    box->setText(toQt(screen_.text(c)));
    box->setCursorPosition(at);
  }
}

// The model acts first and the screen is redrawn from the result; only then is it asked whether
// this button ended the screen.
void ClisDialog::pressed(Control c) {
  screen_.press(c);
  refresh();
  if (screen_.closed()) end();
}

void ClisDialog::end() {
  if (screen_.result().selected) accept();
  else QDialog::reject();
}

// Escape and the close box arrive here and count as pressing Exit. While the model has Exit
// disabled they do nothing, and the dialog stays open.
void ClisDialog::reject() {
  if (screen_.enabled(Control::cmdExit)) pressed(Control::cmdExit);
}

// Turns Qt's focus changes into the model's `enter` and `leave`, leaving out those caused by
// another window or by a redraw. The event is still handed on to Qt, except for Enter on a button.
bool ClisDialog::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    auto *button = qobject_cast<QPushButton *>(watched);
    if (button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
      // Enter presses the focused button, as Space does.
      if (button->isEnabled()) button->click();
      return true;
    }
  }
  if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
    bool found = false;
    const Control c = controlOf(watched, &found);
    if (found && type == QEvent::FocusIn) {
      if (!userLeftControl(event)) {
        ui_.status(screen_.hint(c)); // back from another window: the hint returns, nothing else
      } else if (refreshing_) {
        // Qt moved the focus because the focused control was just disabled: the control it
        // landed on is entered once the redraw is done.
        pendingEnter_ = c;
      } else {
        enter(c);
      }
    } else if (found && !refreshing_ && userLeftControl(event)) {
      // Cleared before the model is called, so that returning to the same control counts as a new
      // entry.
      entered_.reset();
      screen_.leave(c);
      refresh();
    }
  }
  return QDialog::eventFilter(watched, event);
}

void ClisDialog::enter(Control c) {
  // Set before `refresh`, which may find a focus request for this very control; the comparison
  // with `entered_` then keeps it from being entered twice.
  entered_ = c;
  screen_.enter(c);
  // Selecting waits for the event loop, because a mouse click that gives the focus places the
  // cursor afterwards and would undo the selection.
  if (auto *box = qobject_cast<QLineEdit *>(widgets_.at(c))) QTimer::singleShot(0, box, &QLineEdit::selectAll);
  refresh();
}

void ClisDialog::changeEvent(QEvent *event) {
  // Runs each time the window becomes active, also on return from a message box or the browse
  // list, so `activated` can be called many times in one run.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    setWindowTitle(toQt(screen_.title()));
    screen_.activated();
  }
  QDialog::changeEvent(event);
}

// Copies the whole state of the model to the widgets, then deals with what had to wait: a
// postponed entry, a focus request and an open list. A call made while another is copying returns
// at once.
void ClisDialog::refresh() {
  if (refreshing_) return;
  refreshing_ = true;
  setWindowTitle(toQt(screen_.title()));
  for (auto &[c, w] : widgets_) {
    const QString hint = toQt(screen_.hint(c));
    w->setStatusTip(hint);
    w->setVisible(screen_.visible(c));
    if (auto *box = qobject_cast<QLineEdit *>(w)) {
      if (!box->isReadOnly()) box->setEnabled(screen_.enabled(c));
      const QString value = toQt(screen_.text(c));
      const QString shown = masked(c) ? box->displayText() : box->text();
      // The box being typed in is left alone; it takes the model's value on the first refresh
      // after the focus has moved on.
      if (!box->hasFocus() && shown != value) {
        // What is stored is shown as it is; the box's limits are for what the user puts in (a claim
        // imported from elsewhere may carry a longer inspection number).
        const QValidator *limits = box->validator();
        box->setValidator(nullptr);
        box->setText(value);
        box->setValidator(limits);
      }
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
      combo->setEnabled(screen_.enabled(c));
      std::vector<std::string> items = screen_.choices(c);
      // The items are compared with those last put in, so the box is rebuilt only when the choices
      // differ, for instance when another state brings other counties.
      if (comboItems_[c] != items) {
        combo->clear();
        for (const auto &i : items) combo->addItem(toQt(i));
        comboItems_[c] = std::move(items);
      }
      const int chosen = screen_.chosen(c);
      // With no matching choice the stored text is shown as placeholder, and index -1 makes Qt
      // draw it.
      combo->setPlaceholderText(chosen < 0 ? toQt(screen_.text(c)) : QString());
      combo->setCurrentIndex(chosen);
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(w)) {
      memo->setEnabled(screen_.enabled(c));
      const QString value = toQt(screen_.text(c));
      // `setPlainText` resets the cursor and the undo history, so it is used only when the text
      // really differs.
      if (!memo->hasFocus() && memo->toPlainText() != value) memo->setPlainText(value);
    } else if (c == Control::opgRb_c_order) {
      w->setEnabled(screen_.enabled(c));
      (screen_.rb_c_order() == 1 ? byName_ : byPolicy_)->setChecked(true);
    } else {
      w->setEnabled(screen_.enabled(c));
    }
  }
  // Lowered before the steps below, since `enter` calls `refresh` again and that inner call has to
  // do its work.
  refreshing_ = false;
  if (auto c = pendingEnter_) {
    // Emptied before `enter`, whose own refresh would otherwise find the same entry waiting and
    // repeat it without end.
    pendingEnter_.reset();
    if (widgets_.at(*c)->hasFocus() && entered_ != c) enter(*c);
  }
  applyFocusRequest();
  // Opened from the event loop, so that the modal window does not run inside a redraw or the
  // handler that asked for it.
  if (screen_.list() && !listShowing_) QTimer::singleShot(0, this, &ClisDialog::openList);
}

void ClisDialog::applyFocusRequest() {
  // Taking the request also removes it, so it is carried out once even when several refreshes
  // follow each other.
  auto c = screen_.takeFocusRequest();
  if (!c) return;
  QPointer<QWidget> target = widgets_.at(*c);
  const Control wanted = *c;
  QTimer::singleShot(0, this, [this, target, wanted] {
    // Checked when the call runs, because the widget may have been destroyed or disabled since the
    // request was made.
    if (!target || !target->isEnabled()) return;
    // Already there (Qt may have put it there): no focus event comes, so it is entered here.
    if (target->hasFocus()) {
      if (entered_ != wanted) enter(wanted);
    } else {
      target->setFocus(Qt::OtherFocusReason);
    }
  });
}

void ClisDialog::openList() {
  // Several refreshes may each have queued this call before the first one runs; those that come
  // later find the list showing or already closed and return.
  if (!screen_.list() || listShowing_) return;
  listShowing_ = true;
  {
    // The inner block destroys the browse window before `listClose`, as its methods read the
    // screen's list. Each row reached redraws this dialog behind it through the callback.
    BrowseWindow list(screen_, [this] { refresh(); }, this);
    list.exec();
  }
  listShowing_ = false;
  // The list has to be closed in the model before the last `refresh`; with `listShowing_` already
  // false, a list still open would be shown again.
  screen_.listClose();
  refresh();
}

} // namespace ui
