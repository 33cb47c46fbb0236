/*
 * Does exact decimal arithmetic on a 64-bit whole mantissa and a count of decimal places, and
 * converts such values to and from text. Sums and comparisons first bring both operands to the
 * larger scale, while products and quotients work out a scale of their own. Arithmetic results
 * computed in 128 bits pass through narrow, which throws when they do not fit, and then fromParts,
 * which holds the scale within 0 to 18. Parsing has a short path for up to eighteen digits and
 * starts over in parseWide beyond that.
 */
#include "tables/decimal.h"

#include <cstring>
#include <stdexcept>

namespace tables {
namespace {

// Wide enough for the product of two 64-bit mantissas, and for a mantissa times 10^18.
__extension__ typedef __int128 Wide;

// Indexed by a scale or a difference of scales, so it must cover 0 to kMaxScale; 10^19 would not
// fit the type.
constexpr std::int64_t kPow10[] = {1LL,
                                   10LL,
                                   100LL,
                                   1000LL,
                                   10000LL,
                                   100000LL,
                                   1000000LL,
                                   10000000LL,
                                   100000000LL,
                                   1000000000LL,
                                   10000000000LL,
                                   100000000000LL,
                                   1000000000000LL,
                                   10000000000000LL,
                                   100000000000000LL,
                                   1000000000000000LL,
                                   10000000000000000LL,
                                   100000000000000000LL,
                                   1000000000000000000LL};

Wide pow10(int n) {
  Wide r = 1;
  for (int i = 0; i < n; ++i) r *= 10;
  return r;
}

std::int64_t narrow(Wide v) {
  if (v > INT64_MAX || v < INT64_MIN) throw std::overflow_error("decimal value out of range");
  return static_cast<std::int64_t>(v);
}

// Divides and rounds the quotient to the nearest whole number, halves away from zero.
Wide divRound(Wide num, Wide den) {
  if (den < 0) num = -num, den = -den;
  Wide q = num / den, r = num % den;
  if (r < 0) r = -r;
  // The sign comes from num because q may be 0: -5 / 10 gives q = 0 and r = 5, and 2 * 5 >= 10
  // moves it to -1.
  if (2 * r >= den) q += (num < 0) ? -1 : 1;
  return q;
}

} // namespace

Decimal Decimal::fromParts(std::int64_t mantissa, int scale) {
  // The lookups in kPow10 rely on this range, so a scale outside it must not get into a Decimal.
  if (scale < 0 || scale > kMaxScale) throw std::invalid_argument("decimal scale out of range");
  Decimal d;
  d.mantissa_ = mantissa;
  d.scale_ = scale;
  return d;
}

namespace {

// Digits past eighteen: the value is built wide and checked against the range at every step.
std::optional<Decimal> parseWide(const char *b, const char *e, bool negative) {
  Wide m = 0;
  int scale = 0, digits = 0;
  bool point = false;
  for (const char *i = b; i < e; ++i) {
    char c = *i;
    if (c == '.') {
      if (point) return std::nullopt;
      point = true;
    } else if (c >= '0' && c <= '9') {
      if (point) {
        if (scale == Decimal::kMaxScale) return std::nullopt;
        ++scale;
      }
      m = m * 10 + (c - '0');
      // Testing m after each digit keeps the next multiplication far inside 128 bits. The digit
      // cap also counts leading zeros, which m alone would let run on.
      if (++digits > 36 || m > INT64_MAX) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return Decimal::fromParts(static_cast<std::int64_t>(negative ? -m : m), scale);
}

} // namespace

std::optional<Decimal> Decimal::parse(std::string_view text) {
  const char *b = text.data(), *e = b + text.size();
  while (b < e && *b == ' ') ++b;
  while (e > b && e[-1] == ' ') --e;
  // Blank text is zero, but a lone sign or point gets past this test and is refused below for
  // having no digits.
  if (b == e) return Decimal();
  bool negative = false;
  if (*b == '-' || *b == '+') {
    negative = *b == '-';
    ++b;
  }
  // Up to eighteen digits cannot pass the range, so they need no check on the way; every number
  // field of a table is read through here, so this is the common case kept short.
  std::uint64_t m = 0;
  int digits = 0;
  const char *point = nullptr;
  for (const char *i = b; i < e; ++i) {
    // Characters below '0' wrap to large unsigned values, so the one comparison with 10 rejects
    // both sides of the digit range.
    unsigned d = unsigned(static_cast<unsigned char>(*i)) - '0';
    if (d < 10) {
      // The wide parser starts again from the first character after the sign, so nothing gathered
      // here is handed over.
      if (++digits > 18) return parseWide(b, e, negative);
      m = m * 10 + d;
    } else if (*i == '.' && !point) {
      point = i;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  // The places are the characters after the point: "12.50" gives m = 1250 and scale 2, and "7."
  // gives scale 0.
  int scale = point ? int(e - point - 1) : 0;
  if (scale > kMaxScale) return std::nullopt;
  return fromParts(negative ? -std::int64_t(m) : std::int64_t(m), scale);
}

Decimal Decimal::operator+(const Decimal &o) const {
  // For 1.5 + 0.25 the common scale is 2, so 150 + 25 gives 175, read as 1.75.
  int s = std::max(scale_, o.scale_);
  Wide a = Wide(mantissa_) * kPow10[s - scale_];
  Wide b = Wide(o.mantissa_) * kPow10[s - o.scale_];
  return fromParts(narrow(a + b), s);
}

// Negated in 128 bits because INT64_MIN has no 64-bit opposite; narrow then throws for it.
Decimal Decimal::operator-() const { return fromParts(narrow(-Wide(mantissa_)), scale_); }

Decimal Decimal::operator-(const Decimal &o) const { return *this + (-o); }

Decimal Decimal::operator*(const Decimal &o) const {
  Wide p = Wide(mantissa_) * Wide(o.mantissa_);
  int s = scale_ + o.scale_;
  if (s > kMaxScale) { // beyond 18 places: far below any precision a valuation states
    // Scales 10 and 10 add up to 20, so the product is divided by 10^2 and rounded to 18 places.
    p = divRound(p, pow10(s - kMaxScale));
    s = kMaxScale;
  }
  // Drop trailing zeros rather than lose range; the value stays exact.
  while (s > 0 && (p > INT64_MAX || p < INT64_MIN) && p % 10 == 0) {
    p /= 10;
    --s;
  }
  return fromParts(narrow(p), s);
}

Decimal Decimal::divide(const Decimal &divisor, int decimals) const {
  if (divisor.mantissa_ == 0) throw std::domain_error("division by zero");
  if (decimals < 0 || decimals > kMaxScale) throw std::invalid_argument("decimal scale out of range");
  // (m1/10^s1) / (m2/10^s2) = m1 * 10^(s2 + d - s1) / m2, in units of 10^-d.
  int shift = divisor.scale_ + decimals - scale_;
  // 1 / 8 to 2 places has shift 2: 100 / 8 is 12 remainder 4, which rounds to 13, or 0.13. With a
  // negative shift the divisor grows instead: 1.2345 / 2 to 2 places becomes 12345 / 200, or 0.62.
  Wide num = mantissa_, den = divisor.mantissa_;
  if (shift >= 0) num *= pow10(shift);
  else den *= pow10(-shift);
  return fromParts(narrow(divRound(num, den)), decimals);
}

Decimal Decimal::round(int decimals) const {
  if (decimals < 0) throw std::invalid_argument("decimal scale out of range");
  // A value with fewer places is returned as it is, not padded; rescale does the padding. The test
  // also keeps the table index below from going negative.
  if (decimals >= scale_) return *this;
  return fromParts(narrow(divRound(mantissa_, kPow10[scale_ - decimals])), decimals);
}

Decimal Decimal::truncate(int decimals) const {
  if (decimals < 0) throw std::invalid_argument("decimal scale out of range");
  if (decimals >= scale_) return *this;
  // Integer division drops the remainder towards zero, so -1.29 cut to one place is -1.2.
  return fromParts(mantissa_ / kPow10[scale_ - decimals], decimals);
}

Decimal Decimal::rescale(int decimals) const {
  if (decimals == scale_) return *this;
  // A negative count also lands here, as scales start at 0, and round throws for it.
  if (decimals < scale_) return round(decimals);
  if (decimals > kMaxScale) throw std::invalid_argument("decimal scale out of range");
  return fromParts(narrow(Wide(mantissa_) * kPow10[decimals - scale_]), decimals);
}

std::int64_t Decimal::wholePart() const { return mantissa_ / kPow10[scale_]; }

std::size_t Decimal::write(char *out) const {
  // Digits from the right end of a buffer wide enough for any mantissa and scale.
  char buf[kMaxText];
  char *end = buf + sizeof buf, *p = end;
  // Unsigned arithmetic gives the magnitude of INT64_MIN too, which a signed negation could not
  // hold.
  std::uint64_t m = mantissa_ < 0 ? 0 - std::uint64_t(mantissa_) : std::uint64_t(mantissa_);
  int placed = 0;
  do {
    *--p = char('0' + int(m % 10));
    m /= 10;
    // Scale 0 never matches, since placed is at least 1 here, so whole numbers get no point.
    if (++placed == scale_) *--p = '.';
  } while (m > 0);
  // Fewer digits than places need zeros after the point: mantissa 5 with scale 3 goes from "5" to
  // "005", then ".005", and the next step makes it "0.005".
  if (placed < scale_) {
    while (placed++ < scale_) *--p = '0';
    *--p = '.';
  }
  if (*p == '.') *--p = '0';
  if (mantissa_ < 0) *--p = '-';
  const std::size_t n = std::size_t(end - p);
  // No terminating null is written; the caller must use the returned length.
  std::memcpy(out, p, n);
  return n;
}

std::string Decimal::toString() const {
  char buf[kMaxText];
  return std::string(buf, write(buf));
}

std::string Decimal::toString(int decimals) const { return rescale(decimals).toString(); }

bool operator==(const Decimal &a, const Decimal &b) { return (a <=> b) == 0; }

std::strong_ordering operator<=>(const Decimal &a, const Decimal &b) {
  // Compares values, not representations, so 1.5 and 1.50 are equal.
  int s = std::max(a.scale_, b.scale_);
  Wide x = Wide(a.mantissa_) * kPow10[s - a.scale_];
  Wide y = Wide(b.mantissa_) * kPow10[s - b.scale_];
  return x < y ? std::strong_ordering::less : x > y ? std::strong_ordering::greater : std::strong_ordering::equal;
}

} // namespace tables
