#pragma once

#include "core/maintenance/restore_screen.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace ui {

struct AppContext;

// The screen of File, Restore Backup: the backups in a list (date, clients, claims, lines), newest
// first; Enter or Restore puts the chosen one back, Escape or Cancel leaves.
class RestoreDialog : public QDialog {
public:
  RestoreDialog(core::maintenance::RestoreScreen &screen, QWidget *parent = nullptr);

private:
  void restore();

  core::maintenance::RestoreScreen &screen_;
  QTableWidget *list_;
  QPushButton *restore_;
};

// The menu's Restore Backup.
void runRestore(AppContext &app);

} // namespace ui
