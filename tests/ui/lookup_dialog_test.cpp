// The plant lookup's view over the sample catalog: a genus typed into the search entry, the browse
// list, a plant picked there and its details read off the screen.
#include "ui/catalog/lookup_dialog.h"

#include "core/app/region.h"
#include "support/fake_ui.h"
#include "ui/catalog/lookup_lists.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using Control = core::catalog::VxLook::Control;

// Runs the event loop until done() holds or ms have passed. done() is asked once more at the end,
// so a condition met during the last pass still counts and a timeout returns false.
template <class Done> bool waitFor(Done done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

TEST(LookupDialog, FindsAGenusPicksAPlantFromTheBrowseListAndShowsIt) {
  const std::string catalog = APPRAISAL_BINARY_DIR "/catalog/";
  ASSERT_TRUE(std::filesystem::exists(catalog + "Botnical.dbf")) << "the sample catalog is built with the tests";
  core::shell::Globals g;
  g.catalog = std::make_unique<core::catalog::Catalog>(catalog);
  g.g_rso = "SG";
  g.g_state = "Ohio";
  // The order matters: both name lists are read from the catalog, and the keywords further down
  // are built from rso_bot, so that list has to be filled first.
  g.region.rso_bot = core::shell::build_rso_bot(*g.catalog, "SG");
  g.region.rso_com = core::shell::build_rso_com(*g.catalog, "SG");
  g.region.open = true;
  g.gakeyword = core::shell::build_keywords(*g.catalog, g.region.rso_bot);
  testing_support::FakeUi ui;

  core::catalog::VxLook screen(g, *g.catalog, ui);
  ui::LookupDialog dialog(screen);
  dialog.show();
  // Focus needs an active window, and it is the first focus that builds the name list. Without
  // this the wait below could run out.
  QApplication::setActiveWindow(&dialog);
  ASSERT_TRUE(waitFor([&] { return screen.listBuilt(); })) << "the first focus builds the name list";
  EXPECT_EQ(dialog.windowTitle(), "Plant Names for Ohio");
  EXPECT_EQ(static_cast<QPushButton *>(dialog.widget(Control::cmgLb_exit40))->text(), "E&xit");

  auto *search = static_cast<QLineEdit *>(dialog.widget(Control::txtTxtsearch37));
  search->setFocus();
  // The entry may already hold a name. Selecting it makes the typed letters replace it instead of
  // joining it.
  search->selectAll();
  QTest::keyClicks(search, "acer");

  QString openedAt, before;
  bool picked = false;
  // The browse list is modal: the user plays it from inside its own event loop.
  QTimer::singleShot(50, [&] {
    ui::LookupBrowse *browse = dialog.browse();
    // With no list open, picked stays false, so the wait after the Tab times out and fails the
    // test instead of a null pointer being followed.
    if (!browse) return;
    QListView *list = browse->list();
    openedAt = list->currentIndex().data().toString();
    // The name one row above the opening one. Together with openedAt it shows that the list opened
    // on the first name starting with "acer", not just somewhere among them.
    before = list->model()->index(list->currentIndex().row() - 1, 0).data().toString();
    EXPECT_EQ(browse->windowTitle(), "Botanical");
    QTest::keyClicks(list, "acer rubrum");
    QTest::keyClick(list, Qt::Key_Return);
    picked = true;
  });
  // Leaving the entry by Tab is what opens the list. The timer above has to be set beforehand,
  // because the list's own event loop may keep this call from returning until a plant is picked.
  QTest::keyClick(search, Qt::Key_Tab);
  ASSERT_TRUE(waitFor([&] { return picked && !dialog.browse(); }));

  EXPECT_TRUE(openedAt.toUpper().startsWith("ACER")) << openedAt.toStdString();
  EXPECT_LT(before.toUpper(), QString("ACER"));
  // The list's message, cleared when it closed, then the hint of the control the focus moved on to.
  const auto pick = std::find(ui.statuses.begin(), ui.statuses.end(), "Pick plant from list.");
  // The search stops at the first such message, and everything from there to the end is compared.
  // One extra or missing status therefore fails the check, while earlier ones are ignored.
  ASSERT_NE(pick, ui.statuses.end());
  EXPECT_EQ(std::vector<std::string>(pick, ui.statuses.end()),
            (std::vector<std::string>{"Pick plant from list.", "", "Search botanical names"}));

  EXPECT_EQ(screen.serial(), 14150);
  EXPECT_EQ(search->text(), "Acer rubrum");
  // Rows are numbered from 1 in their object names: which = 2 looks inside "Botanicalname2". The
  // child labels have the same names in each row, so the row has to be found first.
  auto label = [&](int which, const char *name) {
    return dialog.findChild<QWidget *>(QString("Botanicalname%1").arg(which))->findChild<QLabel *>(name)->text();
  };
  EXPECT_EQ(label(1, "lbl_genus"), "Acer");
  EXPECT_EQ(label(1, "lbl_species"), "rubrum ");
  EXPECT_EQ(label(2, "lbl_genus"), "");
  auto *common = dialog.findChild<QListWidget *>("lst_common");
  // An assertion, since item() returns null past the end of a shorter list and the lines below use
  // its result directly.
  ASSERT_EQ(common->count(), 2);
  EXPECT_EQ(common->item(0)->text(), "Red Maple");
  EXPECT_EQ(common->item(1)->text(), "Swamp Maple");
  auto text = [&](const char *name) { return dialog.findChild<QLineEdit *>(name)->text(); };
  EXPECT_EQ(text("txt_Keyword"), "Shade Tree");
  EXPECT_EQ(text("txtCcode54"), "DT");
  EXPECT_EQ(text("txtCont_req"), "04A-05B");
  EXPECT_EQ(text("txtCont_nreq"), "06A-09B");
  EXPECT_EQ(text("txtGrnd_req"), "03A");
  EXPECT_EQ(text("txtStore_code"), "PW1");
  for (const char *mark : {"ck_container", "ck_caliper", "ck_highwide"})
    EXPECT_TRUE(dialog.findChild<QCheckBox *>(mark)->isChecked()) << mark;
  EXPECT_TRUE(dialog.widget(Control::cmgSeeprice39)->isEnabled());
  EXPECT_EQ(dialog.widget(Control::cmgSeeprice39)->statusTip(), "View pricing for Acer rubrum");
  EXPECT_EQ(dialog.focusWidget(), dialog.widget(Control::optBotanical)) << "the focus moved on to the next control";

  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_TRUE(screen.closed());
  EXPECT_FALSE(dialog.isVisible());
}

} // namespace

namespace {

// A lookup screen ready for a view. The screen is made from g and ui and is declared after them,
// so it is destroyed before them; a dialog built on it must be declared after this object, to go
// first of all.
struct OhioLookup {
  core::shell::Globals g;
  testing_support::FakeUi ui;
  std::unique_ptr<core::catalog::VxLook> screen;

  OhioLookup() {
    g.catalog = std::make_unique<core::catalog::Catalog>(APPRAISAL_BINARY_DIR "/catalog/");
    g.g_rso = "SG";
    g.g_state = "Ohio";
    g.region.rso_bot = core::shell::build_rso_bot(*g.catalog, "SG");
    g.region.rso_com = core::shell::build_rso_com(*g.catalog, "SG");
    g.region.open = true;
    g.gakeyword = core::shell::build_keywords(*g.catalog, g.region.rso_bot);
    screen = std::make_unique<core::catalog::VxLook>(g, *g.catalog, ui);
  }
};

// No control of a row runs over the next, even on the narrowest window the screen allows; and in
// add mode Alt+E presses "Select" although the menu over the screen has an Edit menu.
TEST(LookupDialog, RowsKeepApartAndSelectsHotKeyComesBeforeTheMenus) {
  OhioLookup f;
  // Replaces the fixture's screen with one given a fourth argument, 0, under which the exit button
  // reads "S&elect" instead of "E&xit". This has to come before the dialog, which is built on the
  // screen object itself.
  f.screen = std::make_unique<core::catalog::VxLook>(f.g, *f.g.catalog, f.ui, 0);
  ui::LookupDialog dialog(*f.screen);
  auto *bar = new QMenuBar(&dialog);
  bar->addMenu(QStringLiteral("&File"));
  bar->addMenu(QStringLiteral("&Edit"));
  dialog.layout()->setMenuBar(bar);
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  ASSERT_TRUE(waitFor([&] { return f.screen->listBuilt(); }));
  dialog.resize(dialog.minimumSize());
  // Lets the layout settle at the new size before positions are measured.
  QCoreApplication::processEvents();
  QWidget *search = dialog.widget(Control::txtTxtsearch37);
  // Both rectangles are taken in the dialog's coordinates, since a widget's own position counts
  // from its parent and the parents may differ.
  const QRect box(search->mapTo(&dialog, QPoint(0, 0)), search->size());
  for (Control c : {Control::optBotanical, Control::optCommon, Control::cmgSeelist38, Control::cmgLb_exit40}) {
    QWidget *w = dialog.widget(c);
    EXPECT_FALSE(box.intersects(QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size()))) << w->objectName().toStdString();
  }

  auto *exit = static_cast<QPushButton *>(dialog.widget(Control::cmgLb_exit40));
  ASSERT_EQ(exit->text(), "S&elect");
  search->setFocus();
  ASSERT_TRUE(waitFor([&] { return search->hasFocus(); }));
  // Alt+E fits both "&Edit" and "S&elect". The screen closes only if the button gets the key, not
  // the menu.
  QTest::keyClick(search, Qt::Key_E, Qt::AltModifier);
  EXPECT_TRUE(waitFor([&] { return f.screen->closed(); })) << "Alt+E pressed Select";
  EXPECT_NE(f.screen->result(), 0);
}

TEST(LookupDialog, FindNameIsSelectedWhenEnteredAndTheListsTakeTheRoomOfALargerScreen) {
  OhioLookup f;
  ui::LookupDialog dialog(*f.screen);
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  ASSERT_TRUE(waitFor([&] { return f.screen->listBuilt(); }));
  auto *search = static_cast<QLineEdit *>(dialog.widget(Control::txtTxtsearch37));
  EXPECT_GE(search->width(), search->fontMetrics().averageCharWidth() * 55) << "room for a 55-character name";
  // The check for empty text is needed: in an empty entry the selection and the text are both "",
  // which would pass as selected.
  ASSERT_TRUE(waitFor([&] { return search->hasFocus() && !search->text().isEmpty() && search->selectedText() == search->text(); }))
      << "the screen opens with the name selected";

  // Tab away and back: the name is selected again, so that typing replaces it.
  QTest::keyClick(search, Qt::Key_Tab);
  ASSERT_TRUE(waitFor([&] { return !search->hasFocus() && !dialog.browse(); }));
  // The key goes to whichever control has the focus now, as it would from a keyboard, so the test
  // does not depend on which one follows the entry.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_TRUE(waitFor([&] { return search->hasFocus() && search->selectedText() == search->text(); }))
      << search->selectedText().toStdString();

  auto *common = dialog.findChild<QListWidget *>("lst_common");
  auto *zones = dialog.findChild<QWidget *>("Container1");
  const int commonBefore = common->height(), zonesBefore = zones->height();
  dialog.resize(dialog.width(), dialog.height() + 200);
  QCoreApplication::processEvents();
  // Of the 200 extra pixels the list of common names must get more than 100, and the zone box
  // none.
  EXPECT_GT(common->height(), commonBefore + 100);
  EXPECT_EQ(zones->height(), zonesBefore);

  // A close box, where the window manager draws one, does what Escape does.
  EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  dialog.close();
  EXPECT_TRUE(f.screen->closed());
  EXPECT_FALSE(dialog.isVisible());
}

TEST(LookupDialog, TheBrowseListStaysOnTheLastNameWhenTypingGoesPastItAndPricingTakesHomeAndEnd) {
  OhioLookup f;
  ui::LookupDialog dialog(*f.screen);
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  ASSERT_TRUE(waitFor([&] { return f.screen->listBuilt(); }));
  auto *search = static_cast<QLineEdit *>(dialog.widget(Control::txtTxtsearch37));
  search->setFocus();

  // The two start values differ, so they cannot pass as equal if the list never opens. lastRow
  // also serves as the signal that the timer's work has run.
  int lastRow = -1, rowAfter = -2;
  QTimer::singleShot(0, [&] {
    ui::LookupBrowse *browse = dialog.browse();
    if (!browse) return;
    QListView *list = browse->list();
    lastRow = list->model()->rowCount() - 1;
    QTest::keyClicks(list, "zzzz");
    rowAfter = list->currentIndex().row();
    // Return picks the last name, and the pricing opened further down is for that plant.
    QTest::keyClick(list, Qt::Key_Return);
  });
  QTest::mouseClick(dialog.widget(Control::cmgSeelist38), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return lastRow >= 0 && !dialog.browse(); }));
  EXPECT_EQ(rowAfter, lastRow);

  // Holds the row after End, the row after Home, then the row count. A table of 5 sizes gives 4,
  // 0, 5.
  std::vector<int> rows;
  QTimer::singleShot(0, [&] {
    ui::LookupPricing *pricing = dialog.pricing();
    if (!pricing) return;
    QTableWidget *table = pricing->table();
    // End comes first, so that Home has to travel back from the last row; on a table already at
    // row 0 it would prove nothing.
    for (Qt::Key k : {Qt::Key_End, Qt::Key_Home}) {
      QTest::keyClick(table, k);
      rows.push_back(table->currentRow());
    }
    rows.push_back(table->rowCount());
    QTest::keyClick(table, Qt::Key_Escape);
  });
  // A disabled button ignores the click, and the wait below would then run to its limit without
  // saying why.
  ASSERT_TRUE(dialog.widget(Control::cmgSeeprice39)->isEnabled());
  QTest::mouseClick(dialog.widget(Control::cmgSeeprice39), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return !rows.empty() && !dialog.pricing(); }));
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_GT(rows[2], 1) << "a plant with several sizes";
  EXPECT_EQ(rows[0], rows[2] - 1);
  EXPECT_EQ(rows[1], 0);
  dialog.reject();
}

} // namespace
