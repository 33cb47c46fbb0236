#include "core/transfer/import_store.h"

#include "core/store/claim_store.h"
#include "tables/text.h"

#include <algorithm>
#include <set>

namespace core::transfer {
namespace text = tables::text;
using tables::Decimal;
using tables::Table;

namespace {

using store::HeaderRecord;
using store::LineRecord;
using store::PlantRecord;

// A whole number as a numeric field of no decimals stores it.
std::int64_t whole(const Decimal &d) { return d.round(0).wholePart(); }

// The conversion's rows as the records of a new claim; the transfer file's columns are named as
// the claim tables' fields.
class Build {
public:
  // `spent`, when given, is `k` itself: each row goes once its line is made.
  Build(const Conversion &k, const StoreRequest &q, Conversion *spent = nullptr) : k_(k), q_(q), spent_(spent) {}

  store::NewClaim claim(std::int64_t clientId) {
    store::NewClaim out;
    const Record &first = k_.first()->r;
    const bool claim = isClaimFile(q_.source);
    if (q_.newClient) out.client = client(first);
    out.header = header(first, claim);
    out.header.client_id = clientId;
    plants(out, claim);
    if (q_.lb_detail == 2) lines(out, claim);
    return out;
  }

private:
  // The lines are made last: a row read for its line is not read again, and goes when spent.
  void letGo(std::size_t i) const {
    if (spent_) [[maybe_unused]] const Record gone = std::move(spent_->rows[i].r);
  }

  store::ClientRecord client(const Record &first) const {
    store::ClientRecord c;
    const std::string_view name = text::trim(first.text("c_name"));
    c.name = name.empty() ? std::string("Lost Name in import") : std::string(first.text("c_name"));
    c.address1 = first.text("address1");
    c.address2 = first.text("address2");
    c.city = first.text("city");
    c.state = first.text("state");
    c.zip = first.text("zip");
    c.policy = q_.policy;
    return c;
  }

  HeaderRecord header(const Record &first, bool claim) const {
    HeaderRecord h;
    h.descript = std::string(text::trimRight(first.text("descript")));
    h.loc_state = first.text("loc_state");
    h.loc_county = first.text("loc_county");
    h.fieldndsmt = first.text("fieldndsmt");
    h.contndsmt = first.text("contndsmt");
    h.fieldrehab = first.text("fieldrehab");
    h.zone = first.text("zone");
    h.coninstype = whole(first.number("coninstype"));
    h.fginstype = whole(first.number("fginstype"));
    h.loc_ndsmt = first.logical("loc_ndsmt");
    if (claim) {
      h.loss_code = first.text("loss_code");
      h.date_work = store::dateOfYmd(first.text("date_work"));
      h.date_loss = store::dateOfYmd(first.text("date_loss"));
      h.cropyear = first.text("cropyear");
      h.claim_no = whole(first.number("claim_no"));
      h.inspection = first.logical("inspection");
    }
    return h;
  }

  void plants(store::NewClaim &out, bool claim) const {
    std::set<std::int64_t> names, customs;
    for (const ConvRow &row : k_.rows) {
      if (row.dropped) continue;
      const Record &c = row.r;
      PlantRecord p;
      p.serial = whole(c.number("serial"));
      const bool custom = claim && text::trim(c.text("cust_name")) == "Y";
      if (custom) {
        if (!customs.insert(p.serial).second) continue;
        p.cust_name = c.text("cust_name");
        p.ccode = c.text("ccode");
        p.store_code = c.text("store_code");
        p.cont_req = c.text("cont_req");
        p.cont_nreq = c.text("cont_nreq");
        p.grnd_req = c.text("grnd_req");
        p.grnd_nreq = c.text("grnd_nreq");
        p.name = c.text("name");
        p.common = c.text("common");
        out.agreedPlants.push_back(std::move(p));
      } else {
        if (!names.insert(p.serial).second) continue;
        out.catalogPlants.push_back(std::move(p));
      }
    }
  }

  void lines(store::NewClaim &out, bool claim) const {
    out.lines.reserve(k_.kept());
    std::int64_t number = 0;
    for (std::size_t i = 0; i < k_.rows.size(); ++i) {
      if (i) letGo(i - 1);
      const ConvRow &row = k_.rows[i];
      if (row.dropped || text::trim(row.r.text("pkg")).empty()) continue;
      const Record &c = row.r;
      LineRecord l;
      l.serial = whole(c.number("serial"));
      l.qty = whole(c.number("qty"));
      l.ccode = c.text("ccode");
      l.position = c.text("position");
      l.size = c.text("size");
      l.sizetype = c.text("sizetype");
      l.pkg = c.text("pkg");
      if (claim) {
        // A dropped row's number is not given to another: lines keep their place in the list.
        l.line_no = std::int64_t(i + 1);
        l.cust_name = c.text("cust_name");
        l.w_a = c.text("w_a");
        l.mos_recovr = c.text("mos_recovr");
        l.ndsmt = c.text("ndsmt");
        l.field_id = c.text("field_id");
        l.mos_market = c.number("mos_market");
        l.pct_value = whole(c.number("pct_value"));
        l.pct_damage = whole(c.number("pct_damage"));
        l.price = c.number("price");
        l.price_a = c.number("price_a");
        l.price_cap = c.number("price_cap");
        l.amt_unins = c.number("amt_unins");
        l.subtotal = whole(c.number("subtotal"));
        l.subtotal_a = whole(c.number("subtotal_a"));
        l.subtotal_u = whole(c.number("subtotal_u"));
        l.uninsured = c.logical("uninsured");
        l.rehab = 0;
      } else {
        l.line_no = ++number;
        l.cust_name = "N";
        l.w_a = "N";
        l.mos_recovr = "U";
        l.pct_damage = 0;
        l.pct_value = 100;
        l.field_id = "";
        const std::string flag = q_.source == Kind::xp4 ? std::string(text::trim(c.text("ndsmt"))) : std::string();
        l.ndsmt = flag;
        // The grower's price, unless it is missing or above the maximum without an endorsement.
        const Decimal cap = c.number("price");
        Decimal price = row.catprice;
        if (price.isZero() || (price > cap && (q_.source == Kind::xp3 || flag.empty()))) price = cap;
        l.price_cap = cap;
        l.price = price;
        l.price_a = price;
        l.subtotal = whole(price * c.number("qty"));
        l.subtotal_a = l.subtotal;
        l.subtotal_u = 0;
      }
      out.lines.push_back(std::move(l));
    }
  }

  const Conversion &k_;
  const StoreRequest &q_;
  Conversion *spent_;
};

} // namespace

namespace {

// `spent`, when given, is the conversion itself, whose rows go once the claim is built from them:
// the store then holds the claim's records, not the file's rows as well.
Stored store(store::ClientTables &t, const std::string &folder, const Conversion &conversion, Conversion *spent,
             const StoreRequest &request, const store::StopHook &stop,
             const std::function<void(std::size_t done, std::size_t total)> &progress) {
  Stored stored;
  if (!conversion.first()) return stored.refusal = "No plants qualified for import.", stored;
  try {
    store::NewClaim claim = Build(conversion, request, spent).claim(request.newClient ? 0 : request.clientId);
    if (spent) std::vector<ConvRow>().swap(spent->rows);
    const std::size_t lines = claim.lines.size();
    store::ClaimStore claims(t, folder, stop);
    if (progress) claims.onProgress(progress);
    const store::Added added = claims.addClaim(std::move(claim));
    if (!added) return stored.refusal = added.refusal, stored;
    stored.clientId = added.clientId;
    stored.listNo = added.listNo;
    stored.lines = lines;
  } catch (const tables::TableError &e) {
    Stored failed;
    failed.refusal = std::string("The import was not stored:;") + e.what();
    return failed;
  }
  return stored;
}

} // namespace

Stored storeImport(store::ClientTables &t, const std::string &folder, const Conversion &conversion,
                   const StoreRequest &request, const store::StopHook &stop,
                   const std::function<void(std::size_t done, std::size_t total)> &progress) {
  return store(t, folder, conversion, nullptr, request, stop, progress);
}

Stored storeImport(store::ClientTables &t, const std::string &folder, Conversion &&conversion,
                   const StoreRequest &request, const store::StopHook &stop,
                   const std::function<void(std::size_t done, std::size_t total)> &progress) {
  return store(t, folder, conversion, &conversion, request, stop, progress);
}

} // namespace core::transfer
