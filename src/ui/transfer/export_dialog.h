#pragma once

namespace core::worksheet {
class BuilScreen;
}

namespace ui {

struct AppContext;

// File, Export over the open worksheet: the file is asked for, then the dialog AP_XPRT writes it.
void runExport(AppContext &app, core::worksheet::BuilScreen &worksheet);

} // namespace ui
