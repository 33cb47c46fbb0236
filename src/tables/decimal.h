#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tables {

// An exact fixed-point number: mantissa × 10^-scale. Money, factors and percentages use it so that
// no valuation ever passes through binary floating point.
class Decimal {
public:
  static constexpr int kMaxScale = 18;

  constexpr Decimal() = default;
  constexpr Decimal(std::int64_t whole) : mantissa_(whole) {} // NOLINT: a whole number is a decimal
  static Decimal fromParts(std::int64_t mantissa, int scale);

  // Reads "12.50", " -3", ".5", "+7." with surrounding blanks; blank text is 0. Anything else
  // (asterisks of an overflowed field, letters, two points) gives nullopt.
  static std::optional<Decimal> parse(std::string_view text);

  std::int64_t mantissa() const { return mantissa_; }
  int scale() const { return scale_; }

  Decimal operator+(const Decimal &o) const;
  Decimal operator-(const Decimal &o) const;
  Decimal operator-() const;
  // Exact: the scale of a product is the sum of the scales.
  Decimal operator*(const Decimal &o) const;
  Decimal &operator+=(const Decimal &o) { return *this = *this + o; }
  Decimal &operator-=(const Decimal &o) { return *this = *this - o; }
  Decimal &operator*=(const Decimal &o) { return *this = *this * o; }

  // Quotient rounded to `decimals` places, halves away from zero. Division by zero throws.
  Decimal divide(const Decimal &divisor, int decimals) const;
  // Rounded to `decimals` places, halves away from zero; a scale already at or below stays exact.
  Decimal round(int decimals) const;
  // Cut (towards zero) to `decimals` places.
  Decimal truncate(int decimals) const;
  // The same value written with exactly `decimals` places (rounding when fewer).
  Decimal rescale(int decimals) const;

  bool isZero() const { return mantissa_ == 0; }
  bool isNegative() const { return mantissa_ < 0; }
  std::int64_t wholePart() const; // towards zero

  // Plain text with the value's own scale ("14.375"), or rounded to `decimals` places ("14.38").
  std::string toString() const;
  std::string toString(int decimals) const;
  // The text of toString() into `out`, which holds at least kMaxText bytes; returns its length.
  static constexpr std::size_t kMaxText = 48;
  std::size_t write(char *out) const;

  friend bool operator==(const Decimal &a, const Decimal &b);
  friend std::strong_ordering operator<=>(const Decimal &a, const Decimal &b);

private:
  std::int64_t mantissa_ = 0;
  int scale_ = 0;
};

} // namespace tables
