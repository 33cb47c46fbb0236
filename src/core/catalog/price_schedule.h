#pragma once

#include "tables/decimal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tables {
class Table;
}

// The price schedule: the sizes of each crop type with their base prices (`vx_cropp`), each plant's
// factors per size type (`vx_pricf`), and the price cap, which is base price × factor in cents.
namespace core::catalog {

// --- Practices -----------------------------------------------------------------------------------
// Size types: "C" container, "D" field-grown by caliper, "S" field-grown by height and width. Any
// other size type is treated as "S".

// The practice text stored on line items (`pkg`, 9 characters): "Container", "Field-Cal", "Field-H/W".
std::string pkgOfSizeType(std::string_view sizetype);
// The practice label of the lookup's price list: "Container", "Field-Caliper", "Field-High/Wide".
std::string practiceLabel(std::string_view sizetype);
// A stored practice text back to its size type, as older files need: "C" when it begins with "C",
// "S" when it contains "H/W", else "D".
std::string sizeTypeOfPkg(std::string_view pkg);
// The practice choice of line entry (1 container, 2 caliper, 3 height/width) and its size type; a
// choice outside 1..3 counts as 3.
std::string sizeTypeOfChoice(int choice);
int choiceOfSizeType(std::string_view sizetype);

// What the insurability rule asks of a practice text.
bool isContainerPractice(std::string_view pkg); // begins with "Container"
bool isFieldPractice(std::string_view pkg);     // begins with "Field"

// --- The price rule ------------------------------------------------------------------------------

struct PriceFactors {
  tables::Decimal cont_fact;
  tables::Decimal cali_fact;
  tables::Decimal high_fact;
};

// The factor that applies to sizes of `sizetype`.
tables::Decimal factorFor(const PriceFactors &factors, std::string_view sizetype);

// Base price × factor, taken exactly and rounded to cents with halves away from zero; always
// written with 2 decimals (12.50 × 1.15 = 14.375 gives 14.38).
tables::Decimal maxPrice(const tables::Decimal &basePrice, const tables::Decimal &factor);

// One size of the schedule, as `vx_cropp` holds it. `ccode`, `sizetype` and `position` are the
// stored key pieces; `size` is the shown text without its trailing blanks.
struct CropSize {
  std::string ccode;
  std::string sizetype;
  std::string position;
  std::string size;
  tables::Decimal price;
};

// One row of a plant's price list.
struct PriceRow {
  std::string position;
  std::string size;
  std::string practice; // practiceLabel of the size type
  tables::Decimal priceCap;
  std::string sizetype;
};

// The schedule over the open `vx_cropp` and `vx_pricf` tables. Adds their orders `position` (crop
// type, size type, position) and `serial` when the tables do not have them yet. The plant's crop
// type code is always the caller's: it is the one of the plant's `rsozone` record in the current
// office, and so may differ between offices while the factors do not.
class PriceSchedule {
public:
  PriceSchedule(tables::Table &vx_cropp, tables::Table &vx_pricf);

  // The plant's factors; all 0 for a plant without a `vx_pricf` record.
  PriceFactors factors(std::int64_t serial) const;
  bool hasFactors(std::int64_t serial) const;

  // Every size of a crop type and size type, in position order.
  std::vector<CropSize> sizesOf(std::string_view ccode, std::string_view sizetype) const;
  // The one of them stored first in the table, whatever its position.
  std::optional<CropSize> firstStored(std::string_view ccode, std::string_view sizetype) const;
  // Their shown texts, for the size choice of line entry.
  std::vector<std::string> sizes(std::string_view ccode, std::string_view sizetype) const;
  // A size found again by its key, or by its shown text as line entry does (trailing blanks aside).
  std::optional<CropSize> findSize(std::string_view ccode, std::string_view sizetype,
                                   std::string_view position) const;
  std::optional<CropSize> findSizeByText(std::string_view ccode, std::string_view sizetype,
                                         std::string_view size) const;

  // The price cap of one size for a plant.
  tables::Decimal priceCap(std::int64_t serial, const CropSize &size) const;
  // The same by key; nothing when the schedule has no such size.
  std::optional<tables::Decimal> priceCap(std::int64_t serial, std::string_view ccode, std::string_view sizetype,
                                          std::string_view position) const;

  // The lookup's price list: one row per size of the crop type, by size type and then position.
  std::vector<PriceRow> priceList(std::int64_t serial, std::string_view ccode) const;

private:
  tables::Table &cropp_;
  tables::Table &pricf_;
};

} // namespace core::catalog
