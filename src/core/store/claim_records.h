#pragma once

#include "tables/decimal.h"
#include "tables/table.h"

#include <cstdint>
#include <string>
#include <string_view>

// The records of the five client data tables as values, and one codec for each table: the only
// place that names their fields. Texts are kept blank-filled to their widths, as stored. A record
// read from a table keeps the bytes it was read with, and a value written back unchanged keeps its
// stored form (a blank number stays blank), so that a record read and written back, or copied to
// another claim, is the same to the byte.
namespace core::store {

using tables::Date;
using tables::Decimal;

// A record of `client`.
struct ClientRecord {
  std::int64_t client_id = 0;
  std::string name, policy, address1, address2, city, state, zip;
  std::string cat_policy, opt_units; // carried as stored; nothing here sets them
  std::string stored;                // the bytes it was read with; empty for a new record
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
  std::string stored;                            // the bytes it was read with; empty for a new record
};

// A record of `ap_listn` (a catalog plant: only its numbers are stored, the rest comes from the
// catalog) or of `ap_lists` (a written agreement plant, every field its own).
struct PlantRecord {
  std::int64_t client_id = 0, list_no = 0, serial = 0;
  std::string cust_name = "N"; // "N" catalog plant, "Y" written agreement plant
  std::string ccode, store_code, cont_req, cont_nreq, grnd_req, grnd_nreq;
  std::string name, common;
  std::string stored; // the bytes it was read with; empty for a new record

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
  std::string stored;       // the bytes it was read with; empty for a new record

  bool container() const { return sizetype == "C"; }
  bool fieldGrown() const { return sizetype == "D" || sizetype == "S"; }
};

// Each codec looks its table's fields up once. `blank()` is a new record holding what the table's
// blank record holds: its texts are blanks as wide as their fields.
class ClientCodec {
public:
  explicit ClientCodec(const tables::Table &t);
  ClientRecord decode(const tables::RecordView &r) const;
  void encode(const ClientRecord &c, tables::Record &r) const;
  ClientRecord blank() const;
  int idField() const { return client_id_; }

private:
  const tables::Table &t_;
  int client_id_, name_, policy_, address1_, address2_, city_, state_, zip_, cat_policy_, opt_units_;
};

class HeaderCodec {
public:
  explicit HeaderCodec(const tables::Table &t);
  // `memo` false leaves the description out: a list of many claims need not read the memo file.
  HeaderRecord decode(const tables::RecordView &r, bool memo = true) const;
  void encode(const HeaderRecord &h, tables::Record &r) const;
  HeaderRecord blank() const;

private:
  const tables::Table &t_;
  int client_id_, list_no_, claim_no_, descript_, cropyear_, date_loss_, date_work_, loss_code_, inspection_,
      loc_state_, loc_county_, zone_, coninstype_, fginstype_, loc_ndsmt_, contndsmt_, fieldndsmt_, fieldrehab_,
      unit_no_, adjuster_;
};

// For `ap_listn` and `ap_lists` alike: a field the table lacks is neither read nor written.
class PlantCodec {
public:
  explicit PlantCodec(const tables::Table &t);
  PlantRecord decode(const tables::RecordView &r) const;
  void encode(const PlantRecord &p, tables::Record &r) const;

private:
  const tables::Table &t_;
  int client_id_, list_no_, serial_, cust_name_, ccode_, store_code_, cont_req_, cont_nreq_, grnd_req_, grnd_nreq_,
      name_, common_;
};

class LineCodec {
public:
  explicit LineCodec(const tables::Table &t);
  LineRecord decode(const tables::RecordView &r) const;
  void encode(const LineRecord &l, tables::Record &r) const;
  // What a look-up over the stored lines needs without decoding them whole.
  int serialField() const { return serial_; }
  int custNameField() const { return cust_name_; }
  int lineNoField() const { return line_no_; }

private:
  const tables::Table &t_;
  int client_id_, list_no_, line_no_, serial_, cust_name_, w_a_, ccode_, sizetype_, pkg_, size_, position_, qty_,
      mos_recovr_, mos_market_, pct_value_, pct_damage_, price_, price_a_, price_cap_, ndsmt_, uninsured_, amt_unins_,
      subtotal_, subtotal_a_, subtotal_u_, field_id_, rehab_, custom_;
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
