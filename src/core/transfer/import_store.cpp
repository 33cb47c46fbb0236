#include "core/transfer/import_store.h"

#include "core/store/claim_store.h"
#include "tables/text.h"

#include <algorithm>
#include <array>
#include <cstdint>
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
    if (q_.lb_detail == 2) {
      // Made one at a time as the store takes them, from the conversion's rows: a claim of a million
      // lines is never held as the store's records as well.
      for (const ConvRow &row : k_.rows) out.lineCount += isLine(row);
      out.eachLine = [this, claim](const std::function<void(LineRecord &)> &take) { lines(claim, take); };
    }
    return out;
  }

private:
  // The lines are made last: a row read for its line is not read again, and goes when spent.
  void letGo(std::size_t i) const {
    if (spent_) [[maybe_unused]] const Record gone = std::move(spent_->rows[i].r);
  }

  store::ClientRecord client(const Record &first) const {
    store::ClientRecord c;
    const std::string_view name = text::trim(text(first, "c_name"));
    c.name = name.empty() ? std::string("Lost Name in import") : std::string(text(first, "c_name"));
    c.address1 = text(first, "address1");
    c.address2 = text(first, "address2");
    c.city = text(first, "city");
    c.state = text(first, "state");
    c.zip = text(first, "zip");
    c.policy = q_.policy;
    return c;
  }

  HeaderRecord header(const Record &first, bool claim) const {
    HeaderRecord h;
    h.descript = std::string(text::trimRight(text(first, "descript")));
    h.loc_state = text(first, "loc_state");
    h.loc_county = text(first, "loc_county");
    h.fieldndsmt = text(first, "fieldndsmt");
    h.contndsmt = text(first, "contndsmt");
    h.fieldrehab = text(first, "fieldrehab");
    h.zone = text(first, "zone");
    h.coninstype = whole(num(first, "coninstype"));
    h.fginstype = whole(num(first, "fginstype"));
    h.loc_ndsmt = logical(first, "loc_ndsmt");
    if (claim) {
      h.loss_code = text(first, "loss_code");
      h.date_work = store::dateOfYmd(text(first, "date_work"));
      h.date_loss = store::dateOfYmd(text(first, "date_loss"));
      h.cropyear = text(first, "cropyear");
      h.claim_no = whole(num(first, "claim_no"));
      h.inspection = logical(first, "inspection");
    }
    return h;
  }

  void plants(store::NewClaim &out, bool claim) const {
    std::set<std::int64_t> names, customs;
    for (const ConvRow &row : k_.rows) {
      if (row.dropped) continue;
      const Record &c = row.r;
      PlantRecord p;
      p.serial = whole(num(c, "serial"));
      const bool custom = claim && text::trim(text(c, "cust_name")) == "Y";
      if (custom) {
        if (!customs.insert(p.serial).second) continue;
        p.cust_name = text(c, "cust_name");
        p.ccode = text(c, "ccode");
        p.store_code = text(c, "store_code");
        p.cont_req = text(c, "cont_req");
        p.cont_nreq = text(c, "cont_nreq");
        p.grnd_req = text(c, "grnd_req");
        p.grnd_nreq = text(c, "grnd_nreq");
        p.name = text(c, "name");
        p.common = text(c, "common");
        out.agreedPlants.push_back(std::move(p));
      } else {
        if (!names.insert(p.serial).second) continue;
        out.catalogPlants.push_back(std::move(p));
      }
    }
  }

  bool isLine(const ConvRow &row) const { return !row.dropped && !text::trim(text(row.r, "pkg")).empty(); }

  void lines(bool claim, const std::function<void(LineRecord &)> &take) const {
    std::int64_t number = 0;
    for (std::size_t i = 0; i < k_.rows.size(); ++i) {
      if (i) letGo(i - 1);
      const ConvRow &row = k_.rows[i];
      if (!isLine(row)) continue;
      const Record &c = row.r;
      LineRecord l;
      l.serial = whole(num(c, "serial"));
      l.qty = whole(num(c, "qty"));
      l.ccode = text(c, "ccode");
      l.position = text(c, "position");
      l.size = text(c, "size");
      l.sizetype = text(c, "sizetype");
      l.pkg = text(c, "pkg");
      if (claim) {
        // A dropped row's number is not given to another: lines keep their place in the list.
        l.line_no = std::int64_t(i + 1);
        l.cust_name = text(c, "cust_name");
        l.w_a = text(c, "w_a");
        l.mos_recovr = text(c, "mos_recovr");
        l.ndsmt = text(c, "ndsmt");
        l.field_id = text(c, "field_id");
        l.mos_market = num(c, "mos_market");
        l.pct_value = whole(num(c, "pct_value"));
        l.pct_damage = whole(num(c, "pct_damage"));
        l.price = num(c, "price");
        l.price_a = num(c, "price_a");
        l.price_cap = num(c, "price_cap");
        l.amt_unins = num(c, "amt_unins");
        l.subtotal = whole(num(c, "subtotal"));
        l.subtotal_a = whole(num(c, "subtotal_a"));
        l.subtotal_u = whole(num(c, "subtotal_u"));
        l.uninsured = logical(c, "uninsured");
        l.rehab = 0;
      } else {
        l.line_no = ++number;
        l.cust_name = "N";
        l.w_a = "N";
        l.mos_recovr = "U";
        l.pct_damage = 0;
        l.pct_value = 100;
        l.field_id = "";
        const std::string flag = q_.source == Kind::xp4 ? std::string(text::trim(text(c, "ndsmt"))) : std::string();
        l.ndsmt = flag;
        // The grower's price, unless it is missing or above the maximum without an endorsement.
        const Decimal cap = num(c, "price");
        Decimal price = row.catprice;
        if (price.isZero() || (price > cap && (q_.source == Kind::xp3 || flag.empty()))) price = cap;
        l.price_cap = cap;
        l.price = price;
        l.price_a = price;
        l.subtotal = whole(price * num(c, "qty"));
        l.subtotal_a = l.subtotal;
        l.subtotal_u = 0;
      }
      take(l);
    }
  }

  // Each column by its position, looked up by name once: every row is read some forty times over.
  class Columns {
  public:
    std::size_t of(const Record &r, const char *name) {
      if (layout_ != &r.layout()) layout_ = &r.layout(), keys_.fill(nullptr);
      std::size_t h = (reinterpret_cast<std::uintptr_t>(name) >> 3) & (kSlots - 1);
      while (keys_[h] && keys_[h] != name) h = (h + 1) & (kSlots - 1);
      if (!keys_[h]) at_[h] = r.layout().indexOf(name), keys_[h] = name;
      return at_[h];
    }

  private:
    static constexpr std::size_t kSlots = 256; // above the columns of any layout
    const Layout *layout_ = nullptr;
    std::array<const char *, kSlots> keys_{};
    std::array<std::size_t, kSlots> at_{};
  };
  std::string_view text(const Record &r, const char *column) const { return r.textAt(columns_.of(r, column)); }
  Decimal num(const Record &r, const char *column) const { return r.numberAt(columns_.of(r, column)); }
  bool logical(const Record &r, const char *column) const { return r.logicalAt(columns_.of(r, column)); }

  mutable Columns columns_;
  const Conversion &k_;
  const StoreRequest &q_;
  Conversion *spent_;
};

} // namespace

namespace {

// `spent`, when given, is the conversion itself, whose rows go once the claim is stored: the store
// makes the claim's lines from them one at a time, so it never holds both.
Stored store(store::ClientTables &t, const std::string &folder, const Conversion &conversion, Conversion *spent,
             const StoreRequest &request, const store::StopHook &stop,
             const std::function<void(std::size_t done, std::size_t total)> &progress) {
  Stored stored;
  if (!conversion.first()) return stored.refusal = "No plants qualified for import.", stored;
  try {
    Build build(conversion, request, spent);
    store::NewClaim claim = build.claim(request.newClient ? 0 : request.clientId);
    const std::size_t lines = claim.lineCount;
    store::ClaimStore claims(t, folder, stop);
    if (progress) claims.onProgress(progress);
    const store::Added added = claims.addClaim(std::move(claim));
    if (spent) std::vector<ConvRow>().swap(spent->rows);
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
