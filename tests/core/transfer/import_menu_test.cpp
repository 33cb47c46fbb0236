// File, Import over the client screen.
#include "support/clis_fixture.h"
#include "core/transfer/import_screen.h"

#include <gtest/gtest.h>

namespace {

// The cases share one screen and run in order, so each must leave it out of edit mode.
TEST(ImportMenu, RefusedWhileEditingOtherwiseRunsAndTellsACancel) {
  clis_test::ClisFixture f;
  f.addClient(1, "Green Acres", "P-1");
  f.open();
  f.show("Green Acres");
  struct Case {
    // Exit is used as a marker and is not pressed.
    core::clients::Control press; // what the user did on the screen first (cmdExit: nothing)
    bool canceled;
    bool ran;
    std::vector<std::string> alerts, notices;
  };
  const Case cases[] = {
      {core::clients::Control::cmdC_edit, false, false, {"You must finish editing;the current record before you can import!"}, {}},
      {core::clients::Control::cmdExit, true, true, {}, {"Import canceled by user"}},
      {core::clients::Control::cmdExit, false, true, {}, {}},
  };
  for (const Case &c : cases) {
    f.ui.alerts.clear(), f.ui.notices.clear();
    if (c.press != core::clients::Control::cmdExit) f.screen->press(c.press);
    // Tells whether the import callback was reached; while editing it must not be.
    bool ran = false;
    core::transfer::import_menu(*f.screen, f.ui, [&] {
      ran = true;
      // The client is still shown while the import runs.
      EXPECT_EQ(tables::text::trim(f.screen->clientValues().name), "Green Acres");
      return c.canceled;
    });
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(f.ui.alerts, c.alerts);
    EXPECT_EQ(f.ui.notices, c.notices);
    // Ends the edit the first case began, or the next import would be refused too.
    if (f.screen->editing()) f.screen->press(core::clients::Control::cmdC_cancel);
  }
  // The seconds are not cleared between cases, so the last entry is from the cancelled import.
  EXPECT_EQ(f.ui.noticeSeconds.back(), 2);
}

} // namespace
