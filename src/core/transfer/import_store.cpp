#include "core/transfer/import_store.h"

#include "core/clients/client_ops.h"
#include "tables/journal.h"
#include "tables/text.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

namespace core::transfer {
namespace text = tables::text;
using tables::Decimal;
using tables::Table;

namespace {

const char *const kBusy = "Another user is adding a record;;Please try again.";

// The header locks of every table the import writes, taken in one fixed order (so two desktops
// never wait on each other) and given back together.
class HeaderLocks {
public:
  explicit HeaderLocks(std::vector<Table *> tables) {
    for (Table *t : tables) {
      bool held = t->headerLocked();
      for (int attempt = 0; attempt < 300 && !held; ++attempt) {
        held = t->tryLockHeader();
        if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (!held) return;
      held_.push_back(t);
    }
    ok_ = true;
  }
  ~HeaderLocks() {
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) (*it)->unlockHeader();
  }
  bool ok() const { return ok_; }

private:
  std::vector<Table *> held_;
  bool ok_ = false;
};

// The highest value of `field` over every stored record, deleted ones included, of those `keep` takes.
template <class F> std::int64_t highestStored(Table &t, std::string_view field, F &&keep) {
  const int f = t.fieldIndex(field);
  std::int64_t highest = 0;
  for (std::uint32_t recno = 1; recno <= t.physicalCount(); ++recno) {
    const tables::RecordView r = t.view(recno);
    if (keep(r)) highest = std::max(highest, r.integer(f));
  }
  return highest;
}

// A record to be stored and the table it goes to.
struct Pending {
  Table *table;
  tables::Record record;
};

void copyTexts(tables::Record &to, const Record &from, std::initializer_list<const char *> columns) {
  for (const char *c : columns) to.set(c, from.text(c));
}
void copyNumbers(tables::Record &to, const Record &from, std::initializer_list<const char *> columns) {
  for (const char *c : columns) to.setNum(c, from.number(c));
}

class Store {
public:
  Store(clients::ClientTables &t, const Conversion &k, const StoreRequest &q) : t_(t), k_(k), q_(q) {}

  std::vector<Pending> build(std::int64_t clientId, std::int64_t listNo) {
    std::vector<Pending> out;
    const Record &first = k_.first()->r;
    const bool claim = isClaimFile(q_.source);
    if (q_.newClient) out.push_back({&t_.client, clientRecord(first, clientId)});
    out.push_back({&t_.ap_listc, header(first, clientId, listNo, claim)});
    plants(out, clientId, listNo, claim);
    if (q_.lb_detail == 2) lines(out, clientId, listNo, claim);
    return out;
  }
  std::size_t lineCount() const { return lineCount_; }

private:
  tables::Record clientRecord(const Record &first, std::int64_t id) {
    tables::Record r = t_.client.blank();
    r.setNum("client_id", id);
    const std::string_view name = text::trim(first.text("c_name"));
    r.set("name", name.empty() ? std::string_view("Lost Name in import") : first.text("c_name"));
    copyTexts(r, first, {"address1", "address2", "city", "state", "zip"});
    r.set("policy", q_.policy);
    return r;
  }

  tables::Record header(const Record &first, std::int64_t clientId, std::int64_t listNo, bool claim) {
    tables::Record r = t_.ap_listc.blank();
    r.setNum("client_id", clientId);
    r.setNum("list_no", listNo);
    r.setMemo("descript", std::string(text::trimRight(first.text("descript"))));
    copyTexts(r, first, {"loc_state", "loc_county", "fieldndsmt", "contndsmt", "fieldrehab", "zone"});
    copyNumbers(r, first, {"coninstype", "fginstype"});
    r.setLogical("loc_ndsmt", first.logical("loc_ndsmt"));
    if (claim) {
      copyTexts(r, first, {"loss_code", "date_work", "date_loss", "cropyear"});
      copyNumbers(r, first, {"claim_no"});
      r.setLogical("inspection", first.logical("inspection"));
    }
    return r;
  }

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
        const std::string flag = q_.source == Kind::xp4 ? std::string(text::trim(c.text("ndsmt"))) : std::string();
        r.set("ndsmt", flag);
        // The grower's price, unless it is missing or above the maximum without an endorsement.
        const Decimal cap = c.number("price");
        Decimal price = row.catprice;
        if (price.isZero() || (price > cap && (q_.source == Kind::xp3 || flag.empty()))) price = cap;
        r.setNum("price_cap", cap);
        r.setNum("price", price);
        r.setNum("price_a", price);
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

std::size_t hidePlaceholders(clients::ClientTables &t) {
  std::size_t hidden = 0;
  for (Table *table : {&t.client, &t.ap_listc, &t.ap_listm, &t.ap_lists, &t.ap_listn}) {
    table->refresh();
    const int f = table->fieldIndex("client_id");
    std::vector<std::uint32_t> found;
    table->scan([&](const tables::RecordView &r) {
      if (r.integer(f) == 0) found.push_back(r.recno());
      return true;
    });
    for (std::uint32_t recno : found) table->remove(recno);
    hidden += found.size();
  }
  return hidden;
}

Stored storeImport(clients::ClientTables &t, const std::string &folder, const Conversion &conversion,
                   const StoreRequest &request, const StoreHook &hook) {
  Stored stored;
  if (!conversion.first()) return stored.refusal = "No plants qualified for import.", stored;
  try {
    std::vector<Table *> order;
    if (request.newClient) order.push_back(&t.client);
    for (Table *x : {&t.ap_listc, &t.ap_listm, &t.ap_lists, &t.ap_listn}) order.push_back(x);
    HeaderLocks locks(order);
    if (!locks.ok()) return stored.refusal = kBusy, stored;
    for (Table *x : {&t.client, &t.ap_listc, &t.ap_listm, &t.ap_lists, &t.ap_listn}) x->refresh();
    hidePlaceholders(t);

    if (request.newClient) {
      stored.clientId = highestStored(t.client, "client_id", [](const tables::RecordView &) { return true; }) + 1;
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
    stored.listNo = highestStored(t.ap_listc, "list_no", [&](const tables::RecordView &r) { return r.integer(fClient) == id; }) + 1;
    if (stored.listNo > clients::kMaxListNo)
      return stored.refusal = "This client has 9999 claims;;no further claim can be added.", stored;

    Store store(t, conversion, request);
    std::vector<Pending> pending = store.build(stored.clientId, stored.listNo);

    // Every record is first set aside as a hidden blank of client id 0, which the unit then fills
    // and shows, all together.
    std::vector<std::uint32_t> recnos;
    recnos.reserve(pending.size());
    for (Pending &p : pending) {
      const std::uint32_t recno = p.table->append(p.table->blank());
      if (hook) hook("placeholder", recnos.size());
      p.table->remove(recno);
      recnos.push_back(recno);
      if (hook) hook("reserved", recnos.size());
    }
    tables::UnitOfWork unit(folder);
    for (std::size_t i = 0; i < pending.size(); ++i) {
      tables::Record r = pending[i].table->read(recnos[i]);
      const tables::Record &want = pending[i].record;
      for (std::size_t f = 0; f < pending[i].table->fields().size(); ++f) {
        const tables::Field &fd = pending[i].table->fields()[f];
        if (fd.type == 'M') continue;
        r.set(int(f), want.raw(int(f)));
      }
      if (pending[i].table == &t.ap_listc) r.setMemo("descript", std::string(text::trimRight(conversion.first()->r.text("descript"))));
      unit.update(*pending[i].table, r);
    }
    // The plants first, then the header, the client last: a reader sees the claim once it is whole.
    for (std::size_t i = pending.size(); i-- > 0;) unit.recall(*pending[i].table, recnos[i]);
    if (hook) unit.onStep([&](std::size_t made) { hook("step", made); });
    unit.commit();
    stored.lines = store.lineCount();
  } catch (const tables::TableError &e) {
    Stored failed;
    failed.refusal = std::string("The import was not stored:;") + e.what();
    return failed;
  }
  return stored;
}

} // namespace core::transfer
