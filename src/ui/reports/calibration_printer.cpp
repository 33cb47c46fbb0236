/*
 * Measures text with a device's font metrics in place of printing it, and can later draw the
 * recorded text as a real page. Each say() stores its text and returns the column where it ends;
 * printCalibrationPage() turns those columns back into positions, given the same column unit in
 * points.
 */
#include "ui/reports/calibration_printer.h"

#include "ui/reports/page_frame.h"
#include "ui/shell/qt_text.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>

namespace ui::reports {

namespace {

// Rows of the calibration page, in points: the line spacing of Arial 11 and a little more.
constexpr double kRowHeight = 14;

} // namespace

DeviceCalibrationPrinter::DeviceCalibrationPrinter(QPaintDevice &device, std::function<bool()> offline,
                                                   std::vector<Say> &page)
    : device_(device), offline_(std::move(offline)), said_(page) {
  said_.clear();
  column_ = QFontMetricsF(reportFont(10), &device_).averageCharWidth();
  // say() divides by this width, so it must not be zero.
  if (column_ <= 0) column_ = 1;
}

// A column of 50 pixels at 600 dots per inch is 50 * 72 / 600 = 6 points.
double DeviceCalibrationPrinter::columnPoints() const { return column_ * 72.0 / device_.logicalDpiX(); }

double DeviceCalibrationPrinter::say(int row, double column, std::string_view text, int size, bool italic) {
  const QString s = toQt(text);
  said_.push_back({row, column, s, size, italic});
  const QFontMetricsF fm(reportFont(size, false, italic), &device_);
  // Text 100 pixels wide, said at column 10 with a 50 pixel column, ends at column 12.
  return column + fm.horizontalAdvance(s) / column_;
}

bool printCalibrationPage(QPagedPaintDevice &device, const std::vector<DeviceCalibrationPrinter::Say> &said,
                          double columnPoints) {
  device.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  QPainter p;
  if (!p.begin(&device)) return false;
  const double kx = device.logicalDpiX() / 72.0, ky = device.logicalDpiY() / 72.0;
  int firstRow = said.empty() ? 0 : said.front().row;
  for (const auto &s : said) {
    p.setFont(reportFont(s.size, false, s.italic));
    // Rows count from the first one recorded: it sits at 36 + 14 = 50 points, and a row two
    // further down at 78.
    const double y = 36 + (s.row - firstRow + 1) * kRowHeight;
    p.drawText(QPointF((18 + s.column * columnPoints) * kx, y * ky), s.text);
  }
  return p.end();
}

} // namespace ui::reports
