/*
 * Checks how a mount is judged and how a table behaves once its writes are refused. The first two
 * tests pass judgeMount a filesystem type, an option string and a path, then compare the verdict
 * and the size of the wrong list; the GlusterFS one also builds a .meta tree in a temporary
 * directory. The last test seeds a table, reopens it, calls refuseWrites and tries five writes,
 * which must all fail with the given text and leave the stored record as it was.
 */
#include "support/temp_dir.h"
#include "tables/journal.h"
#include "tables/share.h"
#include "tables/table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace tables;
using share::Judgement;
using testing_support::TempDir;

namespace {

// One mount as text with its expected outcome. The wrong field is the exact size of the
// judgement's wrong list; entries in its unsure list are not counted, so the Unsure rows have 0.
struct MountCase {
  const char *fsType, *options;
  Judgement::Verdict verdict;
  std::size_t wrong;
  const char *mentions; // a word every judgement of this case names
};

// What the system shows of the mounts offices use, and what the program makes of each.
TEST(ShareJudgement, MountOptions) {
  // Attribute cache times of 3 to 60 leave nfs4 Unsure, while all four at 0 make it Safe, as noac
  // does for version 3. Changing that noac row to nolock and local_lock=all gives exactly one
  // wrong entry.
  const MountCase cases[] = {
      {"nfs4", "rw,relatime,vers=4.2,acregmin=3,acregmax=60,acdirmin=30,acdirmax=60,hard,proto=tcp,local_lock=none",
       Judgement::Unsure, 0, "actimeo=0"},
      {"nfs4", "rw,vers=4.2,acregmin=0,acregmax=0,acdirmin=0,acdirmax=0,hard,local_lock=none", Judgement::Safe, 0, ""},
      {"nfs", "rw,vers=3,noac,local_lock=none", Judgement::Safe, 0, ""},
      {"nfs", "rw,vers=3,noac,nolock,local_lock=all", Judgement::Unsafe, 1, "local_lock=none"},
      {"nfs4", "rw,vers=4.1,acregmin=3,acregmax=60,local_lock=posix", Judgement::Unsafe, 1, "actimeo=0"},
      {"cifs", "rw,vers=3.1.1,cache=strict,uid=0", Judgement::Unsure, 0, "oplocks"},
      {"cifs", "rw,vers=3.1.1,cache=loose,nobrl", Judgement::Unsafe, 2, "nobrl"},
      {"fuse.sshfs", "rw,nosuid,nodev,user_id=0", Judgement::Unsure, 0, "sshfs"},
      {"ext4", "rw,relatime", Judgement::Local, 0, ""},
  };
  for (const MountCase &c : cases) {
    SCOPED_TRACE(std::string(c.fsType) + " " + c.options);
    const Judgement j = share::judgeMount(c.fsType, c.options, "/mnt/clients");
    EXPECT_EQ(j.verdict, c.verdict);
    EXPECT_EQ(j.wrong.size(), c.wrong);
    std::string all = j.kind;
    for (const auto &w : j.wrong) all += " " + w;
    for (const auto &u : j.unsure) all += " " + u;
    // The word may come from the kind or from either list. An empty mentions matches at position
    // 0, so those rows check no text.
    EXPECT_NE(all.find(c.mentions), std::string::npos) << all;
  }
}

// A GlusterFS mount is judged by the translators its client shows under .meta and the command line
// it was started with.
TEST(ShareJudgement, GlusterFSClientMakeUp) {
  struct Case {
    std::vector<const char *> translators;
    const char *cmdline;
    Judgement::Verdict verdict;
    std::size_t wrong;
  };
  // Since md-cache and open-behind cost nothing in the second row, the 3 in the first fits
  // write-behind, quick-read and the lack of direct-io-mode=enable.
  const Case cases[] = {
      {{"vol-client-0", "vol-dht", "vol-write-behind", "vol-quick-read", "vol-md-cache"},
       "glusterfs --volfile-server=srv --volfile-id=vol /mnt/clients", Judgement::Unsafe, 3},
      {{"vol-client-0", "vol-dht", "vol-md-cache", "vol-open-behind"},
       "glusterfs --volfile-server=srv --volfile-id=vol --direct-io-mode=enable /mnt/clients", Judgement::Safe, 0},
      {{"vol-client-0", "vol-io-cache"}, "glusterfs --direct-io-mode=enable /mnt/clients", Judgement::Unsafe, 1},
      {{}, nullptr, Judgement::Unsure, 0}, // a mount that shows nothing of itself
  };
  for (const Case &c : cases) {
    TempDir mount;
    if (c.cmdline) {
      std::filesystem::create_directories(mount.file(".meta/graphs/active"));
      for (const char *t : c.translators) std::filesystem::create_directories(mount.file(".meta/graphs/active/") + t);
      // The unnamed stream closes at the end of this statement, so the text is in the file before
      // judgeMount runs.
      std::ofstream(mount.file(".meta/cmdline")) << "{ \"Cmdlinestr\": \"" << c.cmdline << "\" }\n";
    }
    SCOPED_TRACE(c.cmdline ? c.cmdline : "no .meta");
    const Judgement j = share::judgeMount("fuse.glusterfs", "rw,relatime,user_id=0", mount.path());
    EXPECT_EQ(j.verdict, c.verdict);
    EXPECT_EQ(j.wrong.size(), c.wrong);
    EXPECT_EQ(j.kind, "GlusterFS");
  }
}

// A table whose writes are refused changes nothing, through any write and through a unit of work,
// which writes no journal either.
TEST(ShareRefusal, EveryWriteIsRefusedAndNothingChanges) {
  TempDir dir;
  {
    auto t = Table::create(dir.file("client.dbf"), {{"client_id", 'N', 8, 0}, {"notes", 'M'}});
    Record r = t->blank();
    r.setNum("client_id", Decimal(1));
    t->append(r);
  }
  const auto before = std::filesystem::file_size(dir.file("client.dbf"));
  auto t = Table::open(dir.file("client.dbf"));
  const std::string why = "Nothing was saved: the share loses writes.";
  t->refuseWrites(why);
  // These edits are only in memory. Had update got through, the fresh handle at the end would read
  // client_id 2 instead of 1.
  Record r = t->read(1);
  r.setNum("client_id", Decimal(2));
  r.setMemo("notes", "a note");
  const std::vector<std::pair<const char *, std::function<void()>>> writes = {
      {"append", [&] { t->append(r); }},
      {"update", [&] { t->update(r); }},
      {"remove", [&] { t->remove(1); }},
      {"memos", [&] { Record m = r; t->storeMemos(m); }},
      {"unit", [&] {
         UnitOfWork u(dir.folder());
         u.remove(*t, 1);
         u.commit();
       }},
  };
  for (const auto &[name, write] : writes) {
    SCOPED_TRACE(name);
    try {
      write();
      ADD_FAILURE() << "the write went through";
    } catch (const TableError &e) {
      EXPECT_EQ(std::string(e.what()), why);
    }
  }
  // An appended record would show as growth here; a change that keeps the size is left to the
  // fresh handle below.
  EXPECT_EQ(std::filesystem::file_size(dir.file("client.dbf")), before);
  for (const auto &e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().rfind(".unit-", 0), std::string::npos) << e.path();
  auto fresh = Table::open(dir.file("client.dbf"));
  EXPECT_EQ(fresh->count(), 1u);
  EXPECT_EQ(fresh->view(1).integer("client_id"), 1);
}

} // namespace
