#pragma once

#include "core/reports/client_report.h"
#include "tables/table.h"
#include "ui/reports/report_document.h"

#include <string>
#include <vector>

namespace ui::reports {

// The layout `ap_repc`: each client's block (name, policy, address) over the rows of its claims
// (number, location, zone, insurance types, cause, dates, unit, adjuster) with their remarks, the
// clients without claims marked, and the count of clients and claims at the end.
// The document keeps the rows and makes each claim's line as it is drawn.
ReportDocument ap_repc(std::vector<core::reports::RepcRow> rows, const std::string &criteria,
                       const tables::Table &causes, const QString &stamp, const LayoutProgress &progress = {});

} // namespace ui::reports
