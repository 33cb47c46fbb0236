/*
 * Lists the available backups and puts the chosen one back in place of the client data. The dialog
 * only passes the selected row and the restore request to its model, and it closes as accepted
 * when the model reports success. runRestore() supplies the backup settings and the folder lock to
 * the core command, which calls back to show the dialog and returns whether anything was restored.
 */
#include "ui/maintenance/restore_dialog.h"

#include "core/maintenance/auto_backup.h"
#include "core/app/menu.h"
#include "ui/shell/app_context.h"
#include "ui/shell/main_window.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/qt_ui.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ui {

RestoreDialog::RestoreDialog(core::maintenance::RestoreScreen &screen, QWidget *parent)
    : QDialog(parent), screen_(screen) {
  setObjectName("AP_REST");
  setWindowTitle("Restore Backup");
  list_ = new QTableWidget(int(screen.rows().size()), 4, this);
  list_->setObjectName("lstBackups");
  list_->setHorizontalHeaderLabels({"Taken", "Clients", "Claims", "Lines"});
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->verticalHeader()->hide();
  list_->setStatusTip("Choose the backup to put back in place of the client data");
  list_->setAccessibleName("Backups");
  for (int r = 0; r < int(screen.rows().size()); ++r) {
    const auto &row = screen.rows()[std::size_t(r)];
    // The order must match the header labels set above.
    const std::string cells[] = {row.taken, row.clients, row.claims, row.lines};
    for (int c = 0; c < 4; ++c) {
      auto *item = new QTableWidgetItem(toQt(cells[c]));
      // Column 0, the time taken, keeps the default alignment; the three counts line up on the
      // right.
      if (c) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      list_->setItem(r, c, item);
    }
  }
  list_->resizeColumnsToContents();
  list_->horizontalHeader()->setStretchLastSection(true);
  // Measured after the columns are fitted to their contents, so the minimum width covers them all
  // with 40 pixels to spare.
  list_->setMinimumWidth(list_->horizontalHeader()->length() + 40);
  // Selected before the signal is connected: the row comes from the model and need not be reported
  // back to it.
  list_->selectRow(screen.current());
  connect(list_, &QTableWidget::currentCellChanged, this, [this](int row) { screen_.choose(row); });
  // The first click of the pair has already made the row current, so the model knows the choice
  // when restore() runs.
  connect(list_, &QTableWidget::cellDoubleClicked, this, [this] { restore(); });

  auto *buttons = new QDialogButtonBox(this);
  restore_ = buttons->addButton("&Restore", QDialogButtonBox::AcceptRole);
  restore_->setObjectName("cmdRestore");
  restore_->setStatusTip("Back up the current tables, then put the chosen backup in their place");
  restore_->setDefault(true);
  QPushButton *cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  cancel->setObjectName("cmdCancel");
  cancel->setStatusTip("Leave the client data as it is");
  connect(restore_, &QPushButton::clicked, this, [this] { restore(); });
  // Cancel goes straight to the base class and asks nothing of the model.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addWidget(buttons);
  list_->setFocus();
}

// A false result keeps the dialog open with its list, so the user can choose another backup or
// cancel.
void RestoreDialog::restore() {
  if (screen_.restore()) accept();
}

void runRestore(AppContext &app) {
  const core::maintenance::BackupPlace place = app.backupPlace();
  // The dialog's own result is not used; the command's return value tells whether a backup was put
  // back.
  const bool restored = core::maintenance::restoreCommand(app.ui, {place.g_data2, place.folder, place.keep, app.folderLock},
                                                          [&app](core::maintenance::RestoreScreen &screen) {
                                                            RestoreDialog dialog(screen, &app.window);
                                                            execScreen(app, "AP_REST", dialog, false);
                                                          });
  // The menu leaves the status line to this command: what it restored, or the idle line.
  if (!restored) app.ui.status(core::kIdleStatus);
}

} // namespace ui
