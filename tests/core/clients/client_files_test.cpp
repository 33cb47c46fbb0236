// Who may read the client data: the desktops of the group, never others.
#include "core/store/client_data.h"
#include "core/store/client_tables.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

TEST(ClientFiles, TablesAreTheGroupsWhateverTheUmaskAndOlderModes) {
  const mode_t saved = ::umask(022);
  testing_support::TempDir dir;
  core::store::createClientTables(dir.folder());
  // An older version left the client table readable by anyone.
  fs::permissions(dir.file("client.dbf"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                              fs::perms::others_read);
  core::store::ClientData data(dir.folder());
  const auto shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write;
  for (const char *name : {"client.dbf", "ap_listc.dbf", "ap_listc.fpt", "ap_listm.dbf", "ap_lists.dbf", "ap_listn.dbf"})
    EXPECT_EQ(fs::status(dir.file(name)).permissions() & fs::perms::all, shared) << name;
  ::umask(saved);
}

} // namespace
