// The line item entry by keyboard: a container line and a field-grown line entered, found in the list
// with their subtotals.
#include "core/worksheet/plin_screen.h"
#include "support/fake_ui.h"
#include "ui/worksheet/plin_dialog.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace core::worksheet;
using C = PlinScreen::Control;

tables::Decimal dec(const char *s) { return *tables::Decimal::parse(s); }

const std::vector<core::catalog::CropSize> kSizes = {
    {"BE", "C", "5A10", "#1", dec("10.00")},
    {"BE", "D", "2A10", "1 in", dec("30.00")},
};

QWidget *focused() { return QApplication::focusWidget(); }

// Presses Enter until the cursor reaches the box named `name`.
bool enterTo(const char *name) {
  for (int i = 0; i < 12 && focused() && focused()->objectName() != name; ++i) QTest::keyClick(focused(), Qt::Key_Return);
  return focused() && focused()->objectName() == name;
}

// A button's hot key: the button shows itself pressed for a moment before it acts.
bool hotKey(Qt::Key key, const std::function<bool()> &done) {
  QTest::keyClick(focused(), key, Qt::AltModifier);
  return QTest::qWaitFor(done, 2000);
}

void type(const char *text) { QTest::keyClicks(focused(), QString::fromLatin1(text)); }

TEST(PlinDialog, ContainerAndFieldGrownLinesEnteredByKeyboard) {
  testing_support::FakeUi ui;
  WorkingTables w(1, 1);
  Plant p;
  p.serial = 7, p.ccode = "BE", p.store_code = "A1 ", p.cont_req = "05A-09B", p.grnd_req = "05A";
  p.name = "Buxus sempervirens";
  const PlantId plant = w.addPlant(p);
  ClaimHeader header;
  header.coninstype = 3, header.fginstype = 3, header.zone = "07A", header.fieldrehab = "Y";
  LineCatalog catalog;
  catalog.practices = {true, true, false};
  catalog.factors = {dec("1.15"), dec("1.00"), dec("1.00")};
  catalog.sizes = [](std::string_view ccode, std::string_view st) {
    std::vector<core::catalog::CropSize> out;
    for (const auto &z : kSizes)
      if (z.ccode == ccode && z.sizetype == st) out.push_back(z);
    return out;
  };
  catalog.find = [](std::string_view ccode, std::string_view st, std::string_view size) -> std::optional<core::catalog::CropSize> {
    for (const auto &z : kSizes)
      if (z.ccode == ccode && z.sizetype == st && z.size == size) return z;
    return std::nullopt;
  };
  PlinScreen screen(w, plant, header, catalog, ui);
  ui::PlinDialog dialog(screen);
  // The program's menu sits over the screen with letters of its own: Alt+E is also its Edit menu.
  auto *menu = new QMenuBar(&dialog);
  menu->addMenu(QStringLiteral("&Edit"));
  menu->addMenu(QStringLiteral("&Options"));
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  ASSERT_EQ(focused(), dialog.lineList());

  // A container line at the schedule's price: 100 plants, 3 of 12 months.
  const auto adding = [&] { return screen.mode() == PlinScreen::Mode::adding; };
  const auto browsing = [&] { return screen.mode() == PlinScreen::Mode::browsing; };
  ASSERT_TRUE(hotKey(Qt::Key_N, adding));
  ASSERT_TRUE(focused());
  EXPECT_EQ(focused()->objectName().toStdString(), "optContainer");
  ASSERT_TRUE(enterTo("txtQty"));
  type("100");
  QTest::keyClick(focused(), Qt::Key_Return);
  EXPECT_EQ(focused()->objectName().toStdString(), "txtMos_recovr");
  type("3");
  QTest::keyClick(focused(), Qt::Key_Return);
  EXPECT_EQ(focused()->objectName().toStdString(), "txtMos_market"); // enabled by the number just typed
  type("12");
  ASSERT_TRUE(enterTo("txtField_id"));
  type("a1");
  ASSERT_TRUE(hotKey(Qt::Key_S, browsing)) << (ui.alerts.empty() ? "" : ui.alerts.back());

  // A caliper line: the practice by arrow key, a price typed over the one offered.
  ASSERT_TRUE(hotKey(Qt::Key_N, adding));
  auto *caliper = dialog.findChild<QRadioButton *>("optCaliper");
  QTest::keyClick(focused(), Qt::Key_Down);
  ASSERT_TRUE(caliper->isChecked());
  EXPECT_EQ(focused(), caliper);
  EXPECT_EQ(screen.practice(), 2);
  ASSERT_TRUE(enterTo("txtQty"));
  type("7");
  QTest::keyClick(focused(), Qt::Key_Tab);
  type("1");
  QTest::keyClick(focused(), Qt::Key_Tab);
  type("3");
  ASSERT_TRUE(enterTo("txtPrice"));
  EXPECT_EQ(static_cast<QLineEdit *>(focused())->selectedText().toStdString(), "30.00"); // typing replaces it
  type("9.99");
  ASSERT_TRUE(enterTo("txtField_id"));
  type("b2");
  ASSERT_TRUE(enterTo("txtRehab")); // a field-grown line on a claim that allows rehab
  type("2");
  ASSERT_TRUE(hotKey(Qt::Key_S, browsing)) << (ui.alerts.empty() ? "" : ui.alerts.back());

  // The list, in size-position order: the caliper line (2A10) before the container line (5A10).
  QAbstractItemModel *rows = dialog.lineList()->model();
  ASSERT_EQ(rows->rowCount(), 2);
  const QString cal = rows->index(0, 0).data().toString(), cont = rows->index(1, 0).data().toString();
  EXPECT_TRUE(cal.startsWith("B2        7        2 1 in")) << cal.toStdString();
  EXPECT_TRUE(cal.endsWith("        70        47         0")) << cal.toStdString();
  EXPECT_TRUE(cont.startsWith("A1      100        0 #1")) << cont.toStdString();
  EXPECT_TRUE(cont.endsWith("      1150       863         0")) << cont.toStdString();
  EXPECT_EQ(cal.size(), cont.size()); // the columns line up
  EXPECT_TRUE(ui.alerts.empty());

  // Edit Line puts the cursor on the quantity; Escape drops the entries.
  ASSERT_TRUE(hotKey(Qt::Key_E, [&] { return screen.mode() == PlinScreen::Mode::editing; }));
  EXPECT_EQ(focused()->objectName().toStdString(), "txtQty");
  type("9");
  QTest::keyClick(focused(), Qt::Key_Escape);
  EXPECT_EQ(screen.mode(), PlinScreen::Mode::browsing);
  EXPECT_EQ(rows->index(0, 0).data().toString(), cal);

  // A refused entry keeps the cursor, but never traps it: Escape still cancels the line.
  ASSERT_TRUE(hotKey(Qt::Key_N, adding));
  ASSERT_TRUE(enterTo("txtMos_recovr"));
  type("1000");
  QTest::keyClick(focused(), Qt::Key_Return);
  QTest::qWait(20);
  ASSERT_EQ(ui.alerts.size(), 1u);
  EXPECT_EQ(ui.alerts.back(), kMosRecovrMessage);
  EXPECT_EQ(focused()->objectName().toStdString(), "txtMos_recovr");
  // The entry stays, selected, to be typed over.
  EXPECT_EQ(static_cast<QLineEdit *>(focused())->text().toStdString(), "1000");
  EXPECT_EQ(static_cast<QLineEdit *>(focused())->selectedText().toStdString(), "1000");
  QTest::keyClick(focused(), Qt::Key_Escape);
  EXPECT_EQ(screen.mode(), PlinScreen::Mode::browsing);
  EXPECT_EQ(rows->rowCount(), 2);
  // A blank one is refused too, and Cancel still leaves.
  ASSERT_TRUE(hotKey(Qt::Key_N, adding));
  ASSERT_TRUE(enterTo("txtMos_recovr"));
  static_cast<QLineEdit *>(focused())->clear();
  QTest::keyClick(focused(), Qt::Key_Tab);
  QTest::qWait(20);
  ASSERT_EQ(ui.alerts.size(), 2u);
  EXPECT_EQ(ui.alerts.back(), kMosRecovrMessage);
  EXPECT_EQ(focused()->objectName().toStdString(), "txtMos_recovr");
  auto *cancel = dialog.findChild<QWidget *>("cmdCancel");
  ASSERT_NE(cancel, nullptr);
  QTest::mouseClick(cancel, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor(browsing, 2000));
  EXPECT_EQ(ui.alerts.size(), 2u) << "the blank box is not judged again on the way to Cancel";
  ui.alerts.clear();

  // Escape closes the screen once nothing is being entered.
  QTest::keyClick(focused(), Qt::Key_Escape);
  EXPECT_TRUE(screen.closed());
  EXPECT_FALSE(dialog.isVisible());
}

} // namespace
