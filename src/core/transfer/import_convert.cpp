/*
 * Turns the staged records of an import file into rows in the claim layout, together with the text
 * of an exception report. The terms come first: the list's location, zone, insurance types and
 * endorsements are settled with the user, and they give the office under which the catalog is then
 * searched. One of two passes, for claim files or for plant lists, next matches each record to its
 * catalog plant and size and builds rows, and a shared last step checks location, zone and
 * insurability. Each step appends its findings to one text, so the order of the steps is also the
 * order of the report. Rows refused in the last step stay in the result marked as dropped, while
 * records without a catalog match get no row at all.
 */
#include "core/transfer/import_convert.h"

#include "core/catalog/catalog.h"
#include "core/catalog/price_schedule.h"
#include "core/catalog/zones.h"
#include "core/clients/client_ops.h"
#include "core/reports/exception_report.h"
#include "core/shell/lookups.h"
#include "core/worksheet/line_valuation.h"
#include "tables/text.h"

#include <algorithm>
#include <map>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <optional>
#include <set>
#include <unordered_map>

namespace core::transfer {
namespace text = tables::text;
using clients::ChgsValues;

namespace {

const std::string CR = "\r";
const std::string kFive(5, ' ');
const char *const kSubtotals =
    "The subtotals of these plant sizes were not their quantity times their prices and were worked out again.";
const Decimal kHundred(100);

const char *const kReduced = "These plant size prices were reduced due to insurance price and/or endorsement changes.";
const char *const kFlagsReset = "Catalog-Endorsement flags were invalid and reset to defaults.";

std::string str(const Record &r, std::string_view column) { return std::string(r.text(column)); }
std::string str(const StagingRow &r, std::string_view column) { return r.padded(column); }
std::string trimmed(const StagingRow &r, std::string_view column) { return std::string(text::trim(r.text(column))); }

// The catalog's answers for one office, asked once per plant and per size.
class CatalogView {
public:
  // When `eligible` is false the texts are all empty, so callers test it before they use any of
  // them.
  struct Plant {
    bool eligible = false; // an `rsozone` record and price factors
    std::string ccode, store_code, cont_req, cont_nreq, grnd_req, grnd_nreq, name;
  };

  // The office is padded to two characters because it is the first part of the `store_code` key;
  // an unpadded one would shift the serial that follows it.
  CatalogView(const catalog::Catalog &catalog, std::string rso)
      : catalog_(catalog), schedule_(catalog.vx_cropp(), catalog.vx_pricf()), rso_(text::pad(rso, 2)),
        zone_(catalog.rsozone(), "store_code") {}

  // The entry is made before the lookup, so a plant that fails is remembered as ineligible and not
  // searched again. The returned reference stays good while further plants are added, since an
  // unordered_map does not move its elements when it grows.
  const Plant &plant(std::int64_t serial) {
    auto [it, fresh] = plants_.try_emplace(serial);
    if (!fresh) return it->second;
    Plant &p = it->second;
    if (!schedule_.hasFactors(serial) || !zone_.seek(rso_ + text::key8(serial))) return p;
    const tables::RecordView z = zone_.view();
    p.eligible = true;
    p.ccode = z.str("ccode");
    p.store_code = z.str("store_code");
    p.cont_req = z.str("cont_req");
    p.cont_nreq = z.str("cont_nreq");
    p.grnd_req = z.str("grnd_req");
    p.grnd_nreq = z.str("grnd_nreq");
    p.name = shell::bcom_name(catalog_.botnical(), serial);
    return p;
  }

  // The size of the plant's crop type, and its maximum price for the plant.
  struct Size {
    std::string size;
    Decimal cap;
  };
  // Meant for an eligible plant, as `ccode` is empty otherwise. No value means that the crop type
  // has no size for this size type and position, which the callers treat as a lost line.
  std::optional<Size> size(std::int64_t serial, const Plant &p, std::string_view sizetype, std::string_view position) {
    auto found = schedule_.findSize(p.ccode, sizetype, position);
    if (!found) return std::nullopt;
    return Size{found->size, schedule_.priceCap(serial, *found)};
  }

private:
  const catalog::Catalog &catalog_;
  catalog::PriceSchedule schedule_;
  std::string rso_;
  tables::Cursor zone_;
  std::unordered_map<std::int64_t, Plant> plants_;
};

// Distinct texts in byte order, each written as a finding's list line.
std::string nameList(std::set<std::string> names, const std::string &indent = kFive) {
  std::string out;
  for (const std::string &n : names) out += indent + n + CR;
  return out;
}

// Good for one run: `run` moves the result out, and the maps gathered on the way are not reset.
class Converter {
public:
  // `spent`, when given, is `staging` itself: its blocks go as their rows are converted.
  Converter(const ConvertContext &ctx, Ui &ui, Kind source, int detail, const Staging &staging, Staging *spent)
      : ctx_(ctx), ui_(ui), source_(source), detail_(detail), staging_(staging), spent_(spent) {}

  // An empty staging returns before the terms are asked for, because they are read from row 0.
  Conversion run() {
    if (staging_.empty()) return std::move(out_);
    try {
      convert();
    } catch (const Canceled &) {
      // Rows and findings made before the cancel are thrown away, so a cancelled result carries
      // nothing but its flag.
      out_ = Conversion{};
      out_.canceled = true;
    }
    return std::move(out_);
  }

private:
  void convert() {
    // Must come before the catalog view is built, since this sets `out_.rso`, the office the view
    // searches under.
    listTerms();
    CatalogView view(ctx_.catalog, out_.rso);
    switch (source_) {
    case Kind::xc4: claimFile(view, true); break;
    case Kind::xc3: claimFile(view, false); break;
    case Kind::xp4:
    case Kind::xp3: plantList(view); break;
    }
    common();
    // The passes report only at multiples of 1024, so a file of 1500 rows would stop at 1024; this
    // call brings the count to the end. Its answer is ignored, so a cancel has no effect here.
    if (ctx_.progress) ctx_.progress(staging_.size());
  }

  bool claim() const { return isClaimFile(source_); }
  std::string &info() { return out_.errorrpt; }
  // A multiset, so that two lost lines reading exactly alike are both named.
  std::multiset<std::string> lostSizes_;
  struct Canceled {};
  // Tells the progress now and then; the user's Cancel ends the conversion here.
  void converted(std::size_t n) {
    // `n` counts from 1, so the first call comes at row 1024. A false answer from the callback
    // means cancel, and the exception unwinds to `run`.
    if (ctx_.progress && n % 1024 == 0 && !ctx_.progress(n)) throw Canceled{};
  }
  // The staging is read once, row by row; what the findings need of it later is kept on the way.
  void read(std::size_t i) {
    // Called from the loops' increment, so it also runs after a `continue`. Row `i` must not be
    // read again afterwards, which is why anything needed later is copied into records, maps or
    // sets first.
    if (spent_) spent_->release(i + 1);
  }
  // The names are copied because the staging row may be released before `plantChanges` compares
  // them. The count is tested first to spare building both padded texts for each further line of a
  // plant.
  void noteFirst(const StagingRow &s) {
    const std::int64_t serial = s.number("serial").wholePart();
    if (!firstOfSerial_.count(serial)) firstOfSerial_.emplace(serial, FirstOfSerial{s.padded("name"), s.padded("ccode")});
  }

  // `f` may mark its row as dropped, but must not add or remove rows, as that would invalidate the
  // loop over the vector.
  template <class F> void eachKept(F &&f) {
    for (ConvRow &row : out_.rows)
      if (!row.dropped) f(row);
  }

  // --- step 1: the list's terms --------------------------------------------------------------------
  void listTerms() {
    // The first record speaks for the whole file: its location, zone, insurance types and
    // endorsements become the terms of every row.
    const StagingRow f = staging_.row(0);
    const tables::Table &counties = ctx_.catalog.counties();
    const std::string fileState = str(f, "loc_state"), fileCounty = str(f, "loc_county"), fileZone = str(f, "zone");
    // Dade is looked up under its present name, Miami-Dade. The terms themselves keep the file's
    // spelling; `common` renames the county in the rows later.
    std::string countyZone = text::trim(fileState) == "FL" && text::trim(fileCounty) == "Dade"
                                 ? clients::chg_zone(counties, "FL", "Miami-Dade")
                                 : clients::chg_zone(counties, fileState, fileCounty);
    ChgsValues &t = out_.terms;
    t.loc_state = fileState, t.loc_county = fileCounty, t.l_zone = fileZone;
    const bool xc4 = source_ == Kind::xc4;
    // Of the four sources just xc4 supplies insurance types. The others start at 0 and get theirs
    // from the user, so the report below always states them.
    t.impconinstype = xc4 ? int(f.number("coninstype").wholePart()) : 0;
    t.impfginstype = xc4 ? int(f.number("fginstype").wholePart()) : 0;
    const bool fileEndorsements = source_ == Kind::xc4 || source_ == Kind::xp4;
    t.impcontndsmt = fileEndorsements ? trimmed(f, "contndsmt") : "N";
    t.impfieldndsmt = fileEndorsements ? trimmed(f, "fieldndsmt") : "N";
    // What the file says, before anything but "Y" is read as "N": a blank that becomes "N" is a
    // change the report names.
    ChgsValues before = t;
    if (t.impcontndsmt != "Y") t.impcontndsmt = "N";
    if (t.impfieldndsmt != "Y") t.impfieldndsmt = "N";
    t.impfieldrehab = xc4 ? trimmed(f, "fieldrehab") : "N";
    clients::ChgsContext cc{ctx_.vx_nstat, counties, ctx_.stateNames};
    // Works on `t` in place, so everything after this line sees the confirmed terms, and `before`
    // is what remains of the file's.
    const bool changed = clients::ap_chgsi(cc, t, ui_, ctx_.showChgs);

    if (changed) {
      info() += "User changed list location from " + std::string(text::trim(fileCounty)) + ", " + fileState + " to " +
                std::string(text::trim(t.loc_county)) + ", " + t.loc_state + CR + CR;
      zone_ = t.l_zone;
    } else {
      // With the location unchanged, the zone is the county table's present one, not the file's. A
      // list can therefore change zone without any action by the user: a file zone of "6a" in a
      // county now listed as "6b" gives "6b " and the finding below.
      zone_ = text::pad(countyZone, 3);
    }
    // For xc4 the type is reported when it differs from the file's; for the other sources it is
    // always reported, since there is nothing to compare it with.
    if (!xc4 || t.impconinstype != before.impconinstype)
      info() += "User specified Container insurance type as " + shell::DecodeInsType(t.impconinstype) + CR;
    if (!xc4 || t.impfginstype != before.impfginstype)
      info() += "User specified Field Grown insurance type as " + shell::DecodeInsType(t.impfginstype) + CR;
    if (fileEndorsements) {
      if (t.impcontndsmt != before.impcontndsmt)
        info() += "User changed Container insurance Price Endorsement to " + t.impcontndsmt + CR;
      if (t.impfieldndsmt != before.impfieldndsmt)
        info() += "User changed Field Grown insurance Price Endorsement to " + t.impfieldndsmt + CR;
    } else {
      info() += "User specified Container insurance Price Endorsement to " + t.impcontndsmt + CR;
      info() += "User specified Field Grown insurance Price Endorsement to " + t.impfieldndsmt + CR;
    }
    if (zone_ != text::pad(fileZone, 3)) info() += "The hardiness zone for this list was changed." + CR + CR;
    // Taken from the confirmed state, not the file's, so moving a list to another state also
    // changes the catalog zone records it is matched against.
    out_.rso = clients::chg_rso(ctx_.vx_nstat, t.loc_state);
  }

  // The terms and catalog columns every converted row carries.
  void applyTerms(Record &r) const {
    // The confirmed terms replace whatever the record held. Rehabilitation follows the terms for
    // xp4 and is "N" for the other sources.
    const ChgsValues &t = out_.terms;
    r.setText("zone", zone_);
    r.setText("loc_state", t.loc_state);
    r.setText("loc_county", t.loc_county);
    r.setNumber("coninstype", t.impconinstype);
    r.setNumber("fginstype", t.impfginstype);
    r.setText("contndsmt", t.impcontndsmt);
    r.setText("fieldndsmt", t.impfieldndsmt);
    r.setLogical("loc_ndsmt", t.imploc_ndsmt);
    r.setText("fieldrehab", source_ == Kind::xp4 ? t.impfieldrehab : "N");
  }
  // Overwrites the file's name, plant type and size, so the old values have to be kept elsewhere
  // for the change report. `price_cap` is stored in the row because the later price checks read it
  // from there.
  static void applyCatalog(Record &r, const CatalogView::Plant &p, const CatalogView::Size &s) {
    r.setText("ccode", p.ccode);
    r.setText("store_code", p.store_code);
    r.setText("cont_req", p.cont_req);
    r.setText("cont_nreq", p.cont_nreq);
    r.setText("grnd_req", p.grnd_req);
    r.setText("grnd_nreq", p.grnd_nreq);
    r.setText("name", p.name);
    r.setText("size", s.size);
    r.setNumber("price_cap", s.cap);
  }

  // --- claim files ---------------------------------------------------------------------------------
  // Older files leave the size type of a line item to be read from the practice.
  static std::string sizetypeOf(const StagingRow &s) {
    // A record with line number 0 holds no line item, so its blank size type is left alone. The
    // practice is padded to its column's full width before it is decoded.
    if (!s.number("line_no").isZero() && text::trim(s.text("sizetype")).empty())
      return catalog::sizeTypeOfPkg(text::pad(s.text("pkg"), s.layout()[s.layout().indexOf("pkg")].writeWidth));
    return std::string(s.text("sizetype"));
  }

  // A staging record as a claim row: the file's values, the list's terms, no rehabilitation.
  Record claimRow(const StagingRow &s) const {
    Record r = s.record();
    r.setText("sizetype", sizetypeOf(s));
    applyTerms(r);
    // The value left after loss is the complement of the damage: 30 percent damage gives 70.
    // `subtotal_u` is cleared just below and made again in `numberRows`.
    r.setNumber("pct_value", kHundred - s.number("pct_damage"));
    r.setNumber("subtotal_u", 0);
    r.setNumber("rehab", 0);
    return r;
  }

  // Builds the catalog rows, appends the custom ones, numbers them, and then settles prices. The
  // price steps depend on their order: flags are made valid, refused endorsements are removed,
  // remaining prices above the cap are lowered, and the subtotals are checked last against the
  // final prices.
  void claimFile(CatalogView &view, bool xc4) {
    std::size_t done = 0;
    std::vector<Record> customRows;  // the written agreement plants, after the catalog's
    std::set<std::string> customNames; // those an older claim file cannot bring
    for (std::size_t i = 0; i < staging_.size(); read(i++)) {
      const StagingRow s = staging_.row(i);
      converted(++done);
      // Custom plants skip `noteFirst`, so they are not later listed as plants without detail or
      // compared with the catalog.
      if (text::trim(s.text("cust_name")) == "Y") {
        if (xc4) customRows.push_back(claimRow(s));
        else customNames.insert(str(s, "name"));
        continue;
      }
      // Noted before the line number is tested, so that a plant recorded without any line item can
      // still be named in the report.
      noteFirst(s);
      if (s.number("line_no").isZero()) continue;
      const std::int64_t serial = s.number("serial").wholePart();
      const CatalogView::Plant &p = view.plant(serial);
      // No finding is written here. If no other line of the plant makes a row, it is named at the
      // end among the plants without detail.
      if (!p.eligible) continue;
      auto size = view.size(serial, p, sizetypeOf(s), s.text("position"));
      if (!size) {
        lostSize(s, s.number("price"));
        continue;
      }
      Record r = claimRow(s);
      applyCatalog(r, p, *size);
      // A blank flag means no endorsement is carried over from an xc3 file, so the cap pass below
      // judges its prices without one.
      if (!xc4) r.setText("ndsmt", "");
      pushRow(std::move(r), "CLAIM");
    }
    // Rows below this index are catalog plants, those from it on are custom. With 5 catalog and 2
    // custom rows it is 5, and the flag and cap loops leave rows 5 and 6 out, since those never
    // received a catalog cap.
    const std::size_t catalogRows = out_.rows.size();
    for (Record &r : customRows) pushRow(std::move(r), "CLAIM");
    // Swapping with an empty vector gives its memory back now; `clear` would keep the capacity.
    std::vector<Record>().swap(customRows);
    numberRows();

    if (xc4) {
      // One wrong flag is enough to have the flags of all catalog rows set again from price and
      // cap. A blank flag on a price above the cap counts as wrong too.
      bool invalid = false;
      for (std::size_t i = 0; i < catalogRows; ++i) {
        const Record &r = out_.rows[i].r;
        const std::string_view flag = text::trim(r.text("ndsmt"));
        const Decimal price = r.number("price"), cap = r.number("price_cap");
        // A price at the cap needs no endorsement: a flag on it is as wrong as one below it.
        if ((flag == "e" && !worksheet::aboveCap(price, cap)) || (flag == "E" && !worksheet::upperEndorsement(price, cap)) ||
            (flag.empty() && worksheet::aboveCap(price, cap)))
          invalid = true;
      }
      if (invalid) {
        info() += CR + kFlagsReset + CR + CR;
        for (std::size_t i = 0; i < catalogRows; ++i) {
          Record &r = out_.rows[i].r;
          const Decimal price = r.number("price"), cap = r.number("price_cap");
          r.setText("ndsmt", worksheet::flagForPrice(price, cap));
        }
      }
      std::set<std::string> reduced;
      // Follows the reset, because that may have given a row a flag the terms do not allow. The
      // price is lowered together with the flag's removal; otherwise the row would keep a price
      // above its cap with no endorsement for it. Custom rows are included here.
      for (ConvRow &row : out_.rows) {
        Record &r = row.r;
        if (!worksheet::endorsed(text::trim(r.text("ndsmt"))) || endorsementOf(r) != "N") continue;
        reduced.insert(str(r, "name") + " " + str(r, "size"));
        lowerPrice(r, true);
        r.setText("ndsmt", "");
      }
      if (!reduced.empty()) info() += CR + kReduced + CR + nameList(reduced);
    }

    std::set<std::string> above;
    // Catches prices still above the cap with no endorsement, such as those of xc3 rows. A price
    // equal to the cap stays. The uninsured amount and its subtotal are left as they are, unlike
    // in the pass above.
    for (std::size_t i = 0; i < catalogRows; ++i) {
      Record &r = out_.rows[i].r;
      if (r.number("price") <= r.number("price_cap") || worksheet::endorsed(text::trim(r.text("ndsmt")))) continue;
      above.insert(str(r, "name") + " " + str(r, "size"));
      lowerPrice(r, false);
    }
    if (!above.empty()) info() += CR + kReduced + CR + nameList(above);
    subtotalsWorkedOut();

    if (!customNames.empty())
      info() += CR + "These custom plant names could not be imported." + CR + nameList(std::move(customNames));

    // Custom rows are left out, so that one sharing a serial with a catalog plant does not hide
    // that the plant has no row.
    std::set<std::int64_t> withRow;
    for (const ConvRow &row : out_.rows)
      if (text::trim(row.r.text("cust_name")) != "Y") withRow.insert(row.r.number("serial").wholePart());
    std::map<std::int64_t, std::string> missing;
    for (const auto &[serial, first] : firstOfSerial_)
      if (!withRow.count(serial)) missing.emplace(serial, first.name);
    if (!missing.empty()) {
      // Sorted by name for the report; two serials with the same name are both listed.
      std::multiset<std::string> names;
      for (auto &[serial, name] : missing) names.insert(name);
      info() += CR + "No detail exists for these plants and they may not import." + CR;
      for (const std::string &n : names) info() += kFive + n + CR;
    }
    lostSizesFinding();
  }

  // A line of a plant the catalog lists, whose crop type in this state has no such size: it cannot
  // be stored, and is named with what it held, so that no appraisal is lost unseen.
  void lostSize(const StagingRow &s, const Decimal &price) {
    // Worked from the file's own price, before any cap: 40 plants at 12.50 are named with a value
    // of $500.
    const Decimal value = (price * s.number("qty")).round(0);
    lostSizes_.insert(std::string(text::trim(s.text("name"))) + ", " + std::string(text::trim(s.text("size"))) + ", " +
                      s.number("qty").toString(0) + " plants, value before loss $" + value.toString(0));
  }
  void lostSizesFinding() {
    if (lostSizes_.empty()) return;
    info() += CR + "These line items were dropped: the plant's type has no such size in this state." + CR;
    for (const std::string &line : lostSizes_) info() += kFive + line + CR;
  }

  // The list's endorsement for the row's practice.
  std::string endorsementOf(const Record &r) const {
    // Every size type other than "C" falls under the field grown endorsement, blank ones included.
    return text::trim(r.text("sizetype")) == "C" ? out_.terms.impcontndsmt : out_.terms.impfieldndsmt;
  }

  // The price lowered to the maximum and the values after loss made again from it.
  static void lowerPrice(Record &r, bool capUninsured) {
    // `capUninsured` decides whether the recalculated uninsured amount and its subtotal are
    // written back; the prices and the other two subtotals always are.
    const worksheet::LoweredToCap l =
        worksheet::lowerToCap(r.number("price_cap"), r.number("pct_value"), r.number("qty"), r.number("amt_unins"));
    r.setNumber("price", l.price);
    r.setNumber("price_a", l.price_a);
    if (capUninsured) {
      r.setNumber("amt_unins", l.amt_unins);
      r.setNumber("subtotal_u", l.subtotal_u);
    }
    r.setNumber("subtotal_a", l.subtotal_a);
    r.setNumber("subtotal", l.subtotal);
  }

  // Takes the row over and shares its repeated texts with earlier rows. The index noted for the
  // serial is the current row count, which is the place this row gets when it is pushed at the
  // end.
  void pushRow(Record r, std::string reference) {
    // The rows of one file mostly carry one client's and claim's texts: kept once.
    if (!out_.rows.empty()) r.shareHead(out_.rows.back().r);
    // And each plant's catalog texts, which its lines carry alike wherever they stand in the file.
    const auto [last, first] = lastOfSerial_.try_emplace(r.number("serial").mantissa(), out_.rows.size());
    // The new row shares with the latest row of its serial, then becomes the one the next line of
    // that plant shares with.
    if (!first) r.sharePlant(out_.rows[last->second].r), last->second = out_.rows.size();
    ConvRow row(std::move(r));
    row.reference = std::move(reference);
    out_.rows.push_back(std::move(row));
  }

  // A line's values before and after loss are its quantity times its prices. The worksheet adds up
  // the stored ones while the printed worksheet works them out again, so a file whose subtotals are
  // something else would show two totals for one claim: they are worked out again and named.
  void subtotalsWorkedOut() {
    std::set<std::string> named;
    for (ConvRow &row : out_.rows) {
      Record &r = row.r;
      const Decimal qty = r.number("qty");
      // For 40 plants at 12.50 before and 8.75 after loss, the expected subtotals are 500 and 350,
      // in whole units. If either stored figure differs, both are written anew and the plant size
      // is named once.
      const Decimal before = (qty * r.number("price")).round(0), after = (qty * r.number("price_a")).round(0);
      if (r.number("subtotal") == before && r.number("subtotal_a") == after) continue;
      named.insert(str(r, "name") + " " + str(r, "size"));
      r.setNumber("subtotal", before);
      r.setNumber("subtotal_a", after);
    }
    if (!named.empty()) info() += CR + kSubtotals + CR + nameList(named);
  }

  // Runs after the custom rows are appended, so numbers go on from 1 across both groups. Rows
  // dropped later in `common` keep their numbers, so the kept ones may show gaps.
  void numberRows() {
    for (std::size_t i = 0; i < out_.rows.size(); ++i) {
      Record &r = out_.rows[i].r;
      r.setNumber("subtotal_u", r.number("amt_unins") * r.number("qty"));
      r.setNumber("line_no", Decimal(std::int64_t(i + 1)));
    }
  }

  // --- plant list files ----------------------------------------------------------------------------
  void plantList(CatalogView &view) {
    // Rows are built here from an empty claim record, with just the listed columns taken from the
    // file. They keep line number 0 and no subtotals, as a plant list holds no appraisal.
    const bool xp4 = source_ == Kind::xp4;
    std::map<std::int64_t, std::string> unmatched;
    std::size_t done = 0;
    for (std::size_t i = 0; i < staging_.size(); read(i++)) {
      const StagingRow s = staging_.row(i);
      converted(++done);
      noteFirst(s);
      const std::int64_t serial = s.number("serial").wholePart();
      const CatalogView::Plant &p = view.plant(serial);
      std::optional<CatalogView::Size> size;
      if (p.eligible) size = view.size(serial, p, s.text("sizetype"), s.text("position"));
      if (!size) {
        // Holds every plant that failed at least once; those that got a row through another size
        // are taken out after the loop. A size missing from an eligible plant's type is also named
        // as a lost line.
        unmatched.try_emplace(serial, str(s, "name"));
        if (p.eligible) lostSize(s, s.number("catprice"));
        continue;
      }
      Record r(claimLayout());
      for (const char *c : {"policy", "c_name", "address1", "address2", "city", "state", "zip", "descript",
                            "position", "pkg", "sizetype"})
        r.setText(c, s.text(c));
      for (const char *c : {"client_id", "list_no", "serial", "qty"}) r.setNumber(c, s.number(c));
      r.setText("ndsmt", xp4 ? s.text("ndsmt") : "");
      r.setNumber("line_no", 0);
      r.setText("w_a", "N");
      r.setText("cust_name", "N");
      r.setText("field_id", "");
      r.setNumber("subtotal", 0);
      r.setNumber("pct_value", kHundred);
      applyTerms(r);
      applyCatalog(r, p, *size);
      // The row is priced at the cap, and the file's price is kept beside it in `catprice`. The
      // flag checks below therefore compare `catprice` with `price`, where `price` stands for the
      // cap.
      r.setNumber("price", size->cap);
      pushRow(std::move(r), str(s, "reference"));
      out_.rows.back().catprice = s.number("catprice");
    }
    // Only the plants left without a row: a plant some of whose sizes were taken is imported.
    for (const ConvRow &row : out_.rows) unmatched.erase(row.r.number("serial").wholePart());
    if (!unmatched.empty()) {
      std::multiset<std::string> names;
      for (auto &[serial, name] : unmatched) names.insert(name);
      info() += CR + "Unable to import these plants." + CR;
      for (const std::string &n : names) info() += kFive + n + CR;
    }
    lostSizesFinding();
    // What follows concerns endorsement flags, and xp3 rows were given blank ones.
    if (!xp4) return;

    // With a cap of 10.00, a "C" on a file price of 12.00 is invalid, as is an "e" on 8.00. An "e"
    // on a price that calls for the upper endorsement is invalid too. Blank flags are not tested
    // here, unlike in claim files.
    bool invalid = false;
    for (const ConvRow &row : out_.rows) {
      const std::string_view flag = text::trim(row.r.text("ndsmt"));
      const Decimal price = row.r.number("price"), grower = row.catprice;
      if ((flag == "e" && !worksheet::aboveCap(grower, price)) || (flag == "E" && !worksheet::upperEndorsement(grower, price)) ||
          (flag == "C" && grower > price) || (flag == "e" && worksheet::upperEndorsement(grower, price)))
        invalid = true;
    }
    if (invalid) {
      info() += CR + kFlagsReset + CR + CR;
      // After a reset a flag is either "C" or blank: under a cap of 10.00, a file price of 8.00
      // gives "C", while 0 and 12.00 give blank.
      for (ConvRow &row : out_.rows)
        row.r.setText("ndsmt", row.catprice > Decimal(0) && row.catprice < row.r.number("price") ? "C" : "");
    }
    // "C" serves the checks above and is not left in the finished rows.
    for (ConvRow &row : out_.rows)
      if (text::trim(row.r.text("ndsmt")) == "C") row.r.setText("ndsmt", "");
    std::set<std::string> reduced;
    // Removing the flag is enough here, since the row's price is already the cap.
    for (ConvRow &row : out_.rows) {
      if (!worksheet::endorsed(text::trim(row.r.text("ndsmt"))) || endorsementOf(row.r) != "N") continue;
      reduced.insert(str(row.r, "name") + " " + str(row.r, "size"));
      row.r.setText("ndsmt", "");
    }
    if (!reduced.empty()) info() += CR + kReduced + CR + nameList(reduced);
  }

  // --- the steps every source shares -----------------------------------------------------------------
  void locationWarnings() {
    // Any kept row would do, since all carry the same terms; with none kept there is nothing to
    // warn about. The warnings drop no row.
    const ConvRow *first = out_.first();
    if (!first) return;
    const std::string state(text::trim(first->r.text("loc_state"))), county(text::trim(first->r.text("loc_county")));
    if (state == "CO" && (county == "Adams" || county == "Boulder" || county == "Jefferson" || county == "Weld")) {
      const std::string message = "Part of " + county + " County has been changed to Broomfield County. ";
      info() += CR + message + CR;
      ui_.alert(message);
    } else if (state == "MT" && county == "Yellowstone Nat'l P") {
      info() += CR + "This county " + county + " is no longer eligible. " + CR;
      ui_.alert("This " + county + " county is no longer eligible.");
    }
  }


  void common() {
    if (source_ == Kind::xc3 || source_ == Kind::xp3) locationWarnings();

    // One finding serves the whole list. Plant list rows are made with a blank field ID, so a
    // single one with a position brings it up.
    bool fieldIdMissing = false;
    eachKept([&](ConvRow &row) {
      if (text::trim(row.r.text("field_id")).empty() && !text::trim(row.r.text("position")).empty()) fieldIdMissing = true;
    });
    if (fieldIdMissing) info() += CR + "Field ID is required for all plants." + CR;

    // Comes before the zone and insurance checks, so a plant that those drop still has its changes
    // named.
    plantChanges();

    const ConvRow *first = out_.first();
    if (first && text::trim(first->r.text("loc_state")) == "FL" && first->r.text("loc_county").substr(0, 4) == "Dade")
      for (std::size_t i = 0; i < out_.rows.size(); ++i) {
        out_.rows[i].r.setText("loc_county", "Miami-Dade");
        // Shares the head texts again after the county was rewritten, so that the rows go on
        // holding one copy.
        if (i) out_.rows[i].r.shareHead(out_.rows[i - 1].r);
      }

    std::set<std::string> zoneProblems;
    // Checked against the zone settled in `listTerms`, so a changed location can drop plants that
    // the file held. Rows already marked as not insurable are passed over.
    eachKept([&](ConvRow &row) {
      if (!row.insure) return;
      const Record &r = row.r;
      row.insure = catalog::insure(r.text("pkg"), zone_, r.text("store_code"), r.text("cont_req"), r.text("cont_nreq"),
                                   r.text("grnd_req"));
      if (row.insure) return;
      zoneProblems.insert(str(r, "name"));
      row.dropped = true;
    });
    if (!zoneProblems.empty()) info() += CR + "These plants have hardiness zone problems." + CR + nameList(zoneProblems);

    // The index combines two answers: add 2 when `w_a` is "Y" and 1 for field grown. A field grown
    // row with "Y" goes to list 3, and the heading call below takes the same two answers back out
    // of `i`.
    std::set<std::string> lists[4];
    eachKept([&](ConvRow &row) {
      const std::string sizetype(text::trim(row.r.text("sizetype")));
      const std::string_view w_a = row.r.text("w_a");
      if (sizetype == "C") row.allowcon = shell::CropAllowed(w_a, out_.terms.impconinstype);
      else if (sizetype == "S" || sizetype == "D") row.allowfg = shell::CropAllowed(w_a, out_.terms.impfginstype);
      const bool wa = text::trim(w_a) == "Y";
      if (!row.allowcon) lists[wa ? 2 : 0].insert(str(row.r, "name"));
      if (!row.allowfg) lists[wa ? 3 : 1].insert(str(row.r, "name"));
    });
    for (int i = 0; i < 4; ++i)
      if (!lists[i].empty()) info() += CR + reports::notInsuredHeading(i >= 2, i % 2 == 0) + CR + nameList(lists[i]);
    // The refused plants are already named by now. With any other detail value they stay in the
    // result, with `allowcon` or `allowfg` false.
    if (detail_ == 2)
      eachKept([&](ConvRow &row) {
        if (!row.allowcon || !row.allowfg) row.dropped = true;
      });
  }

  void plantChanges() {
    struct Change {
      std::string oldValue, newValue, name;
    };
    // Keyed by serial, so a plant with many lines is reported once, from its first kept row.
    std::map<std::int64_t, Change> types, names;
    eachKept([&](ConvRow &row) {
      const Record &r = row.r;
      if (claim() && text::trim(r.text("cust_name")) == "Y") return;
      // The row is compared with the file's first record of its serial.
      const std::int64_t serial = r.number("serial").wholePart();
      const auto first = firstOfSerial_.find(serial);
      if (first == firstOfSerial_.end()) return;
      const FirstOfSerial &s = first->second;
      if (s.ccode != r.text("ccode")) types.try_emplace(serial, Change{s.ccode, str(r, "ccode"), str(r, "name")});
      if (s.name != r.text("name")) names.try_emplace(serial, Change{s.name, str(r, "name"), str(r, "name")});
    });
    auto byName = [](const std::map<std::int64_t, Change> &m) {
      std::vector<Change> v;
      for (auto &[serial, c] : m) v.push_back(c);
      // The map hands the changes over by serial, and the stable sort keeps that order among equal
      // names.
      std::stable_sort(v.begin(), v.end(), [](const Change &a, const Change &b) { return a.name < b.name; });
      return v;
    };
    if (!types.empty()) {
      info() += CR + "The plant type has changed for these plants." + CR;
      for (const Change &c : byName(types))
        info() += kFive + std::string(text::trim(c.name)) + CR + std::string(11, ' ') + "was " + c.oldValue + " is now " +
                  c.newValue + CR + CR;
    }
    if (!names.empty()) {
      info() += CR + "These plant names have been changed." + CR;
      for (const Change &c : byName(names))
        info() += std::string(10, ' ') + c.oldValue + CR + "   is now " + c.newValue + CR + CR;
    }
  }

  const ConvertContext &ctx_;
  Ui &ui_;
  Kind source_;
  int detail_;
  const Staging &staging_;
  // Null when the caller keeps the staging; then nothing is released.
  Staging *spent_;
  Conversion out_;
  std::unordered_map<std::int64_t, std::size_t> lastOfSerial_; // each serial's last row so far
  std::string zone_;
  // The file's first record of each serial (in claim files, of a catalog plant): its name and plant
  // type as a record holds them.
  struct FirstOfSerial {
    std::string name, ccode;
  };
  std::unordered_map<std::int64_t, FirstOfSerial> firstOfSerial_;
};

} // namespace

// Counts the rows not marked as dropped; `rows.size()` includes the dropped ones.
std::size_t Conversion::kept() const {
  return std::size_t(std::count_if(rows.begin(), rows.end(), [](const ConvRow &r) { return !r.dropped; }));
}

// Points into `rows`, so it is good only until that vector changes; null when no row is kept.
const ConvRow *Conversion::first() const {
  for (const ConvRow &r : rows)
    if (!r.dropped) return &r;
  return nullptr;
}

// Leaves the staging untouched, so the caller can read or convert it again.
Conversion imp_convert(const ConvertContext &context, Ui &ui, Kind source, int lb_detail,
                       const Staging &textimpo) {
  return Converter(context, ui, source, lb_detail, textimpo, nullptr).run();
}

// The same staging is passed twice, for reading and for releasing rows already read, so that
// staging and finished rows need not both be held in full.
Conversion imp_convert(const ConvertContext &context, Ui &ui, Kind source, int lb_detail, Staging &&textimpo) {
  Conversion k = Converter(context, ui, source, lb_detail, textimpo, &textimpo).run();
  // Also frees what a cancelled run left unread.
  textimpo.clear();
#ifdef __GLIBC__
  // The staging's blocks, let go among the rows made meanwhile, stay with the allocator unless it is
  // told to give back its free pages: the store that comes next would hold them beside the tables.
  malloc_trim(0);
#endif
  return k;
}

} // namespace core::transfer
