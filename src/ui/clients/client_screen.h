#pragma once

#include "core/store/client_data.h"
#include "core/clients/clis_screen.h"
#include "core/shell/ui.h"

#include <functional>

class QDialog;
class QWidget;

namespace ui {

struct AppContext;

// Shows `AP_CLIS` over the tables and look-ups of `context` and returns what it hands back. `exec`
// runs the dialog modally (the program registers it as a screen there); without it, exec() is used.
core::clients::ClisResult showClientScreen(QWidget *parent, core::clients::ClisContext context, core::Ui &ui, bool lookup,
                                           const std::function<int(QDialog &)> &exec = {});

// `ap_clisi` in the program: the screen over the five client tables the caller opened, with the
// look-ups of the open catalog. `lookup` is the worksheet's selection mode.
core::clients::ClisResult runClientScreen(AppContext &app, core::store::ClientTables tables, bool lookup);

// File, Client Maintenance: opens the client data tables, runs the screen in maintenance mode and
// closes them again.
void runClientMaintenance(AppContext &app);

} // namespace ui
