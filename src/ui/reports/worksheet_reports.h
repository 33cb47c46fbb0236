#pragma once

#include "core/catalog/name_composition.h"
#include "core/reports/rep2_screen.h"
#include "core/worksheet/worksheet_screen.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;

namespace ui {
struct AppContext;
}

namespace ui::reports {

// The widths the plant names are composed with: the current printer's calibrated tables, or, while
// none are loaded (no printer, or one not calibrated yet), the report font's own widths measured as
// the calibration measures them, so that the italic and upright parts still meet where they should.
core::catalog::PrinterWidths nameWidths(const core::catalog::PrinterWidths &loaded);

// The Print menu's four worksheet commands over the open worksheet, for as long as it is open: they
// print its working tables, unsaved edits included.
class WorksheetPrints {
public:
  WorksheetPrints(AppContext &app, core::worksheet::BuilScreen &screen);
  ~WorksheetPrints();
  WorksheetPrints(const WorksheetPrints &) = delete;
  WorksheetPrints &operator=(const WorksheetPrints &) = delete;

private:
  void run(const core::reports::WorksheetReport &report);
  void partial();

  AppContext &app_;
  core::worksheet::BuilScreen &screen_;
};

// The view of `AP_REP2`, "Report Selection Screen".
class Rep2Dialog : public QDialog {
public:
  Rep2Dialog(core::reports::Rep2Screen &screen, QWidget *parent = nullptr);
  void reject() override;
  void refresh();

private:
  core::reports::Rep2Screen &screen_;
  QComboBox *types_;
};

} // namespace ui::reports
