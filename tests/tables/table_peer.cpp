/*
 * Runs a Python script over table files and reduces both its output and the engine's own reading
 * to the same kind of map, from record and field to a tagged text, so that the two can be
 * compared. run starts the script and parse turns its lines into Values; engineValues builds the
 * matching Values by passing fields through canonical. The first character of a value shows its
 * kind, and same, called by differences, chooses the comparison by it.
 */
#include "table_peer.h"

#include "tables/text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <sys/wait.h>

using namespace tables;

namespace table_peer {

namespace {

// Single-quotes an argument for the shell. A quote inside closes the string, adds an escaped quote
// and reopens it: it's becomes 'it'\''s'.
std::string quoted(const std::string &arg) {
  std::string q = "'";
  for (char c : arg) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

bool isMemo(const Table &t, const Field &f) {
  if (f.type == 'M' || f.type == 'G' || f.type == 'P') return true;
  // A B field is a double in Visual FoxPro; in the other formats, when 10 wide, it holds a memo
  // pointer.
  return f.type == 'B' && f.length == 10 && t.format() != Format::VisualFoxPro && t.format() != Format::VisualFoxProAutoInc;
}

} // namespace

PeerOutput run(const std::vector<std::string> &args) {
  std::string cmd = "/usr/bin/python3 " + quoted(APPRAISAL_SOURCE_DIR "/tests/tables/table_peer.py");
  for (const std::string &a : args) cmd.append(" ").append(quoted(a));
  PeerOutput r;
  FILE *p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = ::pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

Values parse(const std::string &out, int *live, int *deleted) {
  Values v;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("count ", 0) == 0) {
      int l = 0, d = 0;
      std::sscanf(line.c_str(), "count %d %d", &l, &d);
      if (live) *live = l;
      if (deleted) *deleted = d;
      continue;
    }
    // Splits at the second tab: live:3, NAME and 'Acer give a key of the first two and a value of
    // the last. For a line with no tab the search starts again from 0, since npos + 1 wraps round,
    // and the line is skipped like one with a single tab.
    auto second = line.find('\t', line.find('\t') + 1);
    if (second == std::string::npos) continue;
    v[line.substr(0, second)] = line.substr(second + 1);
  }
  return v;
}

std::string tagged(char tag, std::string_view body) {
  std::string r(1, tag);
  r += body;
  return r;
}

std::string escaped(const std::string &s) {
  std::string r;
  for (char c : s) {
    switch (c) {
    // Doubling the backslash keeps a backslash followed by n in the text apart from an escaped
    // line feed.
    case '\\': r += "\\\\"; break;
    case '\n': r += "\\n"; break;
    case '\r': r += "\\r"; break;
    case '\t': r += "\\t"; break;
    default: r += c;
    }
  }
  return r;
}

std::string canonical(const RecordView &v, int i, const CodePage &cp) {
  const Field &f = v.table().fields()[std::size_t(i)];
  std::string_view raw = v.raw(i);
  char buf[64];
  if (isMemo(v.table(), f)) {
    std::string memo = v.memo(i);
    if (f.type != 'M') {
      std::string hex(1, 'x');
      for (unsigned char c : memo) std::snprintf(buf, sizeof buf, "%02x", c), hex += buf;
      return hex;
    }
    return tagged('\'', escaped(cp.toUtf8(memo)));
  }
  switch (f.type) {
  case 'N':
  case 'F':
    // Keeps a blank number distinct from a stored zero.
    if (text::trim(raw).empty()) return "None";
    return tagged('=', v.num(i).toString());
  case 'I':
  case 'Y': return tagged('=', v.num(i).toString());
  // %a prints the double in hexadecimal without rounding, so same can recover its exact bits.
  case 'B': std::snprintf(buf, sizeof buf, "%a", v.real(i)); return std::string("~") + buf;
  case 'D': {
    Date d = v.date(i);
    if (d.blank()) return "None";
    std::snprintf(buf, sizeof buf, "D%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
  }
  case 'T': {
    DateTime t = v.dateTime(i);
    if (t.date.blank()) return "None";
    // 45296789 ms is 45296 s: 45296 / 3600 = 12, 754 % 60 = 34 and 45296 % 60 = 56, printed as
    // 12:34:56.789.
    int ms = t.milliseconds, s = ms / 1000;
    std::snprintf(buf, sizeof buf, "T%04d-%02d-%02d %02d:%02d:%02d.%03d", t.date.year, t.date.month, t.date.day, s / 3600,
                  s / 60 % 60, s % 60, ms % 1000);
    return buf;
  }
  case 'L': {
    char c = raw[0];
    if (std::string_view("TtYy").find(c) != std::string_view::npos) return "T";
    if (std::string_view("FfNn").find(c) != std::string_view::npos) return "F";
    return "None";
  }
  default: return tagged('\'', escaped(cp.toUtf8(text::trimRight(raw))));
  }
}

Values engineValues(const Table &t, const CodePage &cp) {
  Values v;
  int live = 0, deleted = 0;
  for (std::uint32_t r = 1; r <= t.physicalCount(); ++r) {
    RecordView rec = t.view(r);
    // Live and deleted records are numbered apart: live, deleted, live gives live:1, deleted:1,
    // live:2.
    std::string key = rec.deleted() ? "deleted:" + std::to_string(++deleted) : "live:" + std::to_string(++live);
    for (std::size_t i = 0; i < t.fields().size(); ++i) {
      if (t.fields()[i].type == '0') continue;
      v[key + "\t" + t.fields()[i].name] = canonical(rec, int(i), cp);
    }
  }
  return v;
}

bool same(const std::string &a, const std::string &b) {
  if (a.size() > 1 && b.size() > 1 && a[0] == '=' && b[0] == '=') {
    // =12.50 and =12.5 are equal; a number text that does not parse makes the two differ.
    auto x = Decimal::parse(a.substr(1)), y = Decimal::parse(b.substr(1));
    return x && y && *x == *y;
  }
  if (a.size() > 1 && b.size() > 1 && a[0] == '~' && b[0] == '~') {
    double x = std::strtod(a.c_str() + 1, nullptr), y = std::strtod(b.c_str() + 1, nullptr);
    // Compares bits, so 0.0 and -0.0 differ although == calls them equal.
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  return a == b;
}

std::string differences(const Values &expected, const Values &actual) {
  std::string d;
  for (const auto &[key, value] : expected) {
    auto it = actual.find(key);
    if (it == actual.end()) d += key + ": missing, expected " + value + "\n";
    else if (!same(value, it->second)) d += key + ": expected " + value + ", got " + it->second + "\n";
  }
  for (const auto &[key, value] : actual)
    if (!expected.count(key)) d += key + ": unexpected " + value + "\n";
  return d;
}

} // namespace table_peer
