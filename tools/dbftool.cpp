// dbftool: looks into dBase III, FoxPro and Visual FoxPro tables for administrators and tests, and
// checks backups of the client data. It opens every table read-only and never changes one.

#include "core/maintenance/backup.h"
#include "csv.h"
#include "tables/code_page.h"
#include "tables/table.h"
#include "tables/table_check.h"
#include "tables/text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tables;

namespace {

// Scripts read these as the exit status. kDamaged also covers a table that cannot be opened and
// output that cannot be written. A command over several files keeps going after a bad one and
// still ends with kDamaged.
constexpr int kOk = 0, kDamaged = 1, kUsage = 2;

const char kUsageText[] =
    "Usage: dbftool COMMAND [OPTIONS] FILE...\n"
    "Looks into dBase III, FoxPro and Visual FoxPro tables (.dbf) without changing them.\n"
    "\n"
    "Commands:\n"
    "  info FILE             the table's format, code page, record counts, lengths and fields\n"
    "  dump FILE [OPTIONS]   the records as CSV (UTF-8) on standard output, a header line first\n"
    "      --deleted=skip    leave deleted records out (the default)\n"
    "      --deleted=mark    keep them, with a first column _DELETED holding * for them\n"
    "      --fields=A,B,...  only these fields, in this order\n"
    "      --code-page=N     read the text as code page N whatever the table says\n"
    "                        (1252, 1250, 1251, 437, 850, 852, 866)\n"
    "  check FILE... [OPTIONS]\n"
    "                        checks each table and its memo file: header against file size,\n"
    "                        field list and terminator, record length, end-of-file mark, and\n"
    "                        every number, date, logical value and memo pointer of every record\n"
    "      --tag=NAME=EXPR   also builds an index tag on EXPR and checks its order; EXPR joins\n"
    "                        FIELD, UPPER(FIELD), LEFT(FIELD,n) and STR(FIELD,n) with +\n"
    "  verify-backup DIR...  checks each backup folder of the client data as a whole: its list of\n"
    "                        files and their sizes, the five tables, and every table copy as check\n"
    "                        does, with the record counts the backup was taken with\n"
    "  help                  this text\n"
    "\n"
    "An option's value may also follow it as the next argument (--fields A,B).\n"
    "Exit status: 0 when all is well, 1 when a table is damaged or cannot be read,\n"
    "2 for a mistake in the command line.\n";

// Thrown by the argument parser, the commands and TagParser alike. main() catches it, prints the
// text followed by the usage, and exits with kUsage.
struct UsageError {
  std::string text;
};

// Options and file names, with "--name=value" and "--name value" both accepted.
struct Arguments {
  std::vector<std::string> files;
  std::vector<std::pair<std::string, std::string>> options;

  // `from` is the first argument after the command word, and `known` holds option names without
  // their dashes. In "--fields=A,B" the '=' is at 8, so the name is the 6 characters from position
  // 2, "fields".
  Arguments(int argc, char **argv, int from, const std::vector<std::string> &known) {
    for (int i = from; i < argc; ++i) {
      std::string a = argv[i];
      // A bare "--" and words with a single dash count as file names.
      if (a.rfind("--", 0) != 0 || a == "--") {
        files.push_back(a);
        continue;
      }
      auto eq = a.find('=');
      std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      if (std::find(known.begin(), known.end(), name) == known.end()) throw UsageError{"unknown option " + a};
      // Only the first '=' separates name and value, so "--tag=BYNAME=UPPER(NAME)" keeps
      // "BYNAME=UPPER(NAME)" as its value for parseTag() to split again.
      if (eq != std::string::npos) {
        options.emplace_back(name, a.substr(eq + 1));
      } else if (i + 1 < argc) {
        // The next argument is taken as the value whatever it looks like, and the ++i keeps the
        // loop from reading it a second time as a file name.
        options.emplace_back(name, argv[++i]);
      } else {
        throw UsageError{"the option " + a + " needs a value"};
      }
    }
  }
  // When an option is repeated the last one wins. No value means the option was not given;
  // "--fields=" gives an empty string instead, which dump() refuses.
  std::optional<std::string> last(const std::string &name) const {
    std::optional<std::string> v;
    for (const auto &[n, value] : options)
      if (n == name) v = value;
    return v;
  }
  // Keeps command line order, for options such as --tag where every occurrence counts.
  std::vector<std::string> all(const std::string &name) const {
    std::vector<std::string> v;
    for (const auto &[n, value] : options)
      if (n == name) v.push_back(value);
    return v;
  }
};

std::string hexByte(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", v & 0xFF);
  return buf;
}

std::string formatName(Format f) {
  switch (f) {
  case Format::DBase3: return "dBase III";
  case Format::DBase3Memo: return "dBase III with memo file (.dbt)";
  case Format::FoxPro2: return "FoxPro 2.x with memo file (.fpt)";
  case Format::VisualFoxPro: return "Visual FoxPro";
  case Format::VisualFoxProAutoInc: return "Visual FoxPro with autoincrement fields";
  }
  // Reached only by a value that is none of the cases above.
  return "?";
}

// A blank date becomes an empty string, so that it shows as an empty CSV cell and not as a row of
// zeros.
std::string isoDate(const Date &d) {
  if (d.blank()) return {};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

// The tests run from the most to the least that can be said: no code page named, one that can be
// converted, one whose number is known but has no conversion, and a byte that means nothing here
// (number 0).
std::string codePageText(std::uint8_t byte) {
  if (byte == 0) return "none named (header byte 0x00), read as Windows-1252";
  const CodePage *cp = CodePage::forTable(byte);
  if (cp) return cp->name() + " (header byte " + hexByte(byte) + ")";
  int n = CodePage::numberOfHeaderByte(byte);
  if (n) return "code page " + std::to_string(n) + " (header byte " + hexByte(byte) + "), which dbftool does not convert";
  return "unknown (header byte " + hexByte(byte) + ")";
}

// Type B has two meanings. In Visual FoxPro it is a binary double stored in the record; in the
// older formats a B field of length 10 is a pointer into the memo file. valueText() depends on
// this answer to choose how it reads the field.
bool isMemoField(const Table &t, const Field &f) {
  if (f.type == 'M' || f.type == 'G' || f.type == 'P') return true;
  bool vfp = t.format() == Format::VisualFoxPro || t.format() == Format::VisualFoxProAutoInc;
  return f.type == 'B' && !vfp && f.length == 10;
}

// Gives "none" when no field needs a memo file, the path of the file when it is there, or
// "missing" when a field needs one and none is found.
std::string memoFileOf(const Table &t) {
  bool any = false;
  for (const Field &f : t.fields()) any = any || isMemoField(t, f);
  if (!any) return "none";
  std::string stem = t.path();
  // A dot counts as the start of the extension only after the last slash; "/data.d/CLIENTS" keeps
  // its whole name.
  auto dot = stem.find_last_of('.'), slash = stem.find_last_of('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.resize(dot);
  const bool dbt = t.format() == Format::DBase3Memo;
  // File names may be case-sensitive, so the extension is tried in lower and in upper case. F_OK
  // asks only whether the file exists, not whether it can be read.
  for (const char *ext : {dbt ? ".dbt" : ".fpt", dbt ? ".DBT" : ".FPT"})
    if (::access((stem + ext).c_str(), F_OK) == 0) return stem + ext;
  return "missing";
}

void printWarnings(const Table &t) {
  for (const std::string &w : t.warnings()) std::cerr << "dbftool: " << w << "\n";
}

int info(const Arguments &args) {
  if (args.files.size() != 1) throw UsageError{"info takes one table"};
  auto t = Table::open(args.files[0], OpenMode::ReadOnly);
  printWarnings(*t);
  // The physical count includes records marked deleted: 10 physical records and a count of 8 print
  // as "10 (2 deleted)".
  std::uint32_t deleted = t->physicalCount() - t->count();
  Date u = t->lastUpdate();
  // Not done through isoDate(), which would leave a blank date empty; here its numbers are printed
  // as they are.
  char updated[32];
  std::snprintf(updated, sizeof updated, "%04d-%02d-%02d", u.year, u.month, u.day);
  std::cout << "File:           " << t->path() << "\n"
            << "Format:         " << formatName(t->format()) << " (" << hexByte(unsigned(t->format())) << ")\n"
            << "Code page:      " << codePageText(t->codePage()) << "\n"
            << "Records:        " << t->physicalCount() << " (" << deleted << " deleted)\n"
            << "Header length:  " << t->headerLength() << "\n"
            << "Record length:  " << t->recordLength() << "\n"
            << "Last update:    " << updated << "\n"
            << "Memo file:      " << memoFileOf(*t) << "\n"
            << "Fields:         " << t->fields().size() << "\n";
  char line[96];
  std::snprintf(line, sizeof line, "  %-11s %-4s %6s %8s\n", "Name", "Type", "Length", "Decimals");
  std::cout << line;
  const CodePage *cp = CodePage::forTable(t->codePage());
  for (const Field &f : t->fields()) {
    // Without a conversion for the table's code page the name is printed in its stored bytes, so
    // info still works on tables that dump refuses.
    std::string name = cp ? cp->toUtf8(f.name) : f.name;
    std::snprintf(line, sizeof line, "  %-11s %-4c %6d %8d\n", name.c_str(), f.type, f.length, f.decimals);
    std::cout << line;
  }
  return kOk;
}

// ---------------------------------------------------------------------------------------------
// dump

using tools_csv::appendCsv;

// Milliseconds since midnight; the fraction is written only when there is one. 45296007 gives s =
// 45296 and prints 12:34:56.007, while 45296000 prints 12:34:56.
std::string timeOfDay(int ms) {
  char buf[32];
  int s = ms / 1000;
  if (ms % 1000)
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", s / 3600, s / 60 % 60, s % 60, ms % 1000);
  else
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

// A field's value as CSV text: numbers as written, dates as YYYY-MM-DD, logical values T, F or empty
// when unknown, text and memos in UTF-8 without trailing blanks.
std::string valueText(const RecordView &v, int i, const CodePage &cp) {
  const Field &f = v.table().fields()[std::size_t(i)];
  // Must come before the switch, or a memo pointer of type B would be read as a double. Only type
  // M is text; for other memo types the size stands in for the content.
  if (isMemoField(v.table(), f)) {
    std::string memo = v.memo(i);
    if (f.type == 'M') return cp.toUtf8(memo);
    return memo.empty() ? std::string() : "[binary, " + std::to_string(memo.size()) + " bytes]";
  }
  switch (f.type) {
  case 'N':
  case 'F':
    if (text::trim(v.raw(i)).empty()) return {};
    return v.num(i).toString();
  case 'I':
  case 'Y': return v.num(i).toString();
  case 'B': {
    char buf[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double
    // (0.1 stays "0.1") and ignores the locale. It adds no terminating zero, hence the string
    // built up to r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, v.real(i));
    return std::string(buf, r.ptr);
  }
  case 'D': return isoDate(v.date(i));
  case 'T': {
    // With a blank date the time is dropped too.
    DateTime dt = v.dateTime(i);
    return dt.date.blank() ? std::string() : isoDate(dt.date) + " " + timeOfDay(dt.milliseconds);
  }
  case 'L': {
    // logical() alone cannot tell false from unknown. The stored character does: F, f, N or n is
    // false, and anything else that is not true, such as '?' or a blank, gives an empty cell.
    char c = v.raw(i)[0];
    if (v.logical(i)) return "T";
    return c == 'F' || c == 'f' || c == 'N' || c == 'n' ? "F" : "";
  }
  // Only trailing blanks are padding; leading ones belong to the value and stay.
  default: return cp.toUtf8(text::trimRight(v.raw(i)));
  }
}

// Parts are trimmed and empty ones dropped: "A, ,B," gives A and B, and an empty string gives an
// empty list. The loop allows at == size so that a final comma ends in one more, empty, part.
std::vector<std::string> splitList(const std::string &s) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at <= s.size()) {
    auto comma = s.find(',', at);
    std::string part(text::trim(s.substr(at, comma == std::string::npos ? std::string::npos : comma - at)));
    if (!part.empty()) out.push_back(part);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return out;
}

// Everything that can be refused (options, code page, field names) is settled before the header
// line goes out, so a command line mistake leaves standard output empty.
int dump(const Arguments &args) {
  if (args.files.size() != 1) throw UsageError{"dump takes one table"};
  std::string deleted = args.last("deleted").value_or("skip");
  if (deleted != "skip" && deleted != "mark") throw UsageError{"--deleted is skip or mark, not " + deleted};
  const CodePage *cp = nullptr;
  if (auto n = args.last("code-page")) {
    int number = std::atoi(n->c_str());
    cp = CodePage::byNumber(number);
    if (!cp) throw UsageError{"code page " + *n + " is not one dbftool converts"};
  }

  auto t = Table::open(args.files[0], OpenMode::ReadOnly);
  printWarnings(*t);
  // A code page named on the command line goes before the one in the table's header. The dump
  // stops only when neither gives a conversion.
  if (!cp) cp = CodePage::forTable(t->codePage());
  if (!cp) {
    int number = CodePage::numberOfHeaderByte(t->codePage());
    std::cerr << "dbftool: " << args.files[0] << ": the table's code page (header byte " << hexByte(t->codePage())
              << (number ? ", code page " + std::to_string(number) : std::string())
              << ") is not one dbftool converts; name one with --code-page\n";
    return kDamaged;
  }
  std::vector<int> columns;
  if (auto list = args.last("fields")) {
    for (const std::string &name : splitList(*list)) {
      // Columns follow the order of the list, and a name given twice makes two columns.
      int i = t->findField(name);
      if (i < 0) throw UsageError{args.files[0] + " has no field " + name};
      columns.push_back(i);
    }
    if (columns.empty()) throw UsageError{"--fields names no field"};
  } else {
    for (std::size_t i = 0; i < t->fields().size(); ++i)
      if (t->fields()[i].type != '0') columns.push_back(int(i)); // Visual FoxPro's hidden null flags
  }

  const bool mark = deleted == "mark";
  std::string row;
  if (mark) row += "_DELETED,";
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (c) row += ',';
    appendCsv(row, cp->toUtf8(t->fields()[std::size_t(columns[c])].name));
  }
  row += '\n';
  std::fwrite(row.data(), 1, row.size(), stdout);

  int status = kOk;
  // Record numbers start at 1 and run through the physical count, because deleted records keep
  // their place among the others.
  for (std::uint32_t recno = 1; recno <= t->physicalCount(); ++recno) {
    RecordView v = t->view(recno);
    if (v.deleted() && !mark) continue;
    row.clear();
    // The mark column is filled for live records too, with an empty cell, so that the rows keep
    // the same number of columns as the header.
    if (mark) row += v.deleted() ? "*," : ",";
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (c) row += ',';
      std::string value;
      // The try surrounds a single value, so a damaged one costs neither the rest of its row nor
      // the records after it. The status remembers it for the exit code.
      try {
        value = valueText(v, columns[c], *cp);
      } catch (const TableError &e) {
        // The stored text goes out as it is, so a damaged value is seen and not lost.
        std::cerr << "dbftool: " << args.files[0] << ": " << e.what() << "\n";
        value = cp->toUtf8(text::trim(v.raw(columns[c])));
        status = kDamaged;
      }
      appendCsv(row, value);
    }
    row += '\n';
    std::fwrite(row.data(), 1, row.size(), stdout);
  }
  // The last rows may still sit in stdio's buffer. Flushing here lets a full disk or closed output
  // turn into exit status 1; the flush at program exit would fail silently.
  if (std::fflush(stdout) != 0) {
    std::cerr << "dbftool: cannot write the output: " << std::strerror(errno) << "\n";
    return kDamaged;
  }
  return status;
}

// ---------------------------------------------------------------------------------------------
// check

// One piece of a tag expression: FIELD, UPPER(...), LEFT(..., n) or STR(FIELD, n).
class TagParser {
public:
  explicit TagParser(std::string expr) : s_(std::move(expr)) {}

  // Reads parts joined by '+' and insists that the whole text is used up. "UPPER(NAME)+STR(NO,5)"
  // gives two parts: NAME in upper case and NO as a number of width 5. After a '+' another part
  // must follow, so a trailing one fails. at_ only moves forward, so an object parses once.
  std::vector<KeyPart> parse() {
    std::vector<KeyPart> parts;
    do parts.push_back(part());
    while (take('+'));
    blanks();
    if (at_ != s_.size()) fail("unexpected \"" + s_.substr(at_) + "\"");
    return parts;
  }

private:
  // The "(" decides between function and field, so a field may itself be called LEFT. Function
  // names match in any case. UPPER and LEFT call part() again and change the KeyPart it returns:
  // UPPER(LEFT(NAME,3)) and LEFT(UPPER(NAME),3) end up as the same part.
  KeyPart part() {
    std::string word = name();
    std::string upper = text::upper(word);
    if (!take('(')) return KeyPart::text(word);
    KeyPart p;
    if (upper == "STR") {
      // The field is read in a statement of its own because C++ does not fix the order in which
      // arguments are evaluated; name() and width() in one call could read the text the wrong way
      // round.
      std::string field = name();
      p = KeyPart::number(field, width());
    } else if (upper == "UPPER") {
      p = part();
      if (p.kind == KeyPart::Number) fail("UPPER() of a number");
      p.kind = KeyPart::Upper;
    } else if (upper == "LEFT") {
      p = part();
      if (p.kind == KeyPart::Number) fail("LEFT() of a number");
      p.width = width();
    } else {
      fail("unknown function " + word + "()");
    }
    if (!take(')')) fail("a \")\" is missing");
    return p;
  }
  // Reads the comma and the number after it; zero is refused. Digits stop once n reaches 1000,
  // which keeps n below 10000 and away from overflow: "12345" stops at 1234, and the missing ")"
  // is then reported.
  int width() {
    if (!take(',')) fail("a width is missing");
    blanks();
    int n = 0;
    std::size_t start = at_;
    while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_])) && n < 1000) n = n * 10 + (s_[at_++] - '0');
    if (at_ == start || n == 0) fail("a width is missing");
    return n;
  }
  // Checks only the spelling, not that a table has such a field. The cast is needed because
  // isalnum() is undefined for negative char values.
  std::string name() {
    blanks();
    std::size_t start = at_;
    while (at_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[at_])) || s_[at_] == '_')) ++at_;
    if (at_ == start) fail("a field name is missing");
    return s_.substr(start, at_ - start);
  }
  // Skips blanks, then moves on only when c is next, so callers can use it to test for an optional
  // character.
  bool take(char c) {
    blanks();
    if (at_ < s_.size() && s_[at_] == c) return ++at_, true;
    return false;
  }
  void blanks() {
    while (at_ < s_.size() && s_[at_] == ' ') ++at_;
  }
  // Being [[noreturn]], it lets part() and width() carry on without a return value after a failed
  // test.
  [[noreturn]] void fail(const std::string &why) const { throw UsageError{"tag expression \"" + s_ + "\": " + why}; }

  std::string s_;
  std::size_t at_ = 0;
};

// The name ends at the first '=' and may not be empty; the rest goes to TagParser.
TagDef parseTag(const std::string &option) {
  auto eq = option.find('=');
  if (eq == std::string::npos || eq == 0) throw UsageError{"--tag wants NAME=EXPR, not " + option};
  return TagDef{option.substr(0, eq), TagParser(option.substr(eq + 1)).parse()};
}

int check(const Arguments &args) {
  if (args.files.empty()) throw UsageError{"check takes at least one table"};
  std::vector<TagDef> tags;
  // Tags are parsed before the first table is looked at, so a mistake in an expression ends the
  // command with no report half written. The same tags are then built for every file given.
  for (const std::string &option : args.all("tag")) tags.push_back(parseTag(option));
  int status = kOk;
  for (const std::string &file : args.files) {
    CheckReport r = checkTable(file, tags);
    for (const std::string &n : r.notes) std::cout << file << ": note: " << n << "\n";
    for (const std::string &p : r.problems) std::cout << file << ": " << p << "\n";
    if (r.ok()) {
      std::cout << file << ": ok (" << r.records << " records)\n";
      continue;
    }
    status = kDamaged;
    // The problems printed above are then all there is to tell; a count would suggest that the
    // records had been looked at.
    if (!r.opened) {
      std::cout << file << ": not checked\n";
      continue;
    }
    // The report may list only part of what was found: 20 problems listed and 5 unreported print
    // "... and 5 more problems" and "damaged (25 problems)".
    std::size_t total = r.problems.size() + r.unreported;
    if (r.unreported) std::cout << file << ": ... and " << r.unreported << " more problems\n";
    std::cout << file << ": damaged (" << total << (total == 1 ? " problem" : " problems") << ")\n";
  }
  return status;
}

int verifyBackups(const Arguments &args) {
  if (args.files.empty()) throw UsageError{"verify-backup takes at least one backup folder"};
  int status = kOk;
  for (const std::string &folder : args.files) {
    const std::vector<std::string> problems = core::maintenance::verifyBackup(folder);
    for (const std::string &p : problems) std::cout << folder << ": " << p << "\n";
    if (!problems.empty()) {
      std::cout << folder << ": damaged (" << problems.size() << (problems.size() == 1 ? " problem" : " problems") << ")\n";
      status = kDamaged;
      continue;
    }
    // Read only once verification has found no problem, for the date, source and counts in the ok
    // line.
    const core::maintenance::BackupEntry e = core::maintenance::readBackup(folder);
    std::cout << folder << ": ok (taken " << e.taken << " of " << e.from << "; " << e.clients << " clients, "
              << e.claims << " claims, " << e.lines << " line items)\n";
  }
  return status;
}

} // namespace

int main(int argc, char **argv) {
  // Has to come before any output. From here on std::cout and stdio's stdout buffer separately, so
  // one command should write its output through just one of them: dump uses stdio, the others
  // std::cout.
  std::ios::sync_with_stdio(false);
  if (argc < 2) {
    std::cerr << kUsageText;
    return kUsage;
  }
  std::string command = argv[1];
  try {
    if (command == "help" || command == "--help" || command == "-h") {
      std::cout << kUsageText;
      return kOk;
    }
    // The list names the options a command accepts. Arguments is built inside the try, so an
    // unknown option ends in the usage text below.
    if (command == "info") return info(Arguments(argc, argv, 2, {}));
    if (command == "dump") return dump(Arguments(argc, argv, 2, {"deleted", "fields", "code-page"}));
    if (command == "check") return check(Arguments(argc, argv, 2, {"tag"}));
    if (command == "verify-backup") return verifyBackups(Arguments(argc, argv, 2, {}));
    throw UsageError{"unknown command " + command};
  } catch (const UsageError &e) {
    std::cerr << "dbftool: " << e.text << "\n\n" << kUsageText;
    return kUsage;
  } catch (const TableError &e) {
    // The command line was right and the table was not, so the usage text is left out. Rows that
    // dump has already written stay written.
    std::cerr << "dbftool: " << e.what() << "\n";
    return kDamaged;
  }
}
