#include "core/calculators/container_volume.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <stdexcept>

namespace core::calculators {
namespace {

using tables::Decimal;

// The product of the largest measurements the screens take has more digits than a Decimal holds,
// so the last multiplication and the rounding are done on 128-bit mantissas; nothing is lost.
__extension__ typedef unsigned __int128 Wide;

struct Scaled {
  Wide mantissa;
  int scale;
};

Wide mul(Wide a, Wide b) {
  Wide r;
  if (__builtin_mul_overflow(a, b, &r)) throw std::overflow_error("container measurements out of range");
  return r;
}

Wide add(Wide a, Wide b) {
  Wide r;
  if (__builtin_add_overflow(a, b, &r)) throw std::overflow_error("container measurements out of range");
  return r;
}

Wide pow10(int n) {
  Wide r = 1;
  while (n-- > 0) r = mul(r, 10);
  return r;
}

Scaled scaled(const Decimal &d) { return {Wide(d.mantissa()), d.scale()}; }

Scaled operator*(const Scaled &a, const Scaled &b) { return {mul(a.mantissa, b.mantissa), a.scale + b.scale}; }

Wide atScale(const Decimal &d, int scale) { return mul(Wide(d.mantissa()), pow10(scale - d.scale())); }

std::int64_t whole(Wide v) {
  if (v > Wide(INT64_MAX)) throw std::overflow_error("container volume out of range");
  return static_cast<std::int64_t>(v);
}

void requireMeasurements(std::initializer_list<const Decimal *> values) {
  for (const Decimal *v : values)
    if (v->isNegative()) throw std::invalid_argument("a container measurement cannot be negative");
}

// floor(sqrt(n)); the floating estimate is only a starting point, the loops make it exact.
Wide isqrt(Wide n) {
  if (n == 0) return 0;
  Wide r = static_cast<Wide>(std::sqrt(static_cast<long double>(n)));
  if (r == 0) r = 1;
  while (r > n / r) --r;
  while (r + 1 <= n / (r + 1)) ++r;
  return r;
}

struct ClassRow {
  Decimal below;
  const char *text;
};

// Each class runs from the bound of the row before (inclusive) to its own bound (exclusive).
const ClassRow kClasses[] = {
    {Decimal::fromParts(8, 2), "N/A"},          {Decimal::fromParts(20, 2), "Pot"},
    {Decimal::fromParts(40, 2), "1 quart"},     {Decimal::fromParts(60, 2), "2 quart"},
    {Decimal::fromParts(138, 2), "1 gallon"},   {Decimal::fromParts(250, 2), "2 gallon"},
    {Decimal::fromParts(340, 2), "3 gallon"},   {Decimal::fromParts(578, 2), "5 gallon"},
    {Decimal::fromParts(850, 2), "7 gallon"},   {Decimal::fromParts(1198, 2), "10 gallon"},
    {Decimal::fromParts(1750, 2), "15 gallon"}, {Decimal::fromParts(2250, 2), "20 gallon"},
    {Decimal::fromParts(2980, 2), "25 gallon"}, {Decimal::fromParts(3250, 2), "30 gallon"},
    {Decimal::fromParts(3750, 2), "35 gallon"}, {Decimal::fromParts(4250, 2), "40 gallon"},
    {Decimal::fromParts(4750, 2), "45 gallon"}, {Decimal::fromParts(5250, 2), "50 gallon"},
    {Decimal::fromParts(5750, 2), "55 gallon"}, {Decimal::fromParts(6250, 2), "60 gallon"},
    {Decimal::fromParts(6750, 2), "65 gallon"}, {Decimal::fromParts(7250, 2), "70 gallon"},
    {Decimal::fromParts(7750, 2), "75 gallon"}, {Decimal::fromParts(8250, 2), "80 gallon"},
    {Decimal::fromParts(8750, 2), "85 gallon"}, {Decimal::fromParts(9250, 2), "90 gallon"},
    {Decimal::fromParts(9750, 2), "95 gallon"}, {Decimal::fromParts(12450, 2), "100 gallon"},
    {Decimal::fromParts(17450, 2), "150 gallon"}, {Decimal::fromParts(22450, 2), "200 gallon"},
    {Decimal::fromParts(27450, 2), "250 gallon"}, {Decimal::fromParts(32450, 2), "300 gallon"},
};

} // namespace

std::int64_t frustum_cone_volume(const Decimal &upperRadius, const Decimal &lowerRadius, const Decimal &height) {
  requireMeasurements({&upperRadius, &lowerRadius, &height});
  const Decimal radii = upperRadius * upperRadius + upperRadius * lowerRadius + lowerRadius * lowerRadius;
  // 3.1416 × h × radii ÷ 3, rounded: floor((2n + 3u) ÷ 6u) with n the numerator in units u.
  const Scaled n = Scaled{31416, 4} * scaled(height) * scaled(radii);
  const Wide unit = pow10(n.scale);
  return whole(add(mul(2, n.mantissa), mul(3, unit)) / mul(6, unit));
}

std::int64_t frustum_pyramid_volume(const Decimal &uppers1, const Decimal &uppers2, const Decimal &lowers1,
                                    const Decimal &lowers2, const Decimal &height) {
  requireMeasurements({&uppers1, &uppers2, &lowers1, &lowers2, &height});
  const Decimal top = uppers1 * uppers2, bottom = lowers1 * lowers2;
  const int s = std::max(top.scale(), bottom.scale()); // top × bottom has scale 2s, its root scale s
  const Wide areas = atScale(top + bottom, s);
  const Wide product = mul(atScale(top, s), atScale(bottom, s));
  const Scaled h = scaled(height);
  const Wide unit = pow10(h.scale + s);
  // volume + 1/2 = (2h·areas + 2h·root + 3 units) ÷ 6 units. Only the root is not whole; adding whole
  // numbers leaves the floor of its fraction alone, so floor(2h·root) = isqrt(4h²·product) is all
  // that is needed of it, and the rounding comes out exact.
  const Wide twiceHeightRoot = isqrt(mul(mul(4, mul(h.mantissa, h.mantissa)), product));
  const Wide numerator = add(add(mul(mul(2, h.mantissa), areas), twiceHeightRoot), mul(3, unit));
  return whole(numerator / mul(6, unit));
}

Decimal gallons(std::int64_t cubicInches) { return Decimal(cubicInches).divide(Decimal(231), 2); }

std::string cont_class(const Decimal &gallons) {
  auto row = std::find_if(std::begin(kClasses), std::end(kClasses),
                          [&](const ClassRow &r) { return gallons < r.below; });
  return row == std::end(kClasses) ? "n/a" : row->text;
}

} // namespace core::calculators
