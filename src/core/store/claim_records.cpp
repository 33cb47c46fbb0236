#include "core/store/claim_records.h"

#include "tables/text.h"

#include <cctype>

namespace core::store {

using tables::Record;
using tables::RecordView;

namespace {

std::string optionalStr(const RecordView &r, int field) { return field >= 0 ? r.str(field) : std::string(); }

// The whole record a view shows: its first field starts just after the deletion mark.
std::string bytesOf(const tables::Table &t, const RecordView &r) {
  return std::string(r.raw(0).data() - 1, std::size_t(t.recordLength()));
}

// Writes the fields of one record. A value equal to the one the record was read with keeps its
// stored bytes; everything else is written as the field's type writes it.
class Writer {
public:
  Writer(const tables::Table &t, Record &r, const std::string &stored)
      : r_(r), has_(stored.size() == std::size_t(t.recordLength())), origin_(&t, stored.data(), 0) {}
  void text(int f, std::string_view v) {
    if (f >= 0) r_.set(f, v);
  }
  void num(int f, const Decimal &v) {
    if (has_ && origin_.num(f) == v) r_.set(f, origin_.raw(f));
    else r_.setNum(f, v);
  }
  void logical(int f, bool v) {
    if (has_ && origin_.logical(f) == v) r_.set(f, origin_.raw(f));
    else r_.setLogical(f, v);
  }
  void date(int f, const Date &v) {
    if (has_ && origin_.date(f) == v) r_.set(f, origin_.raw(f));
    else r_.setDate(f, v);
  }
  void memo(int f, std::string v) { r_.setMemo(f, std::move(v)); }

private:
  Record &r_;
  bool has_;
  RecordView origin_;
};

} // namespace

ClientCodec::ClientCodec(const tables::Table &t)
    : t_(t), client_id_(t.fieldIndex("client_id")), name_(t.fieldIndex("name")), policy_(t.fieldIndex("policy")),
      address1_(t.fieldIndex("address1")), address2_(t.fieldIndex("address2")), city_(t.fieldIndex("city")),
      state_(t.fieldIndex("state")), zip_(t.fieldIndex("zip")), cat_policy_(t.findField("cat_policy")),
      opt_units_(t.findField("opt_units")) {}

ClientRecord ClientCodec::decode(const RecordView &r) const {
  return {r.integer(client_id_), r.str(name_),  r.str(policy_),
          r.str(address1_),      r.str(address2_), r.str(city_),
          r.str(state_),         r.str(zip_),   optionalStr(r, cat_policy_),
          optionalStr(r, opt_units_), bytesOf(t_, r)};
}

void ClientCodec::encode(const ClientRecord &c, Record &r) const {
  Writer w(t_, r, c.stored);
  w.num(client_id_, c.client_id);
  w.text(name_, c.name);
  w.text(policy_, c.policy);
  w.text(address1_, c.address1);
  w.text(address2_, c.address2);
  w.text(city_, c.city);
  w.text(state_, c.state);
  w.text(zip_, c.zip);
  w.text(cat_policy_, c.cat_policy);
  w.text(opt_units_, c.opt_units);
}

ClientRecord ClientCodec::blank() const {
  ClientRecord c = decode(t_.blank());
  c.stored.clear(); // a new record
  return c;
}

HeaderCodec::HeaderCodec(const tables::Table &t)
    : t_(t), client_id_(t.fieldIndex("client_id")), list_no_(t.fieldIndex("list_no")),
      claim_no_(t.fieldIndex("claim_no")), descript_(t.fieldIndex("descript")), cropyear_(t.fieldIndex("cropyear")),
      date_loss_(t.fieldIndex("date_loss")), date_work_(t.fieldIndex("date_work")),
      loss_code_(t.fieldIndex("loss_code")), inspection_(t.fieldIndex("inspection")),
      loc_state_(t.fieldIndex("loc_state")), loc_county_(t.fieldIndex("loc_county")), zone_(t.fieldIndex("zone")),
      coninstype_(t.fieldIndex("coninstype")), fginstype_(t.fieldIndex("fginstype")),
      loc_ndsmt_(t.fieldIndex("loc_ndsmt")), contndsmt_(t.fieldIndex("contndsmt")),
      fieldndsmt_(t.fieldIndex("fieldndsmt")), fieldrehab_(t.fieldIndex("fieldrehab")),
      unit_no_(t.findField("unit_no")), adjuster_(t.findField("adjuster")) {}

HeaderRecord HeaderCodec::decode(const RecordView &r, bool memo) const {
  HeaderRecord h;
  h.client_id = r.integer(client_id_);
  h.list_no = r.integer(list_no_);
  h.claim_no = r.integer(claim_no_);
  if (memo) h.descript = r.memo(descript_);
  h.cropyear = r.str(cropyear_);
  h.loss_code = r.str(loss_code_);
  h.loc_state = r.str(loc_state_);
  h.loc_county = r.str(loc_county_);
  h.zone = r.str(zone_);
  h.date_loss = r.date(date_loss_);
  h.date_work = r.date(date_work_);
  h.inspection = r.logical(inspection_);
  h.coninstype = r.integer(coninstype_);
  h.fginstype = r.integer(fginstype_);
  h.loc_ndsmt = r.logical(loc_ndsmt_);
  h.contndsmt = r.str(contndsmt_);
  h.fieldndsmt = r.str(fieldndsmt_);
  h.fieldrehab = r.str(fieldrehab_);
  h.unit_no = optionalStr(r, unit_no_);
  h.adjuster = optionalStr(r, adjuster_);
  h.stored = bytesOf(t_, r);
  return h;
}

void HeaderCodec::encode(const HeaderRecord &h, Record &r) const {
  Writer w(t_, r, h.stored);
  w.num(client_id_, h.client_id);
  w.num(list_no_, h.list_no);
  w.num(claim_no_, h.claim_no);
  w.memo(descript_, h.descript);
  w.text(cropyear_, h.cropyear);
  w.text(loss_code_, h.loss_code);
  w.text(loc_state_, h.loc_state);
  w.text(loc_county_, h.loc_county);
  w.text(zone_, h.zone);
  w.date(date_loss_, h.date_loss);
  w.date(date_work_, h.date_work);
  w.logical(inspection_, h.inspection);
  w.num(coninstype_, h.coninstype);
  w.num(fginstype_, h.fginstype);
  w.logical(loc_ndsmt_, h.loc_ndsmt);
  w.text(contndsmt_, h.contndsmt);
  w.text(fieldndsmt_, h.fieldndsmt);
  w.text(fieldrehab_, h.fieldrehab);
  w.text(unit_no_, h.unit_no);
  w.text(adjuster_, h.adjuster);
}

HeaderRecord HeaderCodec::blank() const {
  HeaderRecord h = decode(t_.blank());
  h.stored.clear(); // a new record
  return h;
}

PlantCodec::PlantCodec(const tables::Table &t)
    : t_(t), client_id_(t.fieldIndex("client_id")), list_no_(t.fieldIndex("list_no")), serial_(t.fieldIndex("serial")),
      cust_name_(t.findField("cust_name")), ccode_(t.findField("ccode")), store_code_(t.findField("store_code")),
      cont_req_(t.findField("cont_req")), cont_nreq_(t.findField("cont_nreq")), grnd_req_(t.findField("grnd_req")),
      grnd_nreq_(t.findField("grnd_nreq")), name_(t.findField("name")), common_(t.findField("common")) {}

PlantRecord PlantCodec::decode(const RecordView &r) const {
  PlantRecord p;
  p.client_id = r.integer(client_id_);
  p.list_no = r.integer(list_no_);
  p.serial = r.integer(serial_);
  if (cust_name_ >= 0) p.cust_name = r.str(cust_name_);
  p.ccode = optionalStr(r, ccode_);
  p.store_code = optionalStr(r, store_code_);
  p.cont_req = optionalStr(r, cont_req_);
  p.cont_nreq = optionalStr(r, cont_nreq_);
  p.grnd_req = optionalStr(r, grnd_req_);
  p.grnd_nreq = optionalStr(r, grnd_nreq_);
  p.name = optionalStr(r, name_);
  p.common = optionalStr(r, common_);
  p.stored = bytesOf(t_, r);
  return p;
}

void PlantCodec::encode(const PlantRecord &p, Record &r) const {
  Writer w(t_, r, p.stored);
  w.num(client_id_, p.client_id);
  w.num(list_no_, p.list_no);
  w.num(serial_, p.serial);
  w.text(cust_name_, p.cust_name);
  w.text(ccode_, p.ccode);
  w.text(store_code_, p.store_code);
  w.text(cont_req_, p.cont_req);
  w.text(cont_nreq_, p.cont_nreq);
  w.text(grnd_req_, p.grnd_req);
  w.text(grnd_nreq_, p.grnd_nreq);
  w.text(name_, p.name);
  w.text(common_, p.common);
}

LineCodec::LineCodec(const tables::Table &t)
    : t_(t), client_id_(t.fieldIndex("client_id")), list_no_(t.fieldIndex("list_no")), line_no_(t.fieldIndex("line_no")),
      serial_(t.fieldIndex("serial")), cust_name_(t.fieldIndex("cust_name")), w_a_(t.fieldIndex("w_a")),
      ccode_(t.fieldIndex("ccode")), sizetype_(t.fieldIndex("sizetype")), pkg_(t.fieldIndex("pkg")),
      size_(t.fieldIndex("size")), position_(t.fieldIndex("position")), qty_(t.fieldIndex("qty")),
      mos_recovr_(t.fieldIndex("mos_recovr")), mos_market_(t.fieldIndex("mos_market")),
      pct_value_(t.fieldIndex("pct_value")), pct_damage_(t.fieldIndex("pct_damage")), price_(t.fieldIndex("price")),
      price_a_(t.fieldIndex("price_a")), price_cap_(t.fieldIndex("price_cap")), ndsmt_(t.fieldIndex("ndsmt")),
      uninsured_(t.fieldIndex("uninsured")), amt_unins_(t.fieldIndex("amt_unins")),
      subtotal_(t.fieldIndex("subtotal")), subtotal_a_(t.fieldIndex("subtotal_a")),
      subtotal_u_(t.fieldIndex("subtotal_u")), field_id_(t.fieldIndex("field_id")), rehab_(t.fieldIndex("rehab")),
      custom_(t.findField("custom")) {}

LineRecord LineCodec::decode(const RecordView &r) const {
  LineRecord l;
  l.client_id = r.integer(client_id_);
  l.list_no = r.integer(list_no_);
  l.line_no = r.integer(line_no_);
  l.serial = r.integer(serial_);
  l.cust_name = r.str(cust_name_);
  l.w_a = r.str(w_a_);
  l.ccode = r.str(ccode_);
  l.sizetype = r.str(sizetype_);
  l.pkg = r.str(pkg_);
  l.size = r.str(size_);
  l.position = r.str(position_);
  l.qty = r.integer(qty_);
  l.mos_recovr = r.str(mos_recovr_);
  l.mos_market = r.num(mos_market_);
  l.pct_value = r.integer(pct_value_);
  l.pct_damage = r.integer(pct_damage_);
  l.price = r.num(price_);
  l.price_a = r.num(price_a_);
  l.price_cap = r.num(price_cap_);
  l.ndsmt = r.str(ndsmt_);
  l.uninsured = r.logical(uninsured_);
  l.amt_unins = r.num(amt_unins_);
  l.subtotal = r.integer(subtotal_);
  l.subtotal_a = r.integer(subtotal_a_);
  l.subtotal_u = r.integer(subtotal_u_);
  l.field_id = r.str(field_id_);
  l.rehab = r.integer(rehab_);
  if (custom_ >= 0) l.custom = r.str(custom_);
  l.stored = bytesOf(t_, r);
  return l;
}

void LineCodec::encode(const LineRecord &l, Record &r) const {
  Writer w(t_, r, l.stored);
  w.num(client_id_, l.client_id);
  w.num(list_no_, l.list_no);
  w.num(line_no_, l.line_no);
  w.num(serial_, l.serial);
  w.text(cust_name_, l.cust_name);
  w.text(w_a_, l.w_a);
  w.text(ccode_, l.ccode);
  w.text(sizetype_, l.sizetype);
  w.text(pkg_, l.pkg);
  w.text(size_, l.size);
  w.text(position_, l.position);
  w.num(qty_, l.qty);
  w.text(mos_recovr_, l.mos_recovr);
  w.num(mos_market_, l.mos_market);
  w.num(pct_value_, l.pct_value);
  w.num(pct_damage_, l.pct_damage);
  w.num(price_, l.price);
  w.num(price_a_, l.price_a);
  w.num(price_cap_, l.price_cap);
  w.text(ndsmt_, l.ndsmt);
  w.logical(uninsured_, l.uninsured);
  w.num(amt_unins_, l.amt_unins);
  w.num(subtotal_, l.subtotal);
  w.num(subtotal_a_, l.subtotal_a);
  w.num(subtotal_u_, l.subtotal_u);
  w.text(field_id_, l.field_id);
  w.num(rehab_, l.rehab);
  w.text(custom_, l.custom);
}

ClaimFields::ClaimFields(const tables::Table &t) : client_id(t.fieldIndex("client_id")), list_no(t.findField("list_no")) {}

Date dateOfYmd(std::string_view ymd) {
  if (ymd.size() != 8) return {};
  for (char c : ymd)
    if (!std::isdigit(static_cast<unsigned char>(c))) return {};
  auto part = [&](std::size_t at, std::size_t n) { return std::stoi(std::string(ymd.substr(at, n))); };
  return {part(0, 4), part(4, 2), part(6, 2)};
}

} // namespace core::store
