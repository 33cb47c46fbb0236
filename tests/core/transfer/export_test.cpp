/*
 * Takes one sample claim through the export and judges the file that comes out: xprtfile turns
 * client, header and working tables into records, and writeClaimFile or an XprtScreen puts them on
 * disk. The result is then compared byte for byte, read back with readTransferFile, or looked at
 * as a directory entry. Each test builds its own Claim and TempDir, so nothing passes from one to
 * the next. Dialogs are played by a FakeUi, which is given names and answers beforehand and keeps
 * what the user was asked and told. Two tests fork a child, because a file size limit and a held
 * lock belong to a process.
 */
#include "core/transfer/ap_xprt.h"

#include "core/transfer/transfer_file.h"
#include "support/fake_ui.h"
#include "support/temp_dir.h"
#include "tables/file_lock.h"
#include "tables/text.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace core::transfer {
namespace {

using testing_support::FakeUi;
using testing_support::TempDir;
using worksheet::ClaimHeader;
using worksheet::Plant;
using worksheet::WorkingTables;
namespace text = tables::text;

// The parse result is dereferenced unchecked, so the argument has to be a well-formed decimal.
Decimal dec(const char *s) { return *Decimal::parse(s); }

// Binary mode keeps CR LF as the two bytes they are on disk. A file that cannot be opened comes
// back as an empty string, the same as an empty file.
std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Names and zone requirements are padded to the widths given here, 55 and 7, while cust, ccode and
// store_code go in as passed. The readers below trim before they compare.
Plant plant(std::int64_t serial, const char *cust, const char *name, const char *ccode, const char *common = "") {
  Plant p;
  p.serial = serial;
  p.cust_name = cust;
  p.name = text::pad(name, 55);
  p.common = text::pad(common, 55);
  p.ccode = ccode;
  p.store_code = "PW1";
  p.cont_req = text::pad("07A-08B", 7);
  p.grnd_req = text::pad("06A", 7);
  return p;
}

// Package and subtotals are derived, so a caller cannot pass ones that disagree: a sizetype
// starting with C gives Container, D gives Field-Cal, anything else Field-H/W, and 100 plants at
// 39.33 and 29.50 give subtotals 3933 and 2950. The cap starts equal to the price; a line priced
// above its cap must set price_cap afterwards.
worksheet::Line line(std::int64_t no, const char *sizetype, const char *size, const char *position, std::int64_t qty,
                     const char *price, const char *price_a, const char *months, const char *field) {
  worksheet::Line l;
  l.line_no = no;
  l.sizetype = sizetype;
  l.pkg = text::pad(sizetype[0] == 'C' ? "Container" : sizetype[0] == 'D' ? "Field-Cal" : "Field-H/W", 9);
  l.size = text::pad(size, 11);
  l.position = position;
  l.qty = qty;
  l.price = dec(price);
  l.price_a = dec(price_a);
  l.price_cap = dec(price);
  l.mos_recovr = months;
  l.field_id = text::pad(field, 2);
  l.subtotal = (Decimal(qty) * l.price).round(0).wholePart();
  l.subtotal_a = (Decimal(qty) * l.price_a).round(0).wholePart();
  return l;
}

// A claim with catalog and written agreement plants (one of them sharing a catalog plant's
// serial), a plant without lines, quotes in names, a long description over several lines, and a
// line of every practice.
struct Claim {
  ExportClient client{"NP-\"77\"", "Hill \"Top\" Nursery", "12 Mill Rd", "Unit 4", "Salem", "OR", "97301"};
  ClaimHeader header;
  // The same client 42 and list 3 that the header gets below.
  WorkingTables w{42, 3};
  Claim() {
    header.client_id = 42;
    header.list_no = 3;
    header.claim_no = 1001;
    header.date_loss = {2026, 4, 15};
    header.date_work = {2026, 4, 20};
    header.loss_code = "HA";
    header.coninstype = 3;
    header.fginstype = 4;
    header.contndsmt = "Y";
    header.fieldndsmt = "N";
    header.fieldrehab = "Y";
    header.loc_ndsmt = true;
    header.zone = "08A";
    header.loc_state = "OR";
    header.loc_county = text::pad("Marion", 19);
    header.cropyear = "2026";
    // Both the line break and the length are needed: ReadsBackWithEveryValueAsItWent expects
    // blanks in place of the break and the text cut after "field".
    header.descript = "Hail on the container yard,\r\nthen frost on the field blocks near the creek, north side.";
    // Lines are attached through the id addPlant returns. The serial would not do, since the next
    // plant has 10650 as well.
    auto maple = w.addPlant(plant(10650, "N", "Acer rubrum 'Red Sunset'", "DT", "Red \"Sunset\" maple"));
    auto wa = w.addPlant(plant(10650, "Y", "Acer x 'Local Star'", "DT"));
    w.addPlant(plant(11900, "N", "Abies fraseri", "CE", "Fraser fir")); // no lines
    auto hosta = w.addPlant(plant(16960, "N", "Hosta 'Francee'", "HP"));
    // Lines go in as 4, 1, 2, 3, so the order expected in the file can come neither from insertion
    // nor from line numbers.
    w.addLine(maple, line(4, "S", "4-5 ft", "4B10", 20, "45.00", "0.00", "D     ", "B2"));
    w.addLine(maple, line(1, "C", "#5", "5A10", 100, "39.33", "29.50", "  3.00", "A\""));
    w.addLine(maple, line(2, "D", "1 in", "2A10", 12, "60.00", "30.00", "S     ", "B1"));
    auto endorsed = line(3, "C", "#1", "4A10", 50, "15.00", "15.00", "U     ", "A1");
    endorsed.ndsmt = "e";
    // With the price at 15.00 this line lies above its cap, and the lower-case e has to survive
    // the trip too.
    endorsed.price_cap = dec("11.88");
    w.addLine(maple, endorsed);
    auto unins = line(5, "C", "#1", "4A10", 10, "12.00", "6.00", "  2.00", "A1");
    unins.uninsured = true;
    // 10 plants at 1.50 uninsured make the 15 of subtotal_u, which is set by hand because line()
    // does not work it out.
    unins.amt_unins = dec("1.50");
    unins.subtotal_u = 15;
    unins.rehab = 0;
    w.addLine(wa, unins);
    auto rehab = line(6, "D", "2 in", "2B10", 30, "80.00", "40.00", "  6.00", "C1");
    rehab.rehab = 8;
    w.addLine(hosta, rehab);
  }
};

TEST(Export, WritesTheClaimAsTheCheckedInFile) {
  Claim c;
  TempDir dir;
  writeClaimFile(dir.file("claim.XC4"), xprtfile(c.client, c.header, c.w));
  const std::string golden = APPRAISAL_SOURCE_DIR "/tests/data/transfer/claim.XC4";
  // With the variable set, the reference file is overwritten before the comparison, which then
  // matches by construction. Use it only to record an intended change of format, and look at the
  // difference in the reference file afterwards.
  if (std::getenv("APPRAISAL_WRITE_GOLDEN")) std::ofstream(golden, std::ios::binary) << slurp(dir.file("claim.XC4"));
  EXPECT_EQ(slurp(dir.file("claim.XC4")), slurp(golden));
}

TEST(Export, TheClaimFileIsTheUsersAloneWhateverTheUmask) {
  Claim c;
  TempDir dir;
  struct Case {
    mode_t umask;
    int existing; // -1: a new file
    unsigned mode;
  };
  // A new file starts from 0600 and the umask can only take bits away: 0600 without the bits of
  // 0277 leaves 0400. A file already there keeps its owner and group bits but loses those of
  // others, so 0666 becomes 0660 and 0640 stays.
  for (const Case &k : {Case{0, -1, 0600}, Case{022, -1, 0600}, Case{0277, -1, 0400}, Case{0, 0666, 0660}, Case{0, 0640, 0640}}) {
    SCOPED_TRACE(k.umask);
    const std::string path = dir.file("claim.XC4");
    // All cases share one path; without the removal a "new file" case would find the file of the
    // case before.
    std::filesystem::remove(path);
    if (k.existing >= 0) {
      // The mode a stream creates a file with is itself cut by the umask, so the starting mode is
      // set explicitly.
      std::ofstream(path) << "old";
      ::chmod(path.c_str(), mode_t(k.existing));
    }
    // The umask belongs to the whole process. It is put back before the first assertion, so a
    // failing ASSERT cannot leave it changed for later tests.
    const mode_t old = ::umask(k.umask);
    writeClaimFile(path, xprtfile(c.client, c.header, c.w));
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, k.mode) << k.existing;
  }
}

TEST(Export, ReadsBackWithEveryValueAsItWent) {
  Claim c;
  TempDir dir;
  writeClaimFile(dir.file("claim.xc4"), xprtfile(c.client, c.header, c.w));
  ReadResult read = readTransferFile(dir.file("claim.xc4"), Kind::xc4);
  ASSERT_TRUE(read.accepted) << read.message;
  // Six line items and four plants; the plant without lines still gets its own record.
  ASSERT_EQ(read.records.size(), 6u + 4u);

  // Line items first, by plant name, size type and position; then every plant in table order.
  std::vector<std::string> order;
  for (const Record &r : read.records)
    order.push_back(std::string(text::trim(r.text("name"))) + "/" + std::string(text::trim(r.text("sizetype"))) + "/" +
                    r.number("line_no").toString());
  EXPECT_EQ(order, (std::vector<std::string>{
                       "Acer rubrum 'Red Sunset'/C/3", "Acer rubrum 'Red Sunset'/C/1", "Acer rubrum 'Red Sunset'/D/2",
                       "Acer rubrum 'Red Sunset'/S/4", "Acer x 'Local Star'/C/5", "Hosta 'Francee'/D/6",
                       "Acer rubrum 'Red Sunset'//0", "Acer x 'Local Star'//0", "Abies fraseri//0",
                       "Hosta 'Francee'//0"}));

  for (const Record &r : read.records) {
    EXPECT_EQ(text::trim(r.text("c_name")), "Hill \"Top\" Nursery");
    EXPECT_EQ(text::trim(r.text("policy")), "NP-\"77\"");
    EXPECT_EQ(text::trim(r.text("address2")), "Unit 4");
    EXPECT_EQ(r.number("claim_no"), Decimal(1001));
    EXPECT_EQ(r.text("date_loss"), "20260415");
    EXPECT_TRUE(r.logical("loc_ndsmt"));
    EXPECT_EQ(text::trim(r.text("fieldrehab")), "Y");
    // The description arrives on one line, cut to its column.
    EXPECT_EQ(text::trimRight(r.text("descript")), "Hail on the container yard,    then frost on the field");
  }
  const Record &endorsed = read.records[0], &salvage = read.records[2], &wa = read.records[4], &rehab = read.records[5];
  EXPECT_EQ(text::trim(endorsed.text("ndsmt")), "e");
  EXPECT_EQ(endorsed.number("price_cap"), dec("11.88"));
  EXPECT_EQ(text::trim(read.records[1].text("field_id")), "A\"");
  EXPECT_EQ(text::trim(read.records[1].text("common")), "Red \"Sunset\" maple");
  // Compared untrimmed: the code keeps its trailing blanks to the full six characters.
  EXPECT_EQ(salvage.text("mos_recovr"), "S     ");
  EXPECT_EQ(salvage.number("price_a"), dec("30.00"));
  EXPECT_EQ(text::trim(wa.text("cust_name")), "Y");
  EXPECT_TRUE(wa.logical("uninsured"));
  EXPECT_EQ(wa.number("amt_unins"), dec("1.50"));
  EXPECT_EQ(wa.number("subtotal_u"), Decimal(15));
  EXPECT_EQ(rehab.number("rehab"), Decimal(8));
  EXPECT_EQ(text::trim(rehab.text("pkg")), "Field-Cal");
  // Plant name records carry no line item values.
  const Record &fir = read.records[8];
  EXPECT_EQ(fir.number("line_no"), Decimal());
  EXPECT_EQ(text::trim(fir.text("pkg")), "");
  EXPECT_EQ(fir.number("qty"), Decimal());
  // A plant record still carries the plant's own columns, such as its zone requirements.
  EXPECT_EQ(text::trim(fir.text("cont_req")), "07A-08B");
}

// A TAB in the description or an address, as a table may hold it, travels as it stands: it once made
// the program's own export unreadable.
TEST(Export, ATabInATextReadsBack) {
  Claim c;
  c.header.descript = "Hail\tthen frost";
  c.client.address2 = "Unit\t4";
  TempDir dir;
  writeClaimFile(dir.file("claim.xc4"), xprtfile(c.client, c.header, c.w));
  ReadResult read = readTransferFile(dir.file("claim.xc4"), Kind::xc4);
  ASSERT_TRUE(read.accepted) << read.message;
  EXPECT_EQ(text::trimRight(read.records[0].text("descript")), "Hail\tthen frost");
  EXPECT_EQ(text::trimRight(read.records[0].text("address2")), "Unit\t4");
}

TEST(Export, AClaimWithoutPlantsGivesAnEmptyFileTheImportRefuses) {
  Claim c;
  // Same client and list as the claim, but no plants, so xprtfile has no record to give.
  WorkingTables empty(42, 3);
  TempDir dir;
  writeClaimFile(dir.file("empty.XC4"), xprtfile(c.client, c.header, empty));
  EXPECT_EQ(slurp(dir.file("empty.XC4")), "");
  EXPECT_EQ(readTransferFile(dir.file("empty.XC4"), Kind::xc4).message, "This is not a valid xc4 file");
}

TEST(Export, AsksForAValidNameConfirmsAnOverwriteAndWritesOnTheExportCommand) {
  Claim c;
  TempDir dir;
  // Handed over as a callable, so each export asks for its records afresh.
  auto records = [&] { return xprtfile(c.client, c.header, c.w); };
  int shown = 0;
  // Stands in for the user at the export screen and presses the export command once. As the checks
  // show, folder() holds the file name and path() the directory it lies in.
  auto exportNow = [&](XprtScreen &s) {
    ++shown;
    EXPECT_EQ(s.folder(), "claim.xc4");
    EXPECT_EQ(s.path(), dir.folder());
    EXPECT_TRUE(s.xprt_go());
    EXPECT_EQ(s.working(), "Done");
    EXPECT_TRUE(s.exportEnabled());
  };

  FakeUi ui;
  // A folder named with the extension does not make the file a claim file.
  ui.saved = {dir.file("claim.txt"), dir.file("x.XC4") + "/claim", dir.file("claim.xc4")};
  // Three names are tried in one call: the first two are refused, and only the third reaches the
  // screen.
  EXPECT_TRUE(ap_xprti(ui, dir.folder(), 0, records, exportNow));
  EXPECT_EQ(ui.alerts, (std::vector<std::string>{dir.file("claim.txt") + " is not valid XC4 file name",
                                                 dir.file("x.XC4") + "/claim is not valid XC4 file name"}));
  // The first proposal is the folder; after a refusal the refused name is proposed again, so the
  // user can correct it.
  EXPECT_EQ(ui.saveProposals, (std::vector<std::string>{dir.folder(), dir.file("claim.txt"), dir.file("x.XC4") + "/claim"}));
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(readTransferFile(dir.file("claim.xc4"), Kind::xc4).accepted);

  // The second time the file exists: No leaves it alone without a word, Yes writes it again.
  FakeUi again;
  again.saved = {dir.file("claim.xc4"), dir.file("claim.xc4")};
  // One answer is used up by each call. After No the screen is not shown, so the count goes from 1
  // to 2 only with Yes.
  again.answers = {false, true};
  EXPECT_FALSE(ap_xprti(again, dir.folder(), 0, records, exportNow));
  EXPECT_TRUE(ap_xprti(again, dir.folder(), 0, records, exportNow));
  EXPECT_EQ(again.questions, (std::vector<std::string>{"Overwrite existing file;" + dir.file("claim.xc4") + "?",
                                                       "Overwrite existing file;" + dir.file("claim.xc4") + "?"}));
  EXPECT_TRUE(again.alerts.empty());
  EXPECT_EQ(shown, 2);

  FakeUi cancel; // the dialog cancelled
  EXPECT_FALSE(ap_xprti(cancel, dir.folder(), 0, records, exportNow));
  EXPECT_EQ(cancel.notices, std::vector<std::string>{"Operation canceled by user!"});
  EXPECT_EQ(cancel.noticeSeconds, std::vector<int>{2});

  // Plants the state's catalog does not list are not in the worksheet: the adjuster decides.
  FakeUi unlisted;
  // The third argument is the number of plants left out. Here 2 raises a question before any file
  // dialog, and declining it ends the export with no name asked for.
  EXPECT_FALSE(ap_xprti(unlisted, dir.folder(), 2, records, exportNow));
  EXPECT_EQ(unlisted.questions, std::vector<std::string>{"2 plants of this claim are not listed by the current state's "
                                                         "catalog;and will not be in the file.;Export the rest?"});
  EXPECT_TRUE(unlisted.saveProposals.empty());
}

TEST(Export, AWriteCutShortLeavesTheOldFileWhole) {
  Claim c;
  TempDir dir;
  const std::string path = dir.file("claim.XC4");
  std::ofstream(path, std::ios::binary) << "the old file\r\n";
  // The size limit would also bind the test process, so the write runs in a child. SIGXFSZ is
  // ignored there because its default action kills the process; ignored, the write fails with an
  // error the screen can report.
  pid_t pid = ::fork();
  if (pid == 0) {
    // A disk that fills after a few hundred bytes.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{600, 600};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    FakeUi ui;
    XprtScreen screen(ui, path, [&] { return xprtfile(c.client, c.header, c.w); });
    // Assertions made in the child would not reach the parent, so its checks are folded into the
    // exit status. Leaving by _exit runs no destructors, and the child's copy of TempDir cannot
    // touch the directory the parent still inspects.
    bool written = screen.xprt_go();
    ::_exit(!written && ui.alerts.size() == 1 && ui.alerts[0].rfind("Cannot write " + path + ": ", 0) == 0 &&
                    screen.working().empty()
                ? 0
                : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // False if a signal ended the child, in which case the exit status below would mean nothing.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was not reported as such";
  EXPECT_EQ(slurp(path), "the old file\r\n");
  // Nothing half written is left beside it.
  int files = 0;
  for (const auto &e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

// A claim large enough to be written in several blocks shows its counts as it goes; its Cancel leaves
// the file as it was and nothing beside it.
TEST(Export, ALargeClaimShowsItsCountsAndItsCancelLeavesTheFileAsItWas) {
  Claim c;
  WorkingTables big(42, 3);
  for (int p = 0; p < 3000; ++p) {
    auto id = big.addPlant(plant(20000 + p, "N", ("Ilex crenata " + std::to_string(p)).c_str(), "BS"));
    // Line numbers run on from plant to plant: plant 0 has 1 to 4, plant 2999 has 11997 to 12000.
    for (int l = 0; l < 4; ++l) big.addLine(id, line(p * 4 + l + 1, "C", "#3", "5A10", 10 + l, "12.50", "6.25", "  3.00", "A1"));
  }
  // Four line items and one plant record for each of the 3000 plants, 15000 in all.
  const std::size_t total = 3000 * 5;
  TempDir dir;
  const std::string path = dir.file("claim.XC4");
  std::ofstream(path, std::ios::binary) << "the old file\r\n";
  auto files = [&] {
    int n = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir.path())) n += e.is_regular_file();
    return n;
  };

  FakeUi cancel;
  // Cancels at the text that shows exactly 8192 records. If the block size changes so that this
  // count is no longer shown, the cancel never comes.
  cancel.cancelOn = [](const std::string &text) { return text.find("Records written: 8192 of") != std::string::npos; };
  XprtScreen stopped(cancel, path, [&] { return xprtfile(c.client, c.header, big); });
  EXPECT_FALSE(stopped.xprt_go());
  EXPECT_EQ(stopped.working(), kExportCanceled);
  // Export stays available after a cancel, so the user can start again from the same screen.
  EXPECT_TRUE(stopped.exportEnabled());
  EXPECT_TRUE(cancel.alerts.empty());
  EXPECT_FALSE(cancel.progressShowing);
  EXPECT_EQ(slurp(path), "the old file\r\n");
  EXPECT_EQ(files(), 1);

  FakeUi ui;
  XprtScreen screen(ui, path, [&] { return xprtfile(c.client, c.header, big); });
  ASSERT_TRUE(screen.xprt_go());
  // The first text must show 0 and the last 15000 of 15000, so progress covers the start and the
  // finish as well as the blocks between.
  const std::string of = " of " + std::to_string(total);
  EXPECT_EQ(ui.progressTexts.front(), "Exporting claim.XC4;;Records written: 0" + of);
  EXPECT_EQ(ui.progressTexts.back(), "Exporting claim.XC4;;Records written: " + std::to_string(total) + of);
  EXPECT_GE(ui.progressTexts.size(), 5u);
  EXPECT_TRUE(std::all_of(ui.progressCancellable.begin(), ui.progressCancellable.end(), [](bool b) { return b; }));
  EXPECT_FALSE(ui.progressShowing);
  ReadResult read = readTransferFile(path, Kind::xc4);
  ASSERT_TRUE(read.accepted) << read.message;
  EXPECT_EQ(read.records.size(), total);
  // Streamed in blocks, the file is the one a single write of every record makes.
  std::string whole;
  for (const Record &r : xprtfile(c.client, c.header, big).records()) whole += writeLine(r);
  EXPECT_EQ(slurp(path), whole);
  EXPECT_EQ(files(), 1);
}

TEST(Export, TemporariesOfKilledExportsAreClearedAndOnesBeingWrittenKept) {
  Claim c;
  TempDir dir;
  const std::string path = dir.file("claim.XC4");
  // Both names follow the pattern of a temporary for claim.XC4, a leading dot and the ending
  // .part. They differ in one point only: nobody holds a lock on the first.
  const std::string left = dir.file(".claim.XC4.99999.part"), busy = dir.file(".claim.XC4.99998.part");
  std::ofstream(left) << "half";
  std::ofstream(busy) << "being written";
  // Another desktop is writing `busy`: it holds its lock.
  int ready[2];
  // The pipe tells the parent when the lock is held; without it the export might look at the file
  // before the child has locked it.
  ASSERT_EQ(::pipe(ready), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    int fd = ::open(busy.c_str(), O_RDWR);
    tables::file_lock::tryLock(fd, 0, tables::file_lock::Kind::Write);
    char ok = 1;
    (void)!::write(ready[1], &ok, 1);
    ::pause();
    ::_exit(0);
  }
  char ok;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  // The child is killed only after the export, so its lock stands for the whole time temporaries
  // are being cleared.
  writeClaimFile(path, xprtfile(c.client, c.header, c.w));
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  EXPECT_FALSE(std::filesystem::exists(left));
  EXPECT_TRUE(std::filesystem::exists(busy));
  EXPECT_TRUE(readTransferFile(path, Kind::xc4).accepted);
}

} // namespace
} // namespace core::transfer
