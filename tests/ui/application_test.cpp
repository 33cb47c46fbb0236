/*
 * Checks that an exception thrown while an event is handled ends in a message box and not in the
 * end of the program. It depends on the tests running under the program's own application class,
 * which the first assertion makes sure of.
 */
#include "tables/table.h"
#include "ui/app/application.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// An object whose handling of an event fails as a damaged table would make it fail.
struct Failing : QObject {
  int handled = 0;
  bool event(QEvent *e) override {
    // Other events take the normal path, so just the one sent by the test fails.
    if (e->type() != QEvent::User) return QObject::event(e);
    ++handled;
    throw tables::TableError("client.dbf: record 3 cannot be read");
  }
};

TEST(Application, AnErrorThatEscapesAnEventIsShownAndTheProgramGoesOn) {
  ASSERT_NE(qobject_cast<ui::AppraisalApplication *>(qApp), nullptr);
  QStringList shown;
  QTimer driver;
  driver.setInterval(20);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
      shown << box->windowTitle() + "|" + box->text();
      box->accept();
    }
  });
  driver.start();

  Failing failing;
  QEvent event(QEvent::User);
  QCoreApplication::sendEvent(&failing, &event);
  // The second event shows that the first error left the program able to deliver events and to
  // report again.
  QCoreApplication::sendEvent(&failing, &event);
  EXPECT_EQ(failing.handled, 2);
  ASSERT_EQ(shown.size(), 2);
  EXPECT_TRUE(shown[0].startsWith("Attention|"));
  EXPECT_TRUE(shown[0].contains("client.dbf: record 3 cannot be read"));
}

} // namespace
