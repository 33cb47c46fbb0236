#include "ui/reports/report_output.h"

#include "core/shell/files.h"
#include "ui/reports/preview_dialog.h"
#include "ui/reports/print_job.h"
#include "ui/shell/qt_text.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ui::reports {

namespace {

// Printer names from the platform are Unicode; one that Windows-1252 cannot hold is kept readable.
std::string printerText(const QString &s) {
  // Characters below U+0100 are kept and the rest become "?": "é" (U+00E9) stays, "Ł" (U+0141)
  // does not.
  QString safe;
  for (QChar c : s) safe += c.unicode() < 0x100 ? c : QChar('?');
  return fromQt(safe);
}

} // namespace

// A run of characters not allowed in file names becomes one hyphen, and spare blanks are removed:
// "Report" about "12/7" gives "Report 12-7.pdf".
QString proposedPdfName(const QString &title, const QString &about) {
  QString name = about.isEmpty() ? title : title + ' ' + about;
  name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]+")), QStringLiteral("-"));
  return name.simplified() + QStringLiteral(".pdf");
}

QtReportDevice::QtReportDevice(QWidget *parent, core::Ui &ui, const ReportDocument &doc, QString pdfName)
    : parent_(parent), ui_(ui), doc_(doc), frame_(doc), pdfName_(std::move(pdfName)) {}

// Defined here because the header only forward-declares QPrinter, and unique_ptr needs the full
// type to delete it.
QtReportDevice::~QtReportDevice() = default;

// Creates the printer on first use: the system's default, or the first one installed if there is
// no default. Without an installed printer it returns null and looks again on the next call, so
// callers have to test the result.
QPrinter *QtReportDevice::printer() {
  if (!printer_) {
    if (QPrinterInfo::availablePrinterNames().isEmpty()) return nullptr;
    printer_ = std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter().isNull() ? QPrinterInfo::availablePrinters().front()
                                                                                  : QPrinterInfo::defaultPrinter(),
                                          QPrinter::HighResolution);
  }
  return printer_.get();
}

std::optional<core::reports::PrinterDescription> QtReportDevice::currentPrinter() {
  QPrinter *p = printer();
  if (!p) return std::nullopt;
  // "Print to File" in Printer Setup: a file, which has no name as a printer.
  if (p->outputFormat() == QPrinter::PdfFormat)
    return core::reports::PrinterDescription{{}, pathFromQt(QDir::toNativeSeparators(p->outputFileName())), true};
  const QPrinterInfo info(*p);
  // Qt names no port; where the printer is (or what it is) stands in for it.
  QString port = info.location().isEmpty() ? info.makeAndModel() : info.location();
  return core::reports::PrinterDescription{printerText(p->printerName()), printerText(port)};
}

bool QtReportDevice::usePrinter(const std::string &name) {
  for (const QPrinterInfo &info : QPrinterInfo::availablePrinters()) {
    if (printerText(info.printerName()) != name) continue;
    if (!printer_ || printer_->printerName() != info.printerName() || printer_->outputFormat() != QPrinter::NativeFormat)
      printer_ = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    return true;
  }
  return false;
}

int QtReportDevice::countPages() { return frame_.max_pageno(); }

void QtReportDevice::preview(int) {
  PreviewDialog dialog(frame_, doc_.title, parent_);
  dialog.exec();
}

bool QtReportDevice::sendToPrinter(const QString &title, int pages,
                                   const std::function<bool(QPagedPaintDevice &, const std::function<bool(int)> &)> &draw) {
  QPrinter *p = printer();
  if (!p) return false;
  const std::string name = printerText(p->printerName());
  // A queue removed or stopped since it was chosen takes nothing, rather than half a report.
  const QPrinterInfo now = QPrinterInfo::printerInfo(p->printerName());
  if (now.isNull()) {
    ui_.alert("The printer " + name + " is no longer installed.;Nothing was printed: choose another in Printer Setup.");
    return false;
  }
  if (now.state() == QPrinter::Error) {
    ui_.alert("The printer " + name + " is stopped.;Nothing was printed: start it, or choose another in Printer Setup.");
    return false;
  }
  QProgressDialog progress(QStringLiteral("Printing %1 on %2").arg(title, p->printerName()), QStringLiteral("Cancel"), 0, pages, parent_);
  progress.setObjectName(QStringLiteral("printProgress"));
  progress.setWindowTitle(QStringLiteral("Print"));
  progress.setWindowModality(Qt::ApplicationModal);
  // A long report shows its progress at once; a short one only should it take a while.
  progress.setMinimumDuration(pages >= 50 ? 0 : 400);
  const auto next = [&](int page) {
    progress.setLabelText(QStringLiteral("Printing %1 on %2: page %3 of %4").arg(title, p->printerName()).arg(page + 1).arg(pages));
    progress.setValue(page);
    return !progress.wasCanceled();
  };
  const PrintJob job = printWhole(*p, title, [&](QPagedPaintDevice &device) { return draw(device, next); });
  progress.reset();
  switch (job.outcome) {
  case PrintJob::Outcome::printed: return true;
  case PrintJob::Outcome::cancelled: ui_.notice("Printing cancelled: nothing was sent to " + name + ".", 3); break;
  case PrintJob::Outcome::failed:
    ui_.alert("The printer " + name + " did not take " + fromQt(title) + ": " + fromQt(job.error) + ".;Nothing was printed.");
    break;
  }
  return false;
}

void QtReportDevice::print(int max_pageno) {
  QPrinter *p = printer();
  if (!p) return;
  p->setFromTo(0, 0);
  if (p->outputFormat() == QPrinter::PdfFormat) {
    writePdf(p->outputFileName());
    return;
  }
  sendToPrinter(doc_.title, max_pageno, [&](QPagedPaintDevice &device, const std::function<bool(int)> &next) {
    return frame_.print(device, 0, max_pageno - 1, next);
  });
}

namespace {

// The file a PDF is drawn into beside its target, renamed over it once whole: a Cancel or a failure
// leaves the target as it was and nothing half written. Made with its permissions before a byte is
// written: a report holds client data, no one else's.
class PartPdf {
public:
  explicit PartPdf(const QString &path) : target_(QFile::encodeName(path)) {
    const QFileInfo info(path);
    part_ = QFile::encodeName(info.dir().filePath(QStringLiteral(".%1.%2.part").arg(info.fileName()).arg(::getpid())));
    ::unlink(part_.constData()); // this process's own, left by a try that was killed
    struct stat st {};
    const bool existed = ::stat(target_.constData(), &st) == 0 && S_ISREG(st.st_mode);
    mode_ = existed ? core::shell::replacedFileMode(st.st_mode) : core::shell::privateFileMode();
    const int fd = ::open(part_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    // Writable by its owner while it is drawn, whatever the umask; its own mode once whole.
    ::fchmod(fd, 0600);
    ::close(fd);
    made_ = true;
  }
  ~PartPdf() { discard(); }
  PartPdf(const PartPdf &) = delete;
  PartPdf &operator=(const PartPdf &) = delete;

  bool made() const { return made_; }
  // Gone at once, before the user is told, not once the message is read.
  void discard() {
    if (made_ && !renamed_) ::unlink(part_.constData());
    made_ = false;
  }
  QString path() const { return QFile::decodeName(part_); }
  // Flushed to the disk and renamed over the target.
  bool finish() {
    const int fd = ::open(part_.constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0 && ::fchmod(fd, mode_) == 0;
    if (fd >= 0) ::close(fd);
    renamed_ = synced && ::rename(part_.constData(), target_.constData()) == 0;
    return renamed_;
  }

private:
  QByteArray target_, part_;
  mode_t mode_ = 0600;
  bool made_ = false, renamed_ = false;
};

} // namespace

bool QtReportDevice::writePdf(const QString &path) {
  PartPdf part(path);
  const std::string failed = "The PDF file " + pathFromQt(path) + " could not be written.";
  if (!part.made()) {
    ui_.alert(failed);
    return false;
  }
  bool canceled = false, drawn = false;
  {
    core::ProgressScope progress(ui_);
    const int pages = frame_.max_pageno();
    const std::string text = "Saving " + fromQt(doc_.title) + " as PDF;;Page ";
    QPdfWriter writer(part.path());
    writer.setTitle(doc_.title);
    writer.setCreator(QStringLiteral("Nursery Appraisal"));
    writer.setResolution(1200);
    drawn = frame_.print(writer, 0, pages - 1, [&](int page) {
      canceled = !progress.show(text + std::to_string(page + 1) + " of " + std::to_string(pages), true);
      return !canceled;
    });
  }
  if (canceled || !drawn || !part.finish()) {
    part.discard();
    if (canceled) ui_.notice("Saving canceled by user;" + pathFromQt(path) + " was not written.", 3);
    else ui_.alert(failed);
    return false;
  }
  return true;
}

void QtReportDevice::savePdf(int) {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  const QString path = QFileDialog::getSaveFileName(parent_, QStringLiteral("Save the report as PDF"),
                                                    QDir(folder).filePath(pdfName_), QStringLiteral("PDF files (*.pdf)"));
  if (path.isEmpty()) return;
  const QString file = path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".pdf");
  if (!writePdf(file)) return;
  const std::string shown = pathFromQt(QDir::toNativeSeparators(file));
  ui_.status("The report is saved as " + shown); // stays after the notice is gone
  ui_.notice("The report is saved as;" + shown, 3);
}

bool QtReportDevice::printerSetup() {
  QPrinter *p = printer();
  if (!p) return false;
  QPrintDialog dialog(p, parent_);
  dialog.setWindowTitle(QStringLiteral("Printer Setup"));
  dialog.setObjectName(QStringLiteral("printerSetup"));
  // The choice of a printer and its settings: every report prints whole, so no page range.
  dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize |
                    QAbstractPrintDialog::PrintCollateCopies);
  // It chooses the printer, it prints nothing: its button says so.
  for (auto *buttons : dialog.findChildren<QDialogButtonBox *>())
    if (QPushButton *ok = buttons->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("&Select"));
  return dialog.exec() == QDialog::Accepted;
}

std::unique_ptr<core::reports::CalibrationPrinter> QtReportDevice::calibrationPrinter() {
  QPrinter *p = printer();
  // The screen calibrates only with a printer; should it vanish meanwhile, a fine image measures.
  static QImage fallback = [] {
    QImage image(8, 8, QImage::Format_Mono);
    image.setDotsPerMeterX(23622), image.setDotsPerMeterY(23622); // 600 dots per inch
    return image;
  }();
  QPaintDevice &device = p ? static_cast<QPaintDevice &>(*p) : fallback;
  const QString name = p ? p->printerName() : QString();
  auto calibration = std::make_unique<DeviceCalibrationPrinter>(
      device, [name] { return !name.isEmpty() && QPrinterInfo::printerInfo(name).state() == QPrinter::Error; },
      calibrationPage_);
  calibrationColumn_ = calibration->columnPoints();
  return calibration;
}

void QtReportDevice::printCalibrationPage() {
  if (!printer() || calibrationPage_.empty()) return;
  sendToPrinter(QStringLiteral("Printer calibration"), 1, [&](QPagedPaintDevice &device, const std::function<bool(int)> &next) {
    return next(0) && reports::printCalibrationPage(device, calibrationPage_, calibrationColumn_);
  });
}

} // namespace ui::reports
