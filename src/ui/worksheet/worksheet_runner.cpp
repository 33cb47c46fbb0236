/*
 * Connects the worksheet's screen model to its Qt dialogs by filling a host with callbacks and
 * handing it to ap_buili. The callbacks refer to locals of the running function, so the host must
 * not be used after it returns. While the modal worksheet is up, app.worksheet points at its
 * model, and the written-agreement and line-entry callbacks depend on that pointer.
 */
#include "ui/worksheet/worksheet_runner.h"

#include "core/worksheet/ap_buili.h"
#include "ui/catalog/lookup_lists.h" // completes the types lookup_dialog.h holds by pointer
#include "ui/catalog/lookup_dialog.h"
#include "ui/clients/client_screen.h"
#include "ui/shell/app_context.h"
#include "ui/shell/menu_view.h"
#include "ui/shell/message_dialogs.h"
#include "ui/shell/qt_ui.h"
#include "ui/worksheet/cust_dialog.h"
#include "ui/worksheet/filter_dialog.h"
#include "ui/worksheet/plin_dialog.h"
#include "ui/worksheet/worksheet_dialog.h"

#include <QPointer>

namespace ui {

void runAppraisalWorksheet(AppContext &app) {
  QPointer<WorksheetDialog> shown;
  core::worksheet::WorksheetHost host;
  host.pickClaim = [&app](core::store::ClientTables &tables) { return runClientScreen(app, tables, true); };
  host.services.lookup = [&app](std::int64_t start) { return runPlantLookup(app, start); };
  host.services.filterDialog = [&app](core::worksheet::FilterSettings &settings) {
    // A dialog over the worksheet: the menu's Export waits until it has closed.
    core::shell::ScreenStack::Scope registered(app.shell.screens(), {"AP_BUILF", {}, {}});
    core::worksheet::BuilfScreen model(settings, app.globals().ga_croptype);
    FilterDialog dialog(model, dialogParent());
    dialog.exec();
  };
  host.services.writtenAgreement = [&app](const std::string &zone) -> std::int64_t {
    // With no worksheet open there is no working claim to pass on, so the answer is 0.
    return app.worksheet ? runWrittenAgreementPlant(app, app.worksheet->working(), zone) : 0;
  };
  host.services.lineScreen = [&app](core::worksheet::PlantId plant) {
    if (app.worksheet) runLineScreen(app, *app.worksheet, plant);
  };
  host.services.onFirstFocus = [&app, &shown] {
    // The QPointer turns null by itself when the dialog is destroyed, so the menu is never
    // installed on a dead window.
    if (shown) app.menu.installOn(shown);
  };
  host.showModal = [&app, &shown](core::worksheet::BuilScreen &screen) {
    WorksheetDialog dialog(screen, dialogParent());
    shown = &dialog;
    screen.changed = [&dialog] { dialog.refresh(); };
    // The destructor clears app.worksheet even when exec throws; being declared after the dialog,
    // it runs before the dialog is destroyed.
    struct Open {
      AppContext &app;
      ~Open() { app.worksheet = nullptr; }
    } open{app};
    app.worksheet = &screen;
    dialog.exec();
    // The callback refers to the dialog, which ends with this block, while the screen belongs to
    // the caller.
    screen.changed = nullptr;
  };
  core::worksheet::ap_buili(app.globals(), *app.globals().catalog, app.ui, app.shell.screens(), host);
}

} // namespace ui
