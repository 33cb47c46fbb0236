// Writes the fuzz target's seed corpus: small tables of each format the engine reads, written by the
// engine itself (or, for dBase III with memos, which it does not write, put together here), and
// damaged variants of them. Usage: make_seeds FOLDER

#include "tables/table.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

using namespace tables;
namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary, so no byte is translated; a file that cannot be opened gives an
// empty string.
std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const fs::path &dir, const std::string &name, const std::string &bytes) {
  std::ofstream(dir / name, std::ios::binary) << bytes;
}

// A seed: the table's bytes, then "FPT!" and the memo file's when there is one.
std::string seedOf(const fs::path &table) {
  std::string s = slurp(table);
  for (const char *ext : {".fpt", ".dbt"}) {
    fs::path memo = table;
    memo.replace_extension(ext);
    // With no memo file the mark is left out too, and the seed is the table's bytes alone.
    if (fs::exists(memo)) s += "FPT!" + slurp(memo);
  }
  return s;
}

// Creates the table in the work folder, lets fill add the records, and returns the files' bytes as
// a seed. The inner block ends the table's life before seedOf reads what it wrote.
std::string makeTable(const fs::path &work, const std::string &name, const std::vector<FieldDef> &fields,
                      const std::function<void(Table &)> &fill) {
  fs::path p = work / (name + ".dbf");
  {
    auto t = Table::create(p.string(), fields);
    fill(*t);
  }
  return seedOf(p);
}

// Least significant byte first: 40 becomes 28 00 00 00. The braces build the string from four
// chars, so zero bytes are kept.
std::string le32(std::uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// dBase III with a .dbt: one text field, one memo, two records.
std::string dbase3Memo() {
  std::string h(32, '\0');
  // 0x83 marks dBase III with a memo file, and the fuzz target picks the .dbt name by it. The next
  // three bytes are the date of last change: year, month, day.
  h[0] = char(0x83), h[1] = 99, h[2] = 12, h[3] = 31;
  h.replace(4, 4, le32(2));
  auto field = [](const char *name, char type, int length) {
    std::string f(32, '\0');
    f.replace(0, std::strlen(name), name);
    f[11] = type;
    f[16] = char(length);
    return f;
  };
  h += field("NAME", 'C', 8) + field("NOTES", 'M', 10) + "\x0D";
  // Set only now that the field descriptors and their 0x0D terminator are in place: 32 + 2 × 32 +
  // 1 = 97 bytes of header.
  h[8] = char(h.size()), h[9] = char(h.size() >> 8);
  // Record length: 1 byte for the deletion flag, 8 for NAME and 10 for NOTES.
  h[10] = 19, h[11] = 0;
  // Text is padded on the right and the memo's block number on the left, as each field type is
  // stored.
  auto record = [](const char *name, const char *block) {
    std::string n = name, b = block;
    return " " + n + std::string(8 - n.size(), ' ') + std::string(10 - b.size(), ' ') + b;
  };
  std::string records = record("Acer", "1") + record("Ilex", "2") + "\x1A";
  std::string dbt(512, '\0');
  // Block 0 is the memo file's header and holds the next free block: the memos take blocks 1 and
  // 2, so 3.
  dbt.replace(0, 4, le32(3));
  std::string b1 = "Red maple\r\nhardy\x1A\x1A", b2 = "Holly\x1A\x1A";
  // Padding the first memo to a full block puts the second at byte 1024, the start of block 2.
  b1.resize(512, '\0');
  dbt += b1 + b2;
  return h + records + "FPT!" + dbt;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: make_seeds FOLDER\n");
    return 2;
  }
  fs::path out = argv[1];
  fs::create_directories(out);
  fs::path work = fs::temp_directory_path() / "make_seeds";
  // Leftovers of an earlier run must go: seedOf would append an old memo file to a table that has
  // none.
  fs::remove_all(work);
  fs::create_directories(work);

  std::map<std::string, std::string> seeds;
  seeds["dbase3"] = makeTable(work, "dbase3", {{"name", 'C', 12}, {"price", 'N', 8, 2}, {"added", 'D'}, {"ok", 'L'}},
                              [](Table &t) {
                                for (int i = 1; i <= 3; ++i) {
                                  Record r = t.blank();
                                  // The second name holds a byte above ASCII, so text conversion
                                  // has something to convert.
                                  r.set("name", i == 2 ? "\xC9rable" : "Acer");
                                  r.setNum("price", Decimal::fromParts(1250 * i, 2));
                                  r.setDate("added", Date{2000 + i, 2, 28});
                                  r.setLogical("ok", i % 2);
                                  t.append(r);
                                }
                                // A deleted record between two visible ones; the FoxPro table
                                // below has its deleted record at the end.
                                t.remove(2);
                              });
  seeds["foxpro2"] = makeTable(work, "foxpro2",
                               {{"serial", 'N', 8}, {"name", 'C', 20}, {"ratio", 'F', 10, 3}, {"added", 'D'},
                                {"ok", 'L'}, {"notes", 'M'}},
                               [](Table &t) {
                                 for (int i = 1; i <= 3; ++i) {
                                   Record r = t.blank();
                                   r.setNum("serial", i * 7);
                                   r.set("name", "plant " + std::to_string(i));
                                   r.setNum("ratio", Decimal::fromParts(-125 * i, 3));
                                   r.setDate("added", Date{1999, 12, 31});
                                   // Memos of 30, 60 and 90 bytes, filled with b, c and d.
                                   r.setMemo("notes", std::string(std::size_t(30 * i), char('a' + i)));
                                   t.append(r);
                                 }
                                 t.remove(3);
                               });
  seeds["vfp"] = makeTable(work, "vfp",
                           {{"name", 'C', 10}, {"qty", 'I'}, {"cost", 'Y'}, {"stamp", 'T'}, {"rate", 'B'},
                            {"price", 'N', 9, 2}, {"notes", 'M'}},
                           [](Table &t) {
                             for (int i = 1; i <= 2; ++i) {
                               Record r = t.blank();
                               r.set("name", "vfp " + std::to_string(i));
                               r.setNum("qty", -i);
                               r.setNum("cost", Decimal::fromParts(123456, 4));
                               r.setDate("stamp", Date{2020, 5, 6});
                               r.setNum("rate", Decimal::fromParts(325, 2));
                               r.setNum("price", Decimal::fromParts(150, 2));
                               r.setMemo("notes", "note " + std::to_string(i));
                               t.append(r);
                             }
                           });
  seeds["dbase3memo"] = dbase3Memo();

  // Damaged variants of the FoxPro table: each is a kind of damage the reader must name, not crash on.
  const std::string fox = seeds["foxpro2"];
  const std::size_t memoAt = fox.find("FPT!");
  // foxMemo keeps the mark at its front, so a variant is joined again by plain concatenation.
  const std::string foxTable = fox.substr(0, memoAt), foxMemo = fox.substr(memoAt);
  // The cast matters where char is signed: a byte such as 0xE1 would turn negative and spoil the
  // combined length.
  const unsigned headerLength = std::uint8_t(foxTable[8]) | (std::uint8_t(foxTable[9]) << 8);
  const unsigned recordLength = std::uint8_t(foxTable[10]) | (std::uint8_t(foxTable[11]) << 8);
  // Overwrites as many bytes as it is given, so every later offset stays put, then adds the
  // untouched memo part.
  auto patched = [&](std::size_t at, const std::string &bytes) {
    std::string s = foxTable;
    s.replace(at, bytes.size(), bytes);
    return s + foxMemo;
  };
  // Ends 8 bytes into the first field descriptor.
  seeds["cut-in-header"] = foxTable.substr(0, 40);
  // One whole record and 5 bytes of the second.
  seeds["cut-in-record"] = foxTable.substr(0, headerLength + recordLength + 5) + foxMemo;
  seeds["count-too-high"] = patched(4, le32(40));
  seeds["no-terminator"] = patched(headerLength - 1, "X");
  // The explicit size keeps the zero byte, which a plain C string would lose.
  seeds["record-length-short"] = patched(10, std::string("\x04\0", 2));
  seeds["asterisks"] = patched(headerLength + 1, "********");
  // Skips the deletion flag, serial, name and ratio to reach the date in the first record: 30
  // February.
  seeds["bad-date"] = patched(headerLength + 1 + 8 + 20 + 10, "20230230");
  // The memo's block number is the last 10 bytes of the record.
  seeds["memo-past-end"] = patched(headerLength + recordLength - 10, "     99999");
  // Drops the end mark, adds a copy of the first record and a new mark, and leaves the header's
  // count at 3.
  seeds["uncounted-record"] = foxTable.substr(0, foxTable.size() - 1) + foxTable.substr(headerLength, recordLength) + "\x1A" + foxMemo;
  seeds["memo-length-huge"] = [&] {
    std::string s = fox;
    // Past the mark (4), the memo file's header (512) and the first memo's type (4) lies its
    // length, stored high byte first: now 2147483647.
    s.replace(memoAt + 4 + 512 + 4, 4, "\x7F\xFF\xFF\xFF");
    return s;
  }();
  seeds["no-memo-file"] = foxTable;

  for (const auto &[name, bytes] : seeds) put(out, name, bytes);
  fs::remove_all(work);
  std::printf("%zu seeds in %s\n", seeds.size(), out.c_str());
}
