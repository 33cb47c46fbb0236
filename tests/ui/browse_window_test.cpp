// The client and claim list windows as the keyboard moves through them.
#include "support/clis_fixture.h"
#include "ui/clients/browse_window.h"

#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Control = core::clients::Control;

// Home and End go to the first and the last claim, and the screen shows the claim reached.
TEST(BrowseWindow, HomeAndEndGoToTheFirstAndLastRow) {
  clis_test::ClisFixture f;
  f.addClient(1, "Carter Nursery", "FL300");
  for (int k = 1; k <= 4; ++k) f.addClaim(1, k, {.claim_no = 10 + k});
  f.open();
  f.screen->goToClient(1, 2);
  f.screen->press(Control::cmgInv_list);
  ASSERT_NE(f.screen->list(), nullptr);
  ui::BrowseWindow window(*f.screen, {}, nullptr);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto *grid = window.findChild<QTableWidget *>("grdList");
  grid->setFocus();
  const struct {
    Qt::Key key;
    std::size_t row;
    std::int64_t claim;
  } steps[] = {{Qt::Key_End, 3, 4}, {Qt::Key_Home, 0, 1}, {Qt::Key_Down, 1, 2}, {Qt::Key_End, 3, 4}};
  for (const auto &s : steps) {
    QTest::keyClick(grid, s.key);
    EXPECT_EQ(f.screen->list()->current(), s.row) << s.key;
    EXPECT_EQ(grid->currentRow(), int(s.row)) << s.key;
    EXPECT_EQ(f.screen->claimValues().list_no, s.claim) << s.key;
  }
}

} // namespace
