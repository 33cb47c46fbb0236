/*
 * Shows the worksheet screen model in a Qt dialog and sends the user's clicks, keys and focus
 * changes back to it. The widgets hold no state of their own: a handler calls the model and then
 * redraws from it, fully through refresh() or without touching the list through refreshHeader().
 * controls_ maps a watched widget to its control for the event filter, and widgets_ maps the other
 * way for redrawing. The model decides when the screen ends; refresh() notices that it has closed
 * and finishes the dialog once.
 */
#include "ui/worksheet/worksheet_dialog.h"

#include "ui/shell/menu_view.h"
#include "ui/shell/qt_text.h"

#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

using C = core::worksheet::BuilScreen::Control;

// A flat list: a valid parent is a row, and rows have no children.
int PlantListModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(screen_.shown().size());
}

// The row is checked against shown() on each call, and for a negative value before the cast to an
// unsigned type. It is a position in shown(), whose entry there is what buil_list() turns into
// text.
QVariant PlantListModel::data(const QModelIndex &index, int role) const {
  if (role != Qt::DisplayRole || index.row() < 0 || std::size_t(index.row()) >= screen_.shown().size()) return {};
  return toQt(screen_.buil_list(screen_.shown()[std::size_t(index.row())]));
}

// Nothing happens between the two calls because the rows live in the screen model. The reset makes
// the view forget its current row, so refresh() has to set it again afterwards.
void PlantListModel::reload() {
  beginResetModel();
  endResetModel();
}

namespace {

// Plain text keeps the label from reading anything in the caption as markup.
QLabel *caption(const char *text, QWidget *parent) {
  auto *l = new QLabel(QString::fromLatin1(text), parent);
  l->setTextFormat(Qt::PlainText);
  return l;
}

// The locale is fixed to English so the grouping does not follow the computer's settings: 1234567
// becomes "1,234,567".
QString dollars(std::int64_t n) { return QLocale(QLocale::English).toString(qlonglong(n)); }

} // namespace

WorksheetDialog::WorksheetDialog(core::worksheet::BuilScreen &screen, QWidget *parent)
    : QDialog(parent), screen_(screen) {
  setObjectName("AP_BUIL");
  setModal(true);
  setWindowTitle(QString::fromLatin1(core::worksheet::BuilScreen::kCaption));
  // No close box, no minimise or maximise buttons: Exit ends the screen.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

  // --- the claim's header ------------------------------------------------------------------------
  auto *header = new QGridLayout;
  header->addWidget(caption("Policy ", this), 0, 0);
  header->addWidget(box(C::txtPolicy, "txtPolicy", 14), 0, 1);
  header->addWidget(caption("Insured's Name", this), 0, 2);
  header->addWidget(box(C::txtClientname, "txtClientname", 40), 0, 3);
  header->addWidget(caption("Inspection #", this), 1, 0);
  header->addWidget(box(C::txtClaim_no, "txtClaim_no", 10), 1, 1);
  header->addWidget(caption("Date of loss", this), 1, 2);
  header->addWidget(box(C::txtDate_loss, "txtDate_loss", 10), 1, 3);
  header->addWidget(caption("Cause of Loss", this), 2, 0);
  header->addWidget(box(C::txtCause, "txtCause", 30), 2, 1, 1, 3);
  auto *types = new QGroupBox(QStringLiteral("Insurance Type"), this);
  auto *typesCol = new QVBoxLayout(types);
  typesCol->addWidget(box(C::txtConinstype, "txtConinstype", 34));
  typesCol->addWidget(box(C::txtFginstype, "txtFginstype", 34));
  header->addWidget(types, 0, 4, 3, 1);
  header->addWidget(caption("Current Plant", this), 3, 0);
  header->addWidget(box(C::txtCurplant, "txtCurplant", 60), 3, 1, 1, 4);
  // box() makes its boxes unfocusable. This one takes the focus, so it also needs the event filter
  // and an entry in controls_ for the model to hear that it was entered.
  widgets_[C::txtCurplant]->setFocusPolicy(Qt::StrongFocus);
  widgets_[C::txtCurplant]->installEventFilter(this);
  controls_[widgets_[C::txtCurplant]] = C::txtCurplant;

  // --- the plant list ----------------------------------------------------------------------------
  auto *allPlants = caption(core::worksheet::BuilScreen::kAllPlants, this);
  allPlants->setObjectName("lblAllPlants");
  widgets_[C::lblAllPlants] = allPlants;
  auto *filterText = new QLabel(this);
  filterText->setObjectName("lblFilter");
  filterText->setTextFormat(Qt::PlainText);
  widgets_[C::lblFilter] = filterText;
  auto *legend = caption(core::worksheet::BuilScreen::kLegend, this);
  legend->setObjectName("lblLegend");
  widgets_[C::lblLegend] = legend;
  auto *above = new QHBoxLayout;
  above->addWidget(allPlants);
  above->addWidget(filterText);
  above->addStretch();
  above->addWidget(legend);

  list_ = new QListView(this);
  list_->setObjectName("lstBuil_list");
  widgets_[C::lstBuil_list] = list_;
  controls_[list_] = C::lstBuil_list;
  list_->installEventFilter(this);
  list_->setStatusTip(toQt(screen_.hint(C::lstBuil_list)));
  list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  list_->setUniformItemSizes(true); // every row is one line: no measuring of thousands of rows
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Room for 80 wide characters by 16 lines, measured after setFont() because the sizes come from
  // the list's own font.
  list_->setMinimumSize(list_->fontMetrics().horizontalAdvance(QLatin1Char('N')) * 80,
                        list_->fontMetrics().height() * 16);
  model_ = new PlantListModel(screen_, this);
  list_->setModel(model_);
  // Connected after setModel(), which gives the list a new selection model. The current row also
  // changes when refresh() sets it, and refreshing_ keeps that from reaching the model as a click.
  connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &index) {
    if (!refreshing_ && index.isValid()) rowChosen(index.row());
  });
  connect(list_, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
    screen_.open(index.row());
    refresh();
  });

  // --- the running totals ------------------------------------------------------------------------
  auto *totals = new QGroupBox(QStringLiteral("Claim Totals"), this);
  totals->setObjectName("grpTotals");
  auto *tg = new QGridLayout(totals);
  const char *columns[] = {"Value Before Loss", "Value After Loss", "Uninsured Loss"};
  const char *rows[] = {"Container", "Field Grown", "Claim"};
  const char *names[3][3] = {{"lblContBefore", "lblContAfter", "lblContUnins"},
                             {"lblFgBefore", "lblFgAfter", "lblFgUnins"},
                             {"lblClaimBefore", "lblClaimAfter", "lblClaimUnins"}};
  for (int c = 0; c < 3; ++c) tg->addWidget(caption(columns[c], totals), 0, c + 1, Qt::AlignRight);
  for (int r = 0; r < 3; ++r) {
    tg->addWidget(caption(rows[r], totals), r + 1, 0);
    for (int c = 0; c < 3; ++c) {
      // Row 0 and column 0 of the grid hold the captions, so each figure sits one cell further
      // down and right: lblFgAfter is totals_[1][1] in grid cell (2, 2).
      totals_[r][c] = new QLabel(totals);
      totals_[r][c]->setObjectName(names[r][c]);
      totals_[r][c]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      tg->addWidget(totals_[r][c], r + 1, c + 1);
    }
  }

  // --- the buttons -------------------------------------------------------------------------------
  auto *buttons = new QHBoxLayout;
  for (auto [c, name] : {std::pair{C::cmgNewline, "cmgNewline"}, {C::cmgEditline, "cmgEditline"},
                         {C::cmgDelete, "cmgDelete"}, {C::cmgWaplant, "cmgWaplant"}, {C::cmgSavenow, "cmgSavenow"},
                         {C::cmdSetFilter, "cmdSetFilter"}, {C::cmgChoice, "cmgChoice"}})
    buttons->addWidget(button(c, name));
  // The other buttons have auto-default off, so this one stays the default for Enter wherever the
  // focus is, except where the event filter takes the key for the list.
  static_cast<QPushButton *>(widgets_[C::cmgChoice])->setDefault(true);

  auto *outer = new QVBoxLayout(this);
  outer->addLayout(header);
  outer->addLayout(above);
  outer->addWidget(list_, 1);
  outer->addWidget(totals);
  outer->addLayout(buttons);

  // The buttons and boxes have had no text up to here; this first redraw fills them before the
  // dialog is shown.
  refresh();
  list_->setFocus();
}

// The child widgets are deleted later, by the base class, when controls_ is already gone. Taking
// the filter off first keeps their last events from coming through this dialog.
WorksheetDialog::~WorksheetDialog() {
  for (auto &[object, control] : controls_) object->removeEventFilter(this);
}

// Makes a display-only box and records it for refreshHeader(); the caller places it in a layout.
// The minimum width stops at 30 characters, so txtCurplant asks for 60 and gets 30, while
// txtClaim_no gets its 10.
QLineEdit *WorksheetDialog::box(Control c, const char *name, int chars) {
  auto *b = new QLineEdit(this);
  b->setObjectName(name);
  b->setReadOnly(true);
  b->setFocusPolicy(Qt::NoFocus);
  b->setMinimumWidth(b->fontMetrics().horizontalAdvance(QLatin1Char('N')) * std::min(chars, 30));
  b->setStatusTip(toQt(screen_.hint(c)));
  widgets_[c] = b;
  return b;
}

// The caption and enabled state are left to refreshHeader(), since they can change while the
// screen is up. The entry in controls_ lets a focused button report its focus and answer the hot
// keys.
QPushButton *WorksheetDialog::button(Control c, const char *name) {
  auto *b = new QPushButton(this);
  b->setObjectName(name);
  b->setAutoDefault(false);
  b->setStatusTip(toQt(screen_.hint(c)));
  widgets_[c] = b;
  controls_[b] = c;
  b->installEventFilter(this);
  connect(b, &QPushButton::clicked, this, [this, c] { pressed(c); });
  return b;
}

// Mouse clicks and hot keys both end here. The press may close the screen, which the refresh then
// acts on.
void WorksheetDialog::pressed(Control c) {
  screen_.press(c);
  refresh();
}

// Redraws only the header and buttons. A full refresh() would reset the list while it is still
// reporting its change of row.
void WorksheetDialog::rowChosen(int row) {
  screen_.click(row);
  refreshHeader();
}

// Does not call QDialog::reject(): the dialog goes away only if the model has closed by the time
// refresh() looks, so the model can keep the screen open.
void WorksheetDialog::reject() {
  if (finished_) return;
  screen_.escape();
  refresh();
}

std::optional<C> WorksheetDialog::hotKeyButton(const QKeyEvent *key) const {
  // Alt must be the only modifier, apart from the keypad flag, so Alt+Shift+E is no hot key.
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier || key->key() < Qt::Key_A || key->key() > Qt::Key_Z)
    return std::nullopt;
  // Alt+E gives Key_E - Key_A = 4, hence 'E'. The model's hot keys must be capitals to match.
  const char letter = char('A' + (key->key() - Qt::Key_A));
  for (C c : {C::cmgNewline, C::cmgEditline, C::cmgDelete, C::cmgWaplant, C::cmgSavenow, C::cmdSetFilter,
                    C::cmgChoice})
    if (screen_.hotKey(c) == letter && screen_.enabled(c) && screen_.visible(c)) return c;
  return std::nullopt;
}

bool WorksheetDialog::eventFilter(QObject *watched, QEvent *event) {
  auto it = controls_.find(watched);
  if (it != controls_.end()) {
    // The screen's own hot keys come before the menu's (Edit Plant shares its letter with the Edit
    // menu): the control that has the focus claims them and presses the button.
    if (event->type() == QEvent::ShortcutOverride && hotKeyButton(static_cast<QKeyEvent *>(event))) {
      event->accept();
      return true;
    }
    // The press happens here and not at the override, which only claims the key; otherwise one
    // keystroke would press the button twice.
    if (event->type() == QEvent::KeyPress) {
      if (std::optional<C> b = hotKeyButton(static_cast<QKeyEvent *>(event))) {
        pressed(*b);
        return true;
      }
    }
    // The event is not swallowed, so the widget still does its own focus handling.
    if (event->type() == QEvent::FocusIn) screen_.enter(it->second);
    // Enter opens the current row. Returning true keeps the key from going on to the default
    // button; with no current row it is passed on as usual.
    if (it->second == C::lstBuil_list && event->type() == QEvent::KeyPress) {
      const auto *key = static_cast<QKeyEvent *>(event);
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && list_->currentIndex().isValid()) {
        screen_.open(list_->currentIndex().row());
        refresh();
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

// The zero timer runs activated() from the event loop, after the show event has been dealt with.
// With this dialog as its context, the call is dropped if the dialog is destroyed first.
void WorksheetDialog::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Once the screen is up, the menu installs itself over it.
  QTimer::singleShot(0, this, [this] { screen_.activated(); });
}

void WorksheetDialog::refreshHeader() {
  for (C c : {C::txtPolicy, C::txtClientname, C::txtClaim_no, C::txtDate_loss, C::txtCause, C::txtConinstype,
              C::txtFginstype, C::txtCurplant})
    static_cast<QLineEdit *>(widgets_[c])->setText(toQt(screen_.text(c)));
  for (C c : {C::cmgNewline, C::cmgEditline, C::cmgDelete, C::cmgWaplant, C::cmgSavenow, C::cmdSetFilter, C::cmgChoice}) {
    auto *b = static_cast<QPushButton *>(widgets_[c]);
    b->setText(menuText(screen_.caption(c), screen_.hotKey(c)));
    b->setEnabled(screen_.enabled(c));
  }
  // The filter button is red while a filter is active.
  widgets_[C::cmdSetFilter]->setStyleSheet(screen_.filterActive() ? QStringLiteral("color: red;") : QString());
}

// finished_ is set before done() so that later calls do nothing. Such calls do come: press() may
// report a change that closes the dialog through a nested refresh(), and pressed() then calls
// refresh() again.
void WorksheetDialog::refresh() {
  if (finished_) return;
  if (screen_.closed()) {
    finished_ = true;
    done(QDialog::Accepted);
    return;
  }
  refreshing_ = true;
  model_->reload();
  // A negative row means that there is none to mark, and the list stays without a current row
  // after the reset.
  if (int row = screen_.currentRow(); row >= 0) {
    const QModelIndex index = model_->index(row);
    list_->setCurrentIndex(index);
    list_->scrollTo(index);
  }
  refreshing_ = false;
  refreshHeader();
  widgets_[C::lblAllPlants]->setVisible(screen_.visible(C::lblAllPlants));
  widgets_[C::lblFilter]->setVisible(screen_.visible(C::lblFilter));
  static_cast<QLabel *>(widgets_[C::lblFilter])->setText(toQt(screen_.text(C::lblFilter)));
  const core::worksheet::Totals &t = screen_.totals();
  // Same order as the rows of totals_ set up in the constructor: container, field grown, claim.
  const core::worksheet::Totals::Row *rows[] = {&t.container, &t.fieldGrown, &t.claim};
  for (int r = 0; r < 3; ++r) {
    totals_[r][0]->setText(dollars(rows[r]->before));
    totals_[r][1]->setText(dollars(rows[r]->after));
    totals_[r][2]->setText(dollars(rows[r]->uninsured));
  }
}

} // namespace ui
