#include "core/transfer/copy_list.h"

#include "core/catalog/zones.h"
#include "core/clients/client_ops.h"
#include "core/reports/exception_report.h"
#include "core/shell/lookups.h"
#include "core/worksheet/line_valuation.h"
#include "core/store/claim_store.h"
#include "tables/text.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>

namespace core::transfer {
namespace text = tables::text;
using clients::ChgsValues;
using clients::chg_rso;
using clients::claimHeader;
using clients::claimKey;
using clients::ClaimValues;
using clients::ClientValues;
using clients::CopyScreen;
using store::LineRecord;
using store::PlantRecord;
using tables::Decimal;
using tables::Table;

namespace {

const std::string CR = "\r";
const std::string kFive(5, ' ');

const char *const kInUseElsewhere =
    "This claim is open at another desktop.;The copy takes the claim as it was last saved there.;;Copy it anyway?";

std::string trimmed(std::string_view s) { return std::string(text::trim(s)); }

// Names in name order, each on a line of its own indented by five blanks.
template <class Names> std::string nameLines(const Names &names) {
  std::string out;
  for (const std::string &n : names) out += kFive + n + CR;
  return out;
}
// The names of distinct plants (by serial) in name order.
std::multiset<std::string> byName(const std::map<std::int64_t, std::string> &plants) {
  std::multiset<std::string> names;
  for (const auto &[serial, name] : plants) names.insert(name);
  return names;
}

// The claim's records of one of its tables, in the order of its tag `key`.
template <class Codec> auto claimRecords(Table &t, const std::string &key) {
  const Codec codec(t);
  std::vector<decltype(codec.decode(tables::RecordView()))> out;
  tables::Cursor c(t, "key");
  for (bool more = c.seek(key); more && c.key().compare(0, key.size(), key) == 0; more = c.next()) out.push_back(codec.copyOf(c.view()));
  return out;
}

// What the zone test reads of a plant: the catalog's row for the new office, or the written
// agreement plant's own.
struct Zones {
  std::string store_code, cont_req, cont_nreq, grnd_req;
  static Zones of(const tables::RecordView &rsozone) {
    return {rsozone.str("store_code"), rsozone.str("cont_req"), rsozone.str("cont_nreq"), rsozone.str("grnd_req")};
  }
  static Zones of(const PlantRecord &p) { return {p.store_code, p.cont_req, p.cont_nreq, p.grnd_req}; }
};

// A line item on its way to the new claim.
struct Line {
  LineRecord r;
  Zones zones;
  std::string name;     // for the zone and endorsement findings
  std::string typeName; // for the insurance type findings
  std::int64_t serial() const { return r.serial; }
  bool container() const { return text::trim(r.sizetype) == "C"; }
};

class Copier {
public:
  Copier(CopyContext &ctx, Ui &ui, const ClientValues &client, const ClaimValues &old)
      : ctx_(ctx), ui_(ui), client_(client), old_(old), zoneCursor_(ctx.rsozone, "store_code") {}

  std::int64_t run() {
    if (!holdOldClaim()) return 0;
    CopyScreen dialog;
    if (ctx_.showCopy) ctx_.showCopy(dialog);
    if (dialog.lb_choice != 1) return 0;
    terms();
    readOld();
    {
      WorkNoticeScope notice(ui_);
      notice.show("Transferring Names");
      names();
      if (dialog.lb_detail == 2) {
        notice.show("Transferring Detail");
        catalogLines();
        customLines();
      }
    }
    const std::int64_t listNo = store();
    hold_.reset(); // the old claim is free again while the report is read
    if (listNo && ctx_.showReport)
      ctx_.showReport(reports::kExceptionTitle,
                      "Claim " + std::to_string(old_.list_no) + " of " + trimmed(client_.name) + " copied to claim " +
                          std::to_string(listNo),
                      info_);
    return listNo;
  }

private:
  // The old claim's header is held for the whole copy, as an edit holds it, so that no desktop
  // changes the claim while it is read. A claim open elsewhere (its worksheet holds the same lock)
  // can still be copied as last saved, when the adjuster says so.
  bool holdOldClaim() {
    Table &c = ctx_.tables.ap_listc;
    c.refresh();
    const std::uint32_t recno = claimHeader(c, client_.client_id, old_.list_no);
    if (recno == 0) {
      ui_.alert("This claim was deleted at another desktop.");
      return false;
    }
    hold_ = std::make_unique<store::RecordLock>(c, recno);
    return hold_->held() || ui_.yesno(kInUseElsewhere);
  }

  void terms() {
    const ClaimValues &o = old_;
    ChgsValues &v = new_;
    v.loc_state = text::pad(o.loc_state, 2);
    v.loc_county = text::pad(o.loc_county, 19);
    v.l_zone = text::pad(o.zone, 3);
    v.impconinstype = o.coninstype;
    v.impfginstype = o.fginstype;
    v.impcontndsmt = o.contndsmt == "Y" ? "Y" : "N";
    v.impfieldndsmt = o.fieldndsmt == "Y" ? "Y" : "N";
    v.imploc_ndsmt = o.loc_ndsmt;
    v.impfieldrehab = o.fieldrehab == "Y" ? "Y" : "N";
    ChgsValues before = v;
    // A blank endorsement of the old claim that the copy stores as "N" is a change the report names.
    before.impcontndsmt = trimmed(o.contndsmt);
    before.impfieldndsmt = trimmed(o.fieldndsmt);
    if (ap_chgsi(ctx_.chgs, v, ui_, ctx_.showChgs))
      info_ += "User changed list location from " + trimmed(before.loc_county) + ", " + before.loc_state + " to " +
               trimmed(v.loc_county) + ", " + v.loc_state + CR + CR;
    if (v.l_zone != before.l_zone) info_ += "This hardiness zone for this list was changed." + CR + CR;
    if (v.impconinstype != before.impconinstype)
      info_ += "User specified Container insurance type as " + shell::DecodeInsType(v.impconinstype) + CR;
    if (v.impfginstype != before.impfginstype)
      info_ += "User specified Field Grown insurance type as " + shell::DecodeInsType(v.impfginstype) + CR;
    if (v.impfieldndsmt != before.impfieldndsmt)
      info_ += "User changed Field Grown insurance Price Endorsement to " + v.impfieldndsmt + CR;
    if (v.impcontndsmt != before.impcontndsmt)
      info_ += "User changed Container insurance Price Endorsement to " + v.impcontndsmt + CR;
    if (v.impfginstype == 1 || v.impfginstype == 2) v.impfieldrehab = "N";
    rso_ = text::pad(chg_rso(ctx_.chgs.vx_nstat, v.loc_state), 2);
  }

  void readOld() {
    store::ClientTables &t = ctx_.tables;
    for (Table *x : {&t.ap_listn, &t.ap_lists, &t.ap_listm}) x->refresh();
    const std::string key = claimKey(client_.client_id, old_.list_no);
    oldNames_ = claimRecords<store::PlantCodec>(t.ap_listn, key);
    oldCustoms_ = claimRecords<store::PlantCodec>(t.ap_lists, key);
    oldLines_ = claimRecords<store::LineCodec>(t.ap_listm, key);
  }

  // The plant's row of `rsozone` for the new office; none when the office does not list it.
  const std::optional<Zones> &zones(std::int64_t serial) {
    auto [it, fresh] = zones_.try_emplace(serial);
    if (fresh && zoneCursor_.seek(rso_ + text::key8(serial))) it->second = Zones::of(zoneCursor_.view());
    return it->second;
  }
  // The catalog's botanical name (kind B), or its display name where it has none.
  std::string botanical(std::int64_t serial) {
    std::string name = shell::botonly_name(ctx_.botnical, serial);
    if (text::trim(name).empty()) name = shell::bcom_name(ctx_.botnical, serial);
    return std::string(text::trimRight(name));
  }

  void names() {
    newCustoms_ = oldCustoms_;
    std::multiset<std::string> dropped;
    for (const PlantRecord &n : oldNames_) {
      if (zones(n.serial)) newNames_.push_back(n);
      else dropped.insert(botanical(n.serial));
    }
    if (!dropped.empty()) info_ += "These plants are not insurable in this state." + CR + CR + nameLines(dropped) + CR + CR;
  }

  void catalogLines() {
    std::vector<Line> lines;
    for (const LineRecord &r : oldLines_) {
      if (text::trim(r.cust_name) != "N") continue;
      const std::int64_t serial = r.serial;
      // Lines of plants the office does not list go with their plants, reported above.
      if (const auto &z = zones(serial))
        lines.push_back({r, *z, botanical(serial), std::string(text::trimRight(shell::bcom_name(ctx_.botnical, serial)))});
    }
    std::set<std::string> adjusted;
    for (Line &l : lines) {
      if (!worksheet::endorsed(text::trim(l.r.ndsmt))) continue;
      if ((l.container() ? new_.impcontndsmt : new_.impfieldndsmt) != "N") continue;
      adjusted.insert(l.name + " " + std::string(text::trimRight(l.r.size)));
      withdrawEndorsement(l.r);
    }
    if (!adjusted.empty()) info_ += CR + "These plant size prices were adjusted because of endorsement changes." + CR + nameLines(adjusted);
    settle(lines, false);
  }

  void customLines() {
    std::map<std::int64_t, const PlantRecord *> customs;
    for (const PlantRecord &c : oldCustoms_) customs.emplace(c.serial, &c);
    std::vector<Line> lines;
    for (const LineRecord &r : oldLines_) {
      if (text::trim(r.cust_name) != "Y") continue;
      auto it = customs.find(r.serial);
      if (it == customs.end()) continue; // a line without its plant has nothing to be checked against
      const std::string name(text::trimRight(it->second->name));
      lines.push_back({r, Zones::of(*it->second), name, name});
    }
    settle(lines, true);
  }

  // The stored price goes back to the maximum when the endorsement that allowed more is withdrawn;
  // the values after loss follow it.
  static void withdrawEndorsement(LineRecord &r) {
    const worksheet::LoweredToCap l = worksheet::lowerToCap(r.price_cap, Decimal(r.pct_value), Decimal(r.qty), r.amt_unins);
    r.price = l.price, r.price_a = l.price_a, r.amt_unins = l.amt_unins;
    r.subtotal = l.subtotal.wholePart(), r.subtotal_a = l.subtotal_a.wholePart(), r.subtotal_u = l.subtotal_u.wholePart();
    r.ndsmt = " ";
  }

  // Rehabilitation, the zone test and the insurance types, with their findings; what passes goes
  // to the new claim.
  void settle(std::vector<Line> &lines, bool custom) {
    if (new_.impfieldrehab == "N")
      for (Line &l : lines) l.r.rehab = 0;

    std::map<std::int64_t, std::string> failing;
    std::erase_if(lines, [&](const Line &l) {
      const bool ok = catalog::insure(l.r.pkg, new_.l_zone, l.zones.store_code, l.zones.cont_req,
                                      l.zones.cont_nreq, l.zones.grnd_req);
      if (!ok) failing.emplace(l.serial(), l.name);
      return !ok;
    });
    if (!failing.empty()) {
      if (custom)
        info_ += CR + "These custom plants have insurability problems." + CR + CR + nameLines(byName(failing)) + CR + CR;
      else
        info_ += CR + "These plants have insurability problems." + CR + CR + nameLines(byName(failing)) + " --" + CR;
    }

    std::map<std::int64_t, std::string> notContainer, notField;
    std::erase_if(lines, [&](const Line &l) {
      const std::string_view w_a = l.r.w_a;
      const std::string_view sizetype = text::trim(l.r.sizetype);
      bool allowed = true;
      if (l.container()) {
        allowed = shell::CropAllowed(w_a, new_.impconinstype);
        if (!allowed) notContainer.emplace(l.serial(), l.typeName);
      } else if (!custom || sizetype == "D" || sizetype == "S") {
        allowed = shell::CropAllowed(w_a, new_.impfginstype);
        if (!allowed) notField.emplace(l.serial(), l.typeName);
      }
      return !allowed;
    });
    using reports::notInsuredHeading;
    if (!notContainer.empty())
      info_ += CR + notInsuredHeading(custom, true, reports::Wording::copy) + CR + nameLines(byName(notContainer)) + CR;
    if (!notField.empty())
      info_ += CR + notInsuredHeading(custom, false, reports::Wording::copy) + CR + nameLines(byName(notField)) + CR;
    for (Line &l : lines) newLines_.push_back(std::move(l.r));
  }

  // The new claim, numbered by the store and stored whole.
  std::int64_t store() {
    try {
      store::NewClaim claim{std::nullopt, header(), newNames_, newCustoms_, newLines_};
      const store::Added added = store::ClaimStore(ctx_.tables, ctx_.g_data2, ctx_.stop).addClaim(std::move(claim));
      if (added.ownerGone) return ui_.alert("This client was deleted at another desktop.;The claim was not copied."), 0;
      if (!added) return ui_.alert(added.refusal), 0;
      return added.listNo;
    } catch (const tables::TableError &e) {
      ui_.alert(std::string("The claim was not copied:;") + e.what());
      return 0;
    }
  }

  store::HeaderRecord header() const {
    store::HeaderRecord h = store::HeaderCodec(ctx_.tables.ap_listc).blank();
    const ChgsValues &v = new_;
    h.client_id = client_.client_id;
    h.descript = old_.descript;
    h.claim_no = old_.claim_no;
    h.loss_code = old_.loss_code;
    h.date_loss = old_.date_loss;
    h.date_work = old_.date_work;
    h.inspection = old_.inspection == "Y";
    h.cropyear = old_.cropyear;
    h.fginstype = v.impfginstype;
    h.coninstype = v.impconinstype;
    h.fieldndsmt = v.impfieldndsmt;
    h.contndsmt = v.impcontndsmt;
    h.loc_ndsmt = v.imploc_ndsmt;
    h.fieldrehab = v.impfieldrehab;
    h.loc_state = v.loc_state;
    h.loc_county = v.loc_county;
    h.zone = v.l_zone;
    return h;
  }

  CopyContext &ctx_;
  Ui &ui_;
  const ClientValues &client_;
  const ClaimValues &old_;
  std::unique_ptr<store::RecordLock> hold_;
  ChgsValues new_;
  std::string rso_, info_;
  tables::Cursor zoneCursor_;
  std::unordered_map<std::int64_t, std::optional<Zones>> zones_;
  std::vector<PlantRecord> oldNames_, oldCustoms_, newNames_, newCustoms_;
  std::vector<LineRecord> oldLines_, newLines_;
};

} // namespace

std::int64_t clis_i_copy(CopyContext &context, Ui &ui, const ClientValues &client, const ClaimValues &old) {
  return Copier(context, ui, client, old).run();
}

} // namespace core::transfer
