/*
 * Carries the worksheet reports from the core routines to the destination screen. Each print
 * function runs inside `reporting` and gives its core routine a callback from `reportiOver`; a
 * report that comes back through it goes to `runWorksheetReport`, which composes the plant names,
 * lays out the pages and shows them. The partial worksheet also hands over a way to open
 * `Rep2Dialog`, whose controls write straight into the `Rep2Screen` it was given.
 */
#include "ui/reports/worksheet_reports.h"

#include "core/reports/calibration.h"
#include "ui/reports/calibration_printer.h"
#include "ui/reports/report_dialog.h"
#include "ui/reports/worksheet_report_layout.h"
#include "ui/shell/app_context.h"
#include "ui/shell/message_dialogs.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/qt_ui.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ui::reports {

using core::reports::Rep2Screen;
using core::reports::WorksheetReport;
using core::shell::Command;

namespace {

// Filled tables equal to the neutral ones still count as uncalibrated; with both filled, a
// difference in either is enough.
bool calibrated(const core::catalog::PrinterWidths &w) {
  const auto neutral = core::catalog::PrinterWidths::neutral();
  return !w.arial9r.empty() && !w.arial9i.empty() && (w.arial9r != neutral.arial9r || w.arial9i != neutral.arial9i);
}

// Codes are trimmed on both sides to serve as keys, descriptions only on the right. Where a code
// occurs twice, `emplace` keeps the first description.
std::map<std::string, std::string> cropTypeNames(core::shell::Globals &g) {
  std::map<std::string, std::string> names;
  auto usdaclass = g.catalog->openReference("usdaclass");
  const int fCode = usdaclass->fieldIndex("usdaclass"), fDescr = usdaclass->fieldIndex("descr");
  usdaclass->scan([&](const tables::RecordView &r) {
    names.emplace(std::string(tables::text::trim(r.raw(fCode))), std::string(tables::text::trimRight(r.raw(fDescr))));
    return true;
  });
  return names;
}

} // namespace

core::catalog::PrinterWidths nameWidths(const core::catalog::PrinterWidths &loaded, core::Ui &ui) {
  if (calibrated(loaded)) return loaded;
  // Measured on the first uncalibrated call and kept for the rest of the run, so `ui` matters only
  // then. If the measurement yields nothing, the neutral widths are kept instead.
  static const core::catalog::PrinterWidths measured = [&ui] {
    QImage device(8, 8, QImage::Format_Mono);
    // Qt takes the resolution in dots per metre: 1200 / 0.0254 is 47244, rounded.
    device.setDotsPerMeterX(47244); // 1200 dots per inch
    device.setDotsPerMeterY(47244);
    std::vector<DeviceCalibrationPrinter::Say> page;
    DeviceCalibrationPrinter printer(device, {}, page);
    // Measured, not printed: the device is never off line, so nothing is asked.
    return core::reports::prtcalib(printer, ui).value_or(core::catalog::PrinterWidths::neutral());
  }();
  return measured;
}

namespace {

// The report laid out over the claim and shown by the destination screen.
void runWorksheetReport(AppContext &app, const core::worksheet::ClaimHeader &header, WorksheetReport report) {
  core::shell::Globals &g = app.globals();
  const QString stamp = QStringLiteral("Printed ") + QDateTime::currentDateTime().toString(QStringLiteral("MM/dd/yyyy hh:mm"));
  // This and `about` are taken before the lambda moves `report` away, since both are needed after
  // it.
  const std::string layout = report.layout;
  const QString about = toQt(core::reports::reportFileAbout(report, header.policy, header.client_id, header.list_no));
  const auto doc = madeWithProgress(app.ui, report.title, [&](ReportProgress &progress) {
    // A statement of its own: as an argument of the call below it could be evaluated after
    // `report` had been moved from, with its rows gone.
    auto names = core::reports::printedNames(report.rows, g.catalog->botnical(), nameWidths(g.printerWidths, app.ui), 9,
                                             progress.stage("Plant names composed"));
    return worksheetDocument(std::move(report), header, std::move(names), cropTypeNames(g), stamp, progress.stage("Lines laid out"));
  });
  if (doc) runReport(app, *doc, layout, about);
}

// The status line is blank while a report runs and says again what it said before.
template <class Run>
void reporting(AppContext &app, Run run) {
  const QString saved = app.ui.statusText();
  // A table error is shown and ends here, so the status text comes back in that case too. Other
  // exceptions pass on to the caller.
  try {
    run();
  } catch (const tables::TableError &e) {
    app.ui.alert(e.what());
  }
  app.ui.status(fromQt(saved));
}

// The callback keeps references only, so `app` and `worksheet` must outlive it; the claim header
// is read when a report arrives, not when the callback is made.
core::reports::WorksheetReporti reportiOver(AppContext &app, core::worksheet::BuilScreen &worksheet) {
  return [&app, &worksheet](WorksheetReport r) { runWorksheetReport(app, worksheet.header(), std::move(r)); };
}

} // namespace

void printAppraisalWorksheet(AppContext &app, core::worksheet::BuilScreen &worksheet, const char *practice) {
  reporting(app, [&] {
    core::reports::ap_rep1(worksheet.working(), app.ui, reportiOver(app, worksheet), worksheet.header().client_id, practice);
  });
}

void printRehabValue(AppContext &app, core::worksheet::BuilScreen &worksheet) {
  reporting(app, [&] {
    core::reports::ap_reprehab(worksheet.working(), app.ui, reportiOver(app, worksheet), worksheet.header().client_id, "F");
  });
}

void printPartialWorksheet(AppContext &app, core::worksheet::BuilScreen &worksheet) {
  reporting(app, [&] {
    auto usdaclass = app.globals().catalog->openReference("usdaclass");
    core::reports::ap_rep2(worksheet.working(), worksheet.header().client_id, *usdaclass, app.ui, reportiOver(app, worksheet),
                           [&app](Rep2Screen &screen) {
                             // The dialog's result is not needed: what the user chose is already
                             // in `screen` when `execScreen` returns.
                             Rep2Dialog dialog(screen, dialogParent());
                             execScreen(app, "AP_REP2", dialog, false);
                           });
  });
}

// --- AP_REP2 ---------------------------------------------------------------------------------------

namespace {

// Button ids count from 1, as the selection fields do: with `chosen` 2 the second button starts
// checked, and a click on the third calls `pick(3)`. A `chosen` outside the captions leaves them
// all unchecked.
QButtonGroup *options(QWidget *parent, QGridLayout *grid, int row, const char *name, const char *label,
                      std::initializer_list<const char *> captions, int chosen, std::function<void(int)> pick) {
  auto *box = new QGroupBox(QString::fromLatin1(label), parent);
  box->setObjectName(QString::fromLatin1(name));
  auto *layout = new QVBoxLayout(box);
  auto *group = new QButtonGroup(box);
  int id = 1;
  for (const char *caption : captions) {
    auto *b = new QRadioButton(QString::fromLatin1(caption), box);
    b->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(name)).arg(id));
    b->setChecked(id == chosen);
    group->addButton(b, id++);
    layout->addWidget(b);
  }
  QObject::connect(group, &QButtonGroup::idClicked, parent, std::move(pick));
  grid->addWidget(box, row, 0, 1, 2);
  return group;
}

} // namespace

// `screen` is held by reference and the controls' handlers write into it, so it must outlive the
// dialog.
Rep2Dialog::Rep2Dialog(Rep2Screen &screen, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), screen_(screen) {
  setObjectName(QStringLiteral("AP_REP2"));
  setWindowTitle(QString::fromLatin1(core::reports::kRep2Title));
  setModal(true);
  auto *grid = new QGridLayout(this);
  auto &s = screen_.selection();

  auto check = [&](const char *name, const char *caption, bool &value, int row) {
    auto *b = new QCheckBox(QString::fromLatin1(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setChecked(value);
    connect(b, &QCheckBox::toggled, this, [&value](bool on) { value = on; });
    grid->addWidget(b, row, 0, 1, 2);
  };
  check("chkLb_unonly11", "Only Plants with Uninsured Loss", s.lb_unonly, 0);
  check("chkLb_waonly7", "Only Written Agreements ", s.lb_waonly, 1);
  options(this, grid, 2, "Opg_PTOpt", "Plant Type", {"All Plant Types", "Selected Plant Type", "Liners"}, s.lb_ptopt,
          [this](int id) {
            // Set through the screen rather than in the field; the crop type list is then enabled
            // or disabled to suit.
            screen_.setPlantType(id);
            refresh();
          });
  types_ = new QComboBox(this);
  types_->setObjectName(QStringLiteral("cboThisccode"));
  for (const std::string &c : screen_.causes()) types_->addItem(toQt(c));
  types_->setCurrentIndex(screen_.chosenCropType());
  // `activated` fires for the user's choice only, so filling the list and setting its index do not
  // call back into the screen.
  connect(types_, &QComboBox::activated, this, [this](int index) { screen_.chooseCropType(index); });
  grid->addWidget(types_, 3, 0, 1, 2);
  options(this, grid, 4, "opg_CropOPT", "Crop", {"Only Containers ", "Only Field Grown "}, s.lb_cropopt,
          [this](int id) { screen_.selection().lb_cropopt = id; });
  options(this, grid, 5, "Optiongroup1", "Price Endorsement Filter",
          {"All Plants (No Endorsement Filter)", "Only All Price Endorsed Plants ", "Only Price Endorsed Plants Upgraded 50% or more"},
          s.lb_endorsement, [this](int id) { screen_.selection().lb_endorsement = id; });

  auto *generate = new QPushButton(QStringLiteral("Generate"), this);
  generate->setObjectName(QStringLiteral("cmgChoice8_1"));
  // With this off, Enter presses Exit, the default button, even while Generate has the focus.
  generate->setAutoDefault(false);
  auto *exit = new QPushButton(QStringLiteral("Exit"), this);
  exit->setObjectName(QStringLiteral("cmgChoice8_2"));
  exit->setStatusTip(QString::fromLatin1(core::reports::kRep2ExitHint));
  exit->setDefault(true);
  connect(generate, &QPushButton::clicked, this, [this] {
    // The dialog is not closed here, so the user can change the selection and generate again.
    screen_.rep2_sele();
    refresh();
  });
  connect(exit, &QPushButton::clicked, this, &Rep2Dialog::reject);
  grid->addWidget(generate, 6, 0);
  grid->addWidget(exit, 6, 1);
  // Comes last because it needs `types_`.
  refresh();
}

void Rep2Dialog::refresh() { types_->setEnabled(screen_.cropTypeListEnabled()); }

// Exit and Escape both arrive here, so the screen is told before the dialog closes, and the
// dialog's result is Accepted either way.
void Rep2Dialog::reject() {
  screen_.exit();
  accept();
}

} // namespace ui::reports
