#pragma once

#include "core/reports/worksheet_report.h"
#include "core/worksheet/worksheet_screen.h"
#include "ui/reports/report_document.h"

#include <map>
#include <string>
#include <vector>

namespace ui::reports {

// The worksheet reports as the adjuster's working paper: the claim on every page, the lines grouped
// by practice and crop type (liners after the crop types), each line's values and its three
// extensions, totals per group and for the claim, and the legend of the price flags.
// `names` are the rows' printed names (core::reports::printedNames); `cropTypes` the descriptions of
// the crop type codes. One function serves the layouts `ap_rep1`, `ap_reprehab` and `ap_repPartial`.
// The document keeps the report's rows and names, and makes each line's texts as it is drawn.
ReportDocument worksheetDocument(core::reports::WorksheetReport report, const core::worksheet::ClaimHeader &header,
                                 std::vector<core::reports::PrintedName> names,
                                 const std::map<std::string, std::string> &cropTypes, const QString &stamp,
                                 const LayoutProgress &progress = {});

} // namespace ui::reports
