/*
 * Shows the line items of one plant as a list with entry boxes below, and turns focus moves, keys
 * and clicks into calls on the screen model. The usual round is a model call, then refresh to copy
 * the model's state to the widgets, then moveFocus to put the cursor where the model asks. An
 * entry is judged through leaving when its box loses the cursor or a key moves on. The flags
 * refreshing_ and busy_ and the pointer committed_ keep the dialog's own changes from being taken
 * for the user's. Once the model has closed, refresh ends the dialog.
 */
#include "ui/worksheet/plin_dialog.h"

#include "ui/shell/app_context.h"
#include "ui/shell/menu_view.h"
#include "ui/shell/message_dialogs.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/qt_ui.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

using C = core::worksheet::PlinScreen::Control;
using Mode = core::worksheet::PlinScreen::Mode;

// Qt asks for the children of a row through a valid parent; a flat list has none.
int LineListModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(screen_.rows().size());
}

// The rows are read from the screen at each call, so a view that has not been reset yet may ask
// for a row that is gone; it gets an empty value.
QVariant LineListModel::data(const QModelIndex &index, int role) const {
  if (role != Qt::DisplayRole || index.row() < 0 || std::size_t(index.row()) >= screen_.rows().size()) return {};
  return toQt(screen_.rows()[std::size_t(index.row())]);
}

// No rows are held here, so an empty reset is enough to make the view read them anew. It also
// clears the view's current row, which refresh therefore sets afterwards.
void LineListModel::reload() {
  beginResetModel();
  endResetModel();
}

namespace {

// The boxes of the screen in the order the cursor walks them.
const C kEntryOrder[] = {C::txtW_A,      C::optContainer,   C::optCaliper,   C::optHighwide,   C::cboSizechoice,
                         C::txtPrice_cap, C::txtNotapli,    C::txtQty,       C::txtMos_recovr, C::txtMos_market,
                         C::txtPct_value, C::txtPct_damage, C::txtPrice,     C::txtPrice_a,    C::txtField_id,
                         C::txtUninsured, C::txtAmt_unins,  C::txtSubtotal_ui, C::txtNdsmt,    C::txtRehab};
// Serves as the Tab order of the buttons and as the search order of hotKeyButton: if two enabled
// buttons had the same letter, the earlier one would win.
const C kButtons[] = {C::cmgLb_newline, C::cmgLb_editline, C::cmgLb_deline, C::cmdSave, C::cmdCancel, C::cmgChoice};
// Boxes for display, filled by refresh. It casts each of them to QLineEdit without a check, so no
// other kind of widget may be listed.
const C kShown[] = {C::txtName,      C::txtCcode,      C::txtStore_code, C::txtCont_req, C::txtCont_nreq,
                    C::txtGrnd_req,  C::txtConinstype, C::txtFginstype,  C::txtSubtotal, C::txtSubtotal_a};

bool isPractice(C c) { return c == C::optContainer || c == C::optCaliper || c == C::optHighwide; }

// The box's mask as a validator: "9" a digit that may be left out, "." the point, "!" any character
// shown in upper case.
void applyMask(QLineEdit *box, const std::string &mask) {
  // Without a mask the box gets neither a length limit nor a validator.
  if (mask.empty()) return;
  box->setMaxLength(int(mask.size()));
  if (mask.find('9') != std::string::npos) {
    const std::size_t point = mask.find('.');
    // The places before and after the point are counted from the mask. "9999.99" has 7 characters
    // with the point at 4, giving up to 4 digits, then optionally a point and up to 7 - 4 - 1 = 2
    // more. "999" gives up to 3 digits and no point.
    const std::size_t whole = point == std::string::npos ? mask.size() : point;
    QString re = QStringLiteral("\\s*\\d{0,%1}").arg(whole);
    if (point != std::string::npos) re += QStringLiteral("(\\.\\d{0,%1})?").arg(mask.size() - point - 1);
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(re), box));
    return;
  }
  // Codes are plain characters: nothing typed here needs more than the keyboard's own letters.
  box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[ -~]*")), box));
  QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString &t) {
    // setText moves the cursor to the end, so its place is restored. The validator admits
    // printable ASCII, whose upper case has the same length, so the old position still fits.
    const int at = box->cursorPosition();
    box->setText(t.toUpper());
    box->setCursorPosition(at);
  });
}

QLabel *captionLabel(const char *text, QWidget *parent) {
  auto *l = new QLabel(QString::fromLatin1(text), parent);
  l->setTextFormat(Qt::PlainText);
  return l;
}

// Pads on the left up to the width; a longer text is not cut and would push the later headings to
// the right.
QString right(const char *text, int width) { return QString::fromLatin1(text).rightJustified(width); }

// The column headings over the list, in the columns of its rows.
QString headings() {
  return QStringLiteral("ID ") + right("Number", 8) + ' ' + right("Rehab", 8) + ' ' +
         QStringLiteral("Size").leftJustified(11) + ' ' + right("Rec.", 6) + ' ' + right("PDS", 6) + right("VF%", 4) +
         ' ' + right("Before", 7) + "   " + right("After", 7) + ' ' + right("Before", 10) + right("After", 10) +
         right("Uninsured", 10);
}

} // namespace

// Builds the widgets from top to bottom. All controls must be in widgets_ before the tab order is
// set and refresh runs, since both look them up there.
PlinDialog::PlinDialog(core::worksheet::PlinScreen &screen, QWidget *parent) : QDialog(parent), screen_(screen) {
  setObjectName("AP_PLIN");
  setModal(true);
  setWindowTitle(QString::fromLatin1(core::worksheet::PlinScreen::kCaption));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);

  // --- the plant ---------------------------------------------------------------------------------
  auto *plant = new QGridLayout;
  plant->addWidget(captionLabel("Plant Name", this), 0, 0);
  plant->addWidget(box(C::txtName, "txtName", 40, false), 0, 1, 1, 3);
  labelled(widgets_[C::txtName], "Plant Name");
  plant->addWidget(captionLabel("Code", this), 0, 4);
  plant->addWidget(box(C::txtCcode, "txtCcode", 3, false), 0, 5);
  labelled(widgets_[C::txtCcode], "Plant Code");
  plant->addWidget(captionLabel("SK", this), 0, 6);
  plant->addWidget(box(C::txtStore_code, "txtStore_code", 4, false), 0, 7);
  labelled(widgets_[C::txtStore_code], "SK");
  plant->addWidget(captionLabel("Container HZ  Required", this), 1, 0);
  plant->addWidget(box(C::txtCont_req, "txtCont_req", 8, false), 1, 1);
  labelled(widgets_[C::txtCont_req], "Container HZ Required");
  plant->addWidget(captionLabel("Not Required", this), 1, 2);
  plant->addWidget(box(C::txtCont_nreq, "txtCont_nreq", 8, false), 1, 3);
  labelled(widgets_[C::txtCont_nreq], "Container HZ Not Required");
  plant->addWidget(captionLabel("Field HZ  Minimum", this), 1, 4);
  plant->addWidget(box(C::txtGrnd_req, "txtGrnd_req", 8, false), 1, 5);
  labelled(widgets_[C::txtGrnd_req], "Field HZ Minimum");
  plant->addWidget(box(C::txtConinstype, "txtConinstype", 30, false), 2, 0, 1, 3);
  plant->addWidget(box(C::txtFginstype, "txtFginstype", 30, false), 2, 3, 1, 5);
  labelled(widgets_[C::txtConinstype], "Container insurance type");
  labelled(widgets_[C::txtFginstype], "Field insurance type");

  // --- the line list -----------------------------------------------------------------------------
  auto *heads = new QLabel(headings(), this);
  // The headings and the rows share the fixed-width font; otherwise their columns would not line
  // up.
  heads->setFont(fixed);
  heads->setTextFormat(Qt::PlainText);
  list_ = new QListView(this);
  list_->setObjectName("lstPlin_list");
  list_->setAccessibleName(QStringLiteral("Line items"));
  // The list is entered in both maps by hand, as box and button do for their own widgets, so that
  // eventFilter recognises it.
  widgets_[C::lstPlin_list] = list_;
  controls_[list_] = C::lstPlin_list;
  list_->installEventFilter(this);
  list_->setStatusTip(toQt(screen_.hint(C::lstPlin_list)));
  list_->setFont(fixed);
  list_->setUniformItemSizes(true);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setMinimumSize(list_->fontMetrics().horizontalAdvance(QLatin1Char('N')) * 110,
                        list_->fontMetrics().height() * 10);
  model_ = new LineListModel(screen_, this);
  list_->setModel(model_);
  // The selection model comes with setModel, so this connection has to follow it. refresh sets the
  // current row itself, and refreshing_ keeps that from counting as the user's choice.
  connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &index) {
    if (!refreshing_ && index.isValid()) rowChosen(index.row());
  });
  // A double click opens the row just as Enter does in keyPress.
  connect(list_, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
    screen_.open(index.row());
    refresh();
    moveFocus();
  });

  // --- the line's entries ------------------------------------------------------------------------
  auto *entry = new QGridLayout;
  entry->addWidget(captionLabel(" Written Agreement", this), 0, 0);
  entry->addWidget(box(C::txtW_A, "txtW_A", 2, true), 0, 1);
  labelled(widgets_[C::txtW_A], "Written Agreement");

  auto *practice = new QGroupBox(QStringLiteral("  Size /Practice Type  "), this);
  practice->setObjectName("opgPlin_stype");
  practice->setStatusTip(toQt(screen_.hint(C::opgPlin_stype)));
  widgets_[C::opgPlin_stype] = practice;
  auto *practiceRow = new QHBoxLayout(practice);
  practices_ = new QButtonGroup(this);
  // Ids start at 1 because choosePractice and practice use these numbers. keyPress also relies on
  // them running from 1 to 3 without a gap.
  int choice = 1;
  for (auto [c, name] : {std::pair{C::optContainer, "optContainer"}, {C::optCaliper, "optCaliper"},
                         {C::optHighwide, "optHighwide"}}) {
    auto *r = new QRadioButton(toQt(screen_.caption(c)), practice);
    r->setObjectName(name);
    r->setStatusTip(toQt(screen_.hint(c)));
    r->setAccessibleName(toQt(screen_.caption(c)));
    practices_->addButton(r, choice++);
    practiceRow->addWidget(r);
    widgets_[c] = r;
    controls_[r] = c;
    r->installEventFilter(this);
  }
  // A change of choice toggles two buttons, one off and one on; only the one going on is passed to
  // the model. The click that keyPress makes for an arrow key arrives here as well.
  connect(practices_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    if (refreshing_ || !on) return;
    screen_.choosePractice(id);
    refresh();
  });
  entry->addWidget(practice, 1, 0, 1, 2);

  sizes_ = new QComboBox(this);
  sizes_->setObjectName("cboSizechoice");
  sizes_->setStatusTip(toQt(screen_.hint(C::cboSizechoice)));
  sizes_->setMinimumContentsLength(11);
  widgets_[C::cboSizechoice] = sizes_;
  controls_[sizes_] = C::cboSizechoice;
  sizes_->installEventFilter(this);
  connect(sizes_, &QComboBox::textActivated, this, [this](const QString &text) {
    if (refreshing_) return;
    screen_.chooseSize(fromQt(text));
    refresh();
  });
  entry->addWidget(captionLabel("------Size------", this), 0, 2);
  entry->addWidget(sizes_, 1, 2);
  labelled(sizes_, "Size");
  entry->addWidget(captionLabel("Max.Price", this), 0, 3);
  // The two boxes share one cell of the grid; refresh shows or hides each of them as the model
  // says.
  auto *cap = new QHBoxLayout;
  cap->addWidget(box(C::txtPrice_cap, "txtPrice_cap", 9, true));
  cap->addWidget(box(C::txtNotapli, "txtNotapli", 9, true));
  entry->addLayout(cap, 1, 3);
  labelled(widgets_[C::txtPrice_cap], "Max.Price");
  labelled(widgets_[C::txtNotapli], "Max.Price");

  // One captioned box of the grid. The caption goes to row + 1 and the box to row + 2, so the row
  // values step by two: "Number" with row 2 has its caption in grid row 3 and its box in grid row
  // 4.
  struct Box {
    C c;
    const char *name;
    const char *caption;
    int chars, row, col;
  };
  const Box boxes[] = {
      {C::txtQty, "txtQty", "Number", 9, 2, 0},
      {C::txtMos_recovr, "txtMos_recovr", "Months to Recover", 7, 2, 1},
      {C::txtMos_market, "txtMos_market", "Months to PDS", 7, 2, 2},
      {C::txtPct_value, "txtPct_value", "Value Factor %", 4, 2, 3},
      {C::txtPct_damage, "txtPct_damage", "Damage %", 4, 2, 4},
      {C::txtPrice, "txtPrice", "Value Per Each Before", 9, 4, 0},
      {C::txtPrice_a, "txtPrice_a", "Value Per Each After Loss", 9, 4, 1},
      {C::txtField_id, "txtField_id", "Field ID:", 3, 4, 2},
      {C::txtUninsured, "txtUninsured", "Uninsured Loss", 2, 4, 3},
      {C::txtAmt_unins, "txtAmt_unins", "Uninsured Loss Per Each", 9, 4, 4},
      {C::txtSubtotal_ui, "txtSubtotal_ui", "Uninsured Subtotal", 10, 6, 0},
      {C::txtNdsmt, "txtNdsmt", "NGPE", 2, 6, 1},
      {C::txtRehab, "txtRehab", "Rehab", 9, 6, 2},
      {C::txtSubtotal, "txtSubtotal", "Subtotal Before", 10, 6, 3},
      {C::txtSubtotal_a, "txtSubtotal_a", "Subtotal After Loss", 10, 6, 4},
  };
  // Goes with boxes by position, so a box added there needs its flag at the same place here. The
  // two false entries at the end are the subtotals, which are shown and not entered.
  const bool entryBox[] = {true, true, true, true, true, true, true, true, true, true, true, true, true, false, false};
  int i = 0;
  for (const Box &b : boxes) {
    entry->addWidget(captionLabel(b.caption, this), b.row + 1, b.col);
    entry->addWidget(box(b.c, b.name, b.chars, entryBox[i++]), b.row + 2, b.col);
    labelled(widgets_[b.c], b.caption);
  }
  widgets_[C::txtNdsmt]->setToolTip(toQt(screen_.toolTip(C::txtNdsmt)));

  // --- the buttons -------------------------------------------------------------------------------
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(button(C::cmgLb_newline, "cmgLb_newline", this));
  buttons->addWidget(button(C::cmgLb_editline, "cmgLb_editline", this));
  buttons->addWidget(button(C::cmgLb_deline, "cmgLb_deline", this));
  auto *verify = new QWidget(this);
  verify->setObjectName("cmgLb_verify");
  auto *verifyRow = new QHBoxLayout(verify);
  // Without margins the pair stands level with the other buttons, although it sits in a widget of
  // its own.
  verifyRow->setContentsMargins(0, 0, 0, 0);
  verifyRow->addWidget(button(C::cmdSave, "cmdSave", verify));
  verifyRow->addWidget(button(C::cmdCancel, "cmdCancel", verify));
  buttons->addWidget(verify);
  buttons->addStretch();
  buttons->addWidget(button(C::cmgChoice, "cmgChoice", this));

  auto *outer = new QVBoxLayout(this);
  outer->addLayout(plant);
  outer->addWidget(heads);
  outer->addWidget(list_, 1);
  outer->addLayout(entry);
  outer->addLayout(buttons);

  // Tab order is screen order: the list, the entries, the buttons.
  QWidget *previous = list_;
  for (C c : kEntryOrder) {
    setTabOrder(previous, widgets_[c]);
    previous = widgets_[c];
  }
  for (C c : kButtons) {
    setTabOrder(previous, widgets_[c]);
    previous = widgets_[c];
  }

  refresh();
  list_->setFocus();
}

// The base class deletes the child widgets after controls_ is gone. With the filters removed,
// focus changes during that teardown do not reach this object.
PlinDialog::~PlinDialog() {
  for (auto &[object, control] : controls_) object->removeEventFilter(this);
}

void PlinDialog::labelled(QWidget *w, const char *caption) { w->setAccessibleName(QString::fromLatin1(caption)); }

// Makes a box and enters it in widgets_. Only an entry box also goes into controls_ and gets the
// event filter; a display box takes no cursor, so it has nothing to be judged.
QLineEdit *PlinDialog::box(Control c, const char *name, int chars, bool entry) {
  auto *b = new QLineEdit(this);
  b->setObjectName(name);
  b->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  b->setMinimumWidth(b->fontMetrics().horizontalAdvance(QLatin1Char('N')) * (chars + 2));
  b->setStatusTip(toQt(screen_.hint(c)));
  widgets_[c] = b;
  if (!entry) {
    b->setReadOnly(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
  }
  applyMask(b, screen_.inputMask(c));
  if (c == C::txtNdsmt) b->setReadOnly(true); // its keys set it
  controls_[b] = c;
  b->installEventFilter(this);
  return b;
}

QPushButton *PlinDialog::button(Control c, const char *name, QWidget *parent) {
  // The letter shown comes from the same hotKey call that hotKeyButton tests, so the caption and
  // the key agree.
  auto *b = new QPushButton(menuText(screen_.caption(c), screen_.hotKey(c)), parent);
  b->setObjectName(name);
  b->setAccessibleName(toQt(screen_.caption(c)));
  b->setStatusTip(toQt(screen_.hint(c)));
  b->setAutoDefault(true); // Enter presses the button that has the cursor
  widgets_[c] = b;
  controls_[b] = c;
  b->installEventFilter(this);
  connect(b, &QPushButton::clicked, this, [this, c] { pressed(c); });
  return b;
}

// A hot key presses a button without the cursor leaving the box it is in: what was typed there counts
// first, as if the box had been left.
bool PlinDialog::commitFocused() {
  QWidget *w = QApplication::focusWidget();
  // No focus at all gives a null pointer, which is not in the map and counts as nothing to commit.
  // The same goes for the list, the buttons, the sizes and the practice choices.
  auto it = controls_.find(w);
  if (it == controls_.end() || !qobject_cast<QLineEdit *>(w)) return true;
  // There is no next widget, since the cursor is staying where it is.
  return leaving(it->second, w, nullptr);
}

void PlinDialog::pressed(Control c) {
  // Cancel goes ahead whatever the box holds. For the other buttons a refused entry stops the
  // press before the model hears of it.
  if (c != C::cmdCancel && !commitFocused()) return;
  screen_.press(c);
  refresh();
  moveFocus();
}

// Does not call moveFocus, so the cursor stays in the list and the arrow keys can go on walking
// the rows.
void PlinDialog::rowChosen(int row) {
  screen_.select(row);
  refresh();
}

void PlinDialog::reject() {
  // Once the dialog has ended, the model is not asked again.
  if (finished_) return;
  // Escape goes to the model instead of closing the dialog; refresh closes it if the model has
  // closed.
  screen_.escape();
  refresh();
  moveFocus();
}

// What was typed in `w` counts. False when it is refused: the cursor goes back to it, unless it is
// on its way to Cancel, which always leaves.
bool PlinDialog::leaving(Control c, QWidget *w, QWidget *next) {
  // Cancel drops the entries: what the box holds is not judged on the way there.
  if (screen_.mode() == Mode::browsing || busy_ || (next && next == widgets_[C::cmdCancel])) return true;
  // If the model's check opens a window, the focus moves meanwhile. busy_ keeps those focus events
  // from judging another entry or entering another box.
  busy_ = true;
  bool accepted = true;
  if (isPractice(c)) {
    // The three practice choices are judged as one control. Moving from one to another is not
    // leaving them; moving elsewhere, or a null next as keyPress passes, is.
    if (!next || !controls_.count(next) || !isPractice(controls_.at(next))) accepted = screen_.leave(C::opgPlin_stype, "");
  } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
    accepted = screen_.leave(c, fromQt(edit->text()));
  }
  busy_ = false;
  if (!accepted && next != widgets_[C::cmdCancel]) {
    // Queued, because a focus change is usually still under way here and would win over a setFocus
    // made now. With w as the context, the call is dropped if the box is destroyed first.
    QTimer::singleShot(0, w, [w] {
      w->setFocus(Qt::OtherFocusReason);
      if (auto *edit = qobject_cast<QLineEdit *>(w)) edit->selectAll();
    });
  }
  // Runs after a refusal too: it shows the model's form of the entry and enables or disables what
  // depends on it.
  refresh();
  return accepted;
}

void PlinDialog::moveFocus() {
  // The model names a target only when it wants the cursor moved; otherwise the cursor stays where
  // it is.
  std::optional<C> target = screen_.takeFocus();
  if (!target) return;
  QWidget *w = nullptr;
  if (*target == C::opgPlin_stype) {
    // The checked choice is preferred, if enabled. Otherwise the loop stops at the first enabled
    // one of the three; if none is enabled, w ends on the last and the test below moves on to the
    // next widget.
    w = practices_->checkedButton();
    for (C c : {C::optContainer, C::optCaliper, C::optHighwide})
      if (!w || !w->isEnabled()) w = widgets_[c];
  } else {
    w = widgets_.at(*target);
  }
  // A disabled widget cannot take the focus, so the cursor goes to the next one that can.
  if (!w || !w->isEnabled()) {
    focusNextChild();
    return;
  }
  // The Tab reason makes eventFilter treat this as a real move, so the model's enter is asked, and
  // a box that refuses passes the cursor forward.
  w->setFocus(Qt::TabFocusReason);
  // A box the cursor is sent back to (a refused check) offers its entry to be typed over.
  if (auto *edit = qobject_cast<QLineEdit *>(w)) edit->selectAll();
}

// Handles the keys with a meaning of their own on this screen. True means the key was used and
// must not reach the widget.
bool PlinDialog::keyPress(Control c, QWidget *w, const QKeyEvent *key) {
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  if (c == C::lstPlin_list) {
    if (enter && list_->currentIndex().isValid()) {
      screen_.open(list_->currentIndex().row());
      refresh();
      moveFocus();
      return true;
    }
    return false;
  }
  // The box is read-only, so printable keys go to the model and refresh shows the result. Shift is
  // let through; a character outside Latin-1 arrives as 0.
  if (c == C::txtNdsmt && plain && !key->text().isEmpty() && key->text().at(0).isPrint()) {
    screen_.endorsementKey(char(key->text().at(0).toLatin1()));
    refresh();
    return true;
  }
  if (c == C::txtUninsured && plain && key->key() == Qt::Key_Space) {
    auto *edit = static_cast<QLineEdit *>(w);
    // Space flips the entry: "Y" becomes "N", and anything else, an empty box included, becomes
    // "Y". Only the box changes here; the model gets the value through leaving.
    edit->setText(edit->text() == QLatin1String("Y") ? QStringLiteral("N") : QStringLiteral("Y"));
    return true;
  }
  if (isPractice(c) && plain &&
      (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
    // Every arrow walks the choices, whichever way they are laid out, passing over those not offered.
    const int step = key->key() == Qt::Key_Up || key->key() == Qt::Key_Left ? -1 : 1;
    // Walks in one direction without wrapping round. From 3, Up tries 2 and, if that is disabled,
    // chooses 1; Down ends the loop at once. The arrow key is used up even when nothing changes.
    for (int id = practices_->id(static_cast<QAbstractButton *>(w)) + step; id >= 1 && id <= 3; id += step) {
      QAbstractButton *b = practices_->button(id);
      if (!b->isEnabled()) continue;
      b->click();
      // click checks the button but does not give it the focus, so the cursor is moved separately.
      b->setFocus(Qt::TabFocusReason);
      break;
    }
    return true;
  }
  // Shift+Tab arrives as its own key, Backtab, so no modifier is tested for it.
  const bool tab = key->key() == Qt::Key_Tab && plain, backtab = key->key() == Qt::Key_Backtab;
  // Only these widgets are left through the model's check; Tab on the list and the buttons keeps
  // its usual course. Enter is also left alone while the list of sizes is open, where it picks an
  // entry.
  const bool walks = qobject_cast<QLineEdit *>(w) || isPractice(c) || c == C::cboSizechoice;
  if (!walks || !(tab || backtab || (enter && !(c == C::cboSizechoice && sizes_->view()->isVisible()))))
    return false;
  // The box is left before the next one is chosen, so that a box its entry enables (months to
  // market after a number of months) is not passed over.
  if (!leaving(c, w, nullptr)) return true;
  // The entry has just been judged. The focus move below raises FocusOut for the same widget, and
  // this mark tells eventFilter not to judge it a second time.
  committed_ = w;
  if (backtab) focusPreviousChild();
  else if (isPractice(c) && sizes_->isEnabled()) sizes_->setFocus(Qt::TabFocusReason); // the choices are one stop
  else focusNextChild();
  return true;
}

std::optional<C> PlinDialog::hotKeyButton(const QKeyEvent *key) const {
  // Alt must be the only modifier, apart from the keypad flag, and the key must be a letter.
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier || key->key() < Qt::Key_A || key->key() > Qt::Key_Z)
    return std::nullopt;
  // Qt's letter keys are numbered in sequence, so Alt with the third letter gives 'A' + 2, which
  // is 'C'.
  const char letter = char('A' + (key->key() - Qt::Key_A));
  for (C c : kButtons)
    if (screen_.hotKey(c) == letter && screen_.enabled(c)) return c;
  return std::nullopt;
}

// Sees the events of the list, entries and buttons before they do. During refresh it stands aside:
// disabling the widget with the cursor makes Qt move the focus, and that must not count as leaving
// a box.
bool PlinDialog::eventFilter(QObject *watched, QEvent *event) {
  auto it = controls_.find(watched);
  if (it == controls_.end() || refreshing_) return QDialog::eventFilter(watched, event);
  const C c = it->second;
  auto *w = static_cast<QWidget *>(watched);
  switch (event->type()) {
  case QEvent::FocusIn: {
    if (busy_) break;
    const auto reason = static_cast<QFocusEvent *>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
    // The model may turn the cursor away, for instance while its state does not allow the control.
    // Its state is shown before the cursor is passed on.
    const bool entered = screen_.enter(c);
    refresh();
    if (!entered) {
      // A box that refuses the cursor passes it on in the direction it came.
      QTimer::singleShot(0, this, [this, reason] { reason == Qt::BacktabFocusReason ? focusPreviousChild() : focusNextChild(); });
    } else if (c == C::txtQty || c == C::txtRehab) {
      // These two boxes are selected however the cursor got there. It is queued so that a mouse
      // click, handled after this event, does not clear the selection.
      QTimer::singleShot(0, w, [w] { static_cast<QLineEdit *>(w)->selectAll(); });
    }
    break;
  }
  case QEvent::FocusOut: {
    const auto reason = static_cast<QFocusEvent *>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
    // A box judged by keyPress only has its mark cleared. For others, Qt already names the widget
    // gaining the focus, which lets leaving recognise a move to Cancel or between practice
    // choices.
    if (committed_ == w) committed_ = nullptr;
    else if (c != C::lstPlin_list) leaving(c, w, QApplication::focusWidget());
    break;
  }
  // The screen's own hot keys come before the menu's (Edit Line and OK share their letters with the
  // Edit and Options menus): the box that has the cursor claims them and presses the button.
  case QEvent::ShortcutOverride:
    if (hotKeyButton(static_cast<QKeyEvent *>(event))) {
      // Accepting this event makes Qt deliver the key as an ordinary KeyPress instead of a menu
      // shortcut, and the case below then presses the button.
      event->accept();
      return true;
    }
    break;
  case QEvent::KeyPress:
    if (std::optional<C> b = hotKeyButton(static_cast<QKeyEvent *>(event))) {
      pressed(*b);
      return true;
    }
    if (keyPress(c, w, static_cast<QKeyEvent *>(event))) return true;
    break;
  default: break;
  }
  return QDialog::eventFilter(watched, event);
}

// Copies the whole state of the model to the widgets. Calls into the model are followed by this,
// so it is also where a closed model ends the dialog.
void PlinDialog::refresh() {
  if (finished_) return;
  if (screen_.closed()) {
    // Set before done, so that calls made while the dialog closes or later return at once and done
    // runs a single time.
    finished_ = true;
    done(QDialog::Accepted);
    return;
  }
  // Setting rows, choices and sizes raises the same signals as the user's actions; the flag makes
  // their handlers ignore them.
  refreshing_ = true;
  // While an entry is being made the list is reset only if the number of rows changed. This has to
  // come before the current row is set, because a reset clears it.
  if (model_->rowCount() != int(screen_.rows().size()) || screen_.mode() == Mode::browsing) model_->reload();
  if (int row = screen_.currentRow(); row >= 0) {
    const QModelIndex index = model_->index(row);
    list_->setCurrentIndex(index);
    list_->scrollTo(index);
  }
  for (C c : kShown) static_cast<QLineEdit *>(widgets_[c])->setText(toQt(screen_.text(c)));
  for (C c : kEntryOrder) {
    QWidget *w = widgets_[c];
    w->setEnabled(screen_.enterable(c));
    w->setVisible(screen_.visible(c));
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
      const QString shown = toQt(screen_.text(c));
      // Setting an equal text again would still move the cursor to the end and drop the selection.
      if (edit->text() != shown) edit->setText(shown);
      edit->setStatusTip(toQt(screen_.hint(c)));
    }
  }
  widgets_[C::opgPlin_stype]->setEnabled(screen_.enabled(C::opgPlin_stype));
  if (QAbstractButton *b = practices_->button(screen_.practice())) b->setChecked(true);
  else if (QAbstractButton *on = practices_->checkedButton()) {
    // An exclusive group does not let its checked button be unchecked, so the rule is lifted for a
    // moment. This happens when the model's practice matches none of the ids 1 to 3.
    practices_->setExclusive(false);
    on->setChecked(false);
    practices_->setExclusive(true);
  }
  QStringList names;
  for (const std::string &s : screen_.sizes()) names << toQt(s);
  // The list is rebuilt only when the number or the text of its entries differs. The texts are
  // compared only if the counts agree, so the index stays in range.
  if (sizes_->count() != names.size() || [&] {
        for (int k = 0; k < names.size(); ++k)
          if (sizes_->itemText(k) != names[k]) return true;
        return false;
      }()) {
    sizes_->clear();
    sizes_->addItems(names);
  }
  // findText gives -1 for a size that is not in the list, and the box then shows no choice.
  sizes_->setCurrentIndex(sizes_->findText(toQt(screen_.text(C::cboSizechoice))));
  for (C c : kButtons) widgets_[c]->setEnabled(screen_.enabled(c));
  refreshing_ = false;
}

void runLineScreen(AppContext &app, core::worksheet::BuilScreen &worksheet, core::worksheet::PlantId plant) {
  namespace ws = core::worksheet;
  // Covers the reading of the tables and the whole run of the screen, so a table error in either
  // ends in a message to the user.
  try {
    const core::shell::Globals &g = app.globals();
    const core::catalog::PriceSchedule schedule(g.catalog->vx_cropp(), g.catalog->vx_pricf());
    const ws::Plant &p = worksheet.working().plant(plant);
    // The plant's code selects the practices, which then go with its serial and written agreement
    // state into the catalog of the screen.
    ws::CropPractices practices = ws::practicesOf(*g.catalog->openReference("ap_stype"), p.ccode);
    ws::LineCatalog catalog = ws::lineCatalogOf(schedule, practices, p.serial, p.writtenAgreement());
    ws::ap_plini(worksheet.working(), plant, worksheet.header(), std::move(catalog), app.ui,
                 [&app](ws::PlinScreen &screen) {
                   // The dialog holds a reference to the screen that ap_plini passes in. It lives
                   // inside this callback, so it is gone before ap_plini goes on.
                   PlinDialog dialog(screen, dialogParent());
                   execScreen(app, "AP_PLIN", dialog, true);
                 });
  } catch (const tables::TableError &e) {
    app.ui.alert(e.what());
  }
}

} // namespace ui
