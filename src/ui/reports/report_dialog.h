#pragma once

#include "core/reports/report_screen.h"
#include "core/shell/ui.h"
#include "ui/reports/report_document.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QLineEdit;

namespace ui {
struct AppContext;
}

namespace ui::reports {

inline constexpr const char *kReportCanceled = "Report canceled by user";

// The progress window while a report is made: the count of the stage under way ("Lines laid out:
// N of M") and a Cancel, which throws ReportCanceled out of the stage.
class ReportProgress {
public:
  ReportProgress(core::Ui &ui, std::string title) : ui_(ui), scope_(ui), title_(std::move(title)) {}
  LayoutProgress stage(std::string label);
  core::Ui &ui() { return ui_; }

private:
  core::Ui &ui_;
  core::ProgressScope scope_;
  std::string title_;
};

// Makes a report's document under its progress window; none, with the user told, when the user
// canceled it.
template <class Make>
std::optional<ReportDocument> madeWithProgress(core::Ui &ui, const std::string &title, Make make) {
  try {
    ReportProgress progress(ui, title);
    return make(progress);
  } catch (const ReportCanceled &) {
    ui.notice(kReportCanceled, 2);
    return std::nullopt;
  }
}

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
