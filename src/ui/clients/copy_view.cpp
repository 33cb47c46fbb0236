/*
 * Offers the choice of how a claim is copied and runs the copy itself. CopyView is a set of radio
 * buttons over a model, and its buttons and Escape all end in press(), where the model decides
 * whether the window may close. runCopyList() makes the automatic backup, collects tables and
 * look-ups into a context and calls the core copy routine, which opens the dialogs and the
 * exception report through the callbacks it is given.
 */
#include "ui/clients/copy_view.h"

#include "core/maintenance/auto_backup.h"
#include "core/transfer/copy_list.h"
#include "core/shell/lookups.h"
#include "ui/clients/chgs_view.h"
#include "ui/reports/exception_report_layout.h"
#include "ui/shell/app_context.h"
#include "ui/shell/main_window.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/qt_ui.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ui {

using core::clients::CopyControl;

CopyView::CopyView(core::clients::CopyScreen &model, QWidget *parent)
    : QDialog(parent), model_(model), detail_(new QButtonGroup(this)) {
  setObjectName("AP_COPY");
  setWindowTitle(toQt(model.title()));
  setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint & ~Qt::WindowContextHelpButtonHint);
  auto *layout = new QVBoxLayout(this);
  auto *box = new QGroupBox(toQt(model.label()), this);
  box->setObjectName(core::clients::controlName(CopyControl::opgLb_detail3));
  detail_->setObjectName(core::clients::controlName(CopyControl::opgLb_detail3));
  auto *options = new QVBoxLayout(box);
  int i = 0;
  for (const std::string &caption : model.choices()) {
    auto *option = new QRadioButton(toQt(caption), box);
    option->setObjectName(QString(core::clients::controlName(CopyControl::opgLb_detail3)) + QString::number(i + 1));
    // Button ids count from 0 and object names from 1: the first option has id 0 and a name ending
    // in 1.
    detail_->addButton(option, i++);
    options->addWidget(option);
  }
  // lb_detail counts from 1, so a value of 2 checks the button with id 1. It must match one of the
  // choices, because button() returns null for an unknown id.
  detail_->button(model.lb_detail - 1)->setChecked(true);
  connect(detail_, &QButtonGroup::idClicked, this, [this](int id) { model_.choose(id); });
  layout->addWidget(box);

  auto *commands = new QWidget(this);
  commands->setObjectName("cmgLb_choice4");
  auto *row = new QHBoxLayout(commands);
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch();
  for (auto [c, caption] : {std::pair{CopyControl::cmdOK, "&OK"}, std::pair{CopyControl::cmdCancel, "&Cancel"}}) {
    auto *b = new QPushButton(caption, commands);
    b->setObjectName(core::clients::controlName(c));
    b->setStatusTip(toQt(model.hint(c)));
    b->setDefault(c == CopyControl::cmdOK);
    // The init capture copies the control, since the loop variable is gone by the time the button
    // is clicked.
    connect(b, &QPushButton::clicked, this, [this, c = c] { press(c); });
    row->addWidget(b);
  }
  layout->addWidget(commands);
  detail_->button(model.lb_detail - 1)->setFocus();
}

void CopyView::press(CopyControl c) {
  model_.press(c);
  // The base class methods are named explicitly: a plain reject() would call the override below,
  // which calls press() again.
  if (model_.closed()) c == CopyControl::cmdOK ? QDialog::accept() : QDialog::reject();
}

void CopyView::reject() { press(CopyControl::cmdCancel); }

std::int64_t runCopyList(AppContext &app, core::store::ClientTables tables, const core::clients::ClientValues &client,
                         const core::clients::ClaimValues &claim) {
  core::shell::Globals &g = app.globals();
  // The backup comes before the copy routine gets the tables, so it holds the data as it was
  // before the copy.
  core::maintenance::autoBackup(app.backupPlace(), app.ui);
  // Windows of the copy open over the modal dialog that is active, such as the client screen, or
  // over the main window when there is none.
  QWidget *parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : &app.window;
  auto vx_nstat = g.catalog->openReference("vx_nstat");
  core::transfer::CopyContext context{
      tables,
      g.g_data2,
      g.catalog->rsozone(),
      g.catalog->botnical(),
      {*vx_nstat, g.catalog->counties(), core::shell::stateNames(*vx_nstat)},
      [parent](core::clients::CopyScreen &d) {
        CopyView view(d, parent);
        view.exec();
      },
      [parent](core::clients::ChgsScreen &d) { showChgsDialog(parent, d); },
      [&app](const std::string &title, const std::string &subject, const std::string &info) {
        reports::runExceptionReport(app, title, QStringLiteral("Copy: "), toQt(subject), info);
      }};
  return core::transfer::clis_i_copy(context, app.ui, client, claim);
}

} // namespace ui
