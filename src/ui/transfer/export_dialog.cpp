/*
 * Shows the export dialog for the open worksheet's claim and lets the user start the write from
 * it. runExport opens the client table and hands core::transfer::ap_xprti a way to get the records
 * and a way to show the dialog. The dialog keeps no export state itself: a click runs xprt_go() on
 * the XprtScreen, and refresh() then copies the screen's text and button state to the widgets.
 */
#include "ui/transfer/export_dialog.h"

#include "core/store/client_tables.h"
#include "core/transfer/ap_xprt.h"
#include "core/worksheet/worksheet_screen.h"
#include "ui/shell/app_context.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_dialogs.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/qt_ui.h"

#include <QDialog>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

namespace {

using core::transfer::XprtScreen;

// Holds `screen` by reference, so the screen must outlive the dialog.
class XprtDialog : public QDialog {
public:
  XprtDialog(XprtScreen &screen, QWidget *parent) : QDialog(parent), screen_(screen) {
    setObjectName("AP_XPRT");
    setWindowTitle("Export Claim");
    auto *form = new QFormLayout;
    auto *saving = new QLabel("Saving to:");
    saving->setObjectName("lblsaving_t5");
    auto *folder = readOnly("folder", pathToQt(screen.folder()));
    auto *path = readOnly("path", pathToQt(screen.path()));
    form->addRow(saving);
    form->addRow("File name:", folder);
    form->addRow("Folder:", path);
    working_ = new QLabel;
    working_->setObjectName("lblworking");
    working_->setPalette(saving->palette()); // "Done" takes the colour of the caption above
    form->addRow(working_);

    exportButton_ = new QPushButton("&Export");
    exportButton_->setObjectName("cmdExport");
    exportButton_->setStatusTip("Write the claim to the file");
    exportButton_->setDefault(true);
    auto *exit = new QPushButton("E&xit");
    exit->setObjectName("cmdExit");
    exit->setStatusTip("Close this screen");
    auto *choice = new QHBoxLayout;
    choice->setObjectName("choice");
    choice->addStretch();
    choice->addWidget(exportButton_);
    choice->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(choice);
    connect(exportButton_, &QPushButton::clicked, this, [this] {
      exportButton_->setEnabled(false);
      working_->setText("Writing...");
      // The write runs inside this slot, before control returns to the event loop. setText() alone
      // would only schedule a painting for afterwards, so "Writing..." is painted here at once.
      working_->repaint();
      screen_.xprt_go();
      refresh();
      // Disabling the button took the focus from it; it gets it back only when refresh() has
      // enabled it again.
      if (screen_.working() == "Done") exportButton_->setFocus();
    });
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    refresh();
    exportButton_->setFocus(); // Enter exports, as the dialog is there for
  }

private:
  QLineEdit *readOnly(const char *name, const QString &value) {
    auto *box = new QLineEdit(value);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setMinimumWidth(fontMetrics().horizontalAdvance(QString(48, 'M')));
    return box;
  }
  void refresh() {
    working_->setText(toQt(screen_.working()));
    exportButton_->setEnabled(screen_.exportEnabled());
  }

  XprtScreen &screen_;
  QLabel *working_;
  QPushButton *exportButton_;
};

} // namespace

void runExport(AppContext &app, core::worksheet::BuilScreen &worksheet) {
  const core::shell::Globals &g = app.globals();
  try {
    auto client = core::store::openClientTable(g.g_data2, "client");
    const core::worksheet::ClaimHeader &header = worksheet.header();
    // Reads the client's records only when called. It captures `client` and `header` by reference,
    // so it may not be used after this block ends.
    auto records = [&] {
      return core::transfer::xprtfile(core::transfer::exportClient(*client, header.client_id), header,
                                      worksheet.working());
    };
    // homePath() gives "/home/user" without a closing slash, so one is added to make
    // "/home/user/".
    const std::string start = pathFromQt(QDir::homePath()) + "/";
    core::transfer::ap_xprti(app.ui, start, worksheet.working().unlistedPlants(), records, [&](XprtScreen &screen) {
      XprtDialog dialog(screen, dialogParent());
      execScreen(app, "AP_XPRT", dialog, false);
    });
  } catch (const tables::TableError &e) {
    // A table error from the opening, the reading or the dialog ends the export with its message;
    // other exceptions pass on to the caller.
    app.ui.alert(e.what());
  }
}

} // namespace ui
