// The written agreement plant screen's view wired to its model, and the pop-up list, driven by keys.
#include "support/fake_ui.h"
#include "ui/shell/pick_list.h"
#include "ui/worksheet/cust_dialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using core::worksheet::CustScreen;
using C = CustScreen::Control;

// Closes a modal window left open by a failed check, so that the test ends.
struct Watchdog {
  // Destroying the struct stops the timer, so it has to stay in scope for the whole test. Being
  // single-shot, it is still active afterwards only if it never fired, which is how the tests tell
  // that the window closed by itself.
  QTimer timer;
  Watchdog() {
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [] {
      // There may be no modal window left when the time is up, hence the null check. 20000 ms
      // leaves a normal run ample time.
      if (QWidget *w = QApplication::activeModalWidget()) w->close();
    });
    timer.start(20000);
  }
};

// Replaces the box's content and leaves it by Tab, as the rules run on leaving. Selecting first
// matters on a second try: "5a-7b" then replaces the refused "12" instead of being added to it.
void typeAndTab(QLineEdit *box, const QString &text) {
  box->selectAll();
  QTest::keyClicks(box, text);
  QTest::keyClick(box, Qt::Key_Tab);
  QApplication::processEvents(); // the box's rule runs once the focus has moved
}

// ap_custi hands its screen to the callback, which shows the dialog and blocks in exec() until it
// closes; only then does ap_custi return the serial. The keystrokes therefore run from a timer
// inside the dialog's own event loop.
TEST(CustDialogView, TheAdjusterCreatesAPlantByKeyboardAndIsStoppedByAZoneRule) {
  testing_support::FakeUi fake;
  core::worksheet::WorkingTables working(1, 1);
  core::worksheet::CustContext context{working, {{"DS", "Deciduous Shrubs"}, {"HP", "Herbaceous Perennials"}},
                                       {{"OP", "Open, no winter protection"}}, "07A"};
  Watchdog watchdog;
  bool visited = false, closedByEscape = false;
  const std::int64_t serial = core::worksheet::ap_custi(context, fake, [&](CustScreen &screen) {
    ui::CustDialog dialog(screen, fake);
    // Queued before exec(), since nothing after that call runs while the dialog is open.
    QTimer::singleShot(0, [&] {
      // A failed ASSERT leaves only this lambda and the dialog stays open, which is what the
      // watchdog is for. `visited` is set after this check, so a dialog that never became active
      // also fails the test at the end.
      ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
      visited = true;
      EXPECT_EQ(dialog.windowTitle(), "Written Agreement Plant Name Creation");
      for (C c : {C::txtName, C::txtCommon, C::txtCcode, C::txtStore_code, C::txtCont_req, C::txtCont_nreq, C::txtGrnd_req,
                  C::txtPlant_type, C::txtCurzone, C::cmdHelp, C::cmdOK}) {
        QWidget *w = dialog.findChild<QWidget *>(CustScreen::controlName(c));
        ASSERT_NE(w, nullptr) << CustScreen::controlName(c);
        EXPECT_EQ(w->statusTip().toStdString(), screen.hint(c));
        // Only the end is compared, so the accessible name may carry other text before the
        // caption.
        EXPECT_TRUE(w->accessibleName().endsWith(QString::fromStdString(CustScreen::caption(c))));
        // The equality checks both directions: a read-only control must refuse focus, and an
        // editable one must accept it.
        EXPECT_EQ(w->focusPolicy() == Qt::NoFocus, CustScreen::readOnly(c)) << CustScreen::controlName(c);
      }
      auto box = [&](C c) { return dialog.findChild<QLineEdit *>(CustScreen::controlName(c)); };
      EXPECT_EQ(box(C::txtCurzone)->text(), "07A");
      EXPECT_TRUE(box(C::txtName)->hasFocus());

      QTest::keyClicks(box(C::txtName), "Acer griseum");
      QTest::keyClick(box(C::txtName), Qt::Key_Return);
      EXPECT_TRUE(box(C::txtCommon)->hasFocus()) << "Enter moves to the next box";
      typeAndTab(box(C::txtCommon), "Paperbark Maple");
      // The code is typed in lower case on purpose: it must come back as "DS" and also fill the
      // plant type with the description that the context lists under that code.
      typeAndTab(box(C::txtCcode), "ds");
      EXPECT_EQ(box(C::txtCcode)->text(), "DS");
      EXPECT_EQ(box(C::txtPlant_type)->text(), "Deciduous Shrubs");
      typeAndTab(box(C::txtStore_code), "op");
      typeAndTab(box(C::txtCont_req), "12");
      EXPECT_EQ(fake.alerts, std::vector<std::string>{"12 is not a valid zone"});
      // Lets whatever the refusal queued run before the focus is examined.
      QApplication::processEvents();
      EXPECT_TRUE(box(C::txtCont_req)->hasFocus()) << "the failing box keeps the cursor";
      // Each zone is brought to two digits and a capital letter, so "5a-7b" becomes "05A-07B", and
      // this time the cursor may move on.
      typeAndTab(box(C::txtCont_req), "5a-7b");
      EXPECT_EQ(box(C::txtCont_req)->text(), "05A-07B");
      EXPECT_TRUE(box(C::txtCont_nreq)->hasFocus());
      typeAndTab(box(C::txtCont_nreq), "8a-9b");
      // Typed without the helper, because Tab would already run the rule. The text has to be still
      // raw when OK is clicked.
      box(C::txtGrnd_req)->selectAll();
      QTest::keyClicks(box(C::txtGrnd_req), "5a");
      QTest::keyClick(&dialog, Qt::Key_Escape);
      // Noted here and checked after the dialog is gone. With a name filled in, Escape must not
      // end the screen, and the click on OK needs it still open.
      closedByEscape = !dialog.isVisible();
      // A click on OK leaves the box being typed in first.
      QTest::mouseClick(dialog.findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
    });
    dialog.exec();
  });
  EXPECT_TRUE(visited);
  EXPECT_FALSE(closedByEscape);
  EXPECT_TRUE(watchdog.timer.isActive()) << "the dialog had to be closed by the watchdog";
  // An ASSERT because the next line dereferences the result of find, which needs the plant to have
  // been added.
  ASSERT_EQ(serial, 1);
  const auto &p = working.plant(*working.find(1, "Y"));
  // "5a" was normalized although the box was left only by the click on OK. The single zone is
  // padded with blanks to seven characters, the width of a range such as "08A-09B".
  EXPECT_EQ(p.grnd_req, "05A    ");
  EXPECT_EQ(p.cont_nreq, "08A-09B");
  // The one alert is the refusal of "12"; neither Escape nor OK raised another.
  EXPECT_EQ(fake.alerts.size(), 1u);
}

// With the name blank the boxes' rules keep no cursor: Tab and Shift+Tab move through the field-grown
// zone freely, and Escape ends the screen, adding nothing.
TEST(CustDialogView, WithTheNameBlankTheCursorMovesFreelyAndEscapeLeaves) {
  testing_support::FakeUi fake;
  core::worksheet::WorkingTables working(1, 1);
  core::worksheet::CustContext context{working, {{"DS", "Deciduous Shrubs"}}, {{"OP", "Open, no winter protection"}}, "07A"};
  Watchdog watchdog;
  bool visited = false;
  const std::int64_t serial = core::worksheet::ap_custi(context, fake, [&](CustScreen &screen) {
    ui::CustDialog dialog(screen, fake);
    QTimer::singleShot(0, [&] {
      ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
      visited = true;
      auto box = [&](C c) { return dialog.findChild<QLineEdit *>(CustScreen::controlName(c)); };
      box(C::txtGrnd_req)->setFocus();
      // The focus change and any rule tied to it must be finished before the next key is sent; the
      // same holds after each key below.
      QApplication::processEvents();
      QTest::keyClick(box(C::txtGrnd_req), Qt::Key_Tab);
      QApplication::processEvents();
      EXPECT_FALSE(box(C::txtGrnd_req)->hasFocus());
      box(C::txtGrnd_req)->setFocus();
      QApplication::processEvents();
      QTest::keyClick(box(C::txtGrnd_req), Qt::Key_Backtab);
      QApplication::processEvents();
      EXPECT_TRUE(box(C::txtCont_nreq)->hasFocus());
      EXPECT_EQ(fake.alerts, std::vector<std::string>{});
      // Sent to whichever widget holds the cursor, as a real key press would be, so Escape has to
      // find its way from the box to the dialog.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    dialog.exec();
  });
  EXPECT_TRUE(visited);
  EXPECT_TRUE(watchdog.timer.isActive()) << "the dialog had to be closed by the watchdog";
  // Zero is the result when no plant was added; the first plant of the test above got serial 1.
  EXPECT_EQ(serial, 0);
  EXPECT_EQ(fake.notices, std::vector<std::string>{"No plant name added"});
}

// Each case gives the keys and the expected index. The cursor starts on the first item, so Return
// alone gives 0, Down and Return give 1, and Escape gives -1 even after the cursor has moved.
TEST(PickListView, EnterChoosesTheItemUnderTheCursorAndEscapeChoosesNothing) {
  Watchdog watchdog;
  struct Case {
    std::vector<Qt::Key> keys;
    int chosen;
  } cases[] = {{{Qt::Key_Down, Qt::Key_Return}, 1}, {{Qt::Key_Return}, 0}, {{Qt::Key_Down, Qt::Key_Escape}, -1}};
  for (const auto &c : cases) {
    // Capturing `c` by reference is sound because showPickList blocks until these keys have been
    // handled, within the same turn of the loop.
    QTimer::singleShot(0, [&] {
      QWidget *w = QApplication::activeModalWidget();
      ASSERT_NE(w, nullptr);
      auto *list = w->findChild<QListWidget *>("lstPick");
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->count(), 3);
      for (Qt::Key k : c.keys) QTest::keyClick(list, k);
    });
    EXPECT_EQ(ui::showPickList(nullptr, "Storage Key", {"CF  Cold frame", "GH  Heated greenhouse", "OP  Open"}), c.chosen);
  }
  // One watchdog covers all three rounds, so together they have to finish before it fires.
  EXPECT_TRUE(watchdog.timer.isActive());
}

} // namespace
