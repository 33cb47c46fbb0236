#pragma once

#include "tables/decimal.h"

#include <cstdint>
#include <string>

namespace core::calculators {

// Measurements are in inches and never negative; volumes are whole cubic inches, rounded to the
// nearest with halves away from zero.

// Frustum of a cone; pi is taken as 3.1416 exactly.
std::int64_t frustum_cone_volume(const tables::Decimal &upperRadius, const tables::Decimal &lowerRadius,
                                 const tables::Decimal &height);

// Frustum of a pyramid with rectangular top and bottom.
std::int64_t frustum_pyramid_volume(const tables::Decimal &uppers1, const tables::Decimal &uppers2,
                                    const tables::Decimal &lowers1, const tables::Decimal &lowers2,
                                    const tables::Decimal &height);

// Cubic inches to gallons (231 to the gallon), 2 decimals.
tables::Decimal gallons(std::int64_t cubicInches);

// The nominal container class under which plants of that many gallons are priced.
std::string cont_class(const tables::Decimal &gallons);

} // namespace core::calculators
