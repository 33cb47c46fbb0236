// Writes a synthetic catalog of any size, with the tables, files and fields of the bundled sample
// catalog, for benchmarks and load tests. The same arguments always give the same catalog.
//
//   generate_catalog OUTPUT_FOLDER [--plants N] [--names N] [--offices N] [--rsozone N]
//                    [--counties N] [--seed N]
//
// Plants are numbered 1 to N. Every plant has one name of kind B; the names beyond one per plant
// are spread evenly over the plants as kinds C and I. Each office gets an equal share of the
// rsozone records, over distinct plants in serial order. The states are the fifty real ones,
// dealt out to the offices in turn; counties and everything else are made up.

#include "catalog_layout.h"

#include "core/catalog/name_composition.h"
#include "tables/decimal.h"
#include "tables/table_writer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tables::Decimal;
using tools::catalog::TableLayout;

// splitmix64: fast, and the same sequence on every platform for a given seed.
class Rng {
public:
  // The whole state is this one number, so equal seeds give equal sequences, and each call of
  // next, below, percent or pick uses up exactly one draw. An added or removed draw therefore
  // shifts everything generated later from the same stream.
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  std::uint64_t next() {
    // The state moves on by a fixed step and wraps around at 64 bits, which is well defined for
    // unsigned integers. The lines below only scramble a copy of it for the result.
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1. n must not be zero, as it is the divisor of the remainder.
  std::uint64_t below(std::uint64_t n) { return next() % n; }
  bool percent(int p) { return below(100) < std::uint64_t(p); }
  // Returns a reference into the array, so the array has to outlive the use of the result. The
  // length N is the range of the draw: adding an entry to a list changes what a given seed picks.
  template <class T, std::size_t N> const T &pick(const std::array<T, N> &a) { return a[below(N)]; }

private:
  std::uint64_t s_;
};

struct Options {
  std::string folder;
  // -1 marks a count that was not given. parse replaces it with one derived from the other counts:
  // with the defaults here, 25000 names and 50000 rsozone records.
  std::int64_t plants = 10000, names = -1, offices = 10, rsozone = -1, counties = 3000;
  std::uint64_t seed = 1;
};

// The position of a code matters. It is the index into kCodeTexts, the value that writeFactors
// stores for each plant, and the step of the price increase in writeReferenceTables, so both lists
// have to change together and in the same order.
constexpr std::array<std::string_view, 14> kCodes = {"AN", "BE", "BS", "CE", "CS", "DS", "DT",
                                                     "FN", "FO", "GC", "HP", "PC", "RO", "SF"};
constexpr std::array<std::string_view, 14> kCodeTexts = {
    "Annuals",           "Broadleaf Evergreen Trees", "Broadleaf Evergreen Shrubs", "Coniferous Evergreen Trees",
    "Coniferous Evergreen Shrubs", "Deciduous Shrubs", "Deciduous Trees", "Fruit and Nut Trees", "Foliage",
    "Ground Cover and Vines", "Herbaceous Perennials", "Palms and Cycads", "Roses", "Small Fruits"};
// Shared by writeFactors and writeReferenceTables, so that a crop type gets caliper factors just
// when it also has caliper prices and the caliper flag. hasHighWide does the same for the high and
// wide sizes.
bool hasCaliper(std::string_view c) { return c == "BE" || c == "CE" || c == "DT" || c == "FN"; }
bool hasHighWide(std::string_view c) { return c != "AN" && c != "HP"; }

// The declared length of these lists has to match the number of entries. With too few entries the
// rest would be empty strings, and pick would return them like any other.
constexpr std::array<std::string_view, 72> kGenera = {
    "Abelia", "Acer", "Aesculus", "Ajuga", "Amelanchier", "Aronia", "Astilbe", "Berberis", "Betula", "Buddleja",
    "Buxus", "Callicarpa", "Camellia", "Carpinus", "Cercis", "Chamaecyparis", "Clematis", "Clethra", "Cornus",
    "Cotinus", "Cotoneaster", "Crataegus", "Deutzia", "Echinacea", "Euonymus", "Forsythia", "Fothergilla",
    "Gardenia", "Ginkgo", "Gleditsia", "Hemerocallis", "Heuchera", "Hibiscus", "Hosta", "Hydrangea", "Ilex",
    "Itea", "Juniperus", "Kalmia", "Lagerstroemia", "Lavandula", "Ligustrum", "Liriope", "Loropetalum",
    "Magnolia", "Malus", "Nandina", "Nepeta", "Paeonia", "Physocarpus", "Picea", "Pieris", "Pinus", "Prunus",
    "Pyrus", "Quercus", "Rhododendron", "Rosa", "Rudbeckia", "Salvia", "Sedum", "Spiraea", "Syringa", "Taxus",
    "Thuja", "Tilia", "Ulmus", "Vaccinium", "Viburnum", "Vinca", "Weigela", "Zelkova"};
constexpr std::array<std::string_view, 40> kEpithets = {
    "alba", "americana", "angustifolia", "arborescens", "aurea", "canadensis", "chinensis", "cordata", "elegans",
    "florida", "fragrans", "glauca", "grandiflora", "japonica", "koreana", "latifolia", "lutea", "major",
    "microphylla", "minor", "mollis", "nigra", "occidentalis", "orientalis", "palmata", "paniculata", "pendula",
    "procumbens", "pumila", "purpurea", "repens", "rubra", "sargentii", "sempervirens", "serrata", "sibirica",
    "spectabilis", "sylvestris", "tomentosa", "virginiana"};
constexpr std::array<std::string_view, 48> kWords = {
    "Amber", "Autumn", "Blue", "Bright", "Carolina", "Cascade", "Crimson", "Dawn", "Diamond", "Emerald", "Fire",
    "Frost", "Garnet", "Ghost", "Gold", "Grace", "Green", "Harvest", "Ice", "Ivory", "Jade", "King", "Lady",
    "Lemon", "Little", "Magic", "Midnight", "Moon", "Morning", "Northern", "Pearl", "Pink", "Prairie", "Queen",
    "Red", "Royal", "Ruby", "Silver", "Snow", "Spring", "Star", "Summer", "Sun", "Sunset", "Twilight", "Velvet",
    "White", "Winter"};
constexpr std::array<std::string_view, 24> kCommonNouns = {
    "Maple", "Holly", "Pine", "Rose", "Lily", "Spruce", "Oak", "Azalea", "Boxwood", "Fern", "Sage", "Daisy",
    "Aster", "Juniper", "Viburnum", "Laurel", "Willow", "Birch", "Cherry", "Plum", "Grass", "Ivy", "Jasmine", "Elm"};
constexpr std::array<std::string_view, 14> kKeywords = {
    "Native", "Drought Tolerant", "Shade Tolerant", "Fragrant", "Fall Color", "Hedge", "Deer Resistant",
    "Butterfly Garden", "Edible", "Evergreen", "Flowering Shrub", "Shade Tree", "Perennial", "Conifer"};
constexpr std::array<std::string_view, 4> kHabits = {"Dwarf", "Weeping", "Columnar", "Spreading"};
constexpr std::array<std::string_view, 7> kStores = {"OP", "PW1", "PW2", "CF", "GH", "SH", "MU"};
constexpr std::array<std::string_view, 8> kStorageKeys = {"CF", "GH", "MU", "OP", "PW", "SH", "XX", "SP"};
constexpr std::array<std::string_view, 40> kCountyNames = {
    "Washington", "Jefferson", "Franklin", "Jackson", "Lincoln", "Madison", "Clay", "Montgomery", "Union",
    "Marion", "Monroe", "Greene", "Warren", "Wayne", "Grant", "Polk", "Lake", "Douglas", "Adams", "Johnson",
    "Lee", "Hamilton", "Marshall", "Carroll", "Clark", "Fayette", "Morgan", "Scott", "Shelby", "Brown",
    "Calhoun", "Crawford", "Benton", "Boone", "Cass", "Hancock", "Harrison", "Henry", "Knox", "Logan"};
// The fifty states: abbreviation, FIPS number, name.
constexpr std::string_view kStates =
    "AL01Alabama|AK02Alaska|AZ04Arizona|AR05Arkansas|CA06California|CO08Colorado|CT09Connecticut|"
    "DE10Delaware|FL12Florida|GA13Georgia|HI15Hawaii|ID16Idaho|IL17Illinois|IN18Indiana|IA19Iowa|KS20Kansas|"
    "KY21Kentucky|LA22Louisiana|ME23Maine|MD24Maryland|MA25Massachusetts|MI26Michigan|MN27Minnesota|"
    "MS28Mississippi|MO29Missouri|MT30Montana|NE31Nebraska|NV32Nevada|NH33New Hampshire|NJ34New Jersey|"
    "NM35New Mexico|NY36New York|NC37North Carolina|ND38North Dakota|OH39Ohio|OK40Oklahoma|OR41Oregon|"
    "PA42Pennsylvania|RI44Rhode Island|SC45South Carolina|SD46South Dakota|TN47Tennessee|TX48Texas|UT49Utah|"
    "VT50Vermont|VA51Virginia|WA53Washington|WV54West Virginia|WI55Wisconsin|WY56Wyoming";
// Has to equal the number of items in kStates, because writeRegions stops by this count and not by
// the end of the text. It also caps the number of offices, so that each one gets a state.
constexpr int kStateCount = 50;

// Two letters counted in base 26: 0 gives AA, 25 gives AZ, 26 gives BA, and 49, the highest office
// number allowed, gives BX.
std::string officeCode(std::int64_t i) { return {char('A' + i / 26), char('A' + i % 26)}; }

std::string zone(int n, char half) {
  // Room for two digits, the half letter and the closing zero, so n has to stay within 0 to 99.
  // zone(5, 'A') gives "05A".
  char b[4];
  std::snprintf(b, sizeof b, "%02d%c", n, half);
  return b;
}

Decimal money(std::int64_t cents) { return Decimal::fromParts(cents, 2); }
Decimal factor(Rng &rng) {
  // 1000 stands here three times, so about a third of the factors are exactly 1.000 and the others
  // range from 0.800 to 1.500. The array is static because pick returns a reference into it.
  static constexpr std::array<int, 9> thousandths = {800, 900, 1000, 1000, 1000, 1100, 1150, 1250, 1500};
  return Decimal::fromParts(rng.pick(thousandths), 3);
}

// One table written in a single pass, with its fields found by name once.
class Output {
public:
  // The writer needs the file name and fields from layout_, and the record comes from the writer.
  // Members are initialized in the order of their declaration, so layout_, writer_ and record_
  // have to stay declared in that order.
  Output(const std::string &folder, std::string_view table)
      : layout_(tools::catalog::layout(table)),
        writer_((std::filesystem::path(folder) / layout_.file).string(), layout_.fields), record_(writer_.blank()) {}
  int field(std::string_view name) const { return layout_.field(name); }
  // One record serves the whole table. Values stay in it from one append to the next, so a caller
  // may set a shared field once, but has to overwrite every field that differs, even with an empty
  // value.
  tables::Record &record() { return record_; }
  void append() { writer_.append(record_); }
  // To be called once, after the last append. The writer is finished first, and then its record
  // count is reported.
  void finish() {
    writer_.finish();
    std::printf("%-14s %10u records\n", layout_.file.c_str(), writer_.count());
  }

private:
  const TableLayout &layout_;
  tables::TableWriter writer_;
  tables::Record record_;
};

// Later parts depend on earlier ones: without a species there is no subspecies or variety, and
// without a cultivar no patent number. The number of draws therefore varies from name to name.
core::catalog::NameParts randomName(Rng &rng, std::string_view genus, std::string_view species) {
  core::catalog::NameParts n;
  n.genus = genus;
  n.crbrid = rng.percent(1);
  // The two hybrid marks exclude each other. The 5 percent is drawn only for names that are not
  // already marked crbrid.
  n.hybrid = !n.crbrid && rng.percent(5);
  if (rng.percent(92)) n.species = species;
  if (!n.species.empty() && rng.percent(2)) n.subspecies = rng.pick(kEpithets);
  if (!n.species.empty() && rng.percent(5)) n.variety = rng.pick(kEpithets);
  if (rng.percent(75)) n.cultivar = std::string(rng.pick(kWords)) + (rng.percent(60) ? " " + std::string(rng.pick(kWords)) : "");
  if (!n.cultivar.empty() && rng.percent(3)) n.patno = "PP" + std::to_string(10000 + rng.below(20000));
  return n;
}

// Takes the parts by value, because the loop below shortens its own copy and the caller goes on to
// derive further names from the full one.
void putName(Output &out, std::int64_t serial, char kind, core::catalog::NameParts n) {
  // Long combinations lose their least telling parts, so that the whole name fits its field.
  while (core::catalog::makename(n).size() > 55) {
    // Each pass clears one part and the name is composed and measured again, so no more is lost
    // than needed. Genus and species are never cleared: together they must fit the limit, or the
    // loop would not end. The longest in the lists have 13 and 12 letters.
    if (!n.patno.empty()) n.patno.clear();
    else if (!n.variety.empty()) n.variety.clear();
    else if (!n.subspecies.empty()) n.subspecies.clear();
    else n.cultivar.clear();
  }
  // The parts are stored after the shortening, so the single fields and the composed name describe
  // the same plant name.
  tables::Record &r = out.record();
  r.setNum(out.field("serial"), serial);
  r.set(out.field("type"), std::string(1, kind));
  r.set(out.field("name"), core::catalog::makename(n));
  r.set(out.field("genus"), n.genus);
  r.set(out.field("species"), n.species);
  r.set(out.field("subspecies"), n.subspecies);
  r.set(out.field("variety"), n.variety);
  r.set(out.field("cultivar"), n.cultivar);
  r.set(out.field("patno"), n.patno);
  r.setLogical(out.field("crbrid"), n.crbrid);
  r.setLogical(out.field("hybrid"), n.hybrid);
  out.append();
}

// The botnical, common and keyword tables draw from the same stream one after the other, so a
// change to the draws for one of them also changes the tables written after it.
void writeNames(const Options &o, Rng &rng) {
  Output bot(o.folder, "botnical");
  // Not negative, because parse refuses fewer names than plants.
  const std::int64_t extra = o.names - o.plants;
  for (std::int64_t i = 0; i < o.plants; ++i) {
    std::string_view genus = rng.pick(kGenera), species = rng.pick(kEpithets);
    core::catalog::NameParts b = randomName(rng, genus, species);
    putName(bot, i + 1, 'B', b);
    // The bounds of neighbouring plants meet, so the shares add up to exactly extra. With 10000
    // plants and 15000 extra names, plant 0 runs k from 0 to below 1 and plant 1 from 1 to below
    // 3: one name, then two, and so on in turn.
    for (std::int64_t k = (i * extra) / o.plants; k < ((i + 1) * extra) / o.plants; ++k) {
      if (rng.percent(75)) {
        core::catalog::NameParts c = b;
        c.cultivar = std::string(rng.pick(kWords)) + " " + std::string(rng.pick(kWords));
        // A patent number goes with a cultivar, and this name has just been given a different one.
        c.patno.clear();
        putName(bot, i + 1, 'C', c);
      } else {
        core::catalog::NameParts inv = b;
        // Only the genus is drawn again and the rest of the plant's B name stays. The draw can hit
        // the same genus, so the two names may be equal.
        inv.genus = rng.pick(kGenera);
        putName(bot, i + 1, 'I', inv);
      }
    }
  }
  bot.finish();

  Output com(o.folder, "common");
  for (std::int64_t i = 0; i < o.plants; ++i) {
    // 3 percent of the plants get no common name. Of the others 40 percent get two, and the rest
    // one.
    int count = rng.percent(3) ? 0 : rng.percent(40) ? 2 : 1;
    // A plant without a common name still gets a record with this placeholder text, so every
    // serial occurs in the table.
    if (count == 0) {
      com.record().setNum(com.field("serial"), i + 1);
      com.record().set(com.field("name"), "No Common Name");
      com.record().setNum(com.field("pref"), 1);
      com.append();
    }
    for (int k = 1; k <= count; ++k) {
      com.record().setNum(com.field("serial"), i + 1);
      com.record().set(com.field("name"), std::string(rng.pick(kWords)) + " " + std::string(rng.pick(kCommonNouns)));
      com.record().setNum(com.field("pref"), k);
      com.append();
    }
  }
  com.finish();

  Output kw(o.folder, "keyword");
  for (std::int64_t i = 0; i < o.plants; ++i) {
    kw.record().setNum(kw.field("serial"), i + 1);
    kw.record().set(kw.field("name"), rng.pick(kKeywords));
    // Has to be cleared for each plant, because the record may still hold the "H" of the habit
    // keyword written for an earlier one.
    kw.record().set(kw.field("type"), "");
    kw.append();
    if (rng.percent(20)) {
      // The serial is still in the record from the append above, so only the name and type change.
      kw.record().set(kw.field("name"), rng.pick(kHabits));
      kw.record().set(kw.field("type"), "H");
      kw.append();
    }
  }
  kw.finish();
}

// The crop type of every plant, by serial - 1.
std::vector<std::uint8_t> writeFactors(const Options &o, Rng &rng) {
  std::vector<std::uint8_t> ccodes(std::size_t(o.plants));
  Output pf(o.folder, "vx_pricf");
  for (std::int64_t i = 0; i < o.plants; ++i) {
    // Stored before the plant can be skipped, so that writeZones finds a crop type even for plants
    // that have no factor record.
    ccodes[std::size_t(i)] = std::uint8_t(rng.below(kCodes.size()));
    if (rng.below(200) == 0) continue; // a plant without factors
    std::string_view c = kCodes[ccodes[std::size_t(i)]];
    tables::Record &r = pf.record();
    r.setNum(pf.field("serial"), i + 1);
    r.set(pf.field("ccode"), c);
    r.setNum(pf.field("cont_fact"), rng.percent(2) ? Decimal() : factor(rng));
    // A crop type without this size gets an explicit Decimal(), since the record would otherwise
    // carry over the factor of the plant before.
    r.setNum(pf.field("cali_fact"), hasCaliper(c) ? factor(rng) : Decimal());
    r.setNum(pf.field("high_fact"), hasHighWide(c) ? factor(rng) : Decimal());
    pf.append();
  }
  pf.finish();
  return ccodes;
}

void writeZones(const Options &o, Rng &rng, const std::vector<std::uint8_t> &ccodes) {
  Output rz(o.folder, "rsozone");
  // The field numbers are looked up once, ahead of the loops, as this table can grow to one record
  // per plant and office.
  const int fRso = rz.field("rso"), fSerial = rz.field("serial"), fCcode = rz.field("ccode"),
            fStore = rz.field("store_code"), fCr = rz.field("cont_req"), fCn = rz.field("cont_nreq"),
            fGr = rz.field("grnd_req"), fGn = rz.field("grnd_nreq");
  for (std::int64_t office = 0; office < o.offices; ++office) {
    // The remainder goes to the first offices: 23 records over 10 offices give three offices 3 and
    // seven offices 2. parse limits the total to plants x offices, so need never exceeds the
    // number of plants.
    std::int64_t need = o.rsozone / o.offices + (office < o.rsozone % o.offices ? 1 : 0);
    tables::Record &r = rz.record();
    r.set(fRso, officeCode(office));
    // Selection sampling: exactly `need` distinct plants, in serial order.
    for (std::int64_t i = 0; i < o.plants && need > 0; ++i) {
      // A plant is taken with the chance need / plants left. With 5 plants and need 2 the first
      // has 2 in 5. If three are passed over, 2 are left for need 2 and both are taken, so the
      // quota is always met.
      if (std::int64_t(rng.below(std::uint64_t(o.plants - i))) >= need) continue;
      --need;
      // lo is 2 to 9 and hi is at least lo + 2 but at most 11, so the ranges built from them never
      // run backwards. For lo 5 and hi 9, cr is "05A-06B", cn "07A-09B", gr "05A" and gn
      // "05A-09B".
      int lo = 2 + int(rng.below(8)), hi = std::min(11, lo + 2 + int(rng.below(5)));
      std::string cr = zone(lo, 'A') + "-" + zone(lo + 1, 'B'), cn = zone(lo + 2, 'A') + "-" + zone(hi, 'B');
      std::string gr = zone(lo, 'A'), gn = zone(lo, 'A') + "-" + zone(hi, 'B');
      // Four draws in twenty give an irregular form: ranges without half letters such as "5-6", no
      // required container zone, a single zone instead of a range, or no ground zones at all. The
      // other sixteen leave the texts as built.
      switch (rng.below(20)) {
      case 0: cr = std::to_string(lo) + "-" + std::to_string(lo + 1), cn = std::to_string(lo + 2) + "-" + std::to_string(hi); break;
      case 1: cr.clear(); break;
      case 2: cr = zone(lo + 1, 'A'); break;
      case 3: gr.clear(), gn.clear(); break;
      }
      // About 2 percent of the records draw their crop type afresh, so it can differ from the one
      // in vx_pricf.
      std::uint8_t c = rng.percent(2) ? std::uint8_t(rng.below(kCodes.size())) : ccodes[std::size_t(i)];
      r.setNum(fSerial, i + 1);
      r.set(fCcode, kCodes[c]);
      r.set(fStore, rng.percent(5) ? std::string_view("XX") : rng.pick(kStores));
      r.set(fCr, cr), r.set(fCn, cn), r.set(fGr, gr), r.set(fGn, gn);
      rz.append();
    }
  }
  rz.finish();
}

void writeRegions(const Options &o, Rng &rng) {
  Output st(o.folder, "vx_nstat");
  Output co(o.folder, "counties");
  std::size_t at = 0;
  for (int s = 0; s < kStateCount; ++s) {
    std::size_t end = kStates.find('|', at);
    // The last state has no bar after it, so there the item runs to the end of the text.
    std::string_view item = kStates.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    // After the last state end is npos and this wraps around to 0. Only the loop count keeps the
    // text from being read again from the start.
    at = end + 1;
    std::string abrev(item.substr(0, 2));
    st.record().set(st.field("state"), item.substr(4));
    st.record().set(st.field("abrev"), abrev);
    st.record().setNum(st.field("state_no"), std::stoi(std::string(item.substr(2, 2))));
    // With 10 offices, AA gets states 0, 10, 20, 30 and 40 of the list.
    st.record().set(st.field("rso"), officeCode(s % o.offices));
    st.record().setLogical(st.field("allowndsmt"), s % 3 != 0);
    st.append();
    std::int64_t n = o.counties / kStateCount + (s < o.counties % kStateCount ? 1 : 0);
    for (std::int64_t k = 0; k < n; ++k) {
      std::string name(kCountyNames[std::size_t(k) % kCountyNames.size()]);
      // Past the 40 names the list starts over with a number, which keeps the names within a state
      // distinct: k = 40 gives "Washington 2".
      if (k >= std::int64_t(kCountyNames.size())) name += " " + std::to_string(k / std::int64_t(kCountyNames.size()) + 1);
      co.record().set(co.field("abrev"), abrev);
      co.record().set(co.field("county"), name);
      // Odd codes only: 1, 3, 5 and so on. The 499th county of a state gets 997, the last one with
      // three digits, hence the limit in parse.
      co.record().setNum(co.field("county_cd"), 2 * k + 1);
      co.record().set(co.field("zone"), zone(3 + int(rng.below(8)), rng.percent(50) ? 'A' : 'B'));
      co.append();
    }
  }
  st.finish();
  co.finish();
}

// Uses no random numbers and only the folder from the options, so these tables come out the same
// for every seed and size.
void writeReferenceTables(const Options &o) {
  struct Size { std::string_view position, size; std::int64_t cents; };
  static constexpr std::array<Size, 12> container = {{{"1030", "72 Plug", 40}, {"2100", "2 1/4 in", 70},
      {"3500", "3 1/2 in", 140}, {"7A00", "Quart", 275}, {"8010", "#1", 475}, {"8020", "#2", 825},
      {"8030", "#3", 1250}, {"8050", "#5", 1950}, {"8070", "#7", 2700}, {"8100", "#10", 3900},
      {"8150", "#15", 6200}, {"8250", "#25", 11000}}};
  static constexpr std::array<Size, 8> caliper = {{{"0100", "1 in", 3800}, {"0125", "1 1/4 in", 4800},
      {"0150", "1 1/2 in", 6200}, {"0200", "2 in", 9500}, {"0250", "2 1/2 in", 13500}, {"0300", "3 in", 18500},
      {"0350", "3 1/2 in", 24500}, {"0400", "4 in", 32000}}};
  static constexpr std::array<Size, 8> highWide = {{{"0012", "12-15 in", 650}, {"0018", "18-24 in", 1100},
      {"0024", "2-3 ft", 1600}, {"0036", "3-4 ft", 2400}, {"0048", "4-5 ft", 3400}, {"0060", "5-6 ft", 4600},
      {"0072", "6-7 ft", 6000}, {"0096", "8-10 ft", 10500}}};
  Output cp(o.folder, "vx_cropp");
  Output ap(o.folder, "ap_stype");
  Output uc(o.folder, "usdaclass");
  for (std::size_t c = 0; c < kCodes.size(); ++c) {
    // Generic in the list, because the size lists are arrays of different lengths and so of
    // different types.
    auto put = [&](std::string_view sizetype, const auto &sizes) {
      for (const Size &s : sizes) {
        cp.record().set(cp.field("ccode"), kCodes[c]);
        cp.record().set(cp.field("sizetype"), sizetype);
        cp.record().set(cp.field("position"), s.position);
        cp.record().set(cp.field("size"), s.size);
        // Each step in kCodes adds 5 percent to the base price, cut to whole cents. For 475 cents
        // and c = 1 that is 475 + 475 / 20 = 498. Multiplying before dividing keeps the loss below
        // one cent.
        cp.record().setNum(cp.field("price"), money(s.cents + s.cents * std::int64_t(c) / 20));
        cp.append();
      }
    };
    put("C", container);
    if (hasCaliper(kCodes[c])) put("D", caliper);
    if (hasHighWide(kCodes[c])) put("S", highWide);
    ap.record().set(ap.field("ccode"), kCodes[c]);
    ap.record().setLogical(ap.field("container"), true);
    ap.record().setLogical(ap.field("caliper"), hasCaliper(kCodes[c]));
    ap.record().setLogical(ap.field("highwide"), hasHighWide(kCodes[c]));
    ap.append();
    uc.record().set(uc.field("usdaclass"), kCodes[c]);
    uc.record().set(uc.field("descr"), kCodeTexts[c]);
    uc.append();
  }
  cp.finish();
  ap.finish();
  uc.finish();

  Output sk(o.folder, "sk");
  for (std::string_view key : kStorageKeys) {
    sk.record().set(sk.field("sk"), key);
    sk.record().set(sk.field("descr"), "Storage key " + std::string(key));
    sk.append();
  }
  sk.finish();
  Output ca(o.folder, "causes");
  for (int code = 11; code <= 95; code += 7) {
    ca.record().set(ca.field("loss_code"), std::to_string(code));
    ca.record().set(ca.field("loss_cause"), "Cause of loss " + std::to_string(code));
    ca.append();
  }
  ca.finish();
}

// Never returns, so parse can go on after a failed check without an else. It exits with 2, while
// an error during writing makes main return 1.
[[noreturn]] void usage(const std::string &why) {
  std::cerr << "generate_catalog: " << why << "\n"
            << "usage: generate_catalog OUTPUT_FOLDER [--plants N] [--names N] [--offices N] [--rsozone N]\n"
            << "                        [--counties N] [--seed N]\n";
  std::exit(2);
}

Options parse(int argc, char **argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Anything that does not begin with two dashes is taken as the output folder, and only one is
    // allowed.
    if (a.rfind("--", 0) != 0) {
      if (!o.folder.empty()) usage("more than one output folder");
      o.folder = a;
      continue;
    }
    if (i + 1 >= argc) usage(a + " needs a number");
    std::string v = argv[++i];
    std::int64_t n = 0;
    try {
      std::size_t used = 0;
      n = std::stoll(v, &used);
      // stoll stops at the first character it can't use, so "12abc" would pass as 12 without the
      // length check. Text without a number and numbers out of range throw by themselves and reach
      // the same message.
      if (used != v.size() || n < 0) throw std::invalid_argument(v);
    } catch (const std::exception &) {
      usage(a + ": \"" + v + "\" is not a whole number");
    }
    if (a == "--plants") o.plants = n;
    else if (a == "--names") o.names = n;
    else if (a == "--offices") o.offices = n;
    else if (a == "--rsozone") o.rsozone = n;
    else if (a == "--counties") o.counties = n;
    else if (a == "--seed") o.seed = std::uint64_t(n);
    else usage("unknown option " + a);
  }
  if (o.folder.empty()) usage("the output folder is missing");
  // Plants and offices are checked first, because the defaults and limits below are computed from
  // them.
  if (o.plants < 1 || o.plants > 99999999) usage("--plants must be 1 to 99999999 (serials have 8 digits)");
  if (o.offices < 1 || o.offices > kStateCount) usage("--offices must be 1 to 50: every office serves a state");
  if (o.names < 0) o.names = o.plants * 5 / 2;
  // Five offices per plant, or all of them if there are fewer: 10000 plants and 3 offices give
  // 30000 records.
  if (o.rsozone < 0) o.rsozone = std::min(o.plants * 5, o.plants * o.offices);
  if (o.names < o.plants) usage("--names must be at least --plants: every plant has a botanical name");
  if (o.rsozone > o.plants * o.offices) usage("--rsozone can be at most plants x offices (one record per plant and office)");
  if (o.counties > kStateCount * 499) usage("--counties can be at most 24950 (county codes have 3 digits)");
  return o;
}

} // namespace

int main(int argc, char **argv) {
  Options o = parse(argc, argv);
  auto start = std::chrono::steady_clock::now();
  try {
    std::filesystem::create_directories(o.folder);
    // One stream per table, each from the seed, so that a change to one table leaves the others as they were.
    Rng names(o.seed), factors(o.seed ^ 0x1111), zones(o.seed ^ 0x2222), regions(o.seed ^ 0x3333);
    writeNames(o, names);
    // The argument is evaluated before the call, so vx_pricf is complete before rsozone is begun
    // and its crop types are ready for the zones.
    writeZones(o, zones, writeFactors(o, factors));
    writeRegions(o, regions);
    writeReferenceTables(o);
  } catch (const std::exception &e) {
    std::cerr << "generate_catalog: " << e.what() << "\n";
    return 1;
  }
  std::printf("written in %.2f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return 0;
}
