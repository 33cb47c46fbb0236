#pragma once

namespace ui {

struct AppContext;

// The menu's Pack ('P') and Reindex ('R'): the questions, then the screen AP_RNDX showing each
// table's status while the step runs.
void runPackReindex(AppContext &app, char packrndx);

} // namespace ui
