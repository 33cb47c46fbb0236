/*
 * Fixes the order, type and width of each column in the transfer files, and works out where
 * records and staging rows keep its value. Small helpers build the columns, and the two static
 * layouts pass their lists to the Layout constructor, which assigns the storage places and fills
 * the name table that indexOf probes. A kind selects its layout through layoutOf, so both claim
 * kinds share one and both plant list kinds the other. After construction a layout is only read,
 * and records point to it for as long as they live.
 */
#include "core/transfer/transfer_layout.h"

#include <algorithm>
#include <stdexcept>

namespace core::transfer {

namespace {

// Column names are short and differ within their first and last bytes and their length: those
// alone make the hash, so a look-up costs the same whatever the name.
std::size_t nameHash(std::string_view name) {
  // The byte picks below would index outside an empty name.
  if (name.empty()) return 0;
  const auto at = [&](std::size_t i) { return std::size_t(static_cast<unsigned char>(name[i])); };
  const std::size_t n = name.size();
  std::size_t h = n * 0x9E3779B97F4A7C15ull;
  h ^= (at(0) | at(n / 2) << 8 | at(n - 1) << 16 | at(n > 1 ? n - 2 : 0) << 24) * 0xC2B2AE3D27D4EB4Full;
  // Callers mask off all but the low bits, so the high bits are folded down into them.
  return h ^ (h >> 31);
}

Column C(const char *name, std::size_t width, bool substituted = false) {
  return {name, ColumnType::character, width, 0, substituted};
}
Column N(const char *name, std::size_t width, int decimals = 0) { return {name, ColumnType::numeric, width, decimals}; }
Column D(const char *name) { return {name, ColumnType::date, 8}; }
Column L(const char *name) { return {name, ColumnType::logical, 1}; }

constexpr bool kSub = true;

// A text or number of the client or the claim, which every record of a file carries alike.
Column H(Column c) {
  c.head = true;
  return c;
}

// A text of the catalog's plant, which each line of that plant carries alike.
Column P(Column c) {
  // Matters for texts only: the constructor sorts numbers by the head flag alone.
  c.plant = true;
  return c;
}

// The claim's description is read into 55 characters but written with up to 254.
Column Wide(Column c, std::size_t writeWidth) {
  c.writeWidth = writeWidth;
  return c;
}

// A number the layout reads wider than a line item holds: the wider ones are refused as read, rather
// than failing the store after every dialog.
Column Stored(Column c, std::size_t storeWidth) {
  // For qty, read at 9 but stored at 8, 123456789 passes the first width check and is refused by
  // the second. A minus sign takes one of the places too.
  c.storeWidth = storeWidth;
  return c;
}

} // namespace

std::string tagOf(Kind kind) {
  switch (kind) {
  case Kind::xc4: return "xc4";
  case Kind::xp4: return "xp4";
  case Kind::xc3: return "xc3";
  case Kind::xp3: return "xp3";
  }
  return {};
}

bool isClaimFile(Kind kind) { return kind == Kind::xc4 || kind == Kind::xc3; }

Layout::Layout(std::vector<Column> columns) : columns_(std::move(columns)) {
  std::size_t logicals = 0;
  for (Column &c : columns_) {
    switch (c.type) {
    case ColumnType::character:
    case ColumnType::date:
      // Columns not built with Wide have 0 here. Records cut, pad and address texts by this width,
      // so it must never be below the width read.
      c.writeWidth = std::max(c.writeWidth, c.width);
      {
        // Each group counts its offsets from 0, as each is a separate string in a record. In the
        // claim layout policy is at head offset 0 and c_name at 14, while ccode is at plant offset
        // 0 and name at 2.
        std::size_t &bytes = c.head ? headBytes_ : c.plant ? plantBytes_ : ownBytes_;
        c.slot = bytes;
        bytes += c.writeWidth;
      }
      c.ordinal = texts_++;
      break;
    case ColumnType::numeric:
      // Must be set before the counters move. In the claim layout client_id and list_no take head
      // slots 0 and 1, then line_no gets 2 - 2 = 0 among the others, though its ordinal is 2.
      c.slot = c.head ? headNumbers_ : numbers_ - headNumbers_;
      c.ordinal = numbers_++;
      headNumbers_ += c.head;
      break;
    case ColumnType::logical: c.ordinal = c.slot = logicals++; break;
    }
  }
  // Logicals are bits of one 64-bit word, and a shift by 64 or more is undefined.
  if (logicals > 64) throw std::length_error("too many logical transfer columns");
  // A power of two lets a mask replace the remainder: 58 columns give 256 slots, 30 give 128. At
  // most a quarter is filled, so a probe for an unknown name always meets an empty slot and ends.
  std::size_t size = 16;
  while (size < 4 * columns_.size()) size *= 2;
  slots_.assign(size, 0);
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    std::size_t at = nameHash(columns_[i].name) & (size - 1);
    while (slots_[at]) at = (at + 1) & (size - 1);
    // Stored plus one, because 0 marks an empty slot.
    slots_[at] = std::uint16_t(i + 1);
  }
}

std::size_t Layout::indexOf(std::string_view name) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = nameHash(name) & mask; slots_[at]; at = (at + 1) & mask)
    if (const std::string &c = columns_[slots_[at] - 1u].name; c.size() == name.size() && c == name)
      return slots_[at] - 1u;
  throw std::out_of_range("no transfer column " + std::string(name));
}

// Fields are matched to columns by position alone, so the order here is the file format. The
// version column must stay last, since the reader takes the kind tag from there. Records and the
// line check compare layouts by address, which is why there is a single static object.
const Layout &claimLayout() {
  static const Layout layout({
      H(N("client_id", 8)),      H(C("policy", 14, kSub)),  H(C("c_name", 55, kSub)),  H(C("address1", 55, kSub)),
      H(C("address2", 55, kSub)), H(C("city", 25, kSub)),    H(C("state", 2, kSub)),    H(C("zip", 10, kSub)),
      H(N("list_no", 4)),        N("line_no", 8),           H(C("zone", 3)),           H(Wide(C("descript", 55, kSub), 254)),
      H(C("loc_state", 2)),      H(C("loc_county", 19)),    H(N("fginstype", 1)),      H(N("coninstype", 1)),
      H(C("loss_code", 2)),      H(D("date_loss")),         H(D("date_work")),         H(C("cropyear", 4)),
      L("inspection"),           H(N("claim_no", 10)),         H(C("contndsmt", 1)),      H(C("fieldndsmt", 1)),
      L("loc_ndsmt"),            H(C("fieldrehab", 1)),     N("serial", 8),            P(C("ccode", 2)),
      P(C("name", 55, kSub)),    C("cust_name", 1),         P(C("common", 55, kSub)),  P(C("store_code", 3)),
      P(C("cont_req", 7)),       P(C("cont_nreq", 7)),      P(C("grnd_req", 7)),       P(C("grnd_nreq", 7)),
      C("position", 4),          C("size", 11, kSub),       C("pkg", 9),               C("w_a", 1),
      C("mos_recovr", 6),        N("pct_damage", 3),        N("pct_value", 3),         N("mos_market", 6, 2),
      C("sizetype", 1),          N("price", 8, 2),          C("ndsmt", 1),             N("price_a", 8, 2),
      N("price_cap", 8, 2),      L("uninsured"),            N("amt_unins", 8, 2),      Stored(N("subtotal", 17), 10),
      Stored(N("subtotal_a", 17), 10), Stored(N("subtotal_u", 20), 10), C("field_id", 2, kSub), Stored(N("qty", 9), 8),
      N("rehab", 9),             C("version", 4),
  });
  return layout;
}

// Unlike the claim's, this subtotal carries 2 decimals. The names pkg, qty, price and catprice are
// looked up when lines are checked, and a missing one would throw.
const Layout &plantListLayout() {
  static const Layout layout({
      H(N("client_id", 8)),       H(C("policy", 14, kSub)), H(C("c_name", 55, kSub)),   H(C("address1", 55, kSub)),
      H(C("address2", 55, kSub)), H(C("city", 25, kSub)),   H(C("state", 2, kSub)),     H(C("zip", 10, kSub)),
      H(N("list_no", 4)),         N("line_no", 8),          H(C("zone", 3)),            C("reference", 11, kSub),
      H(C("descript", 55, kSub)), H(C("loc_state", 2)),     H(C("loc_county", 19)),     N("serial", 8),
      P(C("ccode", 2)),           P(C("name", 55, kSub)),   C("position", 4),           C("size", 11, kSub),
      C("pkg", 9),                C("sizetype", 1),         N("price", 8, 2),           N("catprice", 8, 2),
      Stored(N("qty", 9), 8),     N("subtotal", 17, 2),     C("ndsmt", 1),              H(C("fieldndsmt", 1)),
      H(C("contndsmt", 1)),       C("version", 4),
  });
  return layout;
}

const Layout &layoutOf(Kind kind) { return isClaimFile(kind) ? claimLayout() : plantListLayout(); }

std::size_t longestLegalLine() {
  std::size_t longest = 0;
  for (Kind k : {Kind::xc4, Kind::xp4, Kind::xc3, Kind::xp3}) {
    std::size_t n = 2;
    // The 5 spare bytes cover two quotes, a sign, a decimal point and the comma. The claim's
    // descript counts 254 + 0 + 5 = 259, and its price 8 + 2 + 5 = 15.
    for (const Column &c : layoutOf(k).columns()) n += std::max(c.width, c.writeWidth) + std::size_t(c.decimals) + 5;
    longest = std::max(longest, n);
  }
  return longest;
}

} // namespace core::transfer
