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

bool calibrated(const core::catalog::PrinterWidths &w) {
  const auto neutral = core::catalog::PrinterWidths::neutral();
  return !w.arial9r.empty() && !w.arial9i.empty() && (w.arial9r != neutral.arial9r || w.arial9i != neutral.arial9i);
}

// A core::Ui that says nothing: the measuring below never finds a printer off line.
class QuietUi : public core::Ui {
public:
  void alert(const std::string &) override {}
  bool yesno(const std::string &, bool) override { return false; }
  void notice(const std::string &, int) override {}
  void workNotice(const std::string &) override {}
  void workDone() override {}
  void status(const std::string &) override {}
  std::string helpTopic() const override { return {}; }
  void setHelpTopic(const std::string &) override {}
  void showHelp(const std::string &) override {}
  std::string locateFile(const std::string &, const std::vector<std::string> &) override { return {}; }
  std::string chooseFolder(const std::string &) override { return {}; }
};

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

core::catalog::PrinterWidths nameWidths(const core::catalog::PrinterWidths &loaded) {
  if (calibrated(loaded)) return loaded;
  static const core::catalog::PrinterWidths measured = [] {
    QImage device(8, 8, QImage::Format_Mono);
    device.setDotsPerMeterX(47244); // 1200 dots per inch
    device.setDotsPerMeterY(47244);
    std::vector<DeviceCalibrationPrinter::Say> page;
    DeviceCalibrationPrinter printer(device, {}, page);
    QuietUi quiet;
    return core::reports::prtcalib(printer, quiet).value_or(core::catalog::PrinterWidths::neutral());
  }();
  return measured;
}

WorksheetPrints::WorksheetPrints(AppContext &app, core::worksheet::BuilScreen &screen) : app_(app), screen_(screen) {
  core::shell::MainMenu &menu = app.shell.menu();
  auto reporti = [this](const WorksheetReport &r) { run(r); };
  const std::int64_t client = screen.header().client_id;
  menu.setCommand(Command::printContainerWorksheet,
                  [this, reporti, client] { core::reports::ap_rep1(screen_.working(), app_.ui, reporti, client, "C"); });
  menu.setCommand(Command::printFieldGrownWorksheet,
                  [this, reporti, client] { core::reports::ap_rep1(screen_.working(), app_.ui, reporti, client, "F"); });
  menu.setCommand(Command::printRehabValue,
                  [this, reporti, client] { core::reports::ap_reprehab(screen_.working(), app_.ui, reporti, client, "F"); });
  menu.setCommand(Command::printPartialWorksheet, [this] { partial(); });
}

WorksheetPrints::~WorksheetPrints() {
  // The menu offers these only while a worksheet is open; nothing is left pointing at this one.
  core::shell::MainMenu &menu = app_.shell.menu();
  for (Command c : {Command::printContainerWorksheet, Command::printFieldGrownWorksheet, Command::printRehabValue,
                    Command::printPartialWorksheet})
    menu.setCommand(c, [] {});
}

void WorksheetPrints::run(const WorksheetReport &report) {
  core::shell::Globals &g = app_.globals();
  try {
    const auto names = core::reports::printedNames(report.rows, g.catalog->botnical(), nameWidths(g.printerWidths), 9);
    const QString stamp = QStringLiteral("Printed ") + QDateTime::currentDateTime().toString(QStringLiteral("MM/dd/yyyy hh:mm"));
    const ReportDocument doc = worksheetDocument(report, screen_.header(), names, cropTypeNames(g), stamp);
    runReport(app_, doc, report.layout, QStringLiteral("claim %1-%2").arg(screen_.header().client_id).arg(screen_.header().list_no));
  } catch (const tables::TableError &e) {
    app_.ui.alert(e.what());
  }
}

void WorksheetPrints::partial() {
  try {
    auto usdaclass = app_.globals().catalog->openReference("usdaclass");
    core::reports::ap_rep2(screen_.working(), screen_.header().client_id, *usdaclass, app_.ui,
                           [this](const WorksheetReport &r) { run(r); }, [this](Rep2Screen &screen) {
                             Rep2Dialog dialog(screen, dialogParent());
                             execScreen(app_, "AP_REP2", dialog, false);
                           });
  } catch (const tables::TableError &e) {
    app_.ui.alert(e.what());
  }
}

// --- AP_REP2 ---------------------------------------------------------------------------------------

namespace {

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
            screen_.setPlantType(id);
            refresh();
          });
  types_ = new QComboBox(this);
  types_->setObjectName(QStringLiteral("cboThisccode"));
  for (const std::string &c : screen_.causes()) types_->addItem(toQt(c));
  types_->setCurrentIndex(screen_.chosenCropType());
  connect(types_, &QComboBox::activated, this, [this](int index) { screen_.chooseCropType(index); });
  grid->addWidget(types_, 3, 0, 1, 2);
  options(this, grid, 4, "opg_CropOPT", "Crop", {"Only Containers ", "Only Field Grown "}, s.lb_cropopt,
          [this](int id) { screen_.selection().lb_cropopt = id; });
  options(this, grid, 5, "Optiongroup1", "Price Endorsement Filter",
          {"All Plants (No Endorsement Filter)", "Only All Price Endorsed Plants ", "Only Price Endorsed Plants Upgraded 50% or more"},
          s.lb_endorsement, [this](int id) { screen_.selection().lb_endorsement = id; });

  auto *generate = new QPushButton(QStringLiteral("Generate"), this);
  generate->setObjectName(QStringLiteral("cmgChoice8_1"));
  generate->setAutoDefault(false);
  auto *exit = new QPushButton(QStringLiteral("Exit"), this);
  exit->setObjectName(QStringLiteral("cmgChoice8_2"));
  exit->setStatusTip(QString::fromLatin1(core::reports::kRep2ExitHint));
  exit->setDefault(true);
  connect(generate, &QPushButton::clicked, this, [this] {
    screen_.rep2_sele();
    refresh();
  });
  connect(exit, &QPushButton::clicked, this, &Rep2Dialog::reject);
  grid->addWidget(generate, 6, 0);
  grid->addWidget(exit, 6, 1);
  refresh();
}

void Rep2Dialog::refresh() { types_->setEnabled(screen_.cropTypeListEnabled()); }

void Rep2Dialog::reject() {
  screen_.exit();
  accept();
}

} // namespace ui::reports
