// The import's dialogs are wired: controls under their names, choices reaching the models, and the
// dialogs closing only as their models allow.
#include "core/catalog/catalog.h"
#include "core/store/client_tables.h"
#include "core/shell/lookups.h"
#include "support/fake_ui.h"
#include "support/temp_dir.h"
#include "tables/text.h"
#include "ui/clients/chgs_view.h"
#include "ui/clients/pol_view.h"
#include "ui/shell/qt_text.h"
#include "ui/transfer/import_view.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
using core::clients::ChgsControl;

// Runs `check` on the modal dialog once it is up; a watchdog closes it should a check fail.
void whenShown(const std::function<void(QDialog *)> &check) {
  // On the heap because it must outlive this call, which returns before the dialog is even opened.
  auto *watchdog = new QTimer;
  watchdog->setSingleShot(true);
  QObject::connect(watchdog, &QTimer::timeout, [watchdog] {
    // hide() ends a dialog's exec() without going through reject(), so it works even on a dialog
    // that refuses to be closed that way.
    if (QWidget *w = QApplication::activeModalWidget()) w->hide();
    watchdog->deleteLater();
  });
  watchdog->start(20000);
  // The timer fires after whenShown has returned, so `check` is copied. The locals it refers to
  // stay alive because the calling test is then blocked in the dialog's event loop. Call this
  // before opening the dialog.
  QTimer::singleShot(0, [check] {
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    check(dialog);
  });
}

TEST(ImportViews, ChgsViewClosesOnlyThroughAValidSave) {
  core::catalog::Catalog catalog(APPRAISAL_BINARY_DIR "/catalog/");
  auto vx_nstat = catalog.openReference("vx_nstat");
  core::clients::ChgsContext ctx{*vx_nstat, catalog.counties(), core::shell::stateNames(*vx_nstat)};
  core::clients::ChgsValues v;
  // The two insurance types are left at their defaults, which is what makes the first save fail.
  v.loc_state = "CA", v.loc_county = "Alameda", v.l_zone = "09B";
  testing_support::FakeUi fake;
  core::clients::ChgsScreen model(ctx, v, fake);
  bool visited = false;
  whenShown([&](QDialog *d) {
    visited = true;
    EXPECT_EQ(d->windowTitle(), "Change State and County");
    auto *save = d->findChild<QPushButton *>("CmdClose");
    auto *types = d->findChild<QComboBox *>("cmbConINSType");
    auto *fgTypes = d->findChild<QComboBox *>("CmbFGInsType");
    auto *zone = d->findChild<QLineEdit *>("txtZone");
    ASSERT_TRUE(save && types && fgTypes && zone && d->findChild<QComboBox *>("cboLoc_county"));
    EXPECT_EQ(zone->text(), "09B");
    EXPECT_EQ(d->findChild<QComboBox *>("cboInventory_statename")->statusTip(), "Select the appropriate state.");
    // Called directly, as QDialog does on Escape. The visibility check below covers both this
    // attempt and the refused save.
    d->reject(); // Escape does not close it
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(d->isVisible());
    // The list holds exactly one message, so the rejected Escape raised none of its own.
    EXPECT_EQ(fake.alerts, std::vector<std::string>{"Container Insurance Type is not valid"});
    // The signals carry positions counted from zero while the values are stored from one: position
    // 2 becomes 3 and position 1 becomes 2 in the checks at the end.
    emit types->activated(2);
    emit fgTypes->activated(1);
    QTest::mouseClick(save, Qt::LeftButton);
  });
  ui::showChgsDialog(nullptr, model);
  EXPECT_TRUE(visited);
  // The model writes its choices back into the `v` it was built on, so the caller reads the result
  // there.
  EXPECT_EQ(v.impconinstype, 3);
  EXPECT_EQ(v.impfginstype, 2);
}

// A county the catalog's list lacks (as an older file spells it) shows as it came, and the list's own
// counties are still chosen by their places.
TEST(ImportViews, ChgsViewShowsAStartCountyTheListLacks) {
  core::catalog::Catalog catalog(APPRAISAL_BINARY_DIR "/catalog/");
  auto vx_nstat = catalog.openReference("vx_nstat");
  core::clients::ChgsContext ctx{*vx_nstat, catalog.counties(), core::shell::stateNames(*vx_nstat)};
  core::clients::ChgsValues v;
  v.loc_state = "CA", v.loc_county = "Old Town", v.l_zone = "09B";
  // Valid insurance types from the start, so that the county alone is under test and the save at
  // the end goes through.
  v.impconinstype = 2, v.impfginstype = 2;
  testing_support::FakeUi fake;
  core::clients::ChgsScreen model(ctx, v, fake);
  // -1 means the county has no place in the model's list, the condition under which the view needs
  // an extra entry for it.
  ASSERT_EQ(model.chosen(ChgsControl::cboLoc_county), -1);
  const std::string first = model.choices(ChgsControl::cboLoc_county).at(0);
  bool visited = false;
  whenShown([&](QDialog *d) {
    visited = true;
    auto *county = d->findChild<QComboBox *>("cboLoc_county");
    ASSERT_NE(county, nullptr);
    EXPECT_EQ(county->currentText(), "Old Town");
    emit county->activated(0); // the kept county itself: nothing changes
    EXPECT_EQ(model.text(ChgsControl::cboLoc_county), "Old Town");
    // While the kept county holds the first position, the list's own counties sit one lower:
    // position 1 in the box is choice 0 in the model.
    emit county->activated(1);
    EXPECT_EQ(model.text(ChgsControl::cboLoc_county), first);
    EXPECT_EQ(county->currentText(), ui::toQt(first));
    // Once a listed county is chosen the extra entry goes away, so the positions of box and model
    // agree again.
    EXPECT_EQ(county->count(), int(model.choices(ChgsControl::cboLoc_county).size()));
    QTest::mouseClick(d->findChild<QPushButton *>("CmdClose"), Qt::LeftButton);
  });
  ui::showChgsDialog(nullptr, model);
  EXPECT_TRUE(visited);
  // Trailing blanks are trimmed before comparing, as the stored value may be padded.
  EXPECT_EQ(tables::text::trimRight(v.loc_county), first);
}

TEST(ImportViews, PolViewAndImportViewForwardToTheirModels) {
  testing_support::FakeUi fake;
  std::string policy;
  core::clients::PolScreen pol(policy, fake);
  whenShown([&](QDialog *d) {
    auto *box = d->findChild<QLineEdit *>("txtPolicy");
    auto *button = d->findChild<QPushButton *>("cmgChoice9");
    ASSERT_TRUE(box && button);
    // On this dialog Escape acts as the button, so an empty policy gives the alert and leaves the
    // dialog open for the typing that follows.
    d->reject(); // Escape presses the button: refused while empty
    EXPECT_EQ(fake.alerts, std::vector<std::string>{"Please Fill in a Policy Number"});
    QTest::keyClicks(box, "  AB-7");
    QTest::mouseClick(button, Qt::LeftButton);
  });
  ui::showPolDialog(nullptr, pol);
  // The two leading blanks typed are dropped and the value is filled up to 14 characters: "AB-7"
  // and ten blanks.
  EXPECT_EQ(policy, tables::text::pad("AB-7", 14));

}

TEST(ImportViews, ImportViewShowsTheScreenAndCancels) {
  testing_support::TempDir dir;
  core::store::createClientTables(dir.folder());
  core::store::ClientData data(dir.folder());
  core::catalog::Catalog catalog(APPRAISAL_BINARY_DIR "/catalog/");
  auto vx_nstat = catalog.openReference("vx_nstat");
  core::transfer::ImportContext ctx{data.tables(), dir.folder(), {catalog, *vx_nstat, {}, {}}, {}, {}, {}};
  // Set before the model is built; this is the name the current client box must show.
  ctx.host.clientName = "Old Client";
  testing_support::FakeUi fake;
  core::transfer::ImportScreen model(ctx, fake);
  whenShown([&](QDialog *d) {
    EXPECT_EQ(d->windowTitle(), "Import");
    for (const char *name : {"opgLb_impsrc81", "opgLb_impsrc84", "opgLb_imptype2", "opgLb_detail2"})
      EXPECT_NE(d->findChild<QRadioButton *>(name), nullptr) << name;
    EXPECT_TRUE(d->findChild<QRadioButton *>("opgLb_detail2")->isChecked());
    EXPECT_EQ(d->findChild<QLineEdit *>("txtCurclient")->text(), "Old Client");
    // The boxes that only show (the file is chosen with Locate File) take no cursor and do not
    // look like places to type.
    for (const char *name : {"txtSourcfile", "txtCurclient", "txtImpclient"}) {
      auto *box = d->findChild<QLineEdit *>(name);
      ASSERT_NE(box, nullptr) << name;
      EXPECT_TRUE(box->isReadOnly()) << name;
      EXPECT_EQ(box->focusPolicy(), Qt::NoFocus) << name;
      // The box is painted in the window's colour instead of the usual colour of an input field.
      EXPECT_EQ(box->palette().color(QPalette::Base), d->palette().color(QPalette::Window)) << name;
    }
    QTest::mouseClick(d->findChild<QRadioButton *>("opgLb_imptype2"), Qt::LeftButton);
    EXPECT_EQ(model.lb_imptype, 2);
    // Without a file the import is refused with a notice, and the dialog must stay open, since
    // Cancel is still to be pressed.
    QTest::mouseClick(d->findChild<QPushButton *>("cmdImport"), Qt::LeftButton);
    EXPECT_EQ(fake.notices, std::vector<std::string>{"NO FILE HAS BEEN SELECTED"});
    QTest::mouseClick(d->findChild<QPushButton *>("cmdCancel"), Qt::LeftButton);
  });
  // The check queued above starts once exec() runs the event loop. The model is declared outside
  // the view, so `canceled` can be read after the view has closed.
  ui::ImportView view(model);
  view.exec();
  EXPECT_TRUE(model.canceled);
}

} // namespace
