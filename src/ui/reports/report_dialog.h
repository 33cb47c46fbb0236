#pragma once

#include "core/reports/report_screen.h"

#include <QDialog>

#include <functional>

class QLineEdit;

namespace ui {
struct AppContext;
}

namespace ui::reports {

struct ReportDocument;

// The view of `REPORT`, "Report Destination Director": the report's title and the printer, and the
// commands. No close box; Escape is Exit.
class ReportDialog : public QDialog {
public:
  ReportDialog(core::reports::ReportScreen &screen, QWidget *parent = nullptr);

  void reject() override;
  void refresh();

protected:
  void changeEvent(QEvent *event) override;

private:
  void press(core::reports::ReportCommand command);

  core::reports::ReportScreen &screen_;
  QLineEdit *title_;
  QLineEdit *printer_;
};

// `reporti` in the program: the destination screen for a laid-out report, registered as the screen
// `REPORT` while it is open. `about` goes into the PDF file name proposed (a claim, a client).
void runReport(AppContext &app, const ReportDocument &doc, const std::string &report, const QString &about = {});

} // namespace ui::reports
