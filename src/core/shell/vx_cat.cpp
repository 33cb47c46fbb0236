/*
 * Supplies the wording of the price notice as one fixed array that a view reads through `lines`.
 */
#include "core/shell/vx_cat.h"

namespace core::shell {

// The array is built at the first call and lives to the program's end, so the reference stays
// valid. Order matters: the fourth label ends in a comma and the fifth completes its sentence. A
// dropped comma between entries would join two labels and leave the last pointer null.
const std::array<const char *, 6> &VxCat::lines() {
  static const std::array<const char *, 6> text = {
      "The price of each plant and size in the plant list and price schedule of this catalog is the "
      "grower's lowest wholesale price, as found in the grower's wholesale catalogs or price lists.",
      "Those catalogs and price lists are submitted under the special provisions of the program, and "
      "no price may exceed the maximum insurance price limits of the price schedule.",
      "Insurable plants that were damaged before insurance attached are insured at a reduced value "
      "until they are fully restored from that damage.",
      "Growers in eligible states who elect the pilot price endorsement for nursery growers may insure "
      "their plants at a price above the maximum insurance price of the plant list,",
      "up to the price in their own wholesale catalog or price list.",
      "The maximum insurance price of each plant and size is the base price of the size times the "
      "plant's factor; an endorsed claim may exceed it on the line items that carry the endorsement.",
  };
  return text;
}

} // namespace core::shell
