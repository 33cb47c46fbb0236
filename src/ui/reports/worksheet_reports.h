#pragma once

#include "core/catalog/name_composition.h"
#include "core/reports/rep2_screen.h"
#include "core/shell/ui.h"
#include "core/worksheet/worksheet_screen.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;

namespace ui {
struct AppContext;
}

// The worksheet prints of the open claim and the view of `AP_REP2` (`Rep2Dialog`) that chooses them.
namespace ui::reports {

// The widths the plant names are composed with: the current printer's calibrated tables, or, while
// none are loaded (no printer, or one not calibrated yet), the report font's own widths measured as
// the calibration measures them, so that the italic and upright parts still meet where they should.
core::catalog::PrinterWidths nameWidths(const core::catalog::PrinterWidths &loaded, core::Ui &ui);

// The Print menu's worksheet commands over the open worksheet: they print its working tables,
// unsaved edits included. `practice` is "C" for containers, "F" for field grown.
void printAppraisalWorksheet(AppContext &app, core::worksheet::BuilScreen &worksheet, const char *practice);
void printRehabValue(AppContext &app, core::worksheet::BuilScreen &worksheet);
void printPartialWorksheet(AppContext &app, core::worksheet::BuilScreen &worksheet);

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
