// Builds the bundled sample catalog from its text sources.
//
//   build_catalog SOURCE_FOLDER OUTPUT_FOLDER
//
// Each table has one UTF-8 CSV source, <table>.csv, whose header row names the table's fields in
// stored order. Every value is checked against its field (width in Windows-1252 bytes, number
// format, logical T/F), and the references between the tables are checked too (serials, crop type
// codes, offices, storage keys, zones), so that a typing slip in a source stops the build instead
// of shipping. Nothing is written unless every source is sound; then each table is written through
// the table engine.

#include "catalog_layout.h"

#include "core/catalog/name_composition.h"
#include "tables/code_page.h"
#include "tables/decimal.h"
#include "tables/table.h"
#include "tables/text.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tables::Decimal;
using tools::catalog::TableLayout;
namespace text = tables::text;

// Marks a fault in the text sources. main catches it as a std::exception, prints the message and
// ends with status 1.
struct SourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Row {
  // Counted by readCsv with blank lines included, so an error message points at the line an editor
  // shows.
  int line;
  // In the order of the layout's fields and equal to them in number, which readSource makes sure
  // of; get() and writeTable index by position and rely on it.
  std::vector<std::string> values; // Windows-1252, as they will be stored
};

struct Source {
  // Points into the static list returned by layouts(), which lives as long as the program, so a
  // Source can be moved about freely.
  const TableLayout *layout;
  std::string path;
  std::vector<Row> rows;

  // A field name the layout does not have ends in the logic_error of TableLayout::field, not in a
  // wrong column.
  const std::string &get(const Row &row, std::string_view field) const {
    return row.values[std::size_t(layout->field(field))];
  }
  // Being noreturn, it lets callers carry on after a check without an else or a dummy return
  // value.
  [[noreturn]] void fail(const Row &row, const std::string &why) const {
    throw SourceError(path + ":" + std::to_string(row.line) + ": " + why);
  }
};

// One CSV record per line; fields may be quoted ("a, b"), with "" for a quote inside.
std::vector<std::pair<int, std::vector<std::string>>> readCsv(const std::string &path) {
  // Binary mode hands over line ends as they are; the loop below drops each carriage return
  // outside quotes itself.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SourceError(path + ": cannot be read");
  std::stringstream all;
  all << in.rdbuf();
  std::string s = all.str();
  // A UTF-8 byte order mark would otherwise become part of the first header name, and the header
  // would not match.
  if (s.rfind("\xEF\xBB\xBF", 0) == 0) s.erase(0, 3);

  std::vector<std::pair<int, std::vector<std::string>>> records;
  std::size_t i = 0;
  int line = 0;
  while (i < s.size()) {
    ++line;
    // Starts with one empty field so that back() is valid at once. "a,,b" gives three values, and
    // a comma at the end of a line gives a last empty one.
    std::vector<std::string> fields(1);
    // quoted is true between the quotes. wasQuoted stays true until the next comma, to refuse text
    // after the closing quote and to tell a lone "" from a blank line.
    bool quoted = false, wasQuoted = false;
    for (; i < s.size(); ++i) {
      char c = s[i];
      if (quoted) {
        // A doubled quote is looked for before a closing one, and the extra ++i skips its second
        // half: "5"" pot" is read as 5" pot.
        if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') fields.back() += '"', ++i;
        else if (c == '"') quoted = false;
        else if (c == '\n' || c == '\r') throw SourceError(path + ":" + std::to_string(line) + ": a quoted value runs past the end of the line");
        else fields.back() += c;
      } else if (c == '"' && fields.back().empty() && !wasQuoted) {
        // A quote opens a quoted value only as the first character of a field. Further on in an
        // unquoted value it is kept as an ordinary character.
        quoted = wasQuoted = true;
      } else if (c == ',') {
        fields.emplace_back();
        wasQuoted = false;
      } else if (c == '\n') {
        // The break skips the loop's own increment, so the line feed is stepped over here;
        // otherwise the next record would start on it.
        ++i;
        break;
      } else if (c != '\r') {
        if (wasQuoted) throw SourceError(path + ":" + std::to_string(line) + ": text after a closing quote");
        fields.back() += c;
      }
    }
    // Reached when the input ends inside quotes; a line end inside quotes was already refused
    // above.
    if (quoted) throw SourceError(path + ":" + std::to_string(line) + ": unterminated quote");
    // The line number has been counted already, so skipping a blank line does not shift the
    // numbers of later messages.
    if (fields.size() == 1 && fields[0].empty() && !wasQuoted) continue; // blank line
    records.emplace_back(line, std::move(fields));
  }
  return records;
}

// At least four hexadecimal digits, so the letter e with acute is shown as U+00E9.
std::string hex(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", unsigned(c));
  return buf;
}

// The value as stored, or an error naming what is wrong with it.
std::string checkedValue(const Source &src, const Row &row, const tables::FieldDef &f, const std::string &utf8) {
  // Converted first, because widths are counted in stored bytes: an accented e takes two bytes in
  // UTF-8 but one in Windows-1252.
  std::string v;
  try {
    v = tables::CodePage::windows1252().fromUtf8(utf8);
  } catch (const tables::CodePageError &e) {
    if (e.character() == 0) src.fail(row, f.name + ": the text is not valid UTF-8");
    src.fail(row, f.name + ": the character " + hex(e.character()) + " cannot be stored in Windows-1252");
  }
  switch (f.type) {
  case 'C':
    if (v.size() > std::size_t(f.length))
      src.fail(row, f.name + ": \"" + utf8 + "\" is longer than the field's " + std::to_string(f.length) + " characters");
    // The bytes are taken as unsigned, since accented letters are above 0x7F and would be
    // negative, and so below 0x20, where char is signed.
    for (unsigned char c : v)
      if (c < 0x20) src.fail(row, f.name + ": control characters cannot be stored");
    break;
  case 'N': {
    // An empty number is refused like any other text that does not parse. Later code dereferences
    // Decimal::parse without a test and depends on this.
    auto d = text::trim(v).empty() ? std::nullopt : Decimal::parse(v);
    if (!d) src.fail(row, f.name + ": \"" + utf8 + "\" is not a number");
    if (d->scale() > f.decimals)
      src.fail(row, f.name + ": " + utf8 + " has more than " + std::to_string(f.decimals) + " decimals");
    // The width includes the point and the full decimals: in a field of 8 with 2 decimals, 123456
    // becomes 123456.00, which is 9 characters and refused.
    if (d->toString(f.decimals).size() > std::size_t(f.length))
      src.fail(row, f.name + ": " + utf8 + " does not fit " + std::to_string(f.length) + " characters");
    break;
  }
  case 'L':
    if (v != "T" && v != "F") src.fail(row, f.name + ": a logical is T or F, not \"" + utf8 + "\"");
    break;
  // A logic_error and not a SourceError, because an unknown type is a mistake in the layout and
  // not in a text source.
  default:
    throw std::logic_error("field type " + std::string(1, f.type) + " is not written by the catalog builder");
  }
  return v;
}

Source readSource(const std::string &folder, const TableLayout &layout) {
  Source src{&layout, (std::filesystem::path(folder) / (layout.name + ".csv")).string(), {}};
  auto records = readCsv(src.path);
  if (records.empty()) throw SourceError(src.path + ": the header row is missing");
  std::vector<std::string> expected;
  for (const auto &f : layout.fields) expected.push_back(f.name);
  // Names and order must both match exactly, as the rows below are assigned to fields by position
  // alone.
  if (records[0].second != expected) {
    std::string names;
    for (const auto &n : expected) names += (names.empty() ? "" : ",") + n;
    throw SourceError(src.path + ":" + std::to_string(records[0].first) + ": the header row must be " + names);
  }
  for (std::size_t r = 1; r < records.size(); ++r) {
    auto &[line, fields] = records[r];
    // The row gets its line number before it has any values, so that fail() can already name the
    // line while they are being checked.
    Row row{line, {}};
    if (fields.size() != layout.fields.size())
      src.fail(row, std::to_string(fields.size()) + " values where the table has " + std::to_string(layout.fields.size()) + " fields");
    for (std::size_t i = 0; i < fields.size(); ++i) row.values.push_back(checkedValue(src, row, layout.fields[i], fields[i]));
    src.rows.push_back(std::move(row));
  }
  return src;
}

// A hardiness zone in the three-character form, "01A" to "11B". Zones are compared as texts, so a
// letterless or one-digit zone ("5", " 9B") would be out of order against the counties' zones:
// plants and counties are both written this way.
bool isZone(std::string_view z) {
  // The length is tested first, which keeps the indexing that follows within the text.
  if (z.size() != 3 || z[0] < '0' || z[0] > '9' || z[1] < '0' || z[1] > '9' || (z[2] != 'A' && z[2] != 'B')) return false;
  // "07A" gives 7 and passes; "00A" and "12A" have the right form but are out of range.
  int n = (z[0] - '0') * 10 + (z[1] - '0');
  return n >= 1 && n <= 11;
}

// Blank, one zone, or two zones joined by "-", the low one first.
bool isZoneField(std::string_view v) {
  v = text::trim(v);
  if (v.empty()) return true;
  auto dash = v.find('-');
  if (dash == std::string_view::npos) return isZone(v);
  // Both halves have passed isZone, so they are equally long and comparing them as texts orders
  // them properly: "04A-07B" and "07A-07A" pass, "07B-07A" does not.
  return isZone(v.substr(0, dash)) && isZone(v.substr(dash + 1)) && v.substr(0, dash) <= v.substr(dash + 1);
}

using Catalog = std::map<std::string, Source>;

// The values are collected exactly as written, blanks included, so a reference has to be spelled
// just like the key it names.
std::set<std::string> keysOf(const Source &src, std::string_view field) {
  std::set<std::string> keys;
  for (const Row &r : src.rows) keys.insert(src.get(r, field));
  return keys;
}

void requireUnique(const Source &src, const std::vector<std::string_view> &fields) {
  std::set<std::string> seen;
  for (const Row &r : src.rows) {
    std::string key, shown;
    // The separator keeps "AB" with "C" apart from "A" with "BC". It cannot occur in a text value,
    // because checkedValue refuses control characters.
    for (auto f : fields) key += src.get(r, f) + '\x1F', shown += (shown.empty() ? "" : " ") + src.get(r, f);
    if (!seen.insert(key).second) src.fail(r, "\"" + shown + "\" is given twice");
  }
}

void requireIn(const Source &src, const Row &r, std::string_view field, const std::set<std::string> &known, const std::string &what) {
  if (!known.count(src.get(r, field))) src.fail(r, std::string(field) + ": " + src.get(r, field) + " is not " + what);
}

// Goes through Decimal so that serials are matched as numbers and not by their spelling. The
// dereference relies on checkedValue having refused whatever does not parse.
std::string serialKey(const Source &src, const Row &r) { return Decimal::parse(src.get(r, "serial"))->toString(0); }

// Works through the tables in turn and stops at the first fault, as fail() throws. The names come
// first because they fill the set of plants that the other tables are checked against.
void checkReferences(const Catalog &cat) {
  const Source &bot = cat.at("botnical");
  std::set<std::string> plants, codes = keysOf(cat.at("usdaclass"), "usdaclass");
  for (const Row &r : bot.rows) {
    plants.insert(serialKey(bot, r));
    const std::string &type = bot.get(r, "type");
    if (type != "B" && type != "C" && type != "I") bot.fail(r, "type: a name is of kind B, C or I, not \"" + type + "\"");
    core::catalog::NameParts parts{bot.get(r, "crbrid") == "T",    std::string(text::trim(bot.get(r, "genus"))),
                                   bot.get(r, "hybrid") == "T",    std::string(text::trim(bot.get(r, "species"))),
                                   std::string(text::trim(bot.get(r, "subspecies"))),
                                   std::string(text::trim(bot.get(r, "variety"))),
                                   std::string(text::trim(bot.get(r, "cultivar"))),
                                   std::string(text::trim(bot.get(r, "patno")))};
    // The stored name must be just what makename builds from the parts. Trailing blanks are cut
    // from the composed name only, so a name written with one at its end is refused.
    std::string composed(text::trimRight(core::catalog::makename(parts)));
    if (composed != bot.get(r, "name")) bot.fail(r, "name: the parts compose to \"" + composed + "\"");
  }
  // Captures plants by reference, so it may be called only after the loop above has filled the
  // set.
  auto requirePlant = [&](const Source &src) {
    for (const Row &r : src.rows)
      if (!plants.count(serialKey(src, r))) src.fail(r, "serial " + serialKey(src, r) + " has no botanical name");
  };
  requirePlant(cat.at("common"));
  requirePlant(cat.at("keyword"));
  requirePlant(cat.at("rsozone"));
  requirePlant(cat.at("vx_pricf"));

  const Source &states = cat.at("vx_nstat");
  requireUnique(states, {"abrev"});
  requireUnique(states, {"state"});
  // Several states may share an office, so rso is only collected here and not required to be
  // unique.
  std::set<std::string> abrevs = keysOf(states, "abrev"), offices = keysOf(states, "rso");

  const Source &zone = cat.at("rsozone");
  // A plant may appear once for each office, but not twice for the same one.
  requireUnique(zone, {"rso", "serial"});
  std::set<std::string> keys = keysOf(cat.at("sk"), "sk");
  for (const Row &r : zone.rows) {
    requireIn(zone, r, "rso", offices, "an office of vx_nstat");
    requireIn(zone, r, "ccode", codes, "a crop type code of usdaclass");
    // Only the first two characters are looked up: a store_code of "12A" needs the key "12" in sk.
    if (!keys.count(zone.get(r, "store_code").substr(0, 2))) zone.fail(r, "store_code: " + zone.get(r, "store_code") + " does not begin with a storage key of sk");
    for (auto f : {"cont_req", "cont_nreq", "grnd_req", "grnd_nreq"})
      if (!isZoneField(zone.get(r, f))) zone.fail(r, std::string(f) + ": \"" + zone.get(r, f) + "\" is not a zone such as 07A or a range such as 04A-07B");
  }

  const Source &counties = cat.at("counties");
  // The same county name may occur in different states, so the state is part of the key.
  requireUnique(counties, {"abrev", "county"});
  for (const Row &r : counties.rows) {
    requireIn(counties, r, "abrev", abrevs, "a state of vx_nstat");
    // Stricter than for plants: a county needs exactly one zone, and neither a blank nor a range
    // will do.
    if (!isZone(counties.get(r, "zone"))) counties.fail(r, "zone: \"" + counties.get(r, "zone") + "\" is not a zone such as 07A");
  }

  const Source &cropp = cat.at("vx_cropp");
  requireUnique(cropp, {"ccode", "sizetype", "position"});
  for (const Row &r : cropp.rows) {
    requireIn(cropp, r, "ccode", codes, "a crop type code of usdaclass");
    requireIn(cropp, r, "sizetype", {"C", "D", "S"}, "a size type (C, D or S)");
    // The field is 4 wide, so after trimming a position has to fill it completely.
    if (text::trim(cropp.get(r, "position")).size() != 4) cropp.fail(r, "position: a size position has 4 characters");
  }

  const Source &pricf = cat.at("vx_pricf");
  requireUnique(pricf, {"serial"});
  for (const Row &r : pricf.rows) requireIn(pricf, r, "ccode", codes, "a crop type code of usdaclass");

  const Source &stype = cat.at("ap_stype");
  requireUnique(stype, {"ccode"});
  for (const Row &r : stype.rows) requireIn(stype, r, "ccode", codes, "a crop type code of usdaclass");

  // These tables only supply keys. Their uniqueness can be checked last, since the sets taken from
  // them above are the same with or without a repeated row.
  requireUnique(cat.at("usdaclass"), {"usdaclass"});
  requireUnique(cat.at("sk"), {"sk"});
  requireUnique(cat.at("causes"), {"loss_code"});
}

// Expects rows that readSource has already checked; nothing is tested again here.
void writeTable(const std::string &folder, const Source &src) {
  const TableLayout &layout = *src.layout;
  auto table = tables::Table::create((std::filesystem::path(folder) / layout.file).string(), layout.fields,
                                     tables::OpenMode::Exclusive);
  for (const Row &row : src.rows) {
    tables::Record rec = table->blank();
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
      const std::string &v = row.values[i];
      // No default is needed, because checkedValue has thrown for every type other than these
      // three.
      switch (layout.fields[i].type) {
      case 'C': rec.set(int(i), v); break;
      case 'N': rec.setNum(int(i), *Decimal::parse(v)); break;
      case 'L': rec.setLogical(int(i), v == "T"); break;
      }
    }
    table->append(rec);
  }
}

} // namespace

// Ends with 0 when all tables are written, 1 when anything fails, and 2 when called with the wrong
// number of arguments.
int main(int argc, char **argv) {
  if (argc != 3) {
    std::cerr << "usage: build_catalog SOURCE_FOLDER OUTPUT_FOLDER\n";
    return 2;
  }
  try {
    Catalog cat;
    // All sources are held in memory together, since the references run across tables and the
    // output folder is not touched until they have been checked.
    for (const TableLayout &layout : tools::catalog::layouts()) cat.emplace(layout.name, readSource(argv[1], layout));
    checkReferences(cat);
    std::filesystem::create_directories(argv[2]);
    for (const TableLayout &layout : tools::catalog::layouts()) writeTable(argv[2], cat.at(layout.name));
  } catch (const std::exception &e) {
    std::cerr << "build_catalog: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
