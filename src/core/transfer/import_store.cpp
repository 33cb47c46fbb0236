/*
 * Turns a finished conversion into client, claim, plant and line records and adds them together.
 * storeImport locks and refreshes the tables, works out the client and claim numbers, and has
 * Store build the records in memory before addWhole writes them. The locks are held throughout,
 * because the numbers are good only while nobody else can add. Refusals and table errors come back
 * as text in the result for the caller to show.
 */
#include "core/transfer/import_store.h"

#include "core/clients/client_ops.h"
#include "core/clients/whole_write.h"
#include "tables/text.h"

#include <algorithm>
#include <set>

namespace core::transfer {
namespace text = tables::text;
using tables::Decimal;
using tables::Table;

namespace {

const char *const kBusy = "Another user is adding a record;;Please try again.";

using Pending = clients::NewRecord;

// Works only for columns that bear the same name in the staging record and in the table.
void copyTexts(tables::Record &to, const Record &from, std::initializer_list<const char *> columns) {
  for (const char *c : columns) to.set(c, from.text(c));
}
void copyNumbers(tables::Record &to, const Record &from, std::initializer_list<const char *> columns) {
  for (const char *c : columns) to.setNum(c, from.number(c));
}

// Builds records and writes none. lineCount_ is never reset, so a Store is good for one build.
class Store {
public:
  Store(clients::ClientTables &t, const Conversion &k, const StoreRequest &q) : t_(t), k_(k), q_(q) {}

  // Needs at least one kept row, which storeImport checks first. Client and header columns come
  // from the first kept row alone; later rows add only plants and lines.
  std::vector<Pending> build(std::int64_t clientId, std::int64_t listNo) {
    std::vector<Pending> out;
    const Record &first = k_.first()->r;
    const bool claim = isClaimFile(q_.source);
    if (q_.newClient) out.push_back({&t_.client, clientRecord(first, clientId)});
    out.push_back({&t_.ap_listc, header(first, clientId, listNo, claim),
                   {{"descript", std::string(text::trimRight(first.text("descript")))}}});
    plants(out, clientId, listNo, claim);
    // With names only, no line records are made and lineCount stays 0, though the plants are still
    // stored.
    if (q_.lb_detail == 2) lines(out, clientId, listNo, claim);
    return out;
  }
  std::size_t lineCount() const { return lineCount_; }

private:
  tables::Record clientRecord(const Record &first, std::int64_t id) {
    tables::Record r = t_.client.blank();
    r.setNum("client_id", id);
    const std::string_view name = text::trim(first.text("c_name"));
    // A blank name is replaced so that the new client can still be found and corrected.
    r.set("name", name.empty() ? std::string_view("Lost Name in import") : first.text("c_name"));
    copyTexts(r, first, {"address1", "address2", "city", "state", "zip"});
    r.set("policy", q_.policy);
    return r;
  }

  tables::Record header(const Record &first, std::int64_t clientId, std::int64_t listNo, bool claim) {
    tables::Record r = t_.ap_listc.blank();
    r.setNum("client_id", clientId);
    r.setNum("list_no", listNo);
    copyTexts(r, first, {"loc_state", "loc_county", "fieldndsmt", "contndsmt", "fieldrehab", "zone"});
    copyNumbers(r, first, {"coninstype", "fginstype"});
    r.setLogical("loc_ndsmt", first.logical("loc_ndsmt"));
    // These columns are copied from a claim file only. For a plant list they keep what blank()
    // gave them.
    if (claim) {
      copyTexts(r, first, {"loss_code", "date_work", "date_loss", "cropyear"});
      copyNumbers(r, first, {"claim_no"});
      r.setLogical("inspection", first.logical("inspection"));
    }
    return r;
  }

  // Writes one record per serial in each table, however many rows carry it. The sets are separate,
  // so rows 12 custom, 12 custom and 12 plain give one ap_lists and one ap_listn record. For a
  // custom plant the first kept row supplies the names and codes.
  void plants(std::vector<Pending> &out, std::int64_t clientId, std::int64_t listNo, bool claim) {
    std::set<std::int64_t> names, customs;
    for (const ConvRow &row : k_.rows) {
      if (row.dropped) continue;
      const Record &c = row.r;
      const std::int64_t serial = c.number("serial").wholePart();
      const bool custom = claim && text::trim(c.text("cust_name")) == "Y";
      if (custom) {
        if (!customs.insert(serial).second) continue;
        tables::Record r = t_.ap_lists.blank();
        r.setNum("client_id", clientId);
        r.setNum("list_no", listNo);
        r.setNum("serial", serial);
        copyTexts(r, c, {"cust_name", "ccode", "store_code", "cont_req", "cont_nreq", "grnd_req", "grnd_nreq", "name", "common"});
        out.push_back({&t_.ap_lists, std::move(r)});
      } else {
        if (!names.insert(serial).second) continue;
        tables::Record r = t_.ap_listn.blank();
        r.setNum("client_id", clientId);
        r.setNum("list_no", listNo);
        r.setNum("serial", serial);
        out.push_back({&t_.ap_listn, std::move(r)});
      }
    }
  }

  void lines(std::vector<Pending> &out, std::int64_t clientId, std::int64_t listNo, bool claim) {
    std::int64_t number = 0;
    for (std::size_t i = 0; i < k_.rows.size(); ++i) {
      const ConvRow &row = k_.rows[i];
      // A row without a pkg only names a plant: it has its record from plants and gets no line.
      if (row.dropped || text::trim(row.r.text("pkg")).empty()) continue;
      const Record &c = row.r;
      tables::Record r = t_.ap_listm.blank();
      r.setNum("client_id", clientId);
      r.setNum("list_no", listNo);
      if (claim) {
        // A dropped row's number is not given to another: lines keep their place in the list.
        r.setNum("line_no", std::int64_t(i + 1));
        copyTexts(r, c, {"cust_name", "w_a", "ccode", "sizetype", "pkg", "size", "position", "mos_recovr", "ndsmt", "field_id"});
        copyNumbers(r, c, {"serial", "qty", "mos_market", "pct_value", "pct_damage", "price", "price_a", "price_cap",
                           "amt_unins", "subtotal", "subtotal_a", "subtotal_u"});
        r.setLogical("uninsured", c.logical("uninsured"));
        r.setNum("rehab", 0);
      } else {
        r.setNum("line_no", ++number);
        copyTexts(r, c, {"ccode", "position", "size", "sizetype", "pkg"});
        copyNumbers(r, c, {"serial", "qty"});
        r.set("cust_name", "N");
        r.set("w_a", "N");
        r.set("mos_recovr", "U");
        r.setNum("pct_damage", 0);
        r.setNum("pct_value", 100);
        r.setNum("mos_market", 0);
        r.setLogical("uninsured", false);
        r.setNum("amt_unins", 0);
        r.set("field_id", "");
        // Only an XP4 list can carry the flag; for XP3 it is stored blank and the price is held to
        // the cap.
        const std::string flag = q_.source == Kind::xp4 ? std::string(text::trim(c.text("ndsmt"))) : std::string();
        r.set("ndsmt", flag);
        // The grower's price, unless it is missing or above the maximum without an endorsement.
        const Decimal cap = c.number("price");
        // With a cap of 10.00, a grower's price of 8.00 stands and a zero price becomes 10.00. A
        // price of 12.50 stands only for an XP4 row with a flag; otherwise it becomes 10.00.
        Decimal price = row.catprice;
        if (price.isZero() || (price > cap && (q_.source == Kind::xp3 || flag.empty()))) price = cap;
        r.setNum("price_cap", cap);
        r.setNum("price", price);
        r.setNum("price_a", price);
        // Rounded to a whole amount after multiplying: 2.35 times 3 is 7.05, stored as 7.
        const Decimal subtotal = (price * c.number("qty")).round(0);
        r.setNum("subtotal", subtotal);
        r.setNum("subtotal_a", subtotal);
        r.setNum("subtotal_u", 0);
      }
      out.push_back({&t_.ap_listm, std::move(r)});
      ++lineCount_;
    }
  }

  clients::ClientTables &t_;
  const Conversion &k_;
  const StoreRequest &q_;
  std::size_t lineCount_ = 0;
};

} // namespace

Stored storeImport(clients::ClientTables &t, const std::string &folder, const Conversion &conversion,
                   const StoreRequest &request, const StoreHook &hook) {
  Stored stored;
  // The comma form used for refusals sets the text first and then returns stored, now carrying it.
  if (!conversion.first()) return stored.refusal = "No plants qualified for import.", stored;
  try {
    std::vector<Table *> order;
    // The client table is locked only when a client is to be added; a claim for an existing client
    // just reads it.
    if (request.newClient) order.push_back(&t.client);
    for (Table *x : {&t.ap_listc, &t.ap_listm, &t.ap_lists, &t.ap_listn}) order.push_back(x);
    clients::HeaderLocks locks(order);
    if (!locks.ok()) return stored.refusal = kBusy, stored;
    // Refreshed after locking, so records that other desktops added just before are counted in the
    // numbers below. The client table is included even when not locked, for the check that the
    // client still exists.
    for (Table *x : {&t.client, &t.ap_listc, &t.ap_listm, &t.ap_lists, &t.ap_listn}) x->refresh();
    clients::hidePlaceholders(t);

    if (request.newClient) {
      // The next number follows the highest in the whole table: after 41 comes 42.
      stored.clientId = clients::highestStored(t.client, "client_id", [](const tables::RecordView &) { return true; }) + 1;
      if (stored.clientId > clients::kMaxClientId)
        return stored.refusal = "The client table is full:;no client number above 99999999 can be given.", stored;
    } else {
      stored.clientId = request.clientId;
      tables::Cursor c(t.client, "client_id");
      if (!c.seek(text::key8(stored.clientId)))
        return stored.refusal = "This client was deleted at another desktop.;The claim was not added.", stored;
    }
    const int fClient = t.ap_listc.fieldIndex("client_id");
    const std::int64_t id = stored.clientId;
    // Claim numbers run separately for each client, so the filter counts this client's headers
    // only. If its highest is 3, the new claim is 4, whatever other clients have.
    stored.listNo = clients::highestStored(t.ap_listc, "list_no", [&](const tables::RecordView &r) { return r.integer(fClient) == id; }) + 1;
    if (stored.listNo > clients::kMaxListNo)
      return stored.refusal = "This client has 9999 claims;;no further claim can be added.", stored;

    Store store(t, conversion, request);
    std::vector<Pending> pending = store.build(stored.clientId, stored.listNo);

    // The plants first, then the header, the client last: a reader sees the claim once it is whole.
    clients::addWhole(folder, pending, hook);
    // Set only once addWhole has returned without throwing.
    stored.lines = store.lineCount();
  } catch (const tables::TableError &e) {
    // A fresh result, so the client and claim numbers already worked out do not go back with the
    // refusal.
    Stored failed;
    failed.refusal = std::string("The import was not stored:;") + e.what();
    return failed;
  }
  return stored;
}

} // namespace core::transfer
