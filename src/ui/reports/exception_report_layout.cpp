/*
 * Lays out a text of findings as a one-column portrait report and passes it to the report runner.
 * `runExceptionReport` takes the time stamp, has `imp_xcpt` build the document under a progress
 * display, and runs the report only if a document came back.
 */
#include "ui/reports/exception_report_layout.h"

#include "core/reports/exception_report.h"
#include "ui/reports/report_dialog.h"
#include "ui/reports/report_layout.h"
#include "ui/shell/app_context.h"
#include "ui/shell/qt_ui.h"
#include "ui/shell/qt_text.h"

#include <QDateTime>

namespace ui::reports {

namespace {

// A finding's leading blanks indent it; in the proportional face they are drawn as en spaces, so
// that the indented lists stand out as they do in the text.
QString finding(const std::string &line) {
  QString s = toQt(line);
  // Only leading blanks are counted: "  Row 5" becomes two en spaces and "Row 5", and blanks
  // inside the text stay as they are.
  qsizetype blanks = 0;
  while (blanks < s.size() && s[blanks] == QLatin1Char(' ')) ++blanks;
  return QString(blanks, QChar(0x2002)) + s.mid(blanks);
}

} // namespace

ReportDocument imp_xcpt(const QString &title, const QString &aboutLabel, const QString &about, const std::string &info,
                        const QString &stamp, const LayoutProgress &progress) {
  ReportLayout<std::string> layout;
  layout.title = title;
  layout.landscape = false;
  // As the only column it gets the full line width, whatever its share.
  layout.columns = {{QStringLiteral("Findings"), 1, Qt::AlignLeft, finding}};
  ReportDocument doc = makeDocument(layout, core::reports::exceptionFindings(info), about, stamp, progress);
  // The label is drawn in bold before `about`, which fills the criteria's place.
  doc.criteriaLabel = aboutLabel;
  return doc;
}

void runExceptionReport(AppContext &app, const std::string &title, const QString &aboutLabel, const QString &about,
                        const std::string &info) {
  const QString stamp = QStringLiteral("Printed ") + QDateTime::currentDateTime().toString(QStringLiteral("MM/dd/yyyy hh:mm"));
  const auto doc = madeWithProgress(app.ui, title, [&](ReportProgress &progress) {
    return imp_xcpt(toQt(title), aboutLabel, about, info, stamp, progress.stage("Findings laid out"));
  });
  if (doc) runReport(app, *doc, core::reports::kExceptionLayout);
}

} // namespace ui::reports
