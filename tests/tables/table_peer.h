#pragma once

#include "tables/code_page.h"
#include "tables/table.h"

#include <map>
#include <string>
#include <vector>

// The C++ side of tests/tables/table_peer.py: runs it with Debian's python3 and compares what the
// Python packages see with what the engine sees, value by value.
namespace table_peer {

// "live:3\tNAME" -> "'Acer" (the script's canonical value text).
using Values = std::map<std::string, std::string>;

struct PeerOutput {
  int status = -1;
  std::string out;
};
PeerOutput run(const std::vector<std::string> &args);

// Parses the script's value lines; a "count L D" line, when present, fills live and deleted.
Values parse(const std::string &out, int *live = nullptr, int *deleted = nullptr);

// Every value of every record of `table`, as the script would print it.
Values engineValues(const tables::Table &table, const tables::CodePage &cp);
std::string canonical(const tables::RecordView &v, int field, const tables::CodePage &cp);

// Equal as the script means them: numbers by value, doubles bit for bit, the rest as text.
bool same(const std::string &a, const std::string &b);

// Text as the script escapes it: backslash, CR, LF and tab.
std::string escaped(const std::string &utf8);

// A value text: its kind's one-character tag, then the value.
std::string tagged(char tag, std::string_view body);

// Lists each difference between two sets of values; empty when they agree.
std::string differences(const Values &expected, const Values &actual);

} // namespace table_peer
