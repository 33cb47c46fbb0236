#pragma once

#include "ui/reports/report_document.h"

#include <QString>

#include <string>

namespace ui {
struct AppContext;
}

namespace ui::reports {

// The layout `IMP_XCPT`: the title, what the findings are about ("File: " and the imported file,
// or the claims of a copy) on every page, then the findings of `info`, one a line, as written.
ReportDocument imp_xcpt(const QString &title, const QString &aboutLabel, const QString &about, const std::string &info,
                        const QString &stamp, const LayoutProgress &progress = {});

// The exception report through the report runner, stamped with the time it was made.
void runExceptionReport(AppContext &app, const std::string &title, const QString &aboutLabel, const QString &about,
                        const std::string &info);

} // namespace ui::reports
