#pragma once

#include "core/reports/calibration.h"

#include <QString>

#include <functional>
#include <vector>

class QPaintDevice;
class QPagedPaintDevice;

namespace ui::reports {

// The calibration on a printer's own paint device: each character's advance is measured with the
// printer's font metrics, so no paper is spent; what would have been printed is kept, so that the
// page can still be printed as a record.
class DeviceCalibrationPrinter : public core::reports::CalibrationPrinter {
public:
  struct Say {
    int row;
    double column;
    QString text;
    int size;
    bool italic;
  };
  // `offline` asks the platform whether the printer is off line; what is printed goes to `page`.
  DeviceCalibrationPrinter(QPaintDevice &device, std::function<bool()> offline, std::vector<Say> &page);

  bool offline() override { return offline_ && offline_(); }
  double say(int row, double column, std::string_view text, int size, bool italic) override;
  void end() override {}

  // The column unit: the average character width of Arial 10 on the device, in its pixels, and the
  // same in points.
  double columnWidth() const { return column_; }
  double columnPoints() const;

private:
  QPaintDevice &device_;
  std::function<bool()> offline_;
  double column_;
  std::vector<Say> &said_;
};

// Prints a calibration's page: every character where the measuring placed it, `columnPoints` the
// calibration's column unit in points, so that each character starts where the one before it ended.
bool printCalibrationPage(QPagedPaintDevice &device, const std::vector<DeviceCalibrationPrinter::Say> &said,
                          double columnPoints);

} // namespace ui::reports
