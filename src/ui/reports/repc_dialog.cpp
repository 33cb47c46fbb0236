/*
 * Connects the client report's selection screen to its model and starts the report. The user's
 * changes go from the widgets to `screen_`, and refresh copies the model's state back into the
 * widgets. The event filter tells the model when a box or list is entered or left, and the model
 * may refuse either. runClientReport opens the tables, shows the dialog and gives the model the
 * function that lays out the report and opens its destination screen.
 */
#include "ui/reports/repc_dialog.h"

#include "core/store/client_tables.h"
#include "ui/reports/client_report_layout.h"
#include "ui/reports/report_dialog.h"
#include "ui/shell/app_context.h"
#include "ui/shell/main_window.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/qt_ui.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace ui::reports {

using core::reports::repcControlName;
using C = core::reports::RepcControl;

// The window hints leave a title bar without a close button. The model is held by reference and
// must outlive the dialog.
RepcDialog::RepcDialog(core::reports::RepcScreen &screen, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), screen_(screen) {
  setObjectName(QStringLiteral("AP_REPC"));
  setWindowTitle(QString::fromLatin1(core::reports::kRepcTitle));
  setModal(true);
  auto *grid = new QGridLayout(this);
  const int chars = fontMetrics().horizontalAdvance(QLatin1Char('N'));

  auto check = [this](C c, const char *caption) {
    auto *b = new QCheckBox(QString::fromLatin1(caption), this);
    connect(b, &QCheckBox::toggled, this, [this, c](bool on) {
      // refresh sets the check boxes itself, which also emits toggled; without this test those
      // changes would go back to the model and start another refresh.
      if (refreshing_) return;
      screen_.setChecked(c, on);
      refresh(); // `repc_show`
    });
    return add(c, b);
  };
  // Makes a text box that reports typing through textEdited, which setText does not emit, so
  // refresh causes no echo. Widths are in letters N, with 30 as the limit: a box for 55 characters
  // is at least 30 wide, one for 14 is 14.
  auto line = [this, chars](C c, int width, bool date = false) {
    auto *e = new QLineEdit(this);
    if (date) {
      // The slashes belong to the mask, so even an unfilled box returns them as part of its text.
      e->setInputMask(QStringLiteral("99/99/9999"));
      e->setFixedWidth(chars * 9);
    } else {
      e->setMaxLength(width);
      e->setMinimumWidth(chars * std::min(width, 30));
    }
    connect(e, &QLineEdit::textEdited, this, [this, c](const QString &t) { screen_.setText(c, fromQt(t)); });
    e->installEventFilter(this);
    return add(c, e);
  };
  auto combo = [this, chars](C c) {
    auto *b = new QComboBox(this);
    b->setMinimumWidth(chars * 20);
    connect(b, &QComboBox::activated, this, [this, c](int index) {
      screen_.choose(c, index);
      refresh();
    });
    // The filter lets the model hear of the list being entered before it opens.
    b->installEventFilter(this);
    return add(c, b);
  };
  // The layout moves the control from the dialog into the new box; the pointer kept in `widgets_`
  // stays valid.
  auto labelled = [this](QWidget *w, const char *caption) {
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QString::fromLatin1(caption), box));
    row->addWidget(w, 1);
    return box;
  };

  // The row number advances with the last cell of each row.
  int r = 0;
  grid->addWidget(check(C::chkLimname, "Select by Client"), r, 0);
  grid->addWidget(labelled(line(C::txtBegname, 55), "start"), r, 1);
  grid->addWidget(labelled(line(C::txtEndname, 55), "end"), r++, 2);
  grid->addWidget(check(C::chkLimpolicy, "Select by Policy"), r, 0);
  grid->addWidget(labelled(line(C::txtBegpolicy, 14), "start"), r, 1);
  grid->addWidget(labelled(line(C::txtEndpolicy, 14), "end"), r++, 2);
  grid->addWidget(check(C::chkLimstate, "Select by State"), r, 0);
  grid->addWidget(combo(C::cboSelestate), r++, 1);
  grid->addWidget(check(C::chkLimcnty, "Select by County"), r, 0);
  grid->addWidget(combo(C::cboSelecnty), r++, 1);
  grid->addWidget(check(C::chkLimcause, "Select by Cause of Loss"), r, 0);
  grid->addWidget(combo(C::cboSelecause), r++, 1);
  grid->addWidget(check(C::chkLimdate, "Select by Loss Date"), r, 0);
  grid->addWidget(labelled(line(C::txtBegdate, 10, true), "start"), r, 1, Qt::AlignLeft);
  grid->addWidget(labelled(line(C::txtEnddate, 10, true), "end"), r++, 2, Qt::AlignLeft);

  auto *order = new QGroupBox(QStringLiteral("Order by"), this);
  // The group box is registered as the control, so enabling or disabling it covers both radio
  // buttons.
  add(C::opgOrder4, order);
  auto *orderRow = new QHBoxLayout(order);
  auto *orderGroup = new QButtonGroup(order);
  for (int i = 0; i < 2; ++i) {
    auto *o = new QRadioButton(i == 0 ? QStringLiteral("Policy") : QStringLiteral("Client"), order);
    o->setObjectName(i == 0 ? QStringLiteral("optPolicy") : QStringLiteral("optClient"));
    // The ids 0 for Policy and 1 for Client are the numbers the model takes in choose and returns
    // from chosen.
    orderGroup->addButton(o, i);
    orderRow->addWidget(o);
  }
  connect(orderGroup, &QButtonGroup::idClicked, this, [this](int id) { screen_.choose(C::opgOrder4, id); });
  grid->addWidget(order, r, 0, 1, 2, Qt::AlignLeft);

  auto *choice = new QWidget(this);
  choice->setObjectName(QStringLiteral("cmgChoice3"));
  auto *buttons = new QHBoxLayout(choice);
  buttons->setContentsMargins(0, 0, 0, 0);
  for (auto [c, caption] : {std::pair{C::cmdGenerate, "&Generate"}, std::pair{C::cmdExit, "E&xit"}}) {
    auto *b = new QPushButton(QString::fromLatin1(caption), choice);
    add(c, b);
    // The binding is copied under its own name because C++17 does not let a lambda capture a
    // structured binding directly.
    connect(b, &QPushButton::clicked, this, [this, c = c] { press(c); });
    buttons->addWidget(b);
    // Enter in a text box therefore means Exit; Generate answers Enter only while it has the
    // focus.
    if (c == C::cmdExit) b->setDefault(true);
  }
  grid->addWidget(choice, r, 2, Qt::AlignRight | Qt::AlignBottom);
  // This has to come last, since refresh reaches only the controls already registered by add.
  refresh();
}

// Registers a control under its model key. refresh, the event filter and press find widgets
// through this map, so a control left out of it would not follow the model.
QWidget *RepcDialog::add(C c, QWidget *w) {
  w->setObjectName(QString::fromLatin1(repcControlName(c)));
  w->setStatusTip(toQt(screen_.hint(c)));
  widgets_[c] = w;
  return w;
}

void RepcDialog::refresh() {
  refreshing_ = true;
  for (auto [c, w] : widgets_) {
    w->setEnabled(screen_.enabled(c));
    if (auto *b = qobject_cast<QCheckBox *>(w)) b->setChecked(screen_.checked(c));
    else if (auto *combo = qobject_cast<QComboBox *>(w)) {
      QStringList items;
      for (const auto &s : screen_.choices(c)) items << toQt(s);
      QStringList now;
      for (int i = 0; i < combo->count(); ++i) now << combo->itemText(i);
      // The list is rebuilt only when its texts differ, so an unchanged list is not emptied at
      // each refresh.
      if (now != items) {
        combo->clear();
        combo->addItems(items);
      }
      combo->setCurrentIndex(screen_.chosen(c));
    } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
      // A box with the focus is left alone, so that the text and cursor are not disturbed while
      // the user types.
      if (!e->hasFocus()) e->setText(toQt(screen_.text(c)));
    } else if (c == C::opgOrder4) {
      // The buttons come back in the order they were created, so the index equals the id. With 1
      // chosen, checking Client also clears Policy, as the group is exclusive.
      const auto radios = w->findChildren<QRadioButton *>();
      for (int i = 0; i < radios.size(); ++i) radios[i]->setChecked(i == screen_.chosen(c));
    }
  }
  refreshing_ = false;
}

// Only text boxes and lists have this filter installed; any other object goes straight to the base
// class.
bool RepcDialog::eventFilter(QObject *watched, QEvent *event) {
  auto it = std::find_if(widgets_.begin(), widgets_.end(), [watched](const auto &e) { return e.second == watched; });
  if (it == widgets_.end()) return QDialog::eventFilter(watched, event);
  const C c = it->first;
  if (event->type() == QEvent::FocusIn) {
    // Focus that comes back with the message closed is not the user entering again, and a click
    // is answered by its press, once.
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
    // For the county list a mouse click brings both a focus event and a press. The focus event is
    // skipped here, so enter is called once and a refusal can still stop the press.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
        (reason == Qt::MouseFocusReason && c == C::cboSelecnty))
      return QDialog::eventFilter(watched, event);
  }
  if (event->type() == QEvent::FocusIn || (event->type() == QEvent::MouseButtonPress && c == C::cboSelecnty)) {
    if (!screen_.enter(c)) {
      // The county list is not entered before a state is chosen.
      QTimer::singleShot(0, this, [this] { widgets_[C::chkLimcnty]->setFocus(Qt::OtherFocusReason); });
      // A refused press is swallowed so that the list does not open; a focus event is let through,
      // and the timer then moves the focus to the check box.
      return event->type() == QEvent::MouseButtonPress;
    }
    // The choices are read again on entry, before the list can open.
    if (c == C::cboSelecnty) refresh();
  } else if (event->type() == QEvent::FocusOut && qobject_cast<QLineEdit *>(it->second)) {
    if (!screen_.leave(c)) {
      // Focus cannot be moved reliably while it is still changing, so the return to the refused
      // box waits for the event loop.
      QTimer::singleShot(0, it->second, [w = it->second] { w->setFocus(Qt::OtherFocusReason); });
      return false;
    }
    refresh();
    // refresh passes over a box that still counts as focused, so the model's form of the text is
    // written here directly.
    static_cast<QLineEdit *>(it->second)->setText(toQt(screen_.text(c)));
  }
  return QDialog::eventFilter(watched, event);
}

void RepcDialog::press(C c) {
  // A box being typed in is left first, so that Generate sees what was typed.
  if (QWidget *f = focusWidget(); f && qobject_cast<QLineEdit *>(f)) {
    // Enter and Escape can arrive with the focus still in a text box, without a focus-out event.
    // If the model refuses to leave the box the command is dropped, Exit included.
    for (auto [control, w] : widgets_)
      if (w == f && !screen_.leave(control)) return;
  }
  screen_.press(c);
  refresh();
  // The model decides whether a command ends the screen; the dialog only follows.
  if (screen_.closed()) accept();
}

// Escape goes through the model as Exit, so that the model learns of the closing.
void RepcDialog::reject() { press(C::cmdExit); }

void runClientReport(AppContext &app) {
  // The context and the report function refer to the tables opened below, so these stay open until
  // ap_repci returns.
  core::shell::Globals &g = app.globals();
  try {
    auto client = core::store::openClientTable(g.g_data2, "client");
    auto ap_listc = core::store::openClientTable(g.g_data2, "ap_listc");
    auto vx_nstat = g.catalog->openReference("vx_nstat");
    auto causes = g.catalog->openReference("causes");
    core::reports::RepcContext context{*client, *ap_listc, *vx_nstat, g.catalog->counties(), *causes,
                                       [&](std::vector<core::reports::RepcEntry> rows, const std::string &criteria) {
                                         // The time is taken when the report is generated, not
                                         // when the screen opens.
                                         const QString stamp = QStringLiteral("Printed ") +
                                                               QDateTime::currentDateTime().toString(QStringLiteral("MM/dd/yyyy hh:mm"));
                                         const auto doc = madeWithProgress(app.ui, core::reports::kClientReportTitle, [&](ReportProgress &progress) {
                                           return ap_repc(*client, *ap_listc, std::move(rows), criteria, *causes, stamp, progress.stage("Claims laid out"));
                                         });
                                         // The document is empty when the user canceled the
                                         // layout, and then no destination screen opens.
                                         if (doc) runReport(app, *doc, "ap_repc");
                                       }};
    core::reports::ap_repci(std::move(context), app.ui, [&](core::reports::RepcScreen &screen) {
      // The dialog goes above whatever modal window is open, or else above the main window.
      QWidget *parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : &app.window;
      RepcDialog dialog(screen, parent);
      execScreen(app, "AP_REPC", dialog, false);
    });
  } catch (const tables::TableError &e) {
    // This one handler covers opening the tables and any TableError that leaves ap_repci.
    app.ui.alert(e.what());
  }
}

} // namespace ui::reports
