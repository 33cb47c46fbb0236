#include "ui/maintenance/rndx_dialog.h"

#include "core/maintenance/ap_rndx.h"
#include "core/maintenance/auto_backup.h"
#include "ui/shell/app_context.h"
#include "ui/shell/main_window.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/qt_ui.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

namespace {

using core::maintenance::RndxScreen;

// Shows the statuses while the step runs; the step starts as soon as the dialog is on screen and
// closes it when it ends. It has no buttons: a long pack offers its Cancel in the program's
// progress window, and only until the tables are replaced.
class RndxDialog : public QDialog {
public:
  RndxDialog(QWidget *parent, RndxScreen &screen) : QDialog(parent), screen_(screen) {
    setObjectName("AP_RNDX");
    setWindowTitle(screen.packing() ? "Pack" : "Reindex");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *grid = new QGridLayout;
    static const char *const captions[] = {"Clients", "Claims", "Line items", "Written agreement plants",
                                           "Catalog plants"};
    for (int i = 0; i < 5; ++i) {
      auto *caption = new QLabel(QString("%1 (%2)").arg(captions[i], core::maintenance::kRndxTables[i]));
      status_[i] = new QLabel;
      status_[i]->setObjectName(QString("status%1").arg(i + 1));
      status_[i]->setMinimumWidth(fontMetrics().horizontalAdvance("Finished") + 16);
      status_[i]->setAccessibleName(caption->text());
      grid->addWidget(caption, i, 0);
      grid->addWidget(status_[i], i, 1);
    }
    progress_ = new QLabel;
    progress_->setObjectName("lblProgress");
    progress_->setMinimumWidth(fontMetrics().horizontalAdvance("Packing ap_listm: 1,000,000 of 1,000,000 records"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(progress_);
    screen_.onChange([this] { refresh(); });
  }

  void refresh() {
    for (int i = 0; i < 5; ++i) status_[i]->setText(QString::fromLatin1(screen_.status()[i].c_str()));
    progress_->setText(toQt(screen_.progress()));
    // The step runs on this thread: let the labels be drawn as they change.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }

protected:
  void showEvent(QShowEvent *e) override {
    QDialog::showEvent(e);
    QTimer::singleShot(0, this, [this] {
      screen_.run();
      accept();
    });
  }
  void reject() override {} // Escape does not stop the step

private:
  RndxScreen &screen_;
  QLabel *status_[5];
  QLabel *progress_;
};

} // namespace

void runPackReindex(AppContext &app, char packrndx) {
  core::shell::Globals &g = app.globals();
  bool reopened = true;
  core::maintenance::RndxEnv env{g.g_data1, g.g_data2, [&app] { app.shell.closefiles(); },
                                 [&app, &reopened] {
                                   reopened = app.shell.openfiles() == core::shell::StartResult::running;
                                 },
                                 [&app] { core::maintenance::autoBackup(app.backupPlace(), app.ui); }};
  core::maintenance::ap_rndxi(app.ui, env, packrndx, [&app](RndxScreen &screen) {
    RndxDialog dialog(&app.window, screen);
    execScreen(app, "AP_RNDX", dialog, false);
  });
  // The catalog could not be opened again (the reason has been shown): the program cannot go on.
  if (!reopened) QApplication::exit(1);
}

} // namespace ui
