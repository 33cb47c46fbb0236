/*
 * Shows an ImportScreen model as a dialog and starts the import from the client screen that is
 * open. Clicks go to the model through choose() or press(), and refresh() then sets the option
 * buttons and text boxes from the model, which alone decides when the dialog closes. runImport
 * ties the import to its surroundings: it passes on callbacks that move and redraw the client
 * screen, open further dialogs and run the exception report.
 */
#include "ui/transfer/import_view.h"

#include "core/maintenance/auto_backup.h"
#include "core/shell/lookups.h"
#include "ui/clients/chgs_view.h"
#include "ui/clients/clis_dialog.h"
#include "ui/clients/pol_view.h"
#include "ui/reports/exception_report_layout.h"
#include "ui/shell/app_context.h"
#include "ui/shell/main_window.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/qt_ui.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ui {

using core::transfer::ImportControl;

// The option groups must be built before the closing refresh(), which walks `groups_` to check the
// model's choices. `model` is held by reference and must outlive the dialog.
ImportView::ImportView(core::transfer::ImportScreen &model, QWidget *parent)
    : QDialog(parent), model_(model), file_(new QLineEdit(this)), current_(new QLineEdit(this)),
      imported_(new QLineEdit(this)) {
  setObjectName("IMPORT");
  setWindowTitle(toQt(model.title()));
  // CustomizeWindowHint lets the close button be taken out of the title bar. Changing the flags
  // hides a window that is already visible, so it is done here, before the first showing.
  setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint & ~Qt::WindowContextHelpButtonHint);
  auto *layout = new QGridLayout(this);
  auto group = [&](const char *title, C c, int row, int column) {
    auto *box = new QGroupBox(title, this);
    options(c, box);
    layout->addWidget(box, row, column);
  };
  group("Source", C::opgLb_impsrc8, 0, 0);
  group("Import Type", C::opgLb_imptype, 0, 1);
  group("Level of Detail", C::opgLb_detail, 1, 1);

  auto *fileBox = new QGroupBox("File", this);
  auto *fileRow = new QHBoxLayout(fileBox);
  file_->setObjectName(core::transfer::controlName(C::txtSourcfile));
  // A file is taken only through Locate File, which checks it: the box shows the choice and, like
  // the client boxes, neither takes the cursor nor looks like a place to type.
  auto *locate = new QPushButton("&Locate File", fileBox);
  locate->setObjectName(core::transfer::controlName(C::cmgLb_source));
  connect(locate, &QPushButton::clicked, this, [this] { press(C::cmgLb_source); });
  fileRow->addWidget(file_, 1);
  fileRow->addWidget(locate);
  layout->addWidget(fileBox, 1, 0);

  auto *clientBox = new QGroupBox("Client", this);
  auto *clients = new QGridLayout(clientBox);
  // An empty grid already reports one row, so the first label goes to row 1; the count is then 2,
  // and the box goes to 2 - 1 = 1, beside its label. The second pair lands in row 2 the same way.
  for (auto [box, c, label] : {std::tuple{current_, C::txtCurclient, "Current"}, std::tuple{imported_, C::txtImpclient, "In the file"}}) {
    box->setObjectName(core::transfer::controlName(c));
    clients->addWidget(new QLabel(label, clientBox), clients->rowCount(), 0);
    clients->addWidget(box, clients->rowCount() - 1, 1);
  }
  layout->addWidget(clientBox, 2, 0, 1, 2);
  for (QLineEdit *box : {file_, current_, imported_}) {
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    QPalette shown = box->palette();
    shown.setColor(QPalette::Base, shown.color(QPalette::Window));
    box->setPalette(shown);
  }

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  for (C c : {C::cmdImport, C::cmdCancel}) {
    auto *b = new QPushButton("&" + toQt(model.text(c)), this);
    b->setObjectName(core::transfer::controlName(c));
    b->setStatusTip(toQt(model.hint(c)));
    b->setDefault(c == C::cmdImport);
    connect(b, &QPushButton::clicked, this, [this, c] { press(c); });
    buttons->addWidget(b);
  }
  layout->addLayout(buttons, 3, 0, 1, 2);
  refresh();
}

// Button ids count from 0 and equal the index of the choice in the model, while object names count
// from 1: the third choice has id 2 and a name ending in 3.
QButtonGroup *ImportView::options(C c, QWidget *box) {
  auto *group = new QButtonGroup(box);
  group->setObjectName(core::transfer::controlName(c));
  auto *column = new QVBoxLayout(box);
  int i = 0;
  for (const std::string &caption : model_.choices(c)) {
    auto *option = new QRadioButton(toQt(caption), box);
    option->setObjectName(QString(core::transfer::controlName(c)) + QString::number(i + 1));
    group->addButton(option, i++);
    column->addWidget(option);
  }
  // idClicked comes from a click, not from setChecked(), so the refresh() here can check buttons
  // without calling this handler again.
  connect(group, &QButtonGroup::idClicked, this, [this, c](int id) {
    model_.choose(c, id);
    refresh();
  });
  groups_[c] = group;
  return group;
}

// The dialog ends only once the model reports itself closed; until then it stays open with the new
// state shown. The calls must name QDialog::reject(), because plain reject() is overridden below
// to press Cancel and would come back here without end.
void ImportView::press(C c) {
  model_.press(c);
  refresh();
  if (model_.closed()) model_.canceled ? QDialog::reject() : QDialog::accept();
}

// Escape arrives here too, so the model hears of the cancel exactly as it does from the Cancel
// button.
void ImportView::reject() { press(C::cmdCancel); }

void ImportView::refresh() {
  for (auto &[c, group] : groups_) {
    // A choice without a button of that id gives null, and the group is then left as it was.
    if (QAbstractButton *b = group->button(model_.chosen(c))) b->setChecked(true);
    // The second import type can be picked only while there is a current client. button(1) is used
    // without a test, so this group needs at least two choices.
    if (c == C::opgLb_imptype) group->button(1)->setEnabled(!model_.curclient.empty());
  }
  // The path is converted with pathToQt() because it holds the file system's bytes; the client
  // names below are table text and go through toQt().
  file_->setText(pathToQt(model_.sourcfile));
  // A long path shows its end, the file's own name; the whole of it is the box's tip.
  file_->setCursorPosition(int(file_->text().size()));
  file_->setToolTip(file_->text());
  current_->setText(toQt(model_.curclient));
  imported_->setText(toQt(model_.impclient));
}

// Works only while the client screen is the active modal window; with another window on top, or
// none, it returns without a message.
void runImport(AppContext &app) {
  auto *screenView = dynamic_cast<ClisDialog *>(QApplication::activeModalWidget());
  if (!screenView) return;
  core::clients::ClisScreen &screen = screenView->screen();
  core::shell::Globals &g = app.globals();
  try {
    core::transfer::import_menu(screen, app.ui, [&] {
      screenView->refresh();
      // The backup is called before the client tables are opened for the import.
      core::maintenance::autoBackup(app.backupPlace(), app.ui);
      // `data` and `vx_nstat` live until importi() returns, so nothing built on them may be used
      // after that.
      core::store::ClientData data(g.g_data2);
      auto vx_nstat = g.catalog->openReference("vx_nstat");
      QWidget *parent = screenView;
      const core::clients::ClientValues &client = screen.clientValues();
      core::transfer::ImportHost host{client.client_id, client.name, client.policy,
                                      [&](std::int64_t clientId, std::int64_t listNo) {
                                        // A list number of 0 means no particular list: (12, 0)
                                        // goes to client 12 with nullopt, (12, 3) to client 12 and
                                        // list 3. The screen object moves first, then the dialog
                                        // is redrawn from it.
                                        screen.goToClient(clientId, listNo ? std::optional<std::int64_t>(listNo) : std::nullopt);
                                        screenView->refresh();
                                      },
                                      [&] {
                                        screen.clis_i_act(2);
                                        screenView->refresh();
                                      }};
      core::transfer::ImportContext context{
          data.tables(),
          g.g_data2,
          {*g.catalog, *vx_nstat, core::shell::stateNames(*vx_nstat),
           [parent](core::clients::ChgsScreen &d) { showChgsDialog(parent, d); }},
          [parent](core::clients::PolScreen &d) { showPolDialog(parent, d); },
          [&app](const std::string &title, const std::string &file, const std::string &info) {
            reports::runExceptionReport(app, title, QStringLiteral("File: "), pathToQt(file), info);
          },
          host};
      return core::transfer::importi(context, app.ui, [&](core::transfer::ImportScreen &model) {
        // The result of exec() is not needed, since the outcome is left in `model`. The view is
        // gone when this callback returns, before the model it refers to.
        ImportView view(model, parent);
        view.exec();
    });
    });
  } catch (const tables::TableError &e) {
    // Table errors from the backup, the opening of the tables or the import itself all end here as
    // one message.
    app.ui.alert(e.what());
  }
}

} // namespace ui
