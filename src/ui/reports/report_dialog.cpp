/*
 * Runs the screen on which a finished report is previewed, printed or written to a PDF. Each
 * button passes its command to the model, after which the dialog copies the title and printer text
 * back and closes if the model says so. The progress helper serves the earlier step, while the
 * report is still being laid out.
 */
#include "ui/reports/report_dialog.h"

#include "ui/reports/report_output.h"
#include "ui/shell/app_context.h"
#include "ui/shell/main_window.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/qt_ui.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace ui::reports {

using core::reports::ReportCommand;

ReportDialog::ReportDialog(core::reports::ReportScreen &screen, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), screen_(screen) {
  setObjectName(QStringLiteral("REPORT"));
  setWindowTitle(QStringLiteral("Report Destination Director"));
  setModal(true);

  auto *grid = new QGridLayout(this);
  // These boxes only display text, so they take no focus and the keyboard stays with the buttons.
  auto box = [this](const char *name) {
    auto *b = new QLineEdit(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setReadOnly(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('N')) * 36);
    return b;
  };
  title_ = box("txtTitle1");
  printer_ = box("txtLcprintmsg4");
  grid->addWidget(new QLabel(QStringLiteral("Report:"), this), 0, 0);
  grid->addWidget(title_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Printer"), this), 1, 0);
  grid->addWidget(printer_, 1, 1);

  auto *commands = new QWidget(this);
  commands->setObjectName(QStringLiteral("cmgChoice2"));
  auto *row = new QHBoxLayout(commands);
  row->setContentsMargins(0, 8, 0, 0);
  const struct {
    ReportCommand command;
    const char *name, *caption;
  } buttons[] = {{ReportCommand::preview, "cmdPreview", "Pre&view"},
                 {ReportCommand::print, "cmdPrint", "&Print"},
                 {ReportCommand::pdf, "cmdPdf", "P&DF"},
                 {ReportCommand::printerSetup, "cmdPrinterSetup", "Printer &Setup"},
                 {ReportCommand::calibrate, "cmdCalibrate", "&Calibrate"},
                 {ReportCommand::exit, "cmdExit", "E&xit"}};
  for (const auto &b : buttons) {
    auto *button = new QPushButton(QString::fromLatin1(b.caption), commands);
    button->setObjectName(QString::fromLatin1(b.name));
    button->setStatusTip(QStringLiteral("  "));
    // Without this, Enter could set off a command through Qt's automatic default button.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, c = b.command] { press(c); });
    row->addWidget(button);
  }
  grid->addWidget(commands, 2, 0, 1, 2);
  refresh();
}

void ReportDialog::refresh() {
  title_->setText(toQt(screen_.title()));
  printer_->setText(toQt(screen_.lcprintmsg()));
}

void ReportDialog::press(ReportCommand command) {
  screen_.press(command);
  // A command may change the printer text, so it is read again after each one.
  refresh();
  if (screen_.closed()) accept();
}

// Escape takes the same way as the Exit button instead of closing behind the model's back.
void ReportDialog::reject() { press(ReportCommand::exit); }

void ReportDialog::changeEvent(QEvent *event) {
  QDialog::changeEvent(event);
  // The event comes for both gaining and losing activation; only a gain is passed on, for instance
  // when another window has closed.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    screen_.activated();
    refresh();
  }
}

// Returns a callback for the layout code that updates the count, such as "Claims laid out: 5 of
// 20". It holds `this`, so the ReportProgress must live as long as the callback. On Cancel the
// exception leaves the layout through the callback, and madeWithProgress catches it.
LayoutProgress ReportProgress::stage(std::string label) {
  return [this, label = std::move(label)](std::size_t done, std::size_t total) {
    if (!ui_.progress("Preparing " + title_ + ";;" + label + ": " + std::to_string(done) + " of " + std::to_string(total), true))
      throw ReportCanceled{};
  };
}

void runReport(AppContext &app, const ReportDocument &doc, const std::string &report, const QString &about) {
  QWidget *parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : &app.window;
  // The device, the document and the screen are used by reference, so all must last until reporti
  // returns; the dialog lives only within the function passed to it.
  QtReportDevice device(parent, app.ui, doc, proposedPdfName(doc.title, about));
  core::reports::reporti(app.globals(), app.globals().printerWidths, app.ui, device, report, fromQt(doc.title), [&](core::reports::ReportScreen &screen) {
    ReportDialog dialog(screen, parent);
    execScreen(app, core::shell::REPORT, dialog, false);
  });
}

} // namespace ui::reports
