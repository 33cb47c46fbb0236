#pragma once

#include "ui/reports/report_document.h"

#include <QFont>
#include <QPageLayout>

#include <functional>
#include <memory>
#include <cstdint>
#include <vector>

class QPainter;
class QPagedPaintDevice;

// The page frame every report shares: the title, the selection and "Page N of M" at the head of
// each page, the column headings repeated under them, a group cut by a page headed again, and the
// bands in between. Pages are cut by fixed band heights, so the counting pass and every output
// agree page for page whatever the device's resolution.
namespace ui::reports {

// The report's fonts: Arial, or a face with the same widths where Arial is not installed.
QFont reportFont(double points, bool bold = false, bool italic = false);

struct Page {
  std::size_t first = 0, end = 0; // bands [first, end)
  int continued = -1;             // the heading band of a group carried over from the page before
};

class PaintCache;

class PageFrame {
public:
  explicit PageFrame(const ReportDocument &doc);
  ~PageFrame();

  // The counting pass: the document cut into pages, without drawing anything.
  const std::vector<Page> &pages() const { return pages_; }
  int max_pageno() const { return int(pages_.size()); }
  QPageLayout pageLayout() const;

  // Draws one page (0-based) with the painter's device's resolution. `painter` is active on it.
  void paint(QPainter &painter, int page) const;
  // Draws pages [from, to] on a paged device, one after the other; false when the device refused a page
  // or `next`, asked before each page with its number (0-based), said to stop.
  bool print(QPagedPaintDevice &device, int from, int to, const std::function<bool(int)> &next = {}) const;

  // Sizes in points.
  static constexpr double kMargin = 36;
  double bandHeight(std::size_t band) const;

private:
  void paginate();
  QStringList noteLines(const Band &b, const QFont &font) const; // a note cut to its width
  double headerHeight() const;
  double headingRow() const;
  double bodyHeight() const;
  double continuedHeight() const;

  const ReportDocument &doc_;
  QStringList criteriaLines_;
  // By band, the lines of a note as cut to its width and of a group heading: only their count is
  // kept, the texts are made again when drawn.
  std::vector<std::uint16_t> lines_;
  double noteWidth_ = 0;
  std::vector<double> x_;              // the columns' left edges and the right margin, in points
  std::vector<Page> pages_;
  double pageWidth_, pageHeight_;
  mutable std::unique_ptr<PaintCache> cache_; // for the device drawn on last
};

} // namespace ui::reports
