// The sample tables that other programs wrote (dBase III, FoxPro 2.x, Visual FoxPro), read as their
// summary files say, and value for value as Debian's python3-dbfread reads them.

#include "table_peer.h"
#include "tables/code_page.h"
#include "tables/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

using namespace tables;
namespace fs = std::filesystem;

namespace {

const std::string kDir = APPRAISAL_TESTDATA_DIR "/dbf";

// The -1 defaults make a missing line show up: a record count read from a table is unsigned and
// cannot equal -1. An empty encoding means that the code page is not checked.
struct Summary {
  std::string table;
  int formatByte = -1;
  std::string encoding;
  bool memo = false;
  long records = -1;
  std::vector<FieldDef> fields;
};

// Reads "label: value" lines until a line that starts with dashes; from there on each line is
// tried as a field row, and the switch is not turned back.
Summary readSummary(const fs::path &path) {
  Summary s;
  std::ifstream in(path);
  std::string line;
  bool inFields = false;
  while (std::getline(in, line)) {
    // Gives the rest of the line after "label: ", or nothing when the line does not begin with
    // exactly that.
    auto value = [&](const char *label) -> std::optional<std::string> {
      std::string l = std::string(label) + ": ";
      if (line.rfind(l, 0) != 0) return std::nullopt;
      return line.substr(l.size());
    };
    if (inFields) {
      std::istringstream f(line);
      FieldDef d;
      std::string type;
      // A line without a name, a type and two numbers, such as a blank one, adds no field. Of the
      // type word its first letter is kept.
      if (f >> d.name >> type >> d.length >> d.decimals) s.fields.push_back({d.name, type[0], d.length, d.decimals});
    } else if (auto v = value("Database")) {
      s.table = *v;
    } else if (auto v = value("Type")) {
      // Skips one character and reads two hexadecimal digits: a value that begins with "(83)"
      // gives 0x83, which is 131.
      s.formatByte = std::stoi(v->substr(1, 2), nullptr, 16);
    } else if (auto v = value("Encoding")) {
      s.encoding = *v;
    } else if (auto v = value("Memo File")) {
      s.memo = *v == "true";
    } else if (auto v = value("Records")) {
      s.records = std::stol(*v);
    } else if (line.rfind("-----", 0) == 0) {
      inFields = true;
    }
  }
  return s;
}

// The code page each sample is really written in. FoxPro for DOS left the header's byte at 0, which
// this program reads as Windows-1252; its Catalan names are in DOS 850.
const CodePage &codePageOf(const Summary &s, const Table &t) {
  if (s.table == "dbase_f5.dbf") return *CodePage::byNumber(850);
  const CodePage *cp = CodePage::forTable(t.codePage());
  // A null pointer means that no code page belongs to the table's byte.
  return cp ? *cp : CodePage::windows1252();
}

class TestData : public ::testing::Test {
protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, where directory_iterator would throw on
    // the missing folder.
    if (!fs::is_directory(kDir)) GTEST_SKIP() << "the sample tables of other programs are not here: " << kDir;
  }
  std::vector<fs::path> summaries() const {
    std::vector<fs::path> all;
    for (const auto &e : fs::directory_iterator(kDir))
      if (e.path().string().ends_with("_summary.txt")) all.push_back(e.path());
    // The order of a directory listing is unspecified; sorting makes each run go through the
    // samples in the same order.
    std::sort(all.begin(), all.end());
    return all;
  }
};

TEST_F(TestData, TablesReadAsTheirSummariesSay) {
  auto all = summaries();
  // Without this check an empty folder would pass, as the loop would have nothing to compare.
  ASSERT_FALSE(all.empty()) << "no summary files in " << kDir;
  for (const fs::path &p : all) {
    Summary s = readSummary(p);
    SCOPED_TRACE(s.table);
    ASSERT_FALSE(s.table.empty());
    auto t = Table::open(kDir + "/" + s.table, OpenMode::ReadOnly);
    EXPECT_EQ(int(t->format()), s.formatByte);
    // The physical count includes the deleted records, which count() leaves out.
    EXPECT_EQ(long(t->physicalCount()), s.records);
    ASSERT_EQ(t->fields().size(), s.fields.size());
    bool memo = false;
    for (std::size_t i = 0; i < s.fields.size(); ++i) {
      const Field &f = t->fields()[i];
      EXPECT_EQ(f.name, s.fields[i].name);
      EXPECT_EQ(f.type, s.fields[i].type) << f.name;
      EXPECT_EQ(f.length, s.fields[i].length) << f.name;
      EXPECT_EQ(f.decimals, s.fields[i].decimals) << f.name;
      // The table counts as having a memo file as soon as one of its fields is of type M.
      memo = memo || f.type == 'M';
    }
    EXPECT_EQ(memo, s.memo);
    if (!s.encoding.empty()) {
      EXPECT_EQ("cp" + std::to_string(codePageOf(s, *t).number()), s.encoding);
    }
  }
}

// Every value of every record, as the engine and dbfread see them.
TEST_F(TestData, EveryValueAgreesWithDbfread) {
  for (const fs::path &p : summaries()) {
    Summary s = readSummary(p);
    SCOPED_TRACE(s.table);
    const std::string path = kDir + "/" + s.table;
    auto t = Table::open(path, OpenMode::ReadOnly);
    const CodePage &cp = codePageOf(s, *t);
    // The peer decodes with the same code page as engineValues below, so a difference cannot come
    // from the choice of page.
    auto r = table_peer::run({"read", path, "cp" + std::to_string(cp.number())});
    ASSERT_EQ(r.status, 0) << r.out;
    // If the output gives no counts, -1 turns into 4294967295 in the comparisons below and fails
    // them.
    int live = -1, deleted = -1;
    auto theirs = table_peer::parse(r.out, &live, &deleted);
    EXPECT_EQ(std::uint32_t(live), t->count());
    EXPECT_EQ(std::uint32_t(deleted), t->physicalCount() - t->count());
    // An empty text means that no value differs; otherwise the failure message shows the
    // differences.
    EXPECT_EQ(table_peer::differences(theirs, table_peer::engineValues(*t, cp)), "");
  }
}

// The YAML file lists the first record's values in field order.
std::vector<std::string> yamlList(const std::string &path) {
  std::ifstream in(path);
  std::vector<std::string> values;
  std::string line;
  while (std::getline(in, line)) {
    // List items begin with exactly two blanks, a dash and a blank; other lines are passed over.
    if (line.rfind("  - ", 0) != 0) continue;
    std::string v = line.substr(4), out;
    if (v.size() >= 2 && v.front() == '\'') {
      // The loop leaves out the outer quotes and takes a doubled quote as one: 'It''s' becomes
      // It's.
      for (std::size_t i = 1; i + 1 < v.size(); ++i) {
        out += v[i];
        if (v[i] == '\'' && v[i + 1] == '\'') ++i;
      }
    } else if (v.size() >= 2 && v.front() == '"') {
      for (std::size_t i = 1; i + 1 < v.size(); ++i) {
        if (v[i] != '\\') {
          out += v[i];
          continue;
        }
        // The character after a backslash is consumed with it: n, r and t become control
        // characters, and others, such as a quote or a second backslash, stand for themselves.
        char e = v[++i];
        out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
      }
    } else {
      out = v;
    }
    values.push_back(out);
  }
  return values;
}

TEST_F(TestData, FirstDBaseRecordHoldsTheListedValues) {
  auto expected = yamlList(kDir + "/dbase_83_record_0.yml");
  auto t = Table::open(kDir + "/dbase_83.dbf", OpenMode::ReadOnly);
  // Values and fields are paired by position, so their numbers must agree before expected[i] is
  // used.
  ASSERT_EQ(expected.size(), t->fields().size());
  RecordView v = t->view(1);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Field &f = t->fields()[i];
    SCOPED_TRACE(f.name);
    switch (f.type) {
    case 'N': EXPECT_EQ(v.num(int(i)), *Decimal::parse(expected[i])); break;
    // Listed text other than "true", an empty value included, expects a logical that reads as
    // false.
    case 'L': EXPECT_EQ(v.logical(int(i)), expected[i] == "true"); break;
    // A memo is compared whole, while the types under default lose their padding first.
    case 'M': EXPECT_EQ(v.memo(int(i)), expected[i]); break;
    default: EXPECT_EQ(v.trimmed(int(i)), expected[i]);
    }
  }
  EXPECT_EQ(v.str("NAME").substr(0, 21), "Assorted Petits Fours");
}

} // namespace
