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
// The document keeps where the rows stand and reads each claim's line from `client` and `ap_listc`
// as it is drawn: both tables must stay open while the document is shown, printed or written.
ReportDocument ap_repc(const tables::Table &client, const tables::Table &ap_listc, std::vector<core::reports::RepcEntry> rows,
                       const std::string &criteria, const tables::Table &causes, const QString &stamp,
                       const LayoutProgress &progress = {});

} // namespace ui::reports
