#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <vector>

// A report laid out in bands, ready to be cut into pages: what every output of a report (preview,
// printer, PDF) draws, page for page.
namespace ui::reports {

struct Column {
  QString heading;
  double width = 1; // a share of the line: the widths of all columns are scaled to fill it
  Qt::Alignment align = Qt::AlignLeft;
  // The cell holds two lines printed one over the other, italic then upright, split by a tab.
  bool overlaid = false;
  // Summed over the detail rows of each page into the page's total line.
  bool pageTotal = false;
  // Figures written with thousands separators ("12,345"), the totals too.
  bool grouped = false;
};

// A figure with thousands separators in its whole part.
QString groupedFigure(const QString &plain);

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
  // A band of a large report holds no texts: they are made from this row when it is drawn.
  qsizetype row = -1;
  int part = 0; // such a note band's line among its row's notes
};

// Told the rows laid out so far and how many there are, every so many rows; it stops the layout by
// throwing (ReportCanceled, when the user cancels).
using LayoutProgress = std::function<void(std::size_t done, std::size_t total)>;
// The user canceled a report while it was made: nothing of it is shown or written.
struct ReportCanceled {};

struct ReportDocument {
  QString title;
  QString criteria;  // the selection, on every page
  QString stamp;     // when the report was run
  bool landscape = true;
  std::vector<Column> columns;
  std::vector<Band> bands;
  // Lines under the title on every page, each a block on the left and, after a tab, one on the right.
  QStringList pageHeader = {};
  // A line at the foot of every page.
  QString legend = {};
  // With a label, each page ends with it and the sums of the page-total columns over its rows.
  QString pageTotalLabel = {};
  QString criteriaLabel = QStringLiteral("Selection: "); // in bold before the criteria
  // The texts of the bands that hold a row rather than texts.
  std::function<QStringList(const Band &b)> made = {};

  QStringList textsOf(const Band &b) const { return b.row >= 0 && made ? made(b) : b.texts; }
};

} // namespace ui::reports
