// What a screen reader is told of a window's controls follows the screen as it changes.
#include "ui/clients/pol_view.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "support/fake_ui.h"

#include <gtest/gtest.h>

namespace {

// Asks the accessibility interface, as a screen reader would, and not the widget's own property.
// For a button Qt then supplies the caption without its & mark. A widget without an interface
// gives an empty name.
QString spokenName(QWidget *w) {
  QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
  return a ? a->text(QAccessible::Name) : QString();
}

TEST(AccessibleNames, ButtonsAreKnownByTheirCaptionAndDescriptionsFollowTheHints) {
  QDialog window;
  auto *form = new QFormLayout(&window);
  auto *price = new QLineEdit(&window);
  price->setStatusTip(QStringLiteral("Enter the price."));
  form->addRow(QStringLiteral("Price"), price);
  auto *filter = new QPushButton(QStringLiteral("Set &Filter"), &window);
  filter->setObjectName(QStringLiteral("cmdSetFilter"));
  filter->setStatusTip(QStringLiteral("Limit the list."));
  form->addRow(filter);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The test set neither the name nor the description: the name is the caption of the form row,
  // and the description is the status tip.
  EXPECT_EQ(price->accessibleName(), "Price");
  EXPECT_EQ(price->accessibleDescription(), "Enter the price.");
  EXPECT_EQ(spokenName(filter), "Set Filter");

  filter->setText(QStringLiteral("Clear &Filter"));
  EXPECT_EQ(spokenName(filter), "Clear Filter");

  // A hint that changes while the screen is up is told when the control next has the focus, and
  // after a key handled in it.
  QApplication::setActiveWindow(&window);
  // Focus goes to the button first, so that giving it to the price box is a real change of focus;
  // the new hint is set in between.
  filter->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return filter->hasFocus(); }));
  price->setStatusTip(QStringLiteral("The price for this plant is limited to $ 12.00"));
  price->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return price->hasFocus(); }));
  EXPECT_EQ(price->accessibleDescription(), "The price for this plant is limited to $ 12.00");
  price->setStatusTip(QStringLiteral("The price for this plant is limited to $ 9.00"));
  QTest::keyClick(price, Qt::Key_1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return price->accessibleDescription() == "The price for this plant is limited to $ 9.00"; }));
}

// The policy dialog's button is read out as it reads, also after its caption changed.
TEST(AccessibleNames, ThePolicyButtonIsNamedAsItReads) {
  testing_support::FakeUi fake;
  std::string policy;
  core::clients::PolScreen model(policy, fake);
  bool visited = false;
  QStringList captions;
  // Queued before the dialog opens and run by the dialog's own event loop, because showPolDialog()
  // does not return until the dialog is closed. An ASSERT in here leaves just this function, so
  // the visited flag shows whether it got going.
  QTimer::singleShot(0, [&] {
    auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    visited = true;
    auto *box = d->findChild<QLineEdit *>("txtPolicy");
    auto *button = d->findChild<QPushButton *>("cmgChoice9");
    ASSERT_TRUE(box && button);
    EXPECT_EQ(spokenName(button), QString(button->text()).remove('&'));
    captions << button->text();
    QApplication::setActiveWindow(d);
    box->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }));
    QTest::keyClicks(box, "AB-7");
    // Tab takes the focus out of the box, and by then the caption has gone from Save to OK.
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(spokenName(button), QString(button->text()).remove('&'));
    captions << button->text();
    d->findChild<QLineEdit *>("txtPolicy")->setText("AB-7");
    button->click();
    // If the click did not close the dialog it is rejected here; otherwise showPolDialog() would
    // never return and the test would hang.
    if (d->isVisible()) d->reject();
  });
  ui::showPolDialog(nullptr, model);
  EXPECT_TRUE(visited);
  EXPECT_EQ(captions, (QStringList{"&Save", "&OK"})) << "the caption changes as the policy is filled in";
}

} // namespace
