#pragma once

#include "tables/decimal.h"
#include "tables/table.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The records of the five client data tables as values, and one codec for each table: the only
// place that names their fields. Texts are kept blank-filled to their widths, as stored. A record
// taken with copyOf() keeps the bytes it was read with, and a value written back unchanged keeps its
// stored form (a blank number stays blank), so that a record edited, or copied to another claim, is
// the same to the byte but for what changed.
namespace core::store {

using tables::Date;
using tables::Decimal;

// A claim as every claim table names it: the client's id and the claim's number.
struct ClaimRef {
  std::int64_t client_id = 0, list_no = 0;
  explicit operator bool() const { return client_id != 0 && list_no != 0; }
  friend bool operator==(const ClaimRef &, const ClaimRef &) = default;
};

// A record of `client`.
struct ClientRecord {
  std::int64_t client_id = 0;
  std::string name, policy, address1, address2, city, state, zip;
  std::string cat_policy, opt_units; // carried as stored; nothing here sets them
  std::string stored;                // the bytes it was read with (copyOf), or empty
};

// A record of `ap_listc`: a claim's header.
struct HeaderRecord {
  std::int64_t client_id = 0, list_no = 0, claim_no = 0;
  std::string descript; // the memo
  std::string cropyear, loss_code, loc_state, loc_county, zone;
  Date date_loss, date_work;
  bool inspection = false;
  std::int64_t coninstype = 0, fginstype = 0;
  bool loc_ndsmt = false;
  std::string contndsmt, fieldndsmt, fieldrehab; // "Y" or "N"
  std::string unit_no, adjuster;                 // carried as stored
  std::string stored;                            // the bytes it was read with (copyOf), or empty
};

// A record of `ap_listn` (a catalog plant: only its numbers are stored, the rest comes from the
// catalog) or of `ap_lists` (a written agreement plant, every field its own).
struct PlantRecord {
  std::int64_t client_id = 0, list_no = 0, serial = 0;
  std::string cust_name = "N"; // "N" catalog plant, "Y" written agreement plant
  std::string ccode, store_code, cont_req, cont_nreq, grnd_req, grnd_nreq;
  std::string name, common;
  std::string stored; // the bytes it was read with (copyOf), or empty

  bool writtenAgreement() const { return cust_name == "Y"; }
};

// A record of `ap_listm`: a line item.
struct LineRecord {
  std::int64_t client_id = 0, list_no = 0, line_no = 0, serial = 0;
  std::string cust_name = "N", w_a = "N", ccode, sizetype, pkg, size, position;
  std::int64_t qty = 0;
  std::string mos_recovr;
  Decimal mos_market;
  std::int64_t pct_value = 0, pct_damage = 0;
  Decimal price, price_a, price_cap;
  std::string ndsmt = " ";
  bool uninsured = false;
  Decimal amt_unins;
  std::int64_t subtotal = 0, subtotal_a = 0, subtotal_u = 0;
  std::string field_id;
  std::int64_t rehab = 0;
  std::string custom = " "; // carried as stored; nothing here writes it
  std::string stored;       // the bytes it was read with (copyOf), or empty

  bool container() const { return sizetype == "C"; }
  bool fieldGrown() const { return sizetype == "D" || sizetype == "S"; }
};

namespace detail {
// One record type's codec over one table: each field of the type looked up once by name, then read
// and written by its index. A field that may be missing from a table written elsewhere is neither
// read nor written there.
template <class R> class Codec {
public:
  explicit Codec(const tables::Table &t);
  // `memos` false leaves the memo fields out: a list of many records need not read the memo file.
  R decode(const tables::RecordView &r, bool memos = true) const;
  // The record with the bytes it was read with, for a copy or an edit that is to keep the stored
  // form of every value it does not change.
  R copyOf(const tables::RecordView &r) const;
  void encode(const R &rec, tables::Record &r) const;
  // A new record holding what the table's blank record holds: its texts are blanks as wide as
  // their fields.
  R blank() const;

protected:
  int index(std::string_view name) const; // -1 when the table lacks it

private:
  const tables::Table *t_;
  std::vector<int> index_; // per field of the type, in its order
};
} // namespace detail

class ClientCodec : public detail::Codec<ClientRecord> {
public:
  explicit ClientCodec(const tables::Table &t) : Codec(t), id_(index("client_id")) {}
  int idField() const { return id_; }

private:
  int id_;
};

class HeaderCodec : public detail::Codec<HeaderRecord> {
public:
  using Codec::Codec;
};

// For `ap_listn` and `ap_lists` alike.
class PlantCodec : public detail::Codec<PlantRecord> {
public:
  using Codec::Codec;
};

class LineCodec : public detail::Codec<LineRecord> {
public:
  explicit LineCodec(const tables::Table &t)
      : Codec(t), serial_(index("serial")), cust_name_(index("cust_name")), line_no_(index("line_no")) {}
  // What a look-up over the stored lines needs without decoding them whole.
  int serialField() const { return serial_; }
  int custNameField() const { return cust_name_; }
  int lineNoField() const { return line_no_; }

private:
  int serial_, cust_name_, line_no_;
};

// The claim numbers every record of the four claim tables begins with (`client` has only the first).
struct ClaimFields {
  int client_id, list_no;
  explicit ClaimFields(const tables::Table &t);
  bool of(const tables::RecordView &r, std::int64_t clientId, std::int64_t listNo) const {
    return r.integer(client_id) == clientId && r.integer(list_no) == listNo;
  }
};

// A date as a transfer file or a table stores it, "YYYYMMDD"; blank for anything else.
Date dateOfYmd(std::string_view ymd);

} // namespace core::store
