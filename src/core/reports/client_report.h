#pragma once

#include "core/store/claim_records.h"
#include "tables/table.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The client information report's data: the claims of the clients chosen by name, policy, loss
// location, cause and loss date, with the clients that have no claim yet, and the selection text.
namespace core::reports {

inline constexpr const char *kNoInventory = "NO INVENTORY CREATED";

// The selection values as the screen `AP_REPC` leaves them; texts blank-filled to their widths.
struct RepcSelection {
  bool limname = false, limpolicy = false, limstate = false, limcnty = false, limcause = false, limdate = false;
  std::string begname = std::string(55, ' '), endname = std::string(55, ' ');
  std::string begpolicy = std::string(14, ' '), endpolicy = std::string(14, ' ');
  std::string selestate = std::string(20, ' ');
  std::string loc_state = std::string(2, ' ');
  std::string selecnty = std::string(20, ' ');
  std::string selecause = std::string(20, ' ');
  std::string loss_code = std::string(2, ' ');
  tables::Date begdate, enddate;
  int order = 1; // 1 policy, 2 client name
};

// One record of the report table `REPC`: the client's fields, then those of one of its claims.
struct RepcRow {
  std::int64_t client_id = 0;
  std::string name, policy, address1, address2, city, state, zip, cat_policy, opt_units;
  std::int64_t list_no = 0;
  std::string descript;
  std::string loc_state, loc_county, zone;
  int coninstype = 0, fginstype = 0;
  std::string unit_no, adjuster, loss_code;
  tables::Date date_loss, date_work;
  std::int64_t claim_no = 0;
  std::string cropyear;
  bool inspection = false;
  bool hasClaim() const { return list_no != 0; }
};

// Where one row of the report stands in the tables: the record numbers of its client and of its
// claim (0 for a client without claims). A large report keeps these and reads each row back as
// it is laid out and drawn, rather than holding every row's texts.
struct RepcEntry {
  std::uint32_t client = 0, claim = 0;
};

// Reads the rows of the report back from the tables they were chosen from.
class RepcReader {
public:
  RepcReader(const tables::Table &client, const tables::Table &ap_listc)
      : client_(client), ap_listc_(ap_listc), clientCodec_(client), headerCodec_(ap_listc) {}
  RepcRow operator()(RepcEntry e) const;

private:
  const tables::Table &client_, &ap_listc_;
  store::ClientCodec clientCodec_;
  store::HeaderCodec headerCodec_;
};

// `criteria`: the selection as one line of text for the report's pages.
std::string criteria(const RepcSelection &s);

// Steps 1 to 3 of `repc_get`: the claims that meet every selection switched on, joined with their
// clients; the clients without claims when no claim-level selection is on (`repc_clionly`); all in
// the report's order.
// `progress` is told the claim records read so far and how many there are, every so many.
std::vector<RepcEntry> repc_select(const tables::Table &client, const tables::Table &ap_listc, const RepcSelection &s,
                                   const std::function<void(std::size_t read, std::size_t total)> &progress = {});
// The same rows read back whole, for a small report.
std::vector<RepcRow> repc_rows(const tables::Table &client, const tables::Table &ap_listc, const RepcSelection &s);

// Whether a text falls in a range typed as `beg` and `end`, both compared over the length of what
// was typed and without regard to case; a blank end sets no upper limit.
bool inTypedRange(std::string_view value, std::string_view beg, std::string_view end);

} // namespace core::reports
