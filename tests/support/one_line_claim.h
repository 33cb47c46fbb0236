#pragma once

#include "core/store/client_data.h"
#include "tables/decimal.h"

#include <cstdint>
#include <string>

// A client data folder as the walks of the real program find it: client 1, GREEN ACRES NURSERY,
// policy FL-1001, with claim 1 (inspection 7, Dade county, Florida, buy-up containers) holding one
// stored container line of the catalog plant `serial`: 13 of #3 at 12.75, 7.65 after loss, field A1.
namespace testing_support {

inline void storeOneLineClaim(const std::string &clients, std::int64_t serial) {
  using tables::Decimal;
  core::store::ClientData data(clients);
  tables::Record c = data.client->blank();
  c.setNum("client_id", 1), c.set("name", "GREEN ACRES NURSERY"), c.set("policy", "FL-1001");
  data.client->append(c);
  tables::Record h = data.ap_listc->blank();
  h.setNum("client_id", 1), h.setNum("list_no", 1), h.setNum("claim_no", 7), h.set("loc_state", "FL");
  h.set("loc_county", "Dade"), h.set("zone", "09A"), h.setNum("coninstype", 3), h.setNum("fginstype", 1);
  h.set("loss_code", "01"), h.set("contndsmt", "N"), h.set("fieldndsmt", "N"), h.set("fieldrehab", "N");
  data.ap_listc->append(h);
  tables::Record p = data.ap_listn->blank();
  p.setNum("client_id", 1), p.setNum("list_no", 1), p.setNum("serial", serial);
  data.ap_listn->append(p);
  tables::Record l = data.ap_listm->blank();
  l.setNum("client_id", 1), l.setNum("list_no", 1), l.setNum("line_no", 1), l.setNum("serial", serial);
  l.set("cust_name", "N"), l.set("w_a", "N"), l.set("sizetype", "C"), l.set("pkg", "Container"), l.set("position", "8B00");
  l.set("size", "#3"), l.setNum("qty", 13), l.set("mos_recovr", "  6.00"), l.setNum("mos_market", 3);
  l.setNum("pct_value", 60), l.setNum("pct_damage", 40), l.setNum("price", Decimal::fromParts(1275, 2));
  l.setNum("price_a", Decimal::fromParts(765, 2)), l.setNum("price_cap", Decimal::fromParts(1275, 2));
  l.setNum("subtotal", 166), l.setNum("subtotal_a", 99), l.set("field_id", "A1");
  data.ap_listm->append(l);
}

} // namespace testing_support
