#pragma once

namespace ui {

struct AppContext;

// File, Appraisal Worksheet: `ap_buili` with the client screen in selection mode, the worksheet
// dialog, the plant lookup in add mode and the filter dialog.
void runAppraisalWorksheet(AppContext &app);

} // namespace ui
