/*
 * Puts the plant lookup model on screen as a modal dialog and sends the user's actions back to it.
 * Controls registered in controls_ report through the event filter and their signals; redraw()
 * then copies the model's state into the widgets, with redrawing_ set so that its own changes are
 * not taken for the user's. Leaving the search entry or the filter panel is only noted at first,
 * and flushLeaves() acts on it from the event loop or ahead of the next press. The browse and
 * price lists run as nested modal windows, and finished_ quiets the handlers once the model has
 * closed.
 */
#include "ui/catalog/lookup_dialog.h"

#include "ui/catalog/botanical_name_widget.h"
#include "ui/catalog/lookup_lists.h"
#include "ui/shell/app_context.h"
#include "ui/shell/menu_view.h"
#include "ui/shell/message_dialogs.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/qt_ui.h"

#include "tables/code_page.h"
#include "tables/text.h"
#include "ui/shell/focus_reasons.h"
#include "ui/shell/focus_return.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

namespace ui {

using core::catalog::FilterType;
using core::catalog::SearchKind;
using core::catalog::VxLook;
using Control = VxLook::Control;

namespace {

QLabel *caption(const char *text, QWidget *parent) {
  auto *l = new QLabel(QString::fromLatin1(text), parent);
  l->setTextFormat(Qt::PlainText);
  return l;
}

// A box that only shows text. Without a focus policy it stays out of the Tab order, so
// moveFocusOn() passes over it too.
QLineEdit *display(const char *objectName, QWidget *parent) {
  auto *box = new QLineEdit(parent);
  box->setObjectName(objectName);
  box->setReadOnly(true);
  box->setFocusPolicy(Qt::NoFocus);
  return box;
}

// Tells whether Tab would stop at this widget. An unchecked radio button does not count, because
// Tab enters a group of options at its checked button; otherwise each option would use up a step
// in moveFocusOn().
bool takesTab(const QWidget *w, const QWidget *dialog) {
  if (w->window() != dialog || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) return false;
  if (const auto *radio = qobject_cast<const QRadioButton *>(w)) return radio->isChecked();
  return true;
}

} // namespace

LookupDialog::LookupDialog(VxLook &screen, QWidget *parent) : QDialog(parent), screen_(screen) {
  setObjectName("VX_LOOK");
  setModal(true);
  // No minimise or maximise box. A window manager that keeps a close box anyway gets one that does
  // what Escape does (the exit button); asking for no box at all would get every box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  buildLayout();

  // Follows the focus of the whole application, because leaving the filter panel means going from
  // any widget inside it to one outside it, which a single control's focus event does not tell.
  // Moves to another window are ignored.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
    // The menu bar takes the focus only while a menu is open: that is not leaving the panel.
    if (redrawing_ || finished_ || !old || !now || now->window() != this || qobject_cast<QMenuBar *>(now)) return;
    if (filterPanel_->isAncestorOf(old) && !filterPanel_->isAncestorOf(now)) {
      // Only noted here: the focus change is still under way, and flushLeaves() redraws and may
      // move the focus itself. A press that comes before the timer does the work first, and the
      // timer then finds the flag cleared.
      pendingFilter_ = true;
      QTimer::singleShot(0, this, &LookupDialog::flushLeaves);
    }
  });
  // The model can report a change in the middle of its own work, so sync() waits for the event
  // loop. With the dialog as the timer's context, a call still waiting when the dialog is
  // destroyed is dropped.
  screen_.changed = [this] { QTimer::singleShot(0, this, &LookupDialog::sync); };
  redraw();
  search_->setFocus(Qt::OtherFocusReason);
}

// The model is held by reference and outlives the dialog, so its callback has to be cleared. The
// controls are deleted later, by the base class, when controls_ no longer exists; taking the event
// filter off first keeps their last events from arriving here.
LookupDialog::~LookupDialog() {
  screen_.changed = nullptr;
  finished_ = true;
  for (auto &[c, w] : controls_) w->removeEventFilter(this);
}

// Registers a control under its model name. The list made here drives visibility, enabling and
// hints, and lets the event filter find which control an event belongs to; a widget left out of it
// gets none of these.
template <class W> W *LookupDialog::add(Control c, W *w) {
  controls_.emplace_back(c, w);
  w->installEventFilter(this);
  return w;
}

QPushButton *LookupDialog::button(Control c, const char *objectName, const QString &text) {
  auto *b = add(c, new QPushButton(text, this));
  b->setObjectName(objectName);
  b->setAutoDefault(false); // Enter moves on; it presses no button
  connect(b, &QPushButton::clicked, this, [this, c] { press(c); });
  return b;
}

// Connects no signal: the caller does that, since the search kinds and the filter types report to
// different setters of the model.
QRadioButton *LookupDialog::option(Control c, const char *objectName, const char *text) {
  auto *r = add(c, new QRadioButton(QString::fromLatin1(text), this));
  r->setObjectName(objectName);
  return r;
}

// Creates the widgets, connects them and lays them out; it has to run before the first redraw(),
// which uses the pointers set here without testing them. The order of creation matters as well:
// Qt's focus chain follows it, and both Tab and moveFocusOn() walk that chain.
void LookupDialog::buildLayout() {
  // Search line: the entry, the search kind, List, Prices and the exit button.
  search_ = add(Control::txtTxtsearch37, new QLineEdit(this));
  search_->setObjectName("txtTxtsearch37");
  // Room for the longest name the catalog holds (55 characters).
  search_->setMinimumWidth(search_->fontMetrics().averageCharWidth() * 55 + 12);
  // textEdited comes only from the user's typing. textChanged would also fire when redraw() sets
  // the text and would send the model its own value back.
  connect(search_, &QLineEdit::textEdited, this, [this](const QString &t) { typed(Control::txtTxtsearch37, t); });
  // Enter acts as Tab does. Moving the focus away is what starts the search, through the FocusOut
  // branch of eventFilter().
  connect(search_, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });

  auto *kind = new QWidget(this);
  kind->setObjectName("Optiongroup1");
  auto *kindRow = new QHBoxLayout(kind);
  kindRow->setContentsMargins(0, 0, 0, 0);
  const std::pair<Control, SearchKind> kinds[] = {{Control::optBotanical, SearchKind::botanical},
                                                  {Control::optCommon, SearchKind::common}};
  for (auto [c, k] : kinds) {
    QRadioButton *r = option(c, k == SearchKind::botanical ? "optBotanical" : "optCommon",
                             k == SearchKind::botanical ? "Botanical" : "Common");
    // Radio buttons exclude each other among the children of one parent. Giving this pair its own
    // parent keeps it apart from the filter options, so that choosing a filter does not clear the
    // search kind.
    r->setParent(kind);
    kindRow->addWidget(r);
    connect(r, &QRadioButton::toggled, this, [this, k = k](bool on) {
      // A change of choice fires toggled twice, once for the button going off and once for the one
      // going on; only the second reports. Changes made by redraw() are ignored.
      if (redrawing_ || !on) return;
      // What leaving the other controls still has to do comes first, so a name just typed is
      // looked up under the old search kind before the new one is set.
      flushLeaves();
      screen_.setSearchKind(k);
      redraw();
    });
  }

  button(Control::cmgSeelist38, "cmgSeelist38", "&List");
  button(Control::cmgSeeprice39, "cmgSeeprice39", "Prices");
  // Made without a caption: redraw() sets it from the model, together with its hot key.
  exit_ = button(Control::cmgLb_exit40, "cmgLb_exit40", QString());
  button(Control::cmdCancel, "cmdCancel", "Cancel");

  auto *top = new QHBoxLayout;
  top->addWidget(caption("Find Name", this));
  top->addWidget(search_, 1);
  top->addWidget(kind);
  top->addWidget(widget(Control::cmgSeelist38));
  top->addWidget(widget(Control::cmgSeeprice39));
  top->addWidget(exit_);
  top->addWidget(widget(Control::cmdCancel));

  // The three names of the plant.
  auto *namesGrid = new QGridLayout;
  static constexpr const char *nameCaptions[] = {"Botanical Name", "Commercial Botanical Name", "Invalid Botanical Name"};
  for (int i = 0; i < 3; ++i) {
    names_[std::size_t(i)] = new BotanicalNameWidget(screen_.botnical(), this);
    names_[std::size_t(i)]->setObjectName(QString("Botanicalname%1").arg(i + 1));
    // The same plant is shown three times, and the type letter picks which of its names the row
    // displays. The order has to match nameCaptions.
    names_[std::size_t(i)]->model().setType(i == 0 ? "B" : i == 1 ? "C" : "I");
    names_[std::size_t(i)]->setMinimumHeight(names_[std::size_t(i)]->fontMetrics().height() + 2);
    namesGrid->addWidget(caption(nameCaptions[i], this), i, 0);
    namesGrid->addWidget(names_[std::size_t(i)], i, 1);
  }
  namesGrid->setColumnStretch(1, 1);

  // Common names beside keyword, plant type code and the measurement methods.
  common_ = new QListWidget(this);
  common_->setObjectName("lst_common");
  common_->setFocusPolicy(Qt::NoFocus);
  common_->setSelectionMode(QAbstractItemView::NoSelection);
  // Five names at least; a larger screen gives the list its room.
  common_->setMinimumHeight(common_->fontMetrics().height() * 5 + 8);
  auto *commonCol = new QVBoxLayout;
  commonCol->addWidget(caption("Common Name(s)", this));
  commonCol->addWidget(common_, 1);

  keywordName_ = display("txt_Keyword", this);
  ccode_ = display("txtCcode54", this);
  ccode_->setMaximumWidth(ccode_->fontMetrics().horizontalAdvance("WWW") + 16);
  auto *methods = new QGroupBox("Insurable Measurement Method", this);
  methods->setObjectName("grpMeasurement");
  auto *methodRow = new QHBoxLayout(methods);
  // The order container, caliper, high/wide is the one redraw() relies on when it sets marks_[0]
  // to marks_[2].
  static constexpr const char *markNames[] = {"ck_container", "ck_caliper", "ck_highwide"};
  static constexpr const char *markCaptions[] = {"Container", "Caliper", "High/Wide"};
  for (std::size_t i = 0; i < marks_.size(); ++i) {
    marks_[i] = new QCheckBox(QString::fromLatin1(markCaptions[i]), methods);
    marks_[i]->setObjectName(markNames[i]);
    // Shown, not changed: the marks come from the catalog.
    marks_[i]->setFocusPolicy(Qt::NoFocus);
    marks_[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
    methodRow->addWidget(marks_[i]);
  }
  auto *facts = new QGridLayout;
  facts->addWidget(caption("Keyword", this), 0, 0);
  facts->addWidget(keywordName_, 0, 1);
  facts->addWidget(caption("Plant Type Code ", this), 1, 0);
  facts->addWidget(ccode_, 1, 1, Qt::AlignLeft);
  facts->addWidget(methods, 2, 0, 1, 2);
  facts->setRowStretch(3, 1);
  auto *middle = new QHBoxLayout;
  middle->addLayout(commonCol, 1);
  middle->addLayout(facts, 1);

  // The zones panel and the storage key.
  auto *zones = new QGroupBox(" Insurability Hardiness Zones ", this);
  zones->setObjectName("Container1");
  auto *zg = new QGridLayout(zones);
  // In the order of zoneTexts in redraw(), which fills these boxes by index.
  static constexpr const char *zoneNames[] = {"txtCont_req", "txtCont_nreq", "txtGrnd_req", "txtStore_code"};
  for (std::size_t i = 0; i < zones_.size(); ++i) {
    zones_[i] = display(zoneNames[i], zones);
    zones_[i]->setMaximumWidth(zones_[i]->fontMetrics().horizontalAdvance("00A-00B") + 16);
  }
  auto *contHead = caption("Container", zones);
  auto *fieldHead = caption("Field  Grown", zones);
  QFont bold = contHead->font();
  bold.setBold(true);
  contHead->setFont(bold);
  fieldHead->setFont(bold);
  zg->addWidget(contHead, 0, 0, 1, 2);
  zg->addWidget(fieldHead, 0, 3, 1, 2);
  zg->addWidget(caption("Protection Required . . . ", zones), 1, 0);
  zg->addWidget(zones_[0], 1, 1);
  zg->addWidget(caption("Protection Not Required . . . . . . . . . . . . . .", zones), 2, 0);
  zg->addWidget(zones_[1], 2, 1);
  zg->addWidget(caption("Minimum Insurable . . . .", zones), 1, 3);
  zg->addWidget(zones_[2], 1, 4);
  zg->addWidget(caption("Storage key", zones), 2, 3);
  auto *storage = new QHBoxLayout;
  storage->addWidget(zones_[3]);
  QPushButton *sk = button(Control::SKtxt, "SKtxt", "SK Text");
  sk->setParent(zones);
  storage->addWidget(sk);
  storage->addStretch();
  zg->addLayout(storage, 2, 4);
  // Columns 0 and 1 hold the container side and 3 and 4 the field side. The empty columns 2 and 5
  // take the spare width, so the boxes stay beside their captions when the dialog is widened.
  zg->setColumnMinimumWidth(2, 24);
  zg->setColumnStretch(2, 1);
  zg->setColumnStretch(5, 1);

  // Navigation and the filter panel.
  auto *nav = new QWidget(this);
  nav->setObjectName("cmg_navbuttons");
  auto *navRow = new QHBoxLayout(nav);
  navRow->setContentsMargins(0, 0, 0, 0);
  const struct {
    Control c;
    const char *name, *text;
  } navButtons[] = {{Control::cmdFirst, "cmdFirst", "First"},
                    {Control::cmdPrev, "cmdPrev", "&Prev"},
                    {Control::cmdNext, "cmdNext", "&Next"},
                    {Control::cmdLast, "cmdLast", "Last"}};
  for (const auto &b : navButtons) {
    QPushButton *p = button(b.c, b.name, b.text);
    p->setParent(nav);
    navRow->addWidget(p);
  }

  filterPanel_ = new QGroupBox(this);
  filterPanel_->setObjectName("ctrl_Filter");
  auto *filterCol = new QVBoxLayout(filterPanel_);
  auto *types = new QWidget(filterPanel_);
  types->setObjectName("Optg_FilterType");
  auto *typeRow = new QHBoxLayout(types);
  typeRow->setContentsMargins(0, 0, 0, 0);
  const struct {
    Control c;
    FilterType type;
    const char *name, *text;
  } filterOptions[] = {{Control::optNoFilter, FilterType::none, "optNoFilter", "No Filter"},
                       {Control::optKeyword, FilterType::keyword, "optKeyword", "Keyword"},
                       {Control::optPlantType, FilterType::plantType, "optPlantType", "PlantType"},
                       {Control::optContaining, FilterType::containing, "optContaining", "Containing"}};
  for (const auto &f : filterOptions) {
    QRadioButton *r = option(f.c, f.name, f.text);
    r->setParent(types);
    typeRow->addWidget(r);
    // Works as the search kind does: only the button switched on by the user reports, and pending
    // leaves are dealt with under the old filter before the new type is set.
    connect(r, &QRadioButton::toggled, this, [this, type = f.type](bool on) {
      if (redrawing_ || !on) return;
      flushLeaves();
      screen_.setFilterType(type);
      redraw();
    });
  }
  keyword_ = add(Control::Cmb_Keyword, new QComboBox(filterPanel_));
  keyword_->setObjectName("Cmb_Keyword");
  // The items are added in the model's order, so that an index means the same in the box and in
  // the model, both in chooseKeyword() and in redraw().
  for (const std::string &k : screen_.keywordChoices()) keyword_->addItem(toQt(k));
  // activated comes only from the user's choice, so setCurrentIndex() in redraw() does not call
  // the model back.
  connect(keyword_, &QComboBox::activated, this, [this](int i) { screen_.chooseKeyword(i); });
  cropType_ = add(Control::Cmb_CropType, new QComboBox(filterPanel_));
  cropType_->setObjectName("Cmb_CropType");
  for (const std::string &label : screen_.cropTypeChoices()) cropType_->addItem(toQt(label));
  connect(cropType_, &QComboBox::activated, this, [this](int i) { screen_.chooseCropType(i); });
  containing_ = add(Control::Txt_Containing, new QLineEdit(filterPanel_));
  containing_->setObjectName("Txt_Containing");
  connect(containing_, &QLineEdit::textEdited, this, [this](const QString &t) { typed(Control::Txt_Containing, t); });
  connect(containing_, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
  // The three value controls share one place; it keeps its room while none is shown, so that the
  // screen does not change size with the filter kind.
  auto *valueCell = new QGridLayout;
  for (QWidget *w : {static_cast<QWidget *>(keyword_), static_cast<QWidget *>(cropType_), static_cast<QWidget *>(containing_)}) {
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
    valueCell->addWidget(w, 0, 0);
  }
  filterCol->addWidget(types);
  filterCol->addLayout(valueCell);

  auto *bottom = new QHBoxLayout;
  bottom->addWidget(nav, 0, Qt::AlignTop);
  bottom->addStretch();
  bottom->addWidget(filterPanel_);

  auto *outer = new QVBoxLayout(this);
  outer->addLayout(top);
  outer->addLayout(namesGrid);
  outer->addLayout(middle, 1);
  // Maximum keeps the zones panel from growing beyond its natural height; the extra height of a
  // taller dialog goes to the middle row with the common names.
  zones->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  outer->addWidget(zones);
  outer->addLayout(bottom);

  // The hints become status tips once the controls are registered. Only the one for Prices is set
  // again later, in redraw().
  for (auto &[c, w] : controls_) w->setStatusTip(toQt(screen_.hint(c)));
  // 780 wide at first; the least width is the layout's, which knows what every row needs once the
  // style has measured the controls (a minimum set here would take its place, and the search entry
  // would run over the search kind).
  resize(std::max(780, sizeHint().width()), sizeHint().height());
}

LookupBrowse *LookupDialog::browse() const { return browse_; }
LookupPricing *LookupDialog::pricing() const { return pricing_; }

// Gives null for a control that was never added. redraw() uses the result untested, so the
// controls it asks for must be registered in buildLayout().
QWidget *LookupDialog::widget(Control c) const {
  for (const auto &[control, w] : controls_)
    if (control == c) return w;
  return nullptr;
}

// Writes *c only when it returns true; after false the caller's variable may still be unset and
// must not be read.
bool LookupDialog::controlOf(QObject *w, Control *c) const {
  for (const auto &[control, widget] : controls_)
    if (widget == w) {
      *c = control;
      return true;
    }
  return false;
}

void LookupDialog::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Where the window system gives no focus on showing, the search entry takes it all the same.
  QTimer::singleShot(0, this, [this] {
    if (finished_ || screen_.listBuilt()) return;
    // Called directly rather than left to a focus event, which may not come. The test above skips
    // this when the dialog has finished or the model's list is already built.
    screen_.enter(Control::txtTxtsearch37);
    redraw();
    if (search_->hasFocus()) search_->selectAll(); // typing replaces the first name
  });
}

// True for Alt with the letter the model currently gives the exit button, in either case, while
// the button can be pressed. For Alt+E, Key_E less Key_A is 4, and 'a' plus 4 is 'e', which
// matches a hot key of 'E' or 'e'. The keypad flag is masked out; any other modifier makes it
// fail.
bool LookupDialog::exitHotKey(QEvent *event) const {
  if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
  const auto *key = static_cast<const QKeyEvent *>(event);
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier || key->key() < Qt::Key_A || key->key() > Qt::Key_Z) return false;
  const char letter = char('a' + (key->key() - Qt::Key_A));
  return std::tolower(static_cast<unsigned char>(screen_.exitHotKey())) == letter && exit_->isVisible() && exit_->isEnabled();
}

bool LookupDialog::eventFilter(QObject *watched, QEvent *event) {
  // Showing, hiding and disabling controls in redraw() moves the focus about; none of that may
  // reach the model as the user entering or leaving a control.
  if (redrawing_ || finished_) return QDialog::eventFilter(watched, event);
  Control c;
  // The exit button's hot key comes before the menu's ("Select" shares its e with the Edit menu,
  // and a shared letter only moves the focus between the two).
  if (exitHotKey(event) && controlOf(watched, &c)) {
    // Qt asks with ShortcutOverride before it tries shortcuts. Accepting it makes the same key
    // arrive as an ordinary KeyPress, which comes through here again and clicks the button;
    // without that the menu's shortcut would take the key.
    if (event->type() == QEvent::ShortcutOverride) event->accept();
    else exit_->click();
    return true;
  }
  if (event->type() == QEvent::FocusIn && userEnteredControl(event) && controlOf(watched, &c)) {
    screen_.enter(c);
    redraw();
    // After the click that brought the focus, so that typing replaces the text.
    if (c == Control::txtTxtsearch37) QTimer::singleShot(0, search_, &QLineEdit::selectAll);
    if (c == Control::Txt_Containing) QTimer::singleShot(0, containing_, &QLineEdit::selectAll);
  } else if (event->type() == QEvent::FocusOut && watched == search_ && userLeftControl(event)) {
    // After the focus has settled, so that the browse list does not open inside a focus change.
    pendingSearch_ = true;
    QTimer::singleShot(0, this, &LookupDialog::flushLeaves);
  }
  return QDialog::eventFilter(watched, event);
}

// The model works with text in the tables' code page, so typing is converted first. A character
// the code page lacks makes fromQt() throw; the model then keeps its old text, and redraw() puts
// that back in the box.
void LookupDialog::typed(Control c, const QString &t) {
  std::string bytes;
  try {
    bytes = fromQt(t);
  } catch (const tables::CodePageError &e) {
    const char32_t ch = e.character();
    showAlert(this, std::string("This character cannot be used in a search: \"") +
                        QString::fromUcs4(&ch, 1).toStdString() + "\".");
    redraw();
    return;
  }
  if (c == Control::txtTxtsearch37) screen_.setSearchText(std::move(bytes));
  else screen_.setContaining(std::move(bytes));
}

void LookupDialog::press(Control c) {
  // Cancel abandons the add: nothing that leaving a box would do is worth doing first.
  if (c == Control::cmdCancel && !finished_) {
    screen_.press(c);
    finishIfClosed();
    return;
  }
  // The click that took the focus from the search entry or the filter panel comes after what leaving
  // them does; when that opened the browse list, the click is spent.
  if (finished_ || flushLeaves()) return;
  screen_.press(c);
  // The dialog shows the result of the press before a list opens over it. Both list calls return
  // only when their window has closed, so the check for a closed model comes last.
  redraw();
  if (screen_.browseOpen()) runBrowse();
  else if (screen_.pricesOpen()) runPricing();
  finishIfClosed();
}

// Escape and the window's close button arrive here. While a list window is open they do nothing;
// outside add mode they act as the exit button, pending leaves included; in add mode the model's
// escape() decides, and the dialog ends only if the model has closed.
void LookupDialog::reject() {
  if (finished_ || browse_ || pricing_) return;
  if (!screen_.addmode()) return press(Control::cmgLb_exit40);
  screen_.escape();
  finishIfClosed();
}

// Carries out the leaves noted earlier, the filter's before the search entry's, and returns true
// only when the browse list was opened and closed again. It can be called at any time, since
// nothing happens when neither flag is set.
bool LookupDialog::flushLeaves() {
  bool opened = false;
  if (pendingFilter_) {
    pendingFilter_ = false;
    if (!finished_ && !screen_.closed()) {
      screen_.leaveFilter();
      redraw();
    }
  }
  if (pendingSearch_) {
    // Cleared before the work, because runBrowse() runs a nested event loop in which the waiting
    // timer can call this method again; that call must not start a second search.
    pendingSearch_ = false;
    // leaveSearch() acts on the model, so it stands last: it is reached only while the model is
    // open and shows no list.
    if (!finished_ && !screen_.closed() && !screen_.browseOpen() && !screen_.pricesOpen() && screen_.leaveSearch()) {
      redraw();
      runBrowse();
      opened = true;
    }
  }
  return opened;
}

void LookupDialog::runBrowse() {
  {
    // The callback lets the list window have this dialog redrawn behind it. The inner block
    // destroys the window before the focus is moved below.
    LookupBrowse window(screen_, [this] { redraw(); }, this);
    browse_ = &window;
    window.exec();
  }
  // Read before closeBrowse(), since it belongs to the browse about to be closed: it is the
  // control from which the focus moves on.
  const Control origin = screen_.browseOrigin();
  const int steps = screen_.closeBrowse();
  redraw();
  if (steps > 0) moveFocusOn(origin, steps);
}

void LookupDialog::runPricing() {
  {
    LookupPricing window(screen_, this);
    pricing_ = &window;
    window.exec();
  }
  // As after browsing, the model says how many controls to move on, but the start is fixed here:
  // the Prices button. With 0 the focus is left where it is.
  const int steps = screen_.closePrices();
  redraw();
  if (steps > 0) moveFocusOn(Control::cmgSeeprice39, steps);
}

// Moves on as if Tab were pressed the given number of times. From Prices with 2 steps, the first
// pass stops at the exit button and the second at Cancel, if both can take Tab; one that cannot is
// passed over and costs no step.
void LookupDialog::moveFocusOn(Control from, int steps) {
  QWidget *w = widget(from);
  for (int i = 0; i < steps && w; ++i) {
    // The focus chain is a ring, so the inner loop also ends on coming back to w. When no other
    // control takes Tab, the focus stays at w.
    QWidget *next = w->nextInFocusChain();
    while (next && next != w && !takesTab(next, this)) next = next->nextInFocusChain();
    w = next;
  }
  if (!w || !takesTab(w, this)) return;
  w->setFocus(Qt::TabFocusReason);
  // The focus may have come back there already when the list window closed; the control is
  // entered all the same, so that its hint replaces the cleared status bar.
  Control c;
  if (controlOf(w, &c)) screen_.enter(c);
  redraw();
}

// Brings the windows in line after the model has changed by itself. A list the model no longer
// holds open is rejected, which ends its exec() and lets runBrowse() or runPricing() finish; a
// browse window still there reloads its rows.
void LookupDialog::sync() {
  if (finished_) return;
  if (browse_ && !screen_.browseOpen()) browse_->reject();
  if (pricing_ && !screen_.pricesOpen()) pricing_->reject();
  if (browse_) browse_->reload();
  redraw();
  finishIfClosed();
}

void LookupDialog::finishIfClosed() {
  if (finished_ || !screen_.closed()) return;
  // Set before done(), so that focus changes caused by the closing are ignored and a second call
  // does nothing.
  finished_ = true;
  done(QDialog::Accepted);
}

// The one place where the model's state goes to the widgets, called after each step that may have
// changed it. redrawing_ is set throughout, because setting buttons and moving the focus fire the
// same signals and events as the user does.
void LookupDialog::redraw() {
  if (finished_) return;
  redrawing_ = true;
  namespace text = tables::text;
  setWindowTitle(toQt(screen_.title()));

  // The length limit comes before the text: a line edit cuts text to its limit, so a longer name
  // set first would lose its end. A width of 0 becomes 1.
  search_->setMaxLength(int(std::max<std::size_t>(screen_.searchWidth(), 1)));
  const QString search = toQt(screen_.txtsearch());
  // Set only when different, because setText() moves the cursor to the end, which would disturb
  // typing in the middle of a name.
  if (search_->text() != search) search_->setText(search);
  const QString contains = toQt(screen_.containing());
  if (containing_->text() != contains) containing_->setText(contains);

  // A control about to be disabled gives the focus to the screen itself first; Qt would pass it to
  // the next control, whose hint would then replace the message the action just gave.
  Control focused;
  if (QWidget *f = focusWidget(); f && controlOf(f, &focused) && !screen_.enabled(focused)) setFocus(Qt::OtherFocusReason);
  for (auto &[c, w] : controls_) {
    w->setVisible(screen_.visible(c));
    w->setEnabled(screen_.enabled(c));
  }
  QWidget *prices = widget(Control::cmgSeeprice39);
  prices->setStatusTip(toQt(screen_.hint(Control::cmgSeeprice39)));
  prices->setAccessibleDescription(prices->statusTip()); // the hint names the plant
  exit_->setText(menuText(screen_.exitCaption(), screen_.exitHotKey()));

  // Qt ignores unchecking the checked button of an exclusive group, so the first call may have no
  // effect; checking the right button then clears the other.
  static_cast<QRadioButton *>(widget(Control::optBotanical))->setChecked(screen_.pcsearch() == SearchKind::botanical);
  static_cast<QRadioButton *>(widget(Control::optCommon))->setChecked(screen_.pcsearch() == SearchKind::common);
  const std::pair<Control, FilterType> filters[] = {{Control::optNoFilter, FilterType::none},
                                                    {Control::optKeyword, FilterType::keyword},
                                                    {Control::optPlantType, FilterType::plantType},
                                                    {Control::optContaining, FilterType::containing}};
  for (auto [c, type] : filters) static_cast<QRadioButton *>(widget(c))->setChecked(screen_.filterType() == type);
  keyword_->setCurrentIndex(screen_.keywordIndex());
  cropType_->setCurrentIndex(screen_.cropTypeIndex());

  // The three name rows are read again only when another plant is shown, not at each redraw, such
  // as after a change of filter.
  if (screen_.serial() != namesShown_) {
    namesShown_ = screen_.serial();
    for (BotanicalNameWidget *n : names_) {
      n->model().setSerial(screen_.serial());
      n->refresh();
    }
  }
  const core::catalog::LookupDetails &d = screen_.details();
  QStringList commons;
  for (const std::string &c : d.commonNames) commons << toQt(c);
  QStringList shown;
  // The list is compared before it is rebuilt, since clearing it would lose its scroll position
  // although the same names came back.
  for (int i = 0; i < common_->count(); ++i) shown << common_->item(i)->text();
  if (shown != commons) {
    common_->clear();
    common_->addItems(commons);
  }
  keywordName_->setText(toQt(d.keyword));
  ccode_->setText(toQt(text::trimRight(d.ccode)));
  marks_[0]->setChecked(d.container);
  marks_[1]->setChecked(d.caliper);
  marks_[2]->setChecked(d.highWide);
  const std::string *zoneTexts[] = {&d.cont_req, &d.cont_nreq, &d.grnd_req, &d.store_code};
  for (std::size_t i = 0; i < zones_.size(); ++i) zones_[i]->setText(toQt(text::trimRight(*zoneTexts[i])));
  redrawing_ = false;
}

// Runs the lookup from start to end and returns what vx_looki() returns. The host's callbacks keep
// references to locals of this function, so they are good only during that call.
std::int64_t runPlantLookup(AppContext &app, std::optional<std::int64_t> start) {
  core::catalog::LookupHost host;
  host.callerStatus = fromQt(app.ui.statusText());
  QPointer<LookupDialog> shown;
  host.onFirstFocus = [&app, &shown] {
    // The pointer is null before the dialog exists and again once it is destroyed; a focus
    // callback at such a time installs nothing.
    if (shown) app.menu.installOn(shown);
  };
  host.showModal = [&shown](VxLook &screen) {
    QWidget *parent = dialogParent();
    // Declared before the dialog, so that the dialog is already destroyed when this guard ends.
    FocusReturn back(parent);
    LookupDialog dialog(screen, parent);
    // Set before exec(), so that the first focus inside the running dialog finds the window to put
    // the menu on.
    shown = &dialog;
    dialog.exec();
  };
  return core::catalog::vx_looki(app.globals(), *app.globals().catalog, app.ui, app.shell.screens(), start, host);
}

} // namespace ui
