// The bundled sample catalog, as the build writes it. Other tests and the catalog's README rely on
// these facts (the special plants, states, counties and codes); a change to the sources that breaks
// one of them fails here first.

#include "tables/table.h"
#include "tables/text.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using tables::OpenMode;
using tables::RecordView;
using tables::Table;
namespace text = tables::text;

// Each code stands here once: the list is compared as a set with the codes in the tables, and its
// size with the number of practices, so a repeated code would fail there.
const std::vector<std::string> kCropTypes = {"AN", "BE", "BS", "CE", "CS", "DS", "DT",
                                             "FN", "FO", "GC", "HP", "PC", "RO", "SF"};

// Opens read-only, so no test can change the catalog that the others read.
std::unique_ptr<Table> open(const std::string &file) {
  return Table::open(std::string(APPRAISAL_BINARY_DIR) + "/catalog/" + file, OpenMode::ReadOnly);
}

// A table's records in stored order, held with the open table so that the views stay valid.
struct Rows {
  // Held by pointer, so the Table object stays at its address when a Rows is moved.
  std::unique_ptr<Table> table;
  std::vector<RecordView> all;
  // With begin and end a Rows can stand directly in a range for. A temporary from rows() then
  // lives until the loop is over, and its table with it.
  auto begin() const { return all.begin(); }
  auto end() const { return all.end(); }
};
Rows rows(const std::string &file) {
  Rows r{open(file), {}};
  // The comma stores the view first and then yields true, so the scan goes on to the next record.
  r.table->scan([&](const RecordView &v) { return r.all.push_back(v), true; });
  return r;
}

// Returns a copy without the padding, fit for a map key. Tests that care about the full width of a
// field use str() instead.
std::string s(const RecordView &r, std::string_view field) { return std::string(r.trimmed(field)); }

// Each (office, serial) record, and each plant's offices.
struct Eligibility {
  // Keyed by office and then serial, as the same plant may have a different crop type or storage
  // code in each office.
  std::map<std::pair<std::string, std::int64_t>, RecordView> bySerial;
  std::map<std::int64_t, std::set<std::string>> officesOf;
};

TEST(SampleCatalog, TablesHaveTheFieldsTheProgramReads) {
  // One row for each field checked: file, field name, type letter, length and decimals. The rows
  // of a file need not stand together.
  struct Expected { const char *file, *field; char type; int length, decimals; };
  const Expected fields[] = {
      {"Botnical.dbf", "serial", 'N', 8, 0},  {"Botnical.dbf", "type", 'C', 1, 0},      {"Botnical.dbf", "name", 'C', 55, 0},
      {"Botnical.dbf", "crbrid", 'L', 1, 0},  {"Botnical.dbf", "hybrid", 'L', 1, 0},    {"common.dbf", "serial", 'N', 8, 0},
      {"common.dbf", "pref", 'N', 2, 0},      {"keyword.dbf", "type", 'C', 1, 0},       {"rsozone.dbf", "rso", 'C', 2, 0},
      {"rsozone.dbf", "serial", 'N', 8, 0},   {"rsozone.dbf", "ccode", 'C', 2, 0},      {"rsozone.dbf", "store_code", 'C', 3, 0},
      {"rsozone.dbf", "cont_req", 'C', 7, 0}, {"rsozone.dbf", "cont_nreq", 'C', 7, 0},  {"rsozone.dbf", "grnd_req", 'C', 7, 0},
      {"rsozone.dbf", "grnd_nreq", 'C', 7, 0}, {"counties.dbf", "abrev", 'C', 2, 0},    {"counties.dbf", "county", 'C', 19, 0},
      {"counties.dbf", "zone", 'C', 3, 0},    {"vx_cropp.dbf", "sizetype", 'C', 1, 0},  {"vx_cropp.dbf", "position", 'C', 4, 0},
      {"vx_cropp.dbf", "size", 'C', 11, 0},   {"vx_cropp.dbf", "price", 'N', 8, 2},     {"vx_pricf.dbf", "cont_fact", 'N', 6, 3},
      {"vx_pricf.dbf", "cali_fact", 'N', 6, 3}, {"vx_pricf.dbf", "high_fact", 'N', 6, 3}, {"vx_nstat.dbf", "abrev", 'C', 2, 0},
      {"vx_nstat.dbf", "rso", 'C', 2, 0},     {"vx_nstat.dbf", "allowndsmt", 'L', 1, 0}, {"causes.dbf", "loss_code", 'C', 2, 0},
      {"causes.dbf", "loss_cause", 'C', 30, 0}, {"usdaclass.dbf", "usdaclass", 'C', 2, 0}, {"ap_stype.dbf", "container", 'L', 1, 0},
      {"ap_stype.dbf", "caliper", 'L', 1, 0}, {"ap_stype.dbf", "highwide", 'L', 1, 0},  {"sk.dbf", "sk", 'C', 2, 0},
  };
  // Keeps each table open under its file name, so the warnings and the record count are checked
  // once per file, at its first row.
  std::map<std::string, std::unique_ptr<Table>> opened;
  for (const Expected &e : fields) {
    // For a new file this adds a null pointer. The reference then fills the map entry itself when
    // the table is opened.
    auto &t = opened[e.file];
    if (!t) {
      t = open(e.file);
      EXPECT_TRUE(t->warnings().empty()) << e.file;
      EXPECT_GT(t->count(), 0u) << e.file;
    }
    int i = t->findField(e.field);
    // Stops the test on a missing field, since a negative index below would read outside the field
    // list.
    ASSERT_GE(i, 0) << e.file << " " << e.field;
    const tables::Field &f = t->fields()[std::size_t(i)];
    EXPECT_EQ(f.type, e.type) << e.file << " " << e.field;
    EXPECT_EQ(f.length, e.length) << e.file << " " << e.field;
    EXPECT_EQ(f.decimals, e.decimals) << e.file << " " << e.field;
  }
}

TEST(SampleCatalog, PlantsOfEveryCropTypeWithNamesOfEveryKind) {
  std::map<std::int64_t, std::string> kinds; // serial -> its kinds, e.g. "BCC"
  for (const RecordView &r : rows("Botnical.dbf")) kinds[r.integer("serial")] += s(r, "type");
  EXPECT_GE(kinds.size(), 600u);
  int withC = 0, withI = 0;
  // Adds 0 or 1 for each plant, not for each name: "BCC" raises withC by one although it holds two
  // C names.
  for (auto &[serial, k] : kinds) withC += k.find('C') != std::string::npos, withI += k.find('I') != std::string::npos;
  EXPECT_GE(withC, 50);
  EXPECT_GE(withI, 20);

  std::set<std::string> pricfTypes, zoneTypes;
  for (const RecordView &r : rows("vx_pricf.dbf")) pricfTypes.insert(s(r, "ccode"));
  for (const RecordView &r : rows("rsozone.dbf")) zoneTypes.insert(s(r, "ccode"));
  // Compared as whole sets, so a crop type without any plant fails just as an unknown code does.
  EXPECT_EQ(pricfTypes, std::set<std::string>(kCropTypes.begin(), kCropTypes.end()));
  EXPECT_EQ(zoneTypes, pricfTypes);

  // Every record of these tables must belong to a plant that has a name. ASSERT ends the test at
  // the first stray serial, where EXPECT would print a line for each one.
  for (const char *file : {"common.dbf", "keyword.dbf", "rsozone.dbf", "vx_pricf.dbf"})
    for (const RecordView &r : rows(file)) ASSERT_TRUE(kinds.count(r.integer("serial"))) << file << " " << r.integer("serial");
}

TEST(SampleCatalog, SpecialPlantsAndTheirNames) {
  // Kept in a variable for the whole test, because the views collected in names read from its
  // table.
  Rows bot = rows("Botnical.dbf");
  std::map<std::int64_t, std::vector<RecordView>> names;
  for (const RecordView &r : bot) names[r.integer("serial")].push_back(r);
  auto kindsAndNames = [&](std::int64_t serial) {
    std::vector<std::string> out;
    for (const RecordView &r : names[serial]) out.push_back(s(r, "type") + " " + s(r, "name"));
    // Sorted so that the expected lists don't depend on stored order. The type letter leads each
    // string, which puts B before C and C before I.
    std::sort(out.begin(), out.end());
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(kindsAndNames(15070), (V{"B Pyrus calleryana 'Glen's Form'", "C Pyrus calleryana 'Chanticleer'",
                                     "C Pyrus calleryana 'Cleveland Select'"}));
  EXPECT_EQ(kindsAndNames(17840), (V{"I Aster novi-belgii 'Professor Anton Kippenberg'"}));
  EXPECT_EQ(kindsAndNames(16190), (V{"B Epipremnum aureum", "I Pothos aureus", "I Scindapsus aureus"}));
  EXPECT_EQ(kindsAndNames(14200), (V{"B Acer x freemanii 'Jeffersred' PP4864", "C Acer x freemanii 'Autumn Blaze'"}));

  // A cross is a flag and not part of the text: plant 14200 is named "Acer x freemanii", but has
  // hybrid set and "freemanii" alone as its species. crbrid marks the cross before the genus in
  // the same way.
  struct Parts { std::int64_t serial; bool crbrid, hybrid; const char *genus, *species, *subspecies, *variety, *cultivar, *patno; };
  // The accented letters are written as single bytes. A hex escape takes in all hex digits that
  // follow it, so an accent before a letter from a to f would need the literal split in two.
  const Parts parts[] = {
      {12250, true, false, "Cupressocyparis", "leylandii", "", "", "", ""},
      {14470, true, false, "Chitalpa", "tashkentensis", "", "", "Pink Dawn", ""},
      {14200, false, true, "Acer", "freemanii", "", "", "Jeffersred", "PP4864"},
      {13400, false, false, "Hydrangea", "arborescens", "radiata", "", "", ""},
      {14680, false, false, "Gleditsia", "triacanthos", "", "inermis", "Skycole", ""},
      {18300, false, false, "Rosa", "", "", "", "Radrazz", "PP11836"},
      {13770, false, false, "Syringa", "vulgaris", "", "", "Pr\xE9sident Gr\xE9vy", ""}, // stored in Windows-1252
  };
  for (const Parts &p : parts) {
    // front() on an empty vector is undefined, so a plant without names has to stop the test here.
    ASSERT_FALSE(names[p.serial].empty()) << p.serial;
    // The first stored record is taken, so for these plants the botanical name must also be stored
    // ahead of the others.
    const RecordView &r = names[p.serial].front();
    EXPECT_EQ(s(r, "type"), "B") << p.serial;
    EXPECT_EQ(r.logical("crbrid"), p.crbrid) << p.serial;
    EXPECT_EQ(r.logical("hybrid"), p.hybrid) << p.serial;
    EXPECT_EQ(s(r, "genus"), p.genus) << p.serial;
    EXPECT_EQ(s(r, "species"), p.species) << p.serial;
    EXPECT_EQ(s(r, "subspecies"), p.subspecies) << p.serial;
    EXPECT_EQ(s(r, "variety"), p.variety) << p.serial;
    EXPECT_EQ(s(r, "cultivar"), p.cultivar) << p.serial;
    EXPECT_EQ(s(r, "patno"), p.patno) << p.serial;
  }
}

TEST(SampleCatalog, CommonNamesAndKeywords) {
  // A vector, because the order of the records is part of what is checked; the placeholders need a
  // set, as many plants share them.
  std::vector<std::pair<std::string, std::int64_t>> daisy;
  std::set<std::string> placeholders;
  for (const RecordView &r : rows("common.dbf")) {
    if (r.integer("serial") == 10040) daisy.emplace_back(s(r, "name"), r.integer("pref"));
    // rfind from position 0 tests for a prefix. Capitals are used for the match alone, and the
    // spelling as stored goes into the set, which is how three variants are told apart.
    if (text::upper(s(r, "name")).rfind("NO COMMON", 0) == 0) placeholders.insert(s(r, "name"));
  }
  // Stored order and preference order differ: the first record is not the preferred name.
  EXPECT_EQ(daisy, (std::vector<std::pair<std::string, std::int64_t>>{{"Paris Daisy", 2}, {"Marguerite Daisy", 1}}));
  EXPECT_EQ(placeholders, (std::set<std::string>{"NO COMMON NAME", "No Common Name", "No common name"}));

  std::map<std::string, std::set<std::int64_t>> plantsOf; // "class:name" -> plants
  for (const RecordView &r : rows("keyword.dbf")) plantsOf[s(r, "type") + ":" + s(r, "name")].insert(r.integer("serial"));
  // A keyword without a class has a key that starts with the colon, so ":Native" counts the plain
  // keyword and leaves out any "Native" that has a class.
  EXPECT_GE(plantsOf[":Native"].size(), 10u);
  EXPECT_GE(plantsOf["H:Dwarf"].size(), 10u);
}

TEST(SampleCatalog, StatesAndOffices) {
  struct State { const char *name, *abrev; int fips; const char *rso; bool endorsement; };
  const State expected[] = {{"California", "CA", 6, "DA", true}, {"Colorado", "CO", 8, "TO", true},
                            {"Delaware", "DE", 10, "RA", false}, {"Florida", "FL", 12, "VL", true},
                            {"Montana", "MT", 30, "BI", false},  {"Oregon", "OR", 41, "SO", true}};
  Rows states = rows("vx_nstat.dbf");
  std::map<std::string, RecordView> byAbrev;
  std::set<std::string> offices;
  // Size 2 at the end means that both answers, yes and no, occur among the states.
  std::set<bool> endorsement;
  for (const RecordView &r : states) {
    // emplace refuses a key that is already there, so a state listed twice fails here with its
    // code.
    EXPECT_TRUE(byAbrev.emplace(s(r, "abrev"), r).second) << s(r, "abrev");
    offices.insert(s(r, "rso"));
    endorsement.insert(r.logical("allowndsmt"));
  }
  EXPECT_EQ(byAbrev.size(), 50u);
  EXPECT_GE(offices.size(), 6u);
  EXPECT_EQ(endorsement.size(), 2u);
  for (const State &e : expected) {
    // Checked first so that a missing state is reported by its code; at() below would throw
    // instead.
    ASSERT_TRUE(byAbrev.count(e.abrev)) << e.abrev;
    const RecordView &r = byAbrev.at(e.abrev);
    EXPECT_EQ(s(r, "state"), e.name);
    EXPECT_EQ(r.integer("state_no"), e.fips) << e.abrev;
    EXPECT_EQ(s(r, "rso"), e.rso) << e.abrev;
    EXPECT_EQ(r.logical("allowndsmt"), e.endorsement) << e.abrev;
  }
}

TEST(SampleCatalog, CountiesWithTheirZones) {
  Rows counties = rows("counties.dbf");
  std::map<std::string, std::map<std::string, RecordView>> byState;
  for (const RecordView &r : counties) {
    std::string zone = r.str("zone");
    // The length comes first, so the three characters exist when they are read. The text bounds
    // then catch what the pattern lets through: "00A" sorts below "01A", and "12A" above "11B".
    EXPECT_TRUE(zone.size() == 3 && std::isdigit(zone[0]) && std::isdigit(zone[1]) && (zone[2] == 'A' || zone[2] == 'B') &&
                zone >= "01A" && zone <= "11B")
        << s(r, "county") << " " << zone;
    // A second county of the same name in a state would not be added, and the state's count below
    // would come out one short.
    byState[s(r, "abrev")].emplace(s(r, "county"), r);
  }
  // Every state offered has its counties, each code once.
  std::set<std::string> states;
  for (const RecordView &r : rows("vx_nstat.dbf")) states.insert(s(r, "abrev"));
  std::set<std::string> withCounties;
  // Inside this loop counties means the map of one state and hides the table's rows of the same
  // name.
  for (auto &[st, counties] : byState) withCounties.insert(st);
  EXPECT_EQ(withCounties, states);
  std::set<std::pair<std::string, std::int64_t>> codes;
  // County codes repeat from state to state, so a code has to be unique only together with its
  // state.
  for (const RecordView &r : counties) EXPECT_TRUE(codes.emplace(s(r, "abrev"), r.integer("county_cd")).second) << s(r, "county");
  // The total also guards the states that have no count of their own in the list below.
  EXPECT_EQ(counties.all.size(), 3143u);
  const std::map<std::string, std::size_t> counts = {{"CA", 58}, {"CO", 64}, {"DE", 3},  {"FL", 67}, {"MT", 57},
                                                     {"OR", 36}, {"TX", 254}, {"VA", 134}, {"AK", 29}, {"HI", 5}};
  for (auto &[st, n] : counts) EXPECT_EQ(byState[st].size(), n) << st;

  // Independent cities beside the county of the same name; names cut to the field.
  struct Known { const char *abrev, *county; int code; const char *zone; };
  // A null zone leaves the zone unchecked for that county; its code is still compared.
  const Known known[] = {{"VA", "Richmond City", 760, "07B"}, {"VA", "Richmond", 159, nullptr},
                         {"MO", "St. Louis City", 510, "07A"}, {"MO", "St. Louis", 189, "06B"},
                         {"AK", "Fairbanks N. Star", 90, "02A"}, {"LA", "St John the Baptist", 95, nullptr},
                         {"TX", "Harris", 201, "09A"}, {"IL", "Cook", 31, "06A"}, {"MN", "Hennepin", 53, "04B"},
                         {"AZ", "Maricopa", 13, "09B"}, {"NY", "Kings", 47, "07B"}, {"HI", "Honolulu", 3, "11B"}};
  for (const Known &k : known) {
    ASSERT_TRUE(byState[k.abrev].count(k.county)) << k.abrev << " " << k.county;
    const RecordView &r = byState[k.abrev].at(k.county);
    EXPECT_EQ(r.integer("county_cd"), k.code) << k.county;
    if (k.zone) {
      EXPECT_EQ(r.str("zone"), k.zone) << k.county;
    }
  }

  ASSERT_TRUE(byState["FL"].count("Miami-Dade"));
  const RecordView &miami = byState["FL"].at("Miami-Dade");
  EXPECT_EQ(miami.integer("county_cd"), 86);
  EXPECT_EQ(miami.str("zone"), "10B");
  // Looks for names that begin with "Dade", so the county can't be listed a second time under the
  // shorter name. "Miami-Dade" passes, as the word starts at position 6 there.
  for (auto &[name, r] : byState["FL"]) EXPECT_NE(name.rfind("Dade", 0), 0u) << name;
  for (const char *c : {"Adams", "Boulder", "Jefferson", "Weld", "Broomfield"}) EXPECT_TRUE(byState["CO"].count(c)) << c;
  EXPECT_EQ(byState["CO"].at("Broomfield").integer("county_cd"), 14);
  ASSERT_TRUE(byState["MT"].count("Yellowstone Nat'l P"));
  EXPECT_EQ(byState["MT"].at("Yellowstone Nat'l P").str("county"), "Yellowstone Nat'l P"); // fills all 19 characters
}

TEST(SampleCatalog, CropTypeCodesPracticesAndStorageKeys) {
  std::set<std::string> classes;
  for (const RecordView &r : rows("usdaclass.dbf")) {
    classes.insert(s(r, "usdaclass"));
    EXPECT_FALSE(s(r, "descr").empty());
  }
  EXPECT_EQ(classes, std::set<std::string>(kCropTypes.begin(), kCropTypes.end()));

  std::map<std::string, std::string> practices; // code -> "CDS" marks
  // One letter or dash for each mark, in the order container, caliper, high/wide: "C-S" is a crop
  // type sold in containers and by height or width, but not by caliper.
  for (const RecordView &r : rows("ap_stype.dbf"))
    practices[s(r, "ccode")] = std::string(r.logical("container") ? "C" : "-") + (r.logical("caliper") ? "D" : "-") +
                               (r.logical("highwide") ? "S" : "-");
  ASSERT_EQ(practices.size(), kCropTypes.size());
  for (const std::string &c : kCropTypes) {
    // Four codes have all three marks, two have the container mark alone, and the remaining eight
    // are "C-S".
    bool caliper = c == "BE" || c == "CE" || c == "DT" || c == "FN", containerOnly = c == "AN" || c == "HP";
    EXPECT_EQ(practices[c], containerOnly ? "C--" : caliper ? "CDS" : "C-S") << c;
  }

  std::set<std::string> keys;
  for (const RecordView &r : rows("sk.dbf")) keys.insert(s(r, "sk"));
  EXPECT_TRUE(keys.count("XX"));
  // A storage code is a two-letter key with one more character, so "PW1" is looked up as "PW".
  for (const RecordView &r : rows("rsozone.dbf")) ASSERT_TRUE(keys.count(r.str("store_code").substr(0, 2))) << r.str("store_code");

  std::set<std::string> causes;
  // insert reports false for a value already present, which makes a repeated loss code fail.
  for (const RecordView &r : rows("causes.dbf")) EXPECT_TRUE(causes.insert(s(r, "loss_code")).second);
  EXPECT_GE(causes.size(), 10u);
}

TEST(SampleCatalog, SizesAndFactors) {
  std::map<std::string, std::set<std::string>> kinds; // code -> "C liner", "C", "D", "S"
  for (const RecordView &r : rows("vx_cropp.dbf")) {
    std::string type = s(r, "sizetype");
    // Positions compare as text. A container size below "7Q99" counts as a liner: "7A00" does,
    // while "8030" does not, since 8 sorts after 7.
    kinds[s(r, "ccode")].insert(type == "C" && r.str("position") < "7Q99" ? "C liner" : type);
    EXPECT_GT(r.num("price"), tables::Decimal()) << s(r, "ccode") << " " << s(r, "size");
    if (s(r, "ccode") == "DS" && type == "C" && r.str("position") == "8030") {
      EXPECT_EQ(s(r, "size"), "#3");
      EXPECT_EQ(r.num("price").toString(2), "12.50");
    }
  }
  // The sizes must agree with the practices marked for the crop type: AN has the two container
  // kinds, GC also has S, and DT has all four. A size of a kind that the crop type lacks fails as
  // well.
  for (const std::string &c : kCropTypes) {
    std::set<std::string> want = {"C liner", "C"};
    if (c == "BE" || c == "CE" || c == "DT" || c == "FN") want.insert("D");
    if (c != "AN" && c != "HP") want.insert("S");
    EXPECT_EQ(kinds[c], want) << c;
  }

  std::map<std::int64_t, std::string> factors;
  bool someZero = false;
  for (const RecordView &r : rows("vx_pricf.dbf")) {
    // Three decimals each, in the order container, caliper, high/wide. If a plant had two records,
    // the later one would replace the earlier.
    factors[r.integer("serial")] = r.num("cont_fact").toString(3) + " " + r.num("cali_fact").toString(3) + " " + r.num("high_fact").toString(3);
    someZero = someZero || r.num("cont_fact").isZero() || r.num("high_fact").isZero();
  }
  EXPECT_TRUE(someZero);
  EXPECT_EQ(factors[14160], "1.000 0.900 1.250");
  // The first five characters are the container factor. For a plant without a record the string is
  // empty and the comparison fails without an exception.
  EXPECT_EQ(factors[13660].substr(0, 5), "1.150");
  // These plants must stay without a factor record, so that the case of a plant without factors
  // exists in the sample.
  for (std::int64_t missing : {15480, 16400, 17970, 18290, 18430, 19160}) EXPECT_FALSE(factors.count(missing)) << missing;
}

TEST(SampleCatalog, EligibilityPerOffice) {
  std::set<std::string> stateOffices;
  for (const RecordView &r : rows("vx_nstat.dbf")) stateOffices.insert(s(r, "rso"));
  // Declared before the maps that hold its views, so the table is still open while they are used.
  Rows zone = rows("rsozone.dbf");
  Eligibility e;
  // Zones are written as the counties write theirs, so that the text comparison holds: "07A" or
  // "05A-07B", never "7" or "5-7".
  auto isZone = [](std::string_view z) {
    return z.size() == 3 && std::isdigit(z[0]) && std::isdigit(z[1]) && (z[2] == 'A' || z[2] == 'B') && z >= "01A" && z <= "11B";
  };
  bool range = false, single = false, blank = false;
  for (const RecordView &r : zone) {
    // Proves that an office has at most one record for a plant; a second one would be refused by
    // emplace.
    ASSERT_TRUE(e.bySerial.emplace(std::make_pair(s(r, "rso"), r.integer("serial")), r).second);
    e.officesOf[r.integer("serial")].insert(s(r, "rso"));
    for (const char *f : {"cont_req", "cont_nreq", "grnd_req", "grnd_nreq"}) {
      std::string v = s(r, f);
      blank = blank || v.empty();
      // Seven characters is the length of a range: "05A-07B" is a zone, a dash at index 3 and a
      // second zone from index 4. The first zone may equal the second but not exceed it.
      range = range || v.size() == 7;
      single = single || v.size() == 3;
      EXPECT_TRUE(v.empty() || (v.size() == 3 && isZone(v)) ||
                  (v.size() == 7 && v[3] == '-' && isZone(v.substr(0, 3)) && isZone(v.substr(4)) && v.substr(0, 3) <= v.substr(4)))
          << s(r, "rso") << " " << r.integer("serial") << " " << f << " \"" << v << "\"";
    }
  }
  // The sample must hold all three shapes, a range, a single zone and a blank.
  EXPECT_TRUE(range && single && blank);
  std::set<std::string> zoneOffices;
  for (auto &[serial, offices] : e.officesOf) zoneOffices.insert(offices.begin(), offices.end());
  // Works in both directions: an office with states needs eligibility records, and an office with
  // records needs a state.
  EXPECT_EQ(zoneOffices, stateOffices);

  EXPECT_EQ(e.officesOf[12440], stateOffices);                // Juniperus horizontalis 'Wiltonii': everywhere
  EXPECT_EQ(e.officesOf[18150], std::set<std::string>{"VL"}); // Roystonea regia: one office only
  EXPECT_EQ(s(e.bySerial.at({"OC", 14720}), "ccode"), "DT");  // Lagerstroemia 'Natchez' changes crop type
  EXPECT_EQ(s(e.bySerial.at({"VL", 14720}), "ccode"), "DS");

  // Storage code XX (not insurable in containers) only for what growers keep in the field.
  auto xxOffices = [&](std::int64_t serial) {
    std::set<std::string> xx;
    for (const std::string &office : e.officesOf[serial])
      if (e.bySerial.at({office, serial}).str("store_code").substr(0, 2) == "XX") xx.insert(office);
    return xx;
  };
  for (std::int64_t fieldOnly : {15090, 15150, 15770, 15820}) // white and bur oak, a pecan, black walnut
    EXPECT_EQ(xxOffices(fieldOnly), e.officesOf[fieldOnly]) << fieldOnly;
  for (std::int64_t container : {15910, 15940, 15960, 15990, 14720, 10660}) // citrus, avocado, crape myrtle, live oak
    EXPECT_EQ(xxOffices(container), std::set<std::string>{}) << container;
  EXPECT_EQ(xxOffices(10580), (std::set<std::string>{"BI", "TO"})); // a tree kept in the field in cold offices only
}

} // namespace
