/*
 * Connects the main menu's commands to the code that opens screens, prints reports and edits text.
 * Handlers that open or print something hold a reference to the one AppContext, which therefore
 * has to outlive their use by the menu model. The calculators go through runCalculator(), which
 * enters them on the screen stack and puts the status line back afterwards. Handlers that need a
 * worksheet look for it when the command is chosen, not when it is registered, and do nothing
 * without one.
 */
#include "ui/app/commands.h"

#include "ui/calculators/volume_calculators.h"
#include "ui/catalog/lookup_lists.h" // completes the types lookup_dialog.h holds by pointer
#include "ui/catalog/lookup_dialog.h"
#include "ui/clients/client_screen.h"
#include "ui/maintenance/rndx_dialog.h"
#include "ui/maintenance/restore_dialog.h"
#include "ui/shell/about_box.h"
#include "ui/reports/repc_dialog.h"
#include "ui/reports/worksheet_reports.h"
#include "ui/shell/edit_commands.h"
#include "ui/shell/focus_return.h"
#include "ui/shell/main_window.h"
#include "ui/shell/menu_view.h"
#include "ui/shell/message_dialogs.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/qt_ui.h"
#include "ui/transfer/export_dialog.h"
#include "ui/worksheet/worksheet_runner.h"
#include "ui/transfer/import_view.h"

#include <QApplication>
#include <QDialog>

namespace ui {

using core::shell::Command;
using core::shell::ScreenStack;

namespace {

// A calculator registers as a screen of its own so that the nesting count sees it.
template <class Run>
void runCalculator(AppContext &app, const char *name, Run run) {
  // Both guards last for the whole modal run. They are undone in reverse order, the focus first
  // and the screen's registration after it.
  ScreenStack::Scope registered(app.shell.screens(), {name, escapeActiveScreen, {}});
  FocusReturn back(&app.window);
  // Over another screen, that screen's hint comes back when the calculator closes.
  const QString status = app.ui.statusText();
  // With another dialog open the calculator goes over that dialog, otherwise over the main window.
  QWidget *over = dialogParent() ? dialogParent() : &app.window;
  // The callback waits for the calculator's first focus, because only then is it the active screen
  // that the menu can be installed on.
  run(over, app.ui, [&app] { app.menu.installOnActiveScreen(); });
  app.ui.status(fromQt(status));
}

} // namespace

void registerCommands(AppContext &app) {
  core::shell::MainMenu &menu = app.shell.menu();
  keepSelectionsAcrossMenus();
  menu.setCommand(Command::copy, copyFromFocus);
  menu.setCommand(Command::paste, pasteIntoFocus);
  menu.setCommand(Command::volumeRound, [&app] { runCalculator(app, "VX_POT", runPotCalculator); });
  menu.setCommand(Command::volumeRectangular, [&app] { runCalculator(app, "VX_RECT", runRectCalculator); });
  menu.setCommand(Command::clientMaintenance, [&app] { runClientMaintenance(app); });
  menu.setCommand(Command::plantLookup, [&app] { runPlantLookup(app); });
  // Pack and reindex share one function; the letter tells it which of the two to do.
  menu.setCommand(Command::pack, [&app] { runPackReindex(app, 'P'); });
  menu.setCommand(Command::reindex, [&app] { runPackReindex(app, 'R'); });
  menu.setCommand(Command::restore, [&app] { runRestore(app); });
  menu.setCommand(Command::about, [&app] {
    QWidget *over = QApplication::activeWindow();
    showAboutBox(over ? over : &app.window, app.globals());
  });
  menu.setCommand(Command::printClientReport, [&app] { reports::runClientReport(app); });
  menu.setCommand(Command::appraisalWorksheet, [&app] { runAppraisalWorksheet(app); });
  menu.setCommand(Command::exportClaim, [&app] {
    if (app.worksheet) runExport(app, *app.worksheet);
  });
  // The container and field-grown worksheets come from the same report function and differ only in
  // the letter passed, "C" here and "F" below.
  menu.setCommand(Command::printContainerWorksheet, [&app] {
    if (app.worksheet) reports::printAppraisalWorksheet(app, *app.worksheet, "C");
  });
  menu.setCommand(Command::printFieldGrownWorksheet, [&app] {
    if (app.worksheet) reports::printAppraisalWorksheet(app, *app.worksheet, "F");
  });
  menu.setCommand(Command::printPartialWorksheet, [&app] {
    if (app.worksheet) reports::printPartialWorksheet(app, *app.worksheet);
  });
  menu.setCommand(Command::printRehabValue, [&app] {
    if (app.worksheet) reports::printRehabValue(app, *app.worksheet);
  });
  menu.setCommand(Command::import, [&app] { runImport(app); });
  // A screen joins the menu with one line, e.g. menu.setCommand(Command::plantLookup, ...).
}

} // namespace ui
