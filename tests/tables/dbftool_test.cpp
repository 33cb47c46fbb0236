// The command-line tool, run as an administrator runs it.

#include "support/temp_dir.h"
#include "tables/code_page.h"
#include "tables/table.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace tables;
using testing_support::TempDir;

namespace {

// A status of -1 stands for a tool that did not exit by itself, for instance one ended by a
// signal, so it can match none of the codes 0, 1 and 2 that the tests expect.
struct ToolRun {
  int status = -1;
  std::string out, err;
};

// Binary mode keeps each \r\n as written, which the CSV test compares byte for byte. A file that
// cannot be opened gives an empty string.
std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The arguments are pasted into a shell command as they stand, so a caller must quote whatever the
// shell would interpret. Running inside the folder lets tests name files without a path and find
// the same short names in messages. Each run overwrites out.txt and err.txt, so both are read back
// before returning.
ToolRun dbftool(const TempDir &dir, const std::string &args) {
  const std::string tool = APPRAISAL_BINARY_DIR "/tools/dbftool";
  // ASSERT_EQ cannot be used in a function that returns a value, so a missing tool is reported
  // here and the run goes on.
  EXPECT_EQ(::access(tool.c_str(), X_OK), 0) << tool << " is not built";
  std::string cmd = "cd '" + dir.path() + "' && '" + tool + "' " + args + " >out.txt 2>err.txt";
  int status = std::system(cmd.c_str());
  ToolRun r;
  // std::system returns a wait status, not an exit code, so it has to be unpacked before it can be
  // compared.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = slurp(dir.file("out.txt"));
  r.err = slurp(dir.file("err.txt"));
  return r;
}

// A price list with what CSV must quote, text outside ASCII, a memo over two lines and a deleted record.
void makePrices(const TempDir &dir) {
  const CodePage &cp = CodePage::windows1252();
  auto t = Table::create(dir.file("prices.dbf"),
                         {{"name", 'C', 24}, {"price", 'N', 8, 2}, {"added", 'D'}, {"ok", 'L'}, {"notes", 'M'}});
  struct Row {
    const char *name, *price;
    Date added;
    bool ok;
    const char *notes;
  } rows[] = {{"Érable, rouge", "12.50", {2008, 2, 29}, true, "two\r\nlines"},
              {"gone", "1", {}, false, ""},
              {"the \"best\" – €", "-0.5", {1999, 12, 31}, false, ""}};
  for (const Row &row : rows) {
    Record r = t->blank();
    r.set("name", cp.fromUtf8(row.name));
    // The parse result is dereferenced unchecked, so each price in the rows must be valid number
    // text.
    r.setNum("price", *Decimal::parse(row.price));
    r.setDate("added", row.added);
    r.setLogical("ok", row.ok);
    r.setMemo("notes", row.notes);
    t->append(r);
  }
  // Record numbers start at 1, so this is "gone". It is only marked as deleted and still counts
  // among the 3 records.
  t->remove(2);
}

TEST(DbfTool, WithoutACommandShowsUsage) {
  TempDir dir;
  ToolRun r = dbftool(dir, "");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("Usage: dbftool COMMAND"), std::string::npos);
  // In turn: an unknown command, no file, a bad option value, one file too many, an unclosed tag
  // expression and an unknown option. The files named do not exist either, yet the status is 2 and
  // not the 1 that check gives for a missing file.
  for (const char *args : {"frobnicate x.dbf", "dump", "dump --deleted=maybe x.dbf", "info a.dbf b.dbf", "check '--tag=t=LEFT(NAME' x.dbf",
                           "dump --bogus x.dbf"}) {
    SCOPED_TRACE(args);
    r = dbftool(dir, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Usage:"), std::string::npos);
  }
  r = dbftool(dir, "help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("check FILE..."), std::string::npos);
}

TEST(DbfTool, InfoShowsStructureAndCounts) {
  TempDir dir;
  makePrices(dir);
  ToolRun r = dbftool(dir, "info prices.dbf");
  ASSERT_EQ(r.status, 0) << r.err;
  // The header length is 32 + 5 fields * 32 + 1 = 193. The record length is the deletion flag plus
  // the field widths, 1 + 24 + 8 + 8 + 1 + 10 = 52.
  for (const char *line : {"Format:         FoxPro 2.x with memo file (.fpt) (0xF5)\n",
                           "Code page:      Windows-1252 (header byte 0x03)\n", "Records:        3 (1 deleted)\n",
                           "Header length:  193\n", "Record length:  52\n", "Memo file:      prices.fpt\n", "Fields:         5\n",
                           "  NAME        C        24        0\n", "  PRICE       N         8        2\n",
                           "  NOTES       M        10        0\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
}

TEST(DbfTool, DumpWritesCsvInUtf8) {
  TempDir dir;
  makePrices(dir);
  ToolRun r = dbftool(dir, "dump prices.dbf");
  ASSERT_EQ(r.status, 0) << r.err;
  // Without --deleted the record "gone" is left out. Prices take the field's two decimals, so -0.5
  // comes out as -0.50.
  EXPECT_EQ(r.out, "NAME,PRICE,ADDED,OK,NOTES\n"
                   "\"Érable, rouge\",12.50,2008-02-29,T,\"two\r\nlines\"\n"
                   "\"the \"\"best\"\" – €\",-0.50,1999-12-31,F,\n");

  r = dbftool(dir, "dump --deleted=mark --fields ok,Name prices.dbf");
  ASSERT_EQ(r.status, 0) << r.err;
  // Columns follow the order asked for, and "Name" finds NAME whatever its case. Marking adds a
  // first column that holds * for a deleted record.
  EXPECT_EQ(r.out, "_DELETED,OK,NAME\n"
                   ",T,\"Érable, rouge\"\n"
                   "*,F,gone\n"
                   ",F,\"the \"\"best\"\" – €\"\n");

  r = dbftool(dir, "dump --fields=price,nosuch prices.dbf");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("prices.dbf has no field nosuch"), std::string::npos) << r.err;
}

TEST(DbfTool, DumpOfADamagedValueGoesOnAndFails) {
  TempDir dir;
  makePrices(dir);
  {
    auto t = Table::open(dir.file("prices.dbf"));
    int fd = ::open(dir.file("prices.dbf").c_str(), O_RDWR);
    // Skips two records, the deletion flag and the 24 bytes of NAME, then two bytes into PRICE:
    // 193 + 104 + 27 = 324. The stored "   -0.50" becomes "  1*3.50".
    ASSERT_EQ(::pwrite(fd, "1*3", 3, off_t(t->headerLength() + 2 * t->recordLength() + 1 + 24 + 2)), 3);
    ::close(fd);
  }
  ToolRun r = dbftool(dir, "dump --fields=price prices.dbf");
  EXPECT_EQ(r.status, 1);
  // The damaged text is still written, so the row is not lost; only the status and the message
  // tell of it. The message counts physical records, hence record 3 for the second row.
  EXPECT_EQ(r.out, "PRICE\n12.50\n1*3.50\n");
  EXPECT_NE(r.err.find("record 3, field PRICE"), std::string::npos) << r.err;
}

// Garbage in a logical field was dumped as empty with success, where numbers and dates say so.
TEST(DbfTool, DumpOfGarbageInALogicalFails) {
  TempDir dir;
  makePrices(dir);
  {
    auto t = Table::open(dir.file("prices.dbf"));
    int fd = ::open(dir.file("prices.dbf").c_str(), O_RDWR);
    // The 1 steps over the deletion flag, which a field's offset does not count; field 3 is OK.
    ASSERT_EQ(::pwrite(fd, "x", 1, off_t(t->headerLength() + 1 + t->fields()[3].offset)), 1);
    ::close(fd);
  }
  ToolRun r = dbftool(dir, "dump --fields=ok prices.dbf");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("record 1, field OK: \"x\" is not a logical value"), std::string::npos) << r.err;
}

TEST(DbfTool, CheckExitsNonZeroNamingFileAndRecord) {
  TempDir dir;
  makePrices(dir);
  ToolRun r = dbftool(dir, "check prices.dbf '--tag=byname=UPPER(LEFT(NAME,10))+STR(PRICE,8)'");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "prices.dbf: ok (3 records)\n");

  std::filesystem::copy_file(dir.file("prices.dbf"), dir.file("bad.dbf"));
  // The memo file goes by the table's base name, so it has to be copied along with the table.
  std::filesystem::copy_file(dir.file("prices.fpt"), dir.file("bad.fpt"));
  {
    auto t = Table::open(dir.file("bad.dbf"));
    int fd = ::open(dir.file("bad.dbf").c_str(), O_RDWR);
    // Lands on ADDED of the third record, after the flag, NAME and PRICE: 193 + 104 + 33 = 330.
    // The value has a month 13.
    ASSERT_EQ(::pwrite(fd, "20231301", 8, off_t(t->headerLength() + t->recordLength() * 2 + 1 + 24 + 8)), 8);
    ::close(fd);
  }
  // A damaged or missing file must not stop the check of the others, and one bad file is enough
  // for status 1.
  r = dbftool(dir, "check prices.dbf bad.dbf missing.dbf");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "prices.dbf: ok (3 records)\n"
                   "bad.dbf: record 3, field ADDED: \"20231301\" is not a date\n"
                   "bad.dbf: damaged (1 problem)\n"
                   "missing.dbf: cannot be opened: No such file or directory\n"
                   "missing.dbf: not checked\n");
}

} // namespace
