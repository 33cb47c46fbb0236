// The client report's selection screen as the user meets it with the mouse.
#include "core/reports/repc_screen.h"
#include "support/clis_fixture.h"
#include "ui/reports/repc_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using C = core::reports::RepcControl;

// A click on the county list before a state is chosen is refused with one message, not one for the
// focus and another for the press.
TEST(RepcDialog, ACountyClickWithoutAStateIsRefusedOnce) {
  clis_test::ClisFixture f;
  core::reports::RepcContext ctx{*f.data->client, *f.data->ap_listc, *f.nstat, *f.counties, *f.causes, {}};
  core::reports::RepcScreen screen(ctx, f.ui);
  ui::reports::RepcDialog dialog(screen);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QTest::mouseClick(dialog.findChild<QCheckBox *>("chkLimstate"), Qt::LeftButton);
  QTest::mouseClick(dialog.findChild<QCheckBox *>("chkLimcnty"), Qt::LeftButton);
  auto *county = dialog.findChild<QComboBox *>("cboSelecnty");
  ASSERT_TRUE(county && county->isEnabled());
  for (int click = 1; click <= 2; ++click) {
    QTest::mouseClick(county, Qt::LeftButton);
    QTest::qWait(10);
    EXPECT_EQ(f.ui.alerts, std::vector<std::string>(std::size_t(click), "You must select a state first")) << "click " << click;
    EXPECT_FALSE(county->hasFocus());
  }
}

} // namespace
