// Checks claim transfer files and growers' plant list files as an import would read them, for
// administrators: the file's kind, its client and claim, its record groups, and every problem.
// With --dump, prints every record of one file as CSV instead, so that an office can see what a file
// carries without importing it. Exits 0 when the file would be accepted, 1 when it is refused, 2 on
// wrong usage.
//   transfer_check [--kind xc4|xc3|xp4|xp3] FILE...
//   transfer_check --dump [--kind xc4|xc3|xp4|xp3] FILE
#include "core/transfer/transfer_file.h"
#include "csv.h"
#include "tables/code_page.h"
#include "tables/text.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

using namespace core::transfer;
namespace text = tables::text;

namespace {

std::optional<Kind> kindOf(std::string name) {
  // Works on the function's own copy of the name. The character goes in as unsigned char, because
  // tolower is undefined for negative values.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  for (Kind k : {Kind::xc4, Kind::xc3, Kind::xp4, Kind::xp3})
    if (name == tagOf(k)) return k;
  return std::nullopt;
}

std::optional<Kind> kindOfPath(const std::string &path) {
  auto dot = path.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  // If the last dot belongs to a folder name, the rest contains a slash and matches no kind, so
  // the result is empty, just as for a path without a dot.
  return kindOf(path.substr(dot + 1));
}

// Trims the field first and then converts it from Windows-1252 for the output.
std::string utf8(std::string_view s) { return tables::CodePage::windows1252().toUtf8(text::trim(s)); }

// Puts each part of a message that is separated by semicolons on a line of its own.
std::string lines(std::string message) {
  std::replace(message.begin(), message.end(), ';', '\n');
  return message;
}

int check(const std::string &path, Kind kind) {
  ReadResult read = readTransferFile(path, kind);
  std::cout << path << ": read as " << tagOf(kind) << "\n";
  if (!read.accepted) {
    std::cout << "  REFUSED: " << lines(utf8(read.message)) << "\n";
    return 1;
  }
  const StagingRow first = read.records.row(0);
  std::cout << "  client " << first.number("client_id").toString() << " \"" << utf8(first.text("c_name"))
            << "\", policy \"" << utf8(first.text("policy")) << "\"\n";
  std::cout << "  claim list_no " << first.number("list_no").toString();
  if (isClaimFile(kind)) {
    std::cout << ", inspection # " << first.number("claim_no").toString() << ", " << utf8(first.text("loc_county"))
              << " " << utf8(first.text("loc_state")) << ", zone " << utf8(first.text("zone")) << "\n";
    std::size_t items = 0, names = 0, misplaced = 0;
    bool inNames = false;
    for (std::size_t n = 0; n < read.records.size(); ++n) {
      const StagingRow r = read.records.row(n);
      bool name = r.number("line_no").isZero() && text::trim(r.text("pkg")).empty();
      if (name) ++names, inNames = true;
      else ++items, misplaced += inNames;
    }
    std::cout << "  " << items << " line item records, " << names << " plant name records\n";
    if (misplaced) std::cout << "  note: " << misplaced << " line item records follow the plant name records\n";
  } else {
    std::cout << ", " << read.records.size() << " plant sizes\n";
  }
  std::cout << "  accepted\n";
  return 0;
}

// Every record as the reader holds it, one CSV line each under a line of the layout's column names,
// in UTF-8: texts without their trailing blanks, numbers with their column's decimals, dates as
// YYYYMMDD, logicals T or F.
int dump(const std::string &path, Kind kind) {
  ReadResult read = readTransferFile(path, kind);
  if (!read.accepted) {
    std::cerr << path << ": REFUSED as " << tagOf(kind) << ": " << lines(utf8(read.message)) << "\n";
    return 1;
  }
  const Layout &layout = layoutOf(kind);
  const tables::CodePage &cp = tables::CodePage::windows1252();
  std::string row;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    if (i) row += ',';
    tools_csv::appendCsv(row, layout[i].name);
  }
  std::cout << row << "\n";
  for (std::size_t n = 0; n < read.records.size(); ++n) {
    const StagingRow r = read.records.row(n);
    row.clear();
    for (std::size_t i = 0; i < layout.size(); ++i) {
      if (i) row += ',';
      const Column &c = layout[i];
      switch (c.type) {
      case ColumnType::numeric: row += r.numberAt(i).toString(c.decimals); break;
      case ColumnType::logical: row += r.logicalAt(i) ? 'T' : 'F'; break;
      default: tools_csv::appendCsv(row, cp.toUtf8(text::trimRight(r.textAt(i))));
      }
    }
    std::cout << row << "\n";
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}

constexpr const char *kUsage = "usage: transfer_check [--kind xc4|xc3|xp4|xp3] FILE...\n"
                               "       transfer_check --dump [--kind xc4|xc3|xp4|xp3] FILE\n";

} // namespace

int main(int argc, char **argv) {
  std::optional<Kind> forced;
  std::vector<std::string> files;
  bool dumping = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--kind" && i + 1 < argc) {
      forced = kindOf(argv[++i]);
      if (!forced) {
        std::cerr << "unknown kind " << argv[i] << " (xc4, xc3, xp4, xp3)\n";
        return 2;
      }
    } else if (a == "--dump") {
      dumping = true;
    } else if (a == "-h" || a == "--help") {
      std::cout << kUsage;
      return 0;
    } else {
      files.push_back(a);
    }
  }
  if (files.empty() || (dumping && files.size() != 1)) {
    std::cerr << kUsage;
    return 2;
  }
  int status = 0;
  for (const std::string &f : files) {
    std::optional<Kind> kind = forced ? forced : kindOfPath(f);
    if (!kind) {
      std::cerr << f << ": the extension does not say the kind; give --kind\n";
      status = std::max(status, 2);
      continue;
    }
    status = std::max(status, dumping ? dump(f, *kind) : check(f, *kind));
  }
  return status;
}
