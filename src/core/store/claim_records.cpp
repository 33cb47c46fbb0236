/*
 * Converts stored table records to plain structs and back. Each struct has one list pairing field
 * names with member pointers; a codec resolves those names to column numbers once, then decoding
 * and encoding walk the list and the numbers side by side. A record taken with copyOf carries its
 * raw bytes along, and encoding hands them to Writer, which puts the old bytes back wherever the
 * value has not changed.
 */
#include "core/store/claim_records.h"

#include "tables/text.h"

#include <cctype>
#include <type_traits>
#include <variant>

namespace core::store {

using tables::Record;
using tables::RecordView;

namespace {

// The whole record a view shows: its first field starts just after the deletion mark.
std::string bytesOf(const tables::Table &t, const RecordView &r) {
  return std::string(r.raw(0).data() - 1, std::size_t(t.recordLength()));
}

// Writes the fields of one record, each as its type writes it; with the bytes the record was read
// with, a value equal to the one read keeps its stored form. Only a field whose bytes come out
// otherwise is read back to tell.
class Writer {
public:
  // A record that was not taken with copyOf has empty `stored`, so `has_` is false and `origin_`
  // must not be read. `origin_` points into `stored`, which therefore has to outlive the writer.
  Writer(const tables::Table &t, Record &r, const std::string &stored)
      : r_(r), has_(stored.size() == std::size_t(t.recordLength())), origin_(&t, stored.data(), 0) {}
  void text(int f, std::string_view v) { r_.set(f, v); }
  // Whole numbers arrive here too, converted to Decimal by the call in encode.
  void num(int f, const Decimal &v) {
    r_.setNum(f, v);
    keep(f, [&] { return origin_.num(f) == v; });
  }
  void logical(int f, bool v) {
    r_.setLogical(f, v);
    keep(f, [&] { return origin_.logical(f) == v; });
  }
  void date(int f, const Date &v) {
    r_.setDate(f, v);
    keep(f, [&] { return origin_.date(f) == v; });
  }
  void memo(int f, std::string v) { r_.setMemo(f, std::move(v)); }

private:
  // The order of the tests matters: `has_` guards `origin_`, and the byte comparison spares
  // parsing the old value when nothing differs. For example, a blank number read as 0 and written
  // as 0 gets different bytes but an equal value, so the blanks are put back; had it become 5, the
  // new bytes would stand.
  template <class Same> void keep(int f, Same &&same) {
    if (has_ && r_.raw(f) != origin_.raw(f) && same()) r_.set(f, origin_.raw(f));
  }
  Record &r_;
  bool has_;
  RecordView origin_;
};

} // namespace

// A field of a record type: its name in the table, where the type keeps it, and whether a table
// written elsewhere may lack it.
template <class R> struct Field {
  using Member = std::variant<std::string R::*, std::int64_t R::*, Decimal R::*, bool R::*, Date R::*>;
  const char *name;
  Member member;
  // Looked up with findField, so that a missing field gets a negative index, which decode and
  // encode pass over.
  bool optional = false;
  // A memo is held in a std::string like ordinary text, so the member's type alone cannot tell the
  // two apart.
  bool memo = false;
};

template <class R> const std::vector<Field<R>> &fieldsOf();

template <> const std::vector<Field<ClientRecord>> &fieldsOf() {
  using C = ClientRecord;
  static const std::vector<Field<C>> f = {
      {"client_id", &C::client_id}, {"name", &C::name},         {"policy", &C::policy},
      {"address1", &C::address1},   {"address2", &C::address2}, {"city", &C::city},
      {"state", &C::state},         {"zip", &C::zip},           {"cat_policy", &C::cat_policy, true},
      {"opt_units", &C::opt_units, true},
  };
  return f;
}

template <> const std::vector<Field<HeaderRecord>> &fieldsOf() {
  using H = HeaderRecord;
  static const std::vector<Field<H>> f = {
      {"client_id", &H::client_id},   {"list_no", &H::list_no},       {"claim_no", &H::claim_no},
      {"descript", &H::descript, false, true},
      {"cropyear", &H::cropyear},     {"date_loss", &H::date_loss},   {"date_work", &H::date_work},
      {"loss_code", &H::loss_code},   {"inspection", &H::inspection}, {"loc_state", &H::loc_state},
      {"loc_county", &H::loc_county}, {"zone", &H::zone},             {"coninstype", &H::coninstype},
      {"fginstype", &H::fginstype},   {"loc_ndsmt", &H::loc_ndsmt},   {"contndsmt", &H::contndsmt},
      {"fieldndsmt", &H::fieldndsmt}, {"fieldrehab", &H::fieldrehab}, {"unit_no", &H::unit_no, true},
      {"adjuster", &H::adjuster, true},
  };
  return f;
}

// `ap_listn` holds only the numbers; `ap_lists` every field.
template <> const std::vector<Field<PlantRecord>> &fieldsOf() {
  using P = PlantRecord;
  // Only the three numbers are required. Where `cust_name` is missing, a decoded plant keeps the
  // struct's default "N" and so counts as a catalog plant.
  static const std::vector<Field<P>> f = {
      {"client_id", &P::client_id},        {"list_no", &P::list_no},          {"serial", &P::serial},
      {"cust_name", &P::cust_name, true},  {"ccode", &P::ccode, true},        {"store_code", &P::store_code, true},
      {"cont_req", &P::cont_req, true},    {"cont_nreq", &P::cont_nreq, true}, {"grnd_req", &P::grnd_req, true},
      {"grnd_nreq", &P::grnd_nreq, true},  {"name", &P::name, true},          {"common", &P::common, true},
  };
  return f;
}

template <> const std::vector<Field<LineRecord>> &fieldsOf() {
  using L = LineRecord;
  static const std::vector<Field<L>> f = {
      {"client_id", &L::client_id},   {"list_no", &L::list_no},       {"line_no", &L::line_no},
      {"serial", &L::serial},         {"cust_name", &L::cust_name},   {"w_a", &L::w_a},
      {"ccode", &L::ccode},           {"sizetype", &L::sizetype},     {"pkg", &L::pkg},
      {"size", &L::size},             {"position", &L::position},     {"qty", &L::qty},
      {"mos_recovr", &L::mos_recovr}, {"mos_market", &L::mos_market}, {"pct_value", &L::pct_value},
      {"pct_damage", &L::pct_damage}, {"price", &L::price},           {"price_a", &L::price_a},
      {"price_cap", &L::price_cap},   {"ndsmt", &L::ndsmt},           {"uninsured", &L::uninsured},
      {"amt_unins", &L::amt_unins},   {"subtotal", &L::subtotal},     {"subtotal_a", &L::subtotal_a},
      {"subtotal_u", &L::subtotal_u}, {"field_id", &L::field_id},     {"rehab", &L::rehab},
      {"custom", &L::custom, true},
  };
  return f;
}

namespace detail {

// Missing optional fields still get an entry, which keeps `index_` in step with the field list.
// The table is held by pointer and must outlive the codec.
template <class R> Codec<R>::Codec(const tables::Table &t) : t_(&t) {
  for (const Field<R> &f : fieldsOf<R>()) index_.push_back(f.optional ? t.findField(f.name) : t.fieldIndex(f.name));
}

template <class R> int Codec<R>::index(std::string_view name) const {
  const auto &fields = fieldsOf<R>();
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == name) return index_[i];
  return -1;
}

// Skipped fields keep the defaults of R. With `memos` false a header's `descript` comes out empty,
// so such a record should not be encoded back: encode would write the empty memo.
template <class R> R Codec<R>::decode(const RecordView &r, bool memos) const {
  R out;
  const auto &fields = fieldsOf<R>();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const int f = index_[i];
    if (f < 0 || (fields[i].memo && !memos)) continue;
    std::visit(
        [&](auto member) {
          auto &value = out.*member;
          using T = std::remove_reference_t<decltype(value)>;
          if constexpr (std::is_same_v<T, std::string>) value = fields[i].memo ? r.memo(f) : r.str(f);
          else if constexpr (std::is_same_v<T, std::int64_t>) value = r.integer(f);
          else if constexpr (std::is_same_v<T, Decimal>) value = r.num(f);
          else if constexpr (std::is_same_v<T, bool>) value = r.logical(f);
          else value = r.date(f);
        },
        fields[i].member);
  }
  return out;
}

// The bytes are copied into the record, so it no longer depends on the view.
template <class R> R Codec<R>::copyOf(const RecordView &r) const {
  R out = decode(r);
  out.stored = bytesOf(*t_, r);
  return out;
}

// Fields outside the list, or missing from the table, are left as `r` already holds them; callers
// therefore pass a blank record or the one just read.
template <class R> void Codec<R>::encode(const R &rec, Record &r) const {
  Writer w(*t_, r, rec.stored);
  const auto &fields = fieldsOf<R>();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const int f = index_[i];
    if (f < 0) continue;
    std::visit(
        [&](auto member) {
          const auto &value = rec.*member;
          using T = std::remove_cvref_t<decltype(value)>;
          if constexpr (std::is_same_v<T, std::string>) fields[i].memo ? w.memo(f, value) : w.text(f, value);
          else if constexpr (std::is_same_v<T, bool>) w.logical(f, value);
          else if constexpr (std::is_same_v<T, Date>) w.date(f, value);
          else w.num(f, value);
        },
        fields[i].member);
  }
}

// `stored` stays empty here, so a later encode writes each value in its ordinary form.
template <class R> R Codec<R>::blank() const {
  return decode(t_->blank());
}

// The codec's members are defined in this source file, so each record type has to be instantiated
// here for other sources to link; a new type also needs its own fieldsOf.
template class Codec<ClientRecord>;
template class Codec<HeaderRecord>;
template class Codec<PlantRecord>;
template class Codec<LineRecord>;

} // namespace detail

// `client` has no `list_no`, which leaves that index negative; of() is only for tables that have
// both fields.
ClaimFields::ClaimFields(const tables::Table &t) : client_id(t.fieldIndex("client_id")), list_no(t.findField("list_no")) {}

// Only the length and the digits are tested: "20240315" gives 2024, 3, 15, while "2024-3-5" has
// eight characters but gives a blank date. Month and day are passed on as read.
Date dateOfYmd(std::string_view ymd) {
  if (ymd.size() != 8) return {};
  // The cast is needed because isdigit is undefined for negative values, which a plain char above
  // 127 can have.
  for (char c : ymd)
    if (!std::isdigit(static_cast<unsigned char>(c))) return {};
  auto part = [&](std::size_t at, std::size_t n) { return std::stoi(std::string(ymd.substr(at, n))); };
  return {part(0, 4), part(4, 2), part(6, 2)};
}

} // namespace core::store
