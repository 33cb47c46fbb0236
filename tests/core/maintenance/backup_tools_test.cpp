// The office's tools on backups and transfer files, run as an administrator runs them.
#include "core/store/client_tables.h"
#include "core/maintenance/backup.h"
#include "core/transfer/transfer_file.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "tables/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using testing_support::runTool;
using testing_support::TempDir;

// The tables are created but left empty, which is why the tool must report zero for all three
// counts and still call the backup ok.
TEST(BackupTools, DbftoolVerifiesABackupFolderAsAWhole) {
  TempDir dir;
  core::store::createClientTables(dir.folder() + "clients/");
  const std::string folder = core::maintenance::takeBackup(dir.folder() + "clients/", dir.folder() + "backups/", 10);
  // The quotes are needed because the backup's folder name, "client data 20...", contains spaces.
  testing_support::ToolRun r = runTool(dir, "dbftool", "verify-backup '" + folder + "'");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(": ok (taken 20"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0 clients, 0 claims, 0 line items)"), std::string::npos) << r.out;

  std::filesystem::remove(folder + "ap_listc.fpt");
  // Two folders in one run: a backup with a file missing and a folder that is no backup. Both must
  // be reported, so the first failure does not end the run, and the status is 1.
  r = runTool(dir, "dbftool", "verify-backup '" + folder + "' '" + dir.folder() + "'");
  EXPECT_EQ(r.status, 1);
  // The folder appears twice because the tool puts it before a problem text that already names the
  // file by its full path.
  EXPECT_NE(r.out.find(folder + ": " + folder + "ap_listc.fpt is missing"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("is not a backup of the client data"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("damaged ("), std::string::npos) << r.out;
}

// Splits one CSV line as a spreadsheet would.
std::vector<std::string> csvFields(const std::string &line) {
  // Starting with one empty field means that an empty line gives one field and "a,,b" gives three.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // A doubled quote inside quotes stands for one quote, and the extra ++i skips its second half.
    // This test must come before the plain quote branch, which would toggle twice and lose the
    // character: "Hill ""Top"" Nursery" has to become Hill "Top" Nursery.
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') fields.back() += '"', ++i;
    else if (c == '"') quoted = !quoted;
    else if (c == ',' && !quoted) fields.emplace_back();
    else fields.back() += c;
  }
  return fields;
}

TEST(BackupTools, TransferDumpPrintsEveryColumnOfEveryRecordAsTheReaderHoldsIt) {
  TempDir dir;
  struct Case {
    const char *file;
    core::transfer::Kind kind;
  };
  for (const Case &c : {Case{"claim.XC4", core::transfer::Kind::xc4}, Case{"sunny_growers.xp4", core::transfer::Kind::xp4},
                        Case{"front_range.xp3", core::transfer::Kind::xp3}}) {
    const std::string path = std::string(APPRAISAL_SOURCE_DIR "/tests/data/transfer/") + c.file;
    testing_support::ToolRun r = runTool(dir, "transfer_check", "--dump '" + path + "'");
    ASSERT_EQ(r.status, 0) << c.file << r.err;
    // The same file is read directly through the library, and that result is what the tool's
    // output is measured against.
    const core::transfer::ReadResult read = core::transfer::readTransferFile(path, c.kind);
    const core::transfer::Layout &layout = core::transfer::layoutOf(c.kind);
    std::istringstream out(r.out);
    std::string line;
    std::getline(out, line);
    std::vector<std::string> header = csvFields(line);
    ASSERT_EQ(header.size(), layout.size()) << c.file;
    for (std::size_t i = 0; i < layout.size(); ++i) EXPECT_EQ(header[i], layout[i].name);
    std::size_t n = 0;
    for (; std::getline(out, line); ++n) {
      // Guards the indexing below when the tool prints too many rows; the comparison of `n` after
      // the loop catches too few.
      ASSERT_LT(n, read.records.size()) << c.file;
      const std::vector<std::string> values = csvFields(line);
      ASSERT_EQ(values.size(), layout.size()) << c.file << " line " << n;
      const std::size_t client = layout.indexOf("client_id"), name = layout.indexOf("c_name");
      EXPECT_EQ(values[client], read.records[n].numberAt(client).toString());
      // The record's text keeps its trailing blanks while the dump drops them, so they are trimmed
      // before comparing.
      EXPECT_EQ(values[name], std::string(tables::text::trimRight(read.records[n].textAt(name))));
    }
    EXPECT_EQ(n, read.records.size()) << c.file;
  }
  // A value holding quotes comes out quoted, each quote doubled.
  testing_support::ToolRun r = runTool(dir, "transfer_check", "--dump '" APPRAISAL_SOURCE_DIR "/tests/data/transfer/claim.XC4'");
  EXPECT_NE(r.out.find("\"Hill \"\"Top\"\" Nursery\""), std::string::npos);

  std::ofstream(dir.file("bad.xc4")) << "not a claim file\r\n";
  r = runTool(dir, "transfer_check", "--dump bad.xc4");
  EXPECT_EQ(r.status, 1);
  // A refused file puts nothing on standard output, so a redirected dump stays empty; the reason
  // goes to standard error.
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("bad.xc4: REFUSED as xc4"), std::string::npos) << r.err;
}

} // namespace
