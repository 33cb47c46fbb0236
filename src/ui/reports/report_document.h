#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// A report laid out in bands, ready to be cut into pages: what every output of a report (preview,
// printer, PDF) draws, page for page.
namespace ui::reports {

struct Column {
  QString heading;
  double width = 1; // a share of the line: the widths of all columns are scaled to fill it
  Qt::Alignment align = Qt::AlignLeft;
};

struct Band {
  enum class Kind {
    groupHeading, // lines about the group; the first in bold
    detail,       // one text per column
    note,         // one line under the detail before it, from its second column on
    groupTotal,   // a label over the leading columns, then one text per column
    grandTotal,   // the same, closing the report
  };
  Kind kind = Kind::detail;
  QStringList texts;
  QString label; // totals
  int group = -1; // the band of the group's heading, so that a group cut by a page is headed again
};

struct ReportDocument {
  QString title;
  QString criteria;  // the selection, on every page
  QString stamp;     // when the report was run
  bool landscape = true;
  std::vector<Column> columns;
  std::vector<Band> bands;
  QString criteriaLabel = QStringLiteral("Selection: "); // in bold before the criteria
};

} // namespace ui::reports
