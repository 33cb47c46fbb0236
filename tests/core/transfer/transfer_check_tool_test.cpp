// The administrators' check of transfer files, run as they run it.
#include "core/transfer/transfer_text.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <fstream>

namespace core::transfer {
namespace {

using testing_support::runTool;
using testing_support::TempDir;

void write(const std::string &path, const std::string &bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Checks the exit status as well as the text: 0 when the file is good, 1 when a file is refused, 2
// when the name gives no kind to check against.
TEST(TransferCheckTool, DescribesAGoodClaimFileAndRefusesABadOne) {
  TempDir dir;
  Record item(claimLayout()), name(claimLayout());
  // Both records share the claim's own data. Only item then gets a line number and a package,
  // which is what makes one count as a line item and the other as a plant name.
  for (Record *r : {&item, &name}) {
    r->setNumber("client_id", 44);
    r->setText("c_name", "Hill Farm");
    r->setNumber("list_no", 2);
    r->setNumber("claim_no", 9);
    r->setText("version", "xc4");
  }
  item.setNumber("line_no", 1);
  item.setText("pkg", "Container");
  write(dir.file("good.XC4"), writeLine(item) + writeLine(name));
  // Searches from the end so that the version tag is hit, and turns xc4 into xc54, the form
  // reported as a later version.
  write(dir.file("later.xc4"), writeLine(item).replace(writeLine(item).rfind("xc4"), 3, "xc54"));

  auto run = runTool(dir, "transfer_check", "good.XC4");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("client 44 \"Hill Farm\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("1 line item records, 1 plant name records"), std::string::npos) << run.out;

  run = runTool(dir, "transfer_check", "good.XC4 later.xc4");
  // One refused file sets the status for the whole run, even though the good file came first.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("REFUSED: This xc4 was created in an a later version!\nContact your supplier"), std::string::npos)
      << run.out;

  // The kind comes from the extension unless given.
  EXPECT_EQ(runTool(dir, "transfer_check", "--kind xp4 good.XC4").status, 1);
  EXPECT_EQ(runTool(dir, "transfer_check", "noext").status, 2);
}

} // namespace
} // namespace core::transfer
