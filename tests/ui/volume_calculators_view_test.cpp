/*
 * Drives the pot volume dialog by keyboard and checks its fixed texts, input limits and results.
 * The dialog blocks its caller, so the checks are queued beforehand and run inside its event loop,
 * then end it with Escape. A watchdog closes the dialog if a failed check leaves the queued code
 * early. Flags and counters shared with that code are examined once the dialog has returned.
 */
#include "support/fake_ui.h"
#include "ui/calculators/volume_calculators.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Selecting first makes the typed keys replace the old text.
void type(QLineEdit *box, const QString &text) {
  box->selectAll();
  QTest::keyClicks(box, text);
}

// The dialog computes when a box loses focus, so typing alone is not enough.
void leave(QLineEdit *box) { QTest::keyClick(box, Qt::Key_Tab); }

TEST(VolumeCalculatorView, PotDialogComputesFromTypedMeasurements) {
  testing_support::FakeUi fake;
  fake.topic = "Worksheet";
  int menuInstalls = 0;
  bool visited = false;

  // A failed check must not leave the modal dialog waiting for ever.
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    if (QWidget *w = QApplication::activeModalWidget()) w->close();
  });
  watchdog.start(20000);

  QTimer::singleShot(0, [&] {
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    // A fatal check here leaves just this lambda; the dialog stays open until the watchdog closes
    // it.
    ASSERT_NE(dialog, nullptr);
    // Focus is checked below, and a box has it only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    visited = true;
    EXPECT_EQ(dialog->windowTitle(), "Pot Volume Calculator");
    EXPECT_EQ(fake.topic, "Volume Calculator");

    auto *upper = dialog->findChild<QLineEdit *>("txtUpperdiam7");
    auto *lower = dialog->findChild<QLineEdit *>("txtLowerdiam8");
    auto *height = dialog->findChild<QLineEdit *>("txtHeight11");
    auto *volume = dialog->findChild<QLineEdit *>("txtVolume");
    auto *container = dialog->findChild<QLineEdit *>("txtContainer");
    auto *contClass = dialog->findChild<QLineEdit *>("txtContclass");
    ASSERT_TRUE(upper && lower && height && volume && container && contClass);
    EXPECT_TRUE(upper->hasFocus());
    EXPECT_EQ(menuInstalls, 1);
    EXPECT_EQ(upper->statusTip(), "Enter diameter.");
    EXPECT_EQ(height->statusTip(), "Enter height.");
    for (QLineEdit *shown : {volume, container, contClass}) {
      EXPECT_EQ(shown->focusPolicy(), Qt::NoFocus);
      EXPECT_TRUE(shown->isReadOnly());
    }
    const char *lines[][2] = {{"lblPot", "Pot         = .1   Gal."},
                              {"lblQuart", "1 Quart   = .25 Gal."},
                              {"lblQuarts", "2 Quarts = .50 Gal."}};
    for (auto &l : lines) {
      auto *label = dialog->findChild<QLabel *>(l[0]);
      ASSERT_NE(label, nullptr) << l[0];
      EXPECT_EQ(label->text(), l[1]);
    }

    // The box takes up to 4 digits and 2 decimals and nothing else.
    type(upper, "1a2345.678");
    // The letter, the fifth digit and the third decimal are refused one by one: 12345.678 shrinks
    // to 1234.67.
    EXPECT_EQ(upper->text(), "1234.67");

    type(upper, "10.25");
    leave(upper);
    type(lower, "10.25");
    leave(lower);
    type(height, "10");
    leave(height);
    EXPECT_EQ(height->text(), "10.00");
    // Equal diameters make a cylinder: radius 5.125 and height 10 give 825.16. At 231 cubic inches
    // to the gallon that is 3.57.
    EXPECT_EQ(volume->text(), "825");
    EXPECT_EQ(container->text(), "3.57");
    EXPECT_EQ(contClass->text(), "5 gallon");

    // Leaving the top box last rounds the radii.
    upper->setFocus(Qt::MouseFocusReason);
    leave(upper);
    // With the radius rounded to 5.13 the same pot gives 826.77, shown as 827, or 3.58 gallons.
    EXPECT_EQ(volume->text(), "827");
    EXPECT_EQ(container->text(), "3.58");
    EXPECT_EQ(menuInstalls, 1);

    QTest::keyClick(dialog, Qt::Key_Escape);
  });

  ui::runPotCalculator(nullptr, fake, [&] { ++menuInstalls; });

  EXPECT_TRUE(visited);
  // A single-shot timer still active has not fired, so Escape ended the dialog.
  EXPECT_TRUE(watchdog.isActive()) << "the dialog had to be closed by the watchdog";
  EXPECT_EQ(fake.topic, "Worksheet");
}

} // namespace
