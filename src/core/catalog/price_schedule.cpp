/*
 * Prices crop sizes by walking the `position` order of `vx_cropp` under a padded key prefix and
 * multiplying each base price by the factor its size type selects. The size type is classed in one
 * place, so practice text, choice number and factor agree on the same three cases. The constructor
 * sees to both orders before a lookup opens a cursor on them. Factors are read from `vx_pricf`
 * anew on each call, and sizes are returned as copies.
 */
#include "core/catalog/price_schedule.h"

#include "tables/table.h"
#include "tables/text.h"

namespace core::catalog {
namespace text = tables::text;
using tables::Decimal;

namespace {

// The schedule knows three size types; anything else is priced and labelled as height/width.
enum class Kind { Container, Caliper, HighWide };

// The match is exact: "c", "C " and an empty text all come out as HighWide.
Kind kindOf(std::string_view sizetype) {
  if (sizetype == "C") return Kind::Container;
  if (sizetype == "D") return Kind::Caliper;
  return Kind::HighWide;
}

// An order is looked for by name only; one already there is used with whatever key it has.
void ensureTag(tables::Table &table, const tables::TagDef &def) {
  if (!table.hasTag(def.name)) table.addTag(def);
}

CropSize cropSizeOf(const tables::RecordView &r) {
  // findSizeByText relies on `size` being trimmed here, as it compares it with an equally trimmed
  // text.
  return {r.str("ccode"), r.str("sizetype"), r.str("position"), std::string(text::trimRight(r.str("size"))),
          r.num("price")};
}

std::string sizeKey(std::string_view ccode, std::string_view sizetype) {
  // Padding keeps the pieces in their key columns: crop type "A" with "S" gives "A S", where "AS"
  // would be read as a two-letter crop type.
  return text::pad(ccode, 2) + text::pad(sizetype, 1);
}

} // namespace

std::string pkgOfSizeType(std::string_view sizetype) {
  switch (kindOf(sizetype)) {
  case Kind::Container: return "Container";
  case Kind::Caliper: return "Field-Cal";
  case Kind::HighWide: return "Field-H/W";
  }
  return {};
}

std::string practiceLabel(std::string_view sizetype) {
  switch (kindOf(sizetype)) {
  case Kind::Container: return "Container";
  case Kind::Caliper: return "Field-Caliper";
  case Kind::HighWide: return "Field-High/Wide";
  }
  return {};
}

std::string sizeTypeOfPkg(std::string_view pkg) {
  // Meant for the texts of pkgOfSizeType, not for the labels: "Field-High/Wide" has a small "h"
  // before the slash, so it would come back as "D".
  if (text::prefixEquals(pkg, "C")) return "C";
  if (pkg.find("H/W") != std::string_view::npos) return "S";
  return "D";
}

std::string sizeTypeOfChoice(int choice) {
  if (choice == 1) return "C";
  if (choice == 2) return "D";
  return "S";
}

int choiceOfSizeType(std::string_view sizetype) {
  switch (kindOf(sizetype)) {
  case Kind::Container: return 1;
  case Kind::Caliper: return 2;
  case Kind::HighWide: return 3;
  }
  return 3;
}

bool isContainerPractice(std::string_view pkg) { return text::prefixEquals(pkg, "Container"); }
bool isFieldPractice(std::string_view pkg) { return text::prefixEquals(pkg, "Field"); }

Decimal factorFor(const PriceFactors &factors, std::string_view sizetype) {
  switch (kindOf(sizetype)) {
  case Kind::Container: return factors.cont_fact;
  case Kind::Caliper: return factors.cali_fact;
  case Kind::HighWide: return factors.high_fact;
  }
  return {};
}

// Rounding comes last, on the full product. Rounding the factor first, 1.155 to 1.16, would turn
// 100.00 × 1.155 = 115.50 into 116.00.
Decimal maxPrice(const Decimal &basePrice, const Decimal &factor) { return (basePrice * factor).rescale(2); }

PriceSchedule::PriceSchedule(tables::Table &vx_cropp, tables::Table &vx_pricf) : cropp_(vx_cropp), pricf_(vx_pricf) {
  using tables::KeyPart;
  // The widths 2, 1 and 4 must match the padding in sizeKey, findSize and priceList, or their
  // seeks miss.
  ensureTag(cropp_, {"position", {KeyPart::text("ccode", 2), KeyPart::text("sizetype", 1), KeyPart::text("position", 4)}});
  ensureTag(pricf_, {"serial", {KeyPart::number("serial", 8)}});
}

// Tells a plant without a record from one whose stored factors are 0; factors() gives the same
// zeros for both.
bool PriceSchedule::hasFactors(std::int64_t serial) const {
  tables::Cursor c(pricf_, "serial");
  return c.seek(text::key8(serial));
}

PriceFactors PriceSchedule::factors(std::int64_t serial) const {
  tables::Cursor c(pricf_, "serial");
  if (!c.seek(text::key8(serial))) return {};
  const auto r = c.view();
  return {r.num("cont_fact"), r.num("cali_fact"), r.num("high_fact")};
}

std::vector<CropSize> PriceSchedule::sizesOf(std::string_view ccode, std::string_view sizetype) const {
  std::vector<CropSize> out;
  const std::string prefix = sizeKey(ccode, sizetype);
  tables::Cursor c(cropp_, "position");
  // The matching keys lie together in this order, so the walk may stop at the first key with
  // another prefix.
  for (bool ok = c.seek(prefix); ok && text::prefixEquals(c.key(), prefix); ok = c.next())
    out.push_back(cropSizeOf(c.view()));
  return out;
}

std::optional<CropSize> PriceSchedule::firstStored(std::string_view ccode, std::string_view sizetype) const {
  const std::string prefix = sizeKey(ccode, sizetype);
  tables::Cursor c(cropp_, "position");
  // 0 means none found yet. The walk runs by position, so every match is looked at: positions at
  // records 40, 12 and 31 give record 12.
  std::uint32_t first = 0;
  for (bool ok = c.seek(prefix); ok && text::prefixEquals(c.key(), prefix); ok = c.next())
    if (first == 0 || c.recno() < first) first = c.recno();
  if (first == 0) return std::nullopt;
  return cropSizeOf(cropp_.view(first));
}

std::vector<std::string> PriceSchedule::sizes(std::string_view ccode, std::string_view sizetype) const {
  std::vector<std::string> out;
  for (auto &s : sizesOf(ccode, sizetype)) out.push_back(std::move(s.size));
  return out;
}

std::optional<CropSize> PriceSchedule::findSize(std::string_view ccode, std::string_view sizetype,
                                                std::string_view position) const {
  tables::Cursor c(cropp_, "position");
  // The pieces fill the whole 7-character key. Unpadded, position "1" would be a mere prefix and
  // could land on "10".
  if (!c.seek(sizeKey(ccode, sizetype) + text::pad(position, 4))) return std::nullopt;
  return cropSizeOf(c.view());
}

std::optional<CropSize> PriceSchedule::findSizeByText(std::string_view ccode, std::string_view sizetype,
                                                      std::string_view size) const {
  const std::string_view wanted = text::trimRight(size);
  // When two sizes share a text, the one with the lower position wins.
  for (auto &s : sizesOf(ccode, sizetype))
    if (s.size == wanted) return std::move(s);
  return std::nullopt;
}

Decimal PriceSchedule::priceCap(std::int64_t serial, const CropSize &size) const {
  return maxPrice(size.price, factorFor(factors(serial), size.sizetype));
}

std::optional<Decimal> PriceSchedule::priceCap(std::int64_t serial, std::string_view ccode, std::string_view sizetype,
                                               std::string_view position) const {
  const auto size = findSize(ccode, sizetype, position);
  // An unknown size gives nothing, whereas a known size for a plant without factors gives a cap of
  // 0.00.
  if (!size) return std::nullopt;
  return priceCap(serial, *size);
}

std::vector<PriceRow> PriceSchedule::priceList(std::int64_t serial, std::string_view ccode) const {
  // Read once before the walk, since the factors depend on the plant alone and serve each row.
  const PriceFactors f = factors(serial);
  const std::string prefix = text::pad(ccode, 2);
  std::vector<PriceRow> rows;
  tables::Cursor c(cropp_, "position");
  for (bool ok = c.seek(prefix); ok && text::prefixEquals(c.key(), prefix); ok = c.next()) {
    const CropSize s = cropSizeOf(c.view());
    rows.push_back({s.position, s.size, practiceLabel(s.sizetype), maxPrice(s.price, factorFor(f, s.sizetype)),
                    s.sizetype});
  }
  return rows;
}

} // namespace core::catalog
