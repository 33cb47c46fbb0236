/*
 * Checks the words given for each kind of share without needing a file server: judgeMount takes
 * file system, options and server path as text, and shareNotice and shareRefusal turn its
 * judgement into messages. The three mounts cover a share that is explained and refused, one that
 * is only explained, and one that gets no message.
 */
#include "core/store/share_notice.h"
#include "support/fake_ui.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using core::store::shareNotice;
using core::store::shareRefusal;
using tables::share::judgeMount;

namespace {

bool holds(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// What the adjuster is told on each kind of share, and where writes are refused.
TEST(ShareNotice, SaysWhatTheShareNeeds) {
  // With local_lock=all the locks stay on this desktop and others never see them, which is why
  // saving is refused.
  const auto unsafe = judgeMount("nfs4", "rw,vers=4.2,acregmin=3,acregmax=60,local_lock=all", "/srv/office");
  const std::string notice = shareNotice(unsafe);
  EXPECT_TRUE(holds(notice, "The client data folder is on a file server (NFS, /srv/office) that can lose what other desktops write:"));
  ASSERT_EQ(unsafe.wrong.size(), 1u); // the locks; the cached attributes are said as well
  for (const std::string &w : unsafe.wrong) EXPECT_TRUE(holds(notice, ";- " + w)) << w;
  EXPECT_TRUE(holds(notice, "actimeo=0"));
  EXPECT_TRUE(holds(notice, "nothing can be saved in this folder"));
  EXPECT_TRUE(holds(notice, "Help, Client data on a file server"));
  EXPECT_EQ(shareRefusal(unsafe), "Nothing was saved: the client data folder is on a file server (NFS) whose settings can "
                                  "lose what other desktops write. See Help, Client data on a file server.");

  const auto unsure = judgeMount("cifs", "rw,vers=3.1.1,cache=strict", "/mnt/office");
  const std::string told = shareNotice(unsure);
  EXPECT_TRUE(holds(told, "oplocks = no"));
  EXPECT_TRUE(holds(told, "This program cannot check that from here."));
  EXPECT_EQ(shareRefusal(unsure), ""); // told once, not refused

  const auto safe = judgeMount("nfs4", "rw,acregmin=0,acregmax=0,local_lock=none", "/srv/office");
  EXPECT_EQ(shareNotice(safe), "");
  EXPECT_EQ(shareRefusal(safe), "");
}

TEST(ShareNotice, NothingIsSaidOfALocalFolder) {
  testing_support::TempDir dir;
  testing_support::FakeUi ui;
  // Here the real mount is judged, so on a machine whose temporary folder is on a share the
  // expectation would not apply.
  if (tables::share::judge(dir.folder()).verdict != tables::share::Judgement::Local) GTEST_SKIP() << "the temporary folder is on a share";
  core::store::reportShare(dir.folder(), ui);
  EXPECT_TRUE(ui.alerts.empty());
}

} // namespace
